#!/usr/bin/env bash
# Build, test and demo the DVP driver, its host and its simulator.
#   ./dvp.sh test    install what is missing, build every configuration, run every test
#   ./dvp.sh demo    install what is missing, build, poll the animated simulator
#   ./dvp.sh build   build the default configuration (Qt 6) into build/
#   ./dvp.sh check   build the default configuration, run the unit tests: the quick loop
#   ./dvp.sh format  format every C++ file as .clang-format says
#   ./dvp.sh bench   build a release into build-bench/, run every benchmark, print the report
#   ./dvp.sh fuzz [SECONDS]  build the fuzz targets with clang, run each for SECONDS (60)
#   ./dvp.sh test-windows     only the 32-bit Windows build and its tests under wine
#   ./dvp.sh package-windows  the Windows zip in out/, checked unpacked under wine
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
JOBS="$(nproc 2>/dev/null || echo 2)"
# shellcheck source=windows/windows.sh
. "$ROOT/windows/windows.sh"

PACKAGES=(cmake ninja-build g++ g++-multilib g++-mingw-w64-i686 clang clang-format
          qt6-base-dev qt6-serialport-dev qtbase5-dev libqt5serialport5-dev
          libgtest-dev libgmock-dev libbenchmark-dev socat tmux python3 python3-pymodbus
          help2man man-db groff-base pkgconf qtbase5-dev:i386 libgtest-dev:i386 googletest wine wine32:i386)
# Only the benchmark counts instructions and system calls.
PACKAGES_BENCH=(valgrind strace)
# The demo builds the library and the two tools alone: a compiler, Ninja,
# CMake and Qt 6, without what they merely recommend.
DEMO_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-serialport-dev)

missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done
}

# install_packages [APT-GET OPTION...] -- PACKAGE...: installs those missing.
install_packages() {
  local options=() missing add_i386=""
  while [ "$1" != "--" ]; do options+=("$1"); shift; done
  shift
  missing="$(echo $(missing_packages "$@"))"
  [ -z "$missing" ] && return 0
  if [[ " $missing" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    add_i386="dpkg --add-architecture i386 && "
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "dvp.sh: these Debian packages are missing; install them as root:" >&2
    echo "  ${add_i386}apt-get update && apt-get install ${options[*]} $missing" >&2
    exit 1
  fi
  echo "== installing: $missing"
  [ -n "$add_i386" ] && dpkg --add-architecture i386
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${options[@]}" $missing >/dev/null
}

# configure DIR [cmake options...]
configure() {
  local dir="$1"; shift
  cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja "$@" >/dev/null
}

# configure_build DIR [cmake options...]
configure_build() {
  configure "$@"
  cmake --build "$ROOT/$1" -j "$JOBS"
}

# The default configuration in build/: every option spelled out, so that a
# cache left by another command never changes what is built.
DEFAULT_OPTIONS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DDVP_QT_MAJOR=6 -DDVP_BUILD_TESTS=ON
                 -DDVP_BUILD_TOOLS=ON -DDVP_BUILD_FUZZ=ON -DDVP_BUILD_BENCH=ON -DDVP_BUILD_MAN=ON
                 -DDVP_UNITY_BUILD=OFF -DDVP_SANITIZE= -DDVP_WERROR=ON)
# The demo's configuration of a new build/: the library and the two tools from
# combined sources, the quickest first build, and nothing the test packages give.
DEMO_OPTIONS=(-DCMAKE_BUILD_TYPE=Release -DDVP_QT_MAJOR=6 -DDVP_BUILD_TESTS=OFF
              -DDVP_BUILD_TOOLS=ON -DDVP_BUILD_FUZZ=OFF -DDVP_BUILD_BENCH=OFF -DDVP_BUILD_MAN=OFF
              -DDVP_UNITY_BUILD=ON -DDVP_SANITIZE=)

run_tests() {
  ctest --test-dir "$ROOT/$1" -j "$JOBS" --output-on-failure --no-tests=error --timeout 300
}

check_exports() {
  local lib="$ROOT/$1/libdvpdriver.so.1" expected actual
  expected="AddListOnceReadVar AddListReadVar AddListWriteVar ComCommunication DataCom FlashLocalRegister GetRegisterData PLCAddressChangeIntef QueryFinishFlag ReCreatReadVarList RegistCallBackFuncIntf SetComInfo SetRegisterData _ZN16Delta_DVP_SeriesC1Ev _ZN16Delta_DVP_SeriesC2Ev"
  actual="$(nm -D --defined-only "$lib" | awk '$2 ~ /^[TtWwDdBbRrVvi]$/ {print $3}' | sed 's/@.*//' | sort -u | tr '\n' ' ')"
  if [ "$(echo $actual)" != "$expected" ]; then
    echo "exports of $lib differ:" >&2
    echo "  expected: $expected" >&2
    echo "  actual:   $actual" >&2
    return 1
  fi
  echo "exports of $1/libdvpdriver.so.1: the 13 plain names and the constructor"
}

cmd_build() {
  install_packages -- "${PACKAGES[@]}"
  configure_build build "${DEFAULT_OPTIONS[@]}"
}

# The tests of the end-to-end, interop, install and benchmark kinds: real
# processes and sockets, most of a test run's time.
SLOW_TESTS='^(e2e_|sim_interop_|host_interop_|installed_package|dvp_bench_)'

cmd_check() {
  install_packages -- "${PACKAGES[@]}"
  check_format
  configure_build build "${DEFAULT_OPTIONS[@]}"
  ctest --test-dir "$ROOT/build" -j "$JOBS" --output-on-failure --no-tests=error --timeout 120 \
    -E "$SLOW_TESTS"
}

# Every C++ file of the project, for the formatter.
format_files() {
  (cd "$ROOT" && find include src tools tests bench fuzz examples -name '*.h' -o -name '*.cpp' | sort)
}

cmd_format() {
  install_packages -- clang-format
  (cd "$ROOT" && format_files | xargs clang-format -i)
}

check_format() {
  if ! (cd "$ROOT" && format_files | xargs clang-format --dry-run --Werror 2>&1 | head -40 >&2; \
        exit "${PIPESTATUS[1]}"); then
    echo "dvp.sh: files differ from .clang-format; ./dvp.sh format formats them" >&2
    return 1
  fi
  echo "every C++ file is formatted as .clang-format says"
}

# test_configuration TITLE DIR [cmake options...]: build, check the exports, run every test.
test_configuration() {
  local title="$1" dir="$2"
  shift 2
  echo "== $title"
  configure_build "$dir" -DDVP_BUILD_TESTS=ON -DDVP_WERROR=ON "$@"
  check_exports "$dir"
  run_tests "$dir"
}

cmd_test() {
  install_packages -- "${PACKAGES[@]}"
  # A sanitizer finding fails the run; these reach only the sanitized builds.
  export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 TSAN_OPTIONS="halt_on_error=1:suppressions=$ROOT/tests/tsan_suppressions.txt"
  export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan_suppressions.txt:print_suppressions=0"
  echo "== Format"
  check_format
  test_configuration "Qt 6" build "${DEFAULT_OPTIONS[@]}"
  # Also the check that the demo's combined-source build compiles.
  test_configuration "Qt 5" build-qt5 -DDVP_QT_MAJOR=5 -DDVP_BUILD_TOOLS=ON -DDVP_SANITIZE= \
    -DDVP_UNITY_BUILD=ON
  test_configuration "32-bit, Qt 5" build-i386 -DDVP_QT_MAJOR=5 -DDVP_BUILD_TOOLS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/i386-linux-gnu.cmake"
  test_configuration "AddressSanitizer + UndefinedBehaviorSanitizer, Qt 6" build-asan \
    -DCMAKE_BUILD_TYPE=Debug -DDVP_SANITIZE=address,undefined -DDVP_BUILD_FUZZ=ON -DDVP_BUILD_TOOLS=ON
  test_configuration "ThreadSanitizer, Qt 6" build-tsan \
    -DCMAKE_BUILD_TYPE=Debug -DDVP_SANITIZE=thread -DDVP_BUILD_TOOLS=OFF
  test_windows
  echo "== all configurations passed"
}

cmd_demo() {
  # dpkg's unsafe I/O skips a sync per unpacked file: the same files, in a
  # third less time on a busy disk.
  install_packages --no-install-recommends -o Dpkg::Options::=--force-unsafe-io \
    -- "${DEMO_PACKAGES[@]}"
  # A build/ that ./dvp.sh build or test made builds the tools as it is.
  [ -f "$ROOT/build/CMakeCache.txt" ] || configure build "${DEMO_OPTIONS[@]}"
  cmake --build "$ROOT/build" -j "$JOBS" --target dvpdriver dvp-host dvp-sim
  local port=5020 status=0
  # Paced like a 9600 baud line, so the scan time is the one on the wire.
  "$ROOT/build/dvp-sim" --tcp "127.0.0.1:$port" --animate --line-rate 9600 &
  DEMO_SIM=$!
  trap 'kill "$DEMO_SIM" 2>/dev/null || true' EXIT
  sleep 0.5
  if ! kill -0 "$DEMO_SIM" 2>/dev/null; then
    echo "dvp.sh: dvp-sim could not listen on 127.0.0.1:$port" >&2
    return 3
  fi
  "$ROOT/build/dvp-host" --tcp "127.0.0.1:$port" poll D0:4 M0:8 T0 TV0 CV200:2 \
    --interval 500 --cycles 10 || status=$?
  return "$status"
}

cmd_bench() {
  install_packages -- "${PACKAGES[@]}" "${PACKAGES_BENCH[@]}"
  configure_build build-bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g -DDVP_QT_MAJOR=6 \
    -DDVP_BUILD_TESTS=OFF -DDVP_BUILD_TOOLS=ON -DDVP_BUILD_FUZZ=OFF -DDVP_BUILD_BENCH=ON -DDVP_SANITIZE=
  python3 "$ROOT/bench/run_bench.py" "$ROOT/build-bench"
}

# Each fuzz target with its committed seeds, the longest input it takes
# (short inputs keep every target at thousands of runs a second) and whether
# to look for leaks after an input: the driver object lives on from one input
# to the next, as in a host, so what an input leaves in it is no leak.
FUZZ_TARGETS=(fuzz_reply:corpus_reply:4096:1 fuzz_sim_answer:corpus_sim_answer:1024:1
              fuzz_exports:corpus_exports:4096:0 fuzz_host_reply:corpus_host_reply:2048:1)

cmd_fuzz() {
  local seconds="${1:-60}" dir="$ROOT/build-fuzz" entry name seeds max_len leaks status=0
  case "$seconds" in ''|*[!0-9]*) echo "usage: $0 fuzz [SECONDS]" >&2; exit 2 ;; esac
  install_packages
  configure_build build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDVP_QT_MAJOR=6 -DDVP_BUILD_TESTS=OFF -DDVP_BUILD_TOOLS=ON -DDVP_BUILD_FUZZ=ON \
    -DDVP_BUILD_BENCH=OFF -DDVP_SANITIZE=
  mkdir -p "$dir/findings"
  # All targets at once; what they find new stays in build-fuzz/corpus, not in the seeds.
  for entry in "${FUZZ_TARGETS[@]}"; do
    IFS=: read -r name seeds max_len leaks <<<"$entry"
    mkdir -p "$dir/corpus/$name"
    "$dir/fuzz/$name" -max_total_time="$seconds" -max_len="$max_len" -detect_leaks="$leaks" \
      -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$dir/findings/$name-" \
      "$dir/corpus/$name" "$ROOT/fuzz/$seeds" \
      >"$dir/$name.log" 2>&1 &
  done
  wait
  for entry in "${FUZZ_TARGETS[@]}"; do
    IFS=: read -r name seeds max_len leaks <<<"$entry"
    if grep -q '^Done [0-9]* runs' "$dir/$name.log"; then
      echo "$name: $(grep '^Done [0-9]* runs' "$dir/$name.log")"
    else
      echo "$name: FINDING, see $dir/$name.log and $dir/findings/" >&2
      status=1
    fi
  done
  return "$status"
}

case "${1:-}" in
  test) cmd_test ;;
  test-windows) install_packages -- "${PACKAGES[@]}"; test_windows ;;
  package-windows) install_packages -- "${PACKAGES[@]}"; package_windows ;;
  demo) cmd_demo ;;
  build) cmd_build ;;
  check) cmd_check ;;
  format) cmd_format ;;
  bench) cmd_bench ;;
  fuzz) cmd_fuzz "${2:-}" ;;
  *) echo "usage: $0 test|test-windows|package-windows|demo|build|check|format|bench|fuzz [SECONDS]" >&2; exit 2 ;;
esac
