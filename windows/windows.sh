# Sourced by dvp.sh: the 32-bit Windows build (MinGW-w64, Qt 5), its checks,
# and its tests under wine. Qt for the target and the wine prefix live in a
# cache outside the repository, built once per machine.

WINDOWS_TRIPLE=i686-w64-mingw32
WINDOWS_CXX="$WINDOWS_TRIPLE-g++-posix"
DVP_CACHE="${DVP_CACHE:-${XDG_CACHE_HOME:-${HOME:-/root}/.cache}/dvpdriver}"
WINDOWS_QT="$DVP_CACHE/qt5-$WINDOWS_TRIPLE"
WINDOWS_QT_STAMP="$WINDOWS_QT/.complete"
WINDOWS_BUILD_OPTIONS=(-DCMAKE_BUILD_TYPE=Release -DDVP_QT_MAJOR=5 -DDVP_BUILD_TESTS=ON
                       -DDVP_BUILD_TOOLS=ON -DDVP_BUILD_FUZZ=OFF -DDVP_BUILD_BENCH=OFF -DDVP_BUILD_MAN=OFF
                       -DDVP_UNITY_BUILD=OFF -DDVP_SANITIZE= -DDVP_WERROR=ON
                       -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/$WINDOWS_TRIPLE.cmake"
                       -DCMAKE_PREFIX_PATH="$WINDOWS_QT" -DDVP_GTEST_SOURCE_DIR=/usr/src/googletest)
# What dvpdriver.dll exports and links against, and nothing more.
WINDOWS_DLL_EXPORTS="AddListOnceReadVar AddListReadVar AddListWriteVar ComCommunication DataCom FlashLocalRegister GetRegisterData PLCAddressChangeIntef QueryFinishFlag ReCreatReadVarList RegistCallBackFuncIntf SetComInfo SetRegisterData _ZN16Delta_DVP_SeriesC1Ev _ZN16Delta_DVP_SeriesC2Ev"
WINDOWS_DLL_IMPORTS="KERNEL32.dll msvcrt.dll Qt5Core.dll"

# Source packages come from the archives and suites the machine already
# uses: the entries are derived from its own, so no address is kept here.
# deb_src_entries: the command that adds them, as root types it; nothing
# when apt has deb-src entries already.
deb_src_entries() {
  local dir=/etc/apt/sources.list.d derived="$DVP_CACHE/deb-src" f steps=""
  if grep -qsE '^[[:space:]]*(deb-src[[:space:]]|Types:.*deb-src)' /etc/apt/sources.list \
       "$dir"/*.list "$dir"/*.sources; then
    return 0
  fi
  mkdir -p "$derived"
  for f in "$dir"/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN { RS = ""; ORS = "" }
         { n = split($0, line, "\n"); binary = 0; entry = ""
           for (i = 1; i <= n; i++) {
             if (line[i] ~ /^#/) continue
             if (line[i] ~ /^Types:/) {
               if (line[i] ~ /[: ]deb( |$)/) binary = 1
               line[i] = "Types: deb-src"
             }
             entry = entry line[i] "\n"
           }
           if (binary) print entry "\n" }' "$f"
  done > "$derived/dvp-deb-src.sources"
  for f in /etc/apt/sources.list "$dir"/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' "$f"
  done > "$derived/dvp-deb-src.list"
  for f in "$derived"/dvp-deb-src.sources "$derived"/dvp-deb-src.list; do
    [ -s "$f" ] && steps="${steps}cp $f $dir/ && "
  done
  echo "${steps}apt-get update"
}

# deb_src_step: the entries' step while Qt for Windows is still to be built,
# for the test commands to name with their other root steps at the start.
deb_src_step() {
  [ -f "$WINDOWS_QT_STAMP" ] || deb_src_entries
}

# Writing the entries takes root; another user is told the step to do as root.
ensure_deb_src() {
  local steps
  steps="$(deb_src_entries)"
  [ -z "$steps" ] && return 0
  stop_for_root "add deb-src entries to apt's sources, from its own, for Qt for Windows=>$steps"
  echo "Qt for Windows: adding deb-src entries to apt's sources, and apt-get update"
  sh -c "${steps% && apt-get update}"
  apt_update >/dev/null
}

# windows_qt: QtCore and QtNetwork for the target, from Debian's source
# package, into $WINDOWS_QT; kept while it is complete. Runs from other
# checkouts on the machine wait for one build instead of racing it.
windows_qt() {
  mkdir -p "$DVP_CACHE"
  exec {WINDOWS_QT_LOCK}>"$DVP_CACHE/qt.lock"
  flock "$WINDOWS_QT_LOCK"
  build_windows_qt
  exec {WINDOWS_QT_LOCK}>&-
}

build_windows_qt() {
  if [ -f "$WINDOWS_QT_STAMP" ]; then
    echo "Qt for Windows: $(cat "$WINDOWS_QT_STAMP") from $WINDOWS_QT"
    return 0
  fi
  echo "Qt for Windows: building QtCore and QtNetwork into $WINDOWS_QT"
  ensure_deb_src
  local work="$DVP_CACHE/qt-work" tools="$DVP_CACHE/qt-work/tools" source tool
  rm -rf "$work" "$WINDOWS_QT"
  mkdir -p "$work/build" "$tools"
  echo "Qt for Windows: fetching and unpacking Debian's qtbase-opensource-src"
  (cd "$work" && apt-get source --download-only -q qtbase-opensource-src >"$work/source.log" 2>&1) \
    || { tail -20 "$work/source.log" >&2; exit 1; }
  tar -xf "$work"/qtbase-opensource-src_*.orig.tar.* -C "$work"
  source="$(echo "$work"/qtbase-everywhere-src-*)"
  # The win32-g++ mkspec names compilers by a prefix; Debian's posix-thread
  # ones carry a suffix.
  for tool in gcc g++; do
    ln -s "/usr/bin/$WINDOWS_TRIPLE-$tool-posix" "$tools/$WINDOWS_TRIPLE-$tool"
  done
  (
    cd "$work/build"
    export PATH="$tools:$PATH" MAKEFLAGS="-j$JOBS"
    "$source/configure" -prefix "$WINDOWS_QT" -opensource -confirm-license \
      -xplatform win32-g++ -device-option CROSS_COMPILE="$WINDOWS_TRIPLE-" \
      -release -shared -no-gui -no-widgets -no-opengl -no-dbus -no-icu -no-openssl \
      -qt-zlib -qt-pcre -nomake examples -nomake tests >"$work/configure.log" 2>&1 \
      || { tail -40 "$work/configure.log" >&2; exit 1; }
    # Every step's output, the compilers' warnings about Qt's own sources
    # among it, goes to its log, shown only when the step fails.
    echo "Qt for Windows: configured; making the Makefiles of its sources"
    make -s sub-src-qmake_all >"$work/qmake.log" 2>&1 \
      || { tail -40 "$work/qmake.log" >&2; exit 1; }
    # Only what the driver and the tools use; rcc, because Qt's CMake
    # package refers to it.
    echo "Qt for Windows: compiling QtCore, QtNetwork and rcc with $JOBS jobs; nothing is"
    echo "  printed until it is done, about 3 min on 15 CPUs, 12 on 2"
    make -s -C src sub-corelib sub-network sub-rcc >"$work/make.log" 2>&1 \
      || { tail -40 "$work/make.log" >&2; exit 1; }
    echo "Qt for Windows: installing it into $WINDOWS_QT"
    { make -s sub-qmake-qmake-aux-pro-install_subtargets install_mkspecs \
        && make -s -C src sub-network-install_subtargets sub-rcc-install_subtargets; } \
      >"$work/install.log" 2>&1 || { tail -40 "$work/install.log" >&2; exit 1; }
  )
  basename "$source" | sed 's/^qtbase-everywhere-src-/Qt /' > "$WINDOWS_QT_STAMP"
  rm -rf "$work"
}

# The DLLs of the MinGW runtime that the Qt DLLs need.
windows_runtime_dlls() {
  local dll
  for dll in libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll; do
    realpath "$("$WINDOWS_CXX" -print-file-name="$dll")"
  done
}

# windows_wine: a wine prefix of this run's own, removed at its end (the tests
# map COM ports in it, and the end stops its server: other runs on the machine
# keep theirs), a server and a desktop kept up for the tests' many short
# processes, and the search path for the Qt and runtime DLLs.
windows_wine() {
  mkdir -p "$DVP_CACHE"
  WINEPREFIX="$(mktemp -d "$DVP_CACHE/wine.XXXXXX")"
  export WINEPREFIX WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  local dirs dll
  dirs="Z:${WINDOWS_QT//\//\\}\\bin"
  for dll in $(windows_runtime_dlls); do
    dirs="$dirs;Z:$(dirname "$dll" | sed 's|/|\\|g')"
  done
  export WINEPATH="$dirs"
  trap 'wineserver -k </dev/null >/dev/null 2>&1 || true; rm -rf "$WINEPREFIX"' EXIT
  # Started here, the server, wine's services and the desktop process (which
  # the first Qt event loop would start) hold none of the pipes that ctest
  # and the tests read: a test would wait for their end forever.
  wineserver -p </dev/null >/dev/null 2>&1 || { echo "dvp.sh: wineserver did not start" >&2; return 1; }
  wineboot -i </dev/null >/dev/null 2>&1
  wine explorer.exe /desktop </dev/null >/dev/null 2>&1
  windows_desktop_keeper
}

# windows_desktop_keeper: a program that waits in the prefix until the run's
# end stops the server. Wine closes the desktop some 11 s after the last
# program that uses it ends, and then the next Qt program starts it again:
# that program waits 10 s before it runs on (no display), and the desktop
# holds the program's standard error until it closes, so a test waits 11 s
# more for its end. A build longer than that between the prefix and the
# tests made every simulator of the end-to-end tests start and stop 20 s
# late. cmd.exe reads a FIFO in the prefix, opened for writing too: it never
# sees an end of input.
windows_desktop_keeper() {
  mkfifo "$WINEPREFIX/desktop-keeper"
  wine cmd.exe <>"$WINEPREFIX/desktop-keeper" >/dev/null 2>&1 &
}

# Names in a DLL's export table, and the DLLs it imports from.
windows_exports() {
  "$WINDOWS_TRIPLE-objdump" -p "$1" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' \
    | awk '/^\t\[/ {print $3}' | sort | tr '\n' ' '
}
windows_imports() {
  "$WINDOWS_TRIPLE-objdump" -p "$1" | awk '/DLL Name:/ {print $3}' | sort -f | tr '\n' ' '
}

check_windows_dll() {
  local dll="$ROOT/$1/dvpdriver.dll" exports imports
  exports="$(windows_exports "$dll")"
  imports="$(windows_imports "$dll")"
  echo "exports of $1/dvpdriver.dll: $exports"
  echo "imports of $1/dvpdriver.dll: $imports"
  if [ "$(echo $exports)" != "$WINDOWS_DLL_EXPORTS" ] || [ "$(echo $imports)" != "$WINDOWS_DLL_IMPORTS" ]; then
    echo "dvpdriver.dll differs from what hosts expect:" >&2
    echo "  exports expected: $WINDOWS_DLL_EXPORTS" >&2
    echo "  imports expected: $WINDOWS_DLL_IMPORTS" >&2
    return 1
  fi
}

windows_build() {
  configure_build build-windows "${WINDOWS_BUILD_OPTIONS[@]}"
}

test_windows() {
  echo "== 32-bit Windows, Qt 5, MinGW-w64, under wine"
  windows_qt
  windows_wine
  windows_build
  check_windows_dll build-windows
  # A new wine prefix keeps starting its services for a minute or more, and
  # in that time a test that waits on Qt timers has been seen to miss its
  # deadline; a test that fails is run once more, and fails the run only if
  # it fails again.
  ctest --test-dir "$ROOT/build-windows" -j "$JOBS" --output-on-failure --no-tests=error \
    --timeout 300 --repeat until-pass:2
}

# windows_dll_closure FILE...: the DLLs of the Qt build and of the MinGW
# runtime that FILEs need, directly or through each other.
windows_dll_closure() {
  local dirs=("$WINDOWS_QT/bin") dll dir found=() queue=("$@") file name
  for dll in $(windows_runtime_dlls); do dirs+=("$(dirname "$dll")"); done
  while [ "${#queue[@]}" -gt 0 ]; do
    file="${queue[0]}"
    queue=("${queue[@]:1}")
    for name in $(windows_imports "$file"); do
      for dir in "${dirs[@]}"; do
        if [ -f "$dir/$name" ] && [[ " ${found[*]} " != *" $dir/$name "* ]]; then
          found+=("$dir/$name")
          queue+=("$dir/$name")
        fi
      done
    done
  done
  printf '%s\n' "${found[@]}"
}

# package_windows: out/dvpdriver-VERSION-win32.zip with the DLL, the tools,
# the DLLs they need, the header and a README; then the unpacked copy's
# dvp-host.exe reads from its dvp-sim.exe over TCP and over a serial line.
package_windows() {
  local dir="$ROOT/build-windows" version name stage zip
  echo "== 32-bit Windows package"
  windows_qt
  windows_wine
  windows_build
  check_windows_dll build-windows
  version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$dir/CMakeCache.txt")"
  name="dvpdriver-$version-win32"
  stage="$ROOT/out/$name"
  zip="$ROOT/out/$name.zip"
  rm -rf "$stage" "$zip"
  mkdir -p "$stage"
  cp "$dir/dvpdriver.dll" "$dir/dvp-host.exe" "$dir/dvp-sim.exe" "$ROOT/include/dvp_driver.h" \
    "$dir/include/dvp_driver_config.h" "$stage/"
  windows_dll_closure "$dir/dvpdriver.dll" "$dir/dvp-host.exe" "$dir/dvp-sim.exe" \
    | xargs -r cp -t "$stage/"
  "$WINDOWS_TRIPLE-strip" "$stage"/*.dll "$stage"/*.exe
  sed "s/@VERSION@/$version/" "$ROOT/windows/README-package.txt" >"$stage/README.txt"
  (cd "$ROOT/out" && python3 -m zipfile -c "$name.zip" "$name")
  echo "package: out/$name.zip"
  (cd "$stage" && ls -1)
  check_windows_package "$zip"
}

# check_windows_package ZIP: unpacked elsewhere, its tools run without the
# build's DLL search path: everything they load comes from the package.
check_windows_package() {
  local unpacked entry tool runner status=0
  unpacked="$(mktemp -d)"
  python3 -m zipfile -e "$1" "$unpacked"
  local top="$unpacked/$(basename "$1" .zip)"
  # The tools run as in the tests, by scripts written as the build writes
  # them (a test reads the program's path out of the script).
  for entry in "dvp-host:$ROOT/windows/wine-run" "dvp-sim:$ROOT/windows/wine-serve"; do
    tool="${entry%%:*}" runner="${entry#*:}"
    printf "#!/bin/sh\nexec '%s' '%s' \"\$@\"\n" "$runner" "$top/$tool.exe" >"$unpacked/$tool"
    chmod +x "$unpacked/$tool"
  done
  WINEPATH="" python3 "$ROOT/tests/windows/host_vs_sim_windows.py" \
    "$unpacked/dvp-host" "$unpacked/dvp-sim" -v || status=$?
  rm -rf "$unpacked"
  return "$status"
}
