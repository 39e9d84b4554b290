# Manual pages. The library's, in section 3, are made from the comments of
# include/dvp_driver.h, so that the header and its pages never disagree. The
# tools', in section 1, are made by help2man from their --help, so that page
# and program never disagree either, with what --help does not say (examples,
# exit status, files, output) from their page sources in man/.
set(DVP_MAN_DIR ${PROJECT_BINARY_DIR}/man)

# The library's pages: dvp_driver.3 and one page per export, installed with
# the library.
function(dvp_add_library_man_pages)
  set(stamp ${DVP_MAN_DIR}/man3.stamp)
  set(header ${PROJECT_SOURCE_DIR}/include/dvp_driver.h)
  set(generator ${PROJECT_SOURCE_DIR}/man/header_to_man.py)
  add_custom_command(OUTPUT ${stamp}
    COMMAND /usr/bin/python3 ${generator} ${header} ${DVP_MAN_DIR}/man3 ${PROJECT_VERSION}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${header} ${generator}
    COMMENT "Generating the library's manual pages from dvp_driver.h"
    VERBATIM)
  add_custom_target(dvpdriver-man ALL DEPENDS ${stamp})
  install(DIRECTORY ${DVP_MAN_DIR}/man3/ DESTINATION ${CMAKE_INSTALL_MANDIR}/man3
          FILES_MATCHING PATTERN "*.3")
endfunction()

# dvp_add_man_page(TARGET SUMMARY): TARGET.1 in section 1, from its --help and
# man/TARGET.h2m, installed.
function(dvp_add_man_page target summary)
  find_program(DVP_HELP2MAN help2man)
  if(NOT DVP_HELP2MAN)
    message(FATAL_ERROR "help2man is needed for the manual pages (apt-get install help2man), "
                        "or configure with -DDVP_BUILD_MAN=OFF")
  endif()
  set(page ${DVP_MAN_DIR}/man1/${target}.1)
  set(source ${PROJECT_SOURCE_DIR}/man/${target}.h2m)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DVP_MAN_DIR}/man1
    COMMAND ${DVP_HELP2MAN} --no-info --version-string=${PROJECT_VERSION}
            --name=${summary} --include=${source} --output=${page} $<TARGET_FILE:${target}>
    DEPENDS ${target} ${source}
    COMMENT "Generating the manual page of ${target}"
    VERBATIM)
  add_custom_target(${target}-man ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
