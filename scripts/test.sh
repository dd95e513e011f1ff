#!/usr/bin/env bash
# Installs what is needed, builds Kivora with warnings as errors and runs the whole test suite,
# then runs the core tests once more under the address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs="$(nproc)"

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIVORA_WERROR=ON -DKIVORA_BUILD_BENCH=OFF >/dev/null
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKIVORA_WERROR=ON -DKIVORA_SANITIZE=ON \
  -DKIVORA_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j"$jobs" --target kivora_store_tests
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest --test-dir build-asan -R '^store$' --output-on-failure
