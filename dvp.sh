#!/usr/bin/env bash
# Build, test and demo the DVP driver, its host and its simulator.
#   ./dvp.sh test    install what is missing, build every configuration, run every test
#                    and every command below briefly
#   ./dvp.sh demo    install what is missing, build, poll the animated simulator
#   ./dvp.sh build   build the default configuration (Qt 6) into build/
#   ./dvp.sh check   build the default configuration, run the unit tests: the quick loop
#   ./dvp.sh format [--check]  format every C++ file as .clang-format says, or name those that differ
#   ./dvp.sh bench [--smoke]   build a release into build-bench/, run every benchmark, print the
#                              report; --smoke: each measure once, briefly, from build/
#   ./dvp.sh fuzz [SECONDS]  build the fuzz targets with clang, run each for SECONDS (60)
#   ./dvp.sh test-windows     only the 32-bit Windows build and its tests under wine
#   ./dvp.sh package-windows  the Windows zip in out/, checked unpacked under wine
# Each installs the Debian packages it uses, and only those; DVP_JOBS=N runs
# N jobs at once instead of one per CPU.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# Parallel jobs of the builds and the tests: every CPU unless DVP_JOBS says.
JOBS="${DVP_JOBS:-$(nproc 2>/dev/null || echo 2)}"
case "$JOBS" in
  ''|*[!0-9]*|0) echo "dvp.sh: DVP_JOBS=$JOBS: expected a number of jobs, 1 or more" >&2; exit 2 ;;
esac
# shellcheck source=windows/windows.sh
. "$ROOT/windows/windows.sh"

# What each command builds and runs with, every package named: what a
# package merely recommends (make, of cmake) is never installed, and a
# command must not count on it.
# The demo: the library and the two tools, without recommended extras.
PACKAGES_DEMO=(cmake ninja-build g++ qt6-base-dev qt6-serialport-dev)
# build/ in the default configuration: the tests, fuzz replays, benchmarks,
# manual pages (the library's are made by a Python script).
PACKAGES_BUILD=("${PACKAGES_DEMO[@]}" libgtest-dev libgmock-dev libbenchmark-dev help2man python3)
# The quick loop: the format check and the unit tests, the manual pages
# among them as man shows them.
PACKAGES_CHECK=("${PACKAGES_BUILD[@]}" clang-format man-db groff-base)
# libFuzzer is in clang's runtime package, which clang only recommends.
PACKAGES_FUZZ=("${PACKAGES_DEMO[@]}" clang libclang-rt-14-dev)
# The benchmark counts instructions and system calls, and loads dvp-host
# serve and its anchor through libmodbus.
PACKAGES_BENCH=("${PACKAGES_DEMO[@]}" libbenchmark-dev python3 valgrind strace libmodbus-dev pkgconf)
# The Windows part: Qt's source package fetched and unpacked (xz), configured
# and built (make, perl for its header generator, the host's g++ for qmake),
# the cross compiler, GoogleTest's sources, wine, and the tests' serial pty
# pair.
PACKAGES_WINDOWS=(cmake ninja-build g++ make perl xz-utils g++-mingw-w64-i686 googletest
                  wine wine32:i386 socat python3)
# Everything of the test command: the above, Qt 5, 32-bit, the end-to-end
# and interop tests' peers. pymodbus loads its serial client and server on
# every import, from python3-serial-asyncio, which it only recommends.
PACKAGES_TEST=("${PACKAGES_CHECK[@]}" "${PACKAGES_FUZZ[@]}" "${PACKAGES_BENCH[@]}"
               "${PACKAGES_WINDOWS[@]}" g++-multilib qtbase5-dev libqt5serialport5-dev
               qtbase5-dev:i386 libgtest-dev:i386 socat tmux python3-pymodbus
               python3-serial-asyncio pkgconf mbpoll libmodbus-dev qt6-serialbus-dev)
# Another apt at work (an unattended upgrade, a second checkout's run) is
# waited for, up to this many seconds, instead of failing on its lock.
APT_LOCK_WAIT_S=600
APT_GET=(apt-get -o DPkg::Lock::Timeout="$APT_LOCK_WAIT_S")
APT_INSTALL=("${APT_GET[@]}" install -y --no-install-recommends)

missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$' || echo "$p"
  done | sort -u
}

# apt_progress: apt-get install's output cut to a line per tenth of the work.
apt_progress() {
  awk '/ newly installed, / { total = $1 + $3 }
       /^Need to get / { print "   downloading " $4 " " $5; fflush() }
       /^(Unpacking|Setting up) / {
         n[$1]++
         if (total > 0 && int(10 * n[$1] / total) > int(10 * (n[$1] - 1) / total)) {
           printf "   %s %d of %d packages\n", ($1 == "Unpacking" ? "unpacked" : "set up"), n[$1], total
           fflush()
         }
       }'
}

# apt_update: the package lists, whose lock no apt option waits for: while
# another apt holds it, tried again every 5 s up to APT_LOCK_WAIT_S.
apt_update() {
  local waited=0 output
  until output="$("${APT_GET[@]}" update -qq 2>&1)"; do
    if ! grep -q 'Could not get lock' <<<"$output" || [ "$waited" -ge "$APT_LOCK_WAIT_S" ]; then
      echo "$output" >&2
      return 1
    fi
    [ "$waited" -eq 0 ] && echo "   another apt holds the package lists; waiting for it"
    sleep 5
    waited=$((waited + 5))
  done
  [ -z "$output" ] || echo "$output"
}

# needs_i386 PACKAGES: whether one of them is of i386, which dpkg does not
# take yet.
needs_i386() {
  [[ " $1" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386
}

# install_step PACKAGES: the command that installs them, as root types it;
# nothing for none.
install_step() {
  local add_i386=""
  [ -z "$1" ] && return 0
  if needs_i386 "$1"; then add_i386="dpkg --add-architecture i386 && "; fi
  echo "${add_i386}apt-get update && ${APT_INSTALL[*]} $1"
}

# stop_for_root WHAT=>STEP...: as a user who is not root, names every step
# that root must do before this command can run (each STEP a shell command,
# WHAT its reason), as one command, and stops. Root does them itself where
# they are needed; steps left empty are done already.
stop_for_root() {
  local entry steps=() reasons=() joined
  [ "$(id -u)" -eq 0 ] && return 0
  for entry in "$@"; do
    [ -n "${entry#*=>}" ] || continue
    reasons+=("${entry%%=>*}")
    steps+=("${entry#*=>}")
  done
  [ "${#steps[@]}" -eq 0 ] && return 0
  joined="$(printf ' && %s' "${steps[@]}")"
  echo "dvp.sh: before this command can run, root must:" >&2
  printf '  - %s\n' "${reasons[@]}" >&2
  echo "Run this as root (su prompts for root's password; or sudo sh -c '...' where" >&2
  echo "sudo is set up), then run this command again:" >&2
  echo "  su -c '${joined# && }'" >&2
  exit 1
}

# install_packages [--deb-src] -- PACKAGE...: installs those missing. With
# --deb-src, a user who is not root is also told the Windows part's step
# (the deb-src entries), so that every root step is named at the start.
install_packages() {
  local deb_src="" missing
  [ "${1:-}" = "--deb-src" ] && { deb_src="$(deb_src_step)"; shift; }
  [ "${1:-}" = "--" ] || { echo "dvp.sh: install_packages wants -- before its packages" >&2; exit 2; }
  shift
  missing="$(echo $(missing_packages "$@"))"
  stop_for_root "install the Debian packages this command uses: $missing=>$(install_step "$missing")" \
    "add deb-src entries to apt's sources, from its own, for Qt for Windows=>$deb_src"
  [ -z "$missing" ] && return 0
  echo "== installing: $missing"
  if needs_i386 "$missing"; then dpkg --add-architecture i386; fi
  echo "   apt-get update"
  apt_update
  # dpkg's unsafe I/O skips a sync per unpacked file: the same files, in a
  # third less time on a busy disk.
  DEBIAN_FRONTEND=noninteractive "${APT_INSTALL[@]}" -o Dpkg::Use-Pty=0 \
    -o Dpkg::Options::=--force-unsafe-io $missing | apt_progress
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
  install_packages -- "${PACKAGES_BUILD[@]}"
  configure_build build "${DEFAULT_OPTIONS[@]}"
}

# The tests of the end-to-end, interop, install and benchmark kinds: real
# processes and sockets, most of a test run's time.
SLOW_TESTS='^(e2e_|sim_interop_|host_interop_|installed_package|dvp_bench_)'

cmd_check() {
  install_packages -- "${PACKAGES_CHECK[@]}"
  check_format
  configure_build build "${DEFAULT_OPTIONS[@]}"
  ctest --test-dir "$ROOT/build" -j "$JOBS" --output-on-failure --no-tests=error --timeout 120 \
    -E "$SLOW_TESTS"
}

# Every C++ file of the project, for the formatter.
format_files() {
  (cd "$ROOT" && find include src tools tests bench fuzz examples -name '*.h' -o -name '*.cpp' | sort)
}

# cmd_format [--check]: formats every file, or with --check only names those
# that differ.
cmd_format() {
  install_packages -- clang-format
  case "${1:-}" in
    --check) check_format ;;
    '') (cd "$ROOT" && format_files | xargs clang-format -i) ;;
    *) echo "usage: $0 format [--check]" >&2; exit 2 ;;
  esac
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
  install_packages --deb-src -- "${PACKAGES_TEST[@]}"
  # A sanitizer finding fails the run; these reach only the sanitized builds.
  export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 TSAN_OPTIONS="halt_on_error=1:suppressions=$ROOT/tests/tsan_suppressions.txt"
  export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan_suppressions.txt:print_suppressions=0"
  echo "== Format"
  "$ROOT/dvp.sh" format --check
  test_configuration "Qt 6" build "${DEFAULT_OPTIONS[@]}"
  smoke_commands
  # Also the check that the demo's combined-source build compiles.
  test_configuration "Qt 5" build-qt5 -DDVP_QT_MAJOR=5 -DDVP_BUILD_TOOLS=ON -DDVP_SANITIZE= \
    -DDVP_UNITY_BUILD=ON
  test_configuration "32-bit, Qt 5" build-i386 -DDVP_QT_MAJOR=5 -DDVP_BUILD_TOOLS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/i386-linux-gnu.cmake"
  test_configuration "AddressSanitizer + UndefinedBehaviorSanitizer, Qt 6" build-asan \
    -DCMAKE_BUILD_TYPE=Debug -DDVP_SANITIZE=address,undefined -DDVP_BUILD_FUZZ=ON -DDVP_BUILD_TOOLS=ON
  test_configuration "ThreadSanitizer, Qt 6" build-tsan \
    -DCMAKE_BUILD_TYPE=Debug -DDVP_SANITIZE=thread -DDVP_BUILD_TOOLS=OFF
  "$ROOT/dvp.sh" test-windows
  echo "== ./dvp.sh package-windows, from the Windows build just made"
  "$ROOT/dvp.sh" package-windows
  echo "== all configurations passed"
}

# smoke_commands: each command that the test command does not otherwise run,
# briefly, on the builds already made, so that none of them breaks unseen.
smoke_commands() {
  local command
  for command in build check demo "bench --smoke" "fuzz 3"; do
    echo "== ./dvp.sh $command"
    # shellcheck disable=SC2086 # the command's words
    "$ROOT/dvp.sh" $command
  done
}

cmd_demo() {
  install_packages -- "${PACKAGES_DEMO[@]}"
  # A build/ that ./dvp.sh build or test made builds the tools as it is.
  [ -f "$ROOT/build/CMakeCache.txt" ] || configure build "${DEMO_OPTIONS[@]}"
  cmake --build "$ROOT/build" -j "$JOBS" --target dvpdriver dvp-host dvp-sim
  local port="" status=0 tries
  DEMO_OUT="$(mktemp)"
  # Paced like a 9600 baud line, so the scan time is the one on the wire; on
  # a free port, which it names on its first line.
  "$ROOT/build/dvp-sim" --tcp 127.0.0.1:0 --animate --line-rate 9600 >"$DEMO_OUT" &
  DEMO_SIM=$!
  trap 'kill "$DEMO_SIM" 2>/dev/null || true; rm -f "$DEMO_OUT"' EXIT
  for tries in $(seq 50); do
    port="$(sed -n 's/^dvp-sim: listening on [^ ]*:\([0-9]*\),.*/\1/p' "$DEMO_OUT")"
    [ -n "$port" ] || ! kill -0 "$DEMO_SIM" 2>/dev/null && break
    sleep 0.1
  done
  if [ -z "$port" ]; then
    echo "dvp.sh: dvp-sim did not start listening on 127.0.0.1" >&2
    return 3
  fi
  head -1 "$DEMO_OUT"
  "$ROOT/build/dvp-host" --tcp "127.0.0.1:$port" poll D0:4 M0:8 T0 TV0 CV200:2 \
    --interval 500 --cycles 10 || status=$?
  return "$status"
}

# cmd_bench [--smoke]: the report from a release build; --smoke runs every
# measure once, briefly, from build/, to see that each still runs.
cmd_bench() {
  install_packages -- "${PACKAGES_BENCH[@]}"
  case "${1:-}" in
    --smoke)
      install_packages -- "${PACKAGES_BUILD[@]}"
      configure_build build "${DEFAULT_OPTIONS[@]}"
      python3 "$ROOT/bench/run_bench.py" --smoke "$ROOT/build" ;;
    '')
      configure_build build-bench -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g -DDVP_QT_MAJOR=6 \
        -DDVP_BUILD_TESTS=OFF -DDVP_BUILD_TOOLS=ON -DDVP_BUILD_FUZZ=OFF -DDVP_BUILD_BENCH=ON \
        -DDVP_BUILD_MAN=OFF -DDVP_SANITIZE=
      python3 "$ROOT/bench/run_bench.py" "$ROOT/build-bench" ;;
    *) echo "usage: $0 bench [--smoke]" >&2; exit 2 ;;
  esac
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
  install_packages -- "${PACKAGES_FUZZ[@]}"
  configure build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDVP_QT_MAJOR=6 -DDVP_BUILD_TESTS=OFF -DDVP_BUILD_TOOLS=ON -DDVP_BUILD_FUZZ=ON \
    -DDVP_BUILD_BENCH=OFF -DDVP_BUILD_MAN=OFF -DDVP_SANITIZE=
  # The targets alone, not the library and tools beside them.
  cmake --build "$dir" -j "$JOBS" --target "${FUZZ_TARGETS[@]%%:*}"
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
  test-windows) install_packages --deb-src -- "${PACKAGES_WINDOWS[@]}"; test_windows ;;
  package-windows) install_packages --deb-src -- "${PACKAGES_WINDOWS[@]}"; package_windows ;;
  demo) cmd_demo ;;
  build) cmd_build ;;
  check) cmd_check ;;
  format) cmd_format "${2:-}" ;;
  bench) cmd_bench "${2:-}" ;;
  fuzz) cmd_fuzz "${2:-}" ;;
  *) echo "usage: $0 test|test-windows|package-windows|demo|build|check|format [--check]|bench [--smoke]|fuzz [SECONDS]" >&2; exit 2 ;;
esac
