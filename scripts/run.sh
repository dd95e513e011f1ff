#!/usr/bin/env bash
# Installs what is needed, builds Kivora and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIVORA_BUILD_TESTS=OFF -DKIVORA_BUILD_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Kivora is built (build/bin/Kivora), but there is no display to show its window on."
  echo "Run it in a virtual display instead:  xvfb-run -a build/bin/Kivora"
  echo "or log in to a desktop session and run:  build/bin/Kivora"
  exit 0
fi
exec build/bin/Kivora
