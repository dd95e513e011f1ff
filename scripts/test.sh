#!/usr/bin/env bash
# Installs what is needed, builds Kivora with warnings as errors and runs the whole test suite;
# then builds everything once more under the address and undefined-behaviour sanitizers and
# runs every test program there, and runs the threaded follow-up extraction under the thread
# sanitizer (a build of that one program).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs="$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

configure() { # folder, extra options
  local folder="$1"
  shift
  cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIVORA_WERROR=ON \
    -DKIVORA_BUILD_BENCH=OFF "$@" >/dev/null
}

configure build-test
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs"

configure build-asan -DKIVORA_SANITIZE=ON
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"

configure build-tsan -DKIVORA_SANITIZE=thread
cmake --build build-tsan -j"$jobs" --target kivora_followup_threads_tests
ctest --test-dir build-tsan -R '^followup_threads$' --output-on-failure
