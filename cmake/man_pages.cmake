# Manual pages of the tools, generated from their --help by help2man, so that
# the page and the program never disagree.
find_program(DVP_HELP2MAN help2man)
if(NOT DVP_HELP2MAN)
  message(FATAL_ERROR "help2man is needed for the manual pages (apt-get install help2man), "
                      "or configure with -DDVP_BUILD_MAN=OFF")
endif()

# dvp_add_man_page(TARGET SUMMARY): TARGET.1 in section 1, installed.
function(dvp_add_man_page target summary)
  set(page ${PROJECT_BINARY_DIR}/man/${target}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND ${DVP_HELP2MAN} --no-info --version-string=${PROJECT_VERSION}
            --name=${summary} --output=${page} $<TARGET_FILE:${target}>
    DEPENDS ${target}
    COMMENT "Generating the manual page of ${target}"
    VERBATIM)
  add_custom_target(${target}-man ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
