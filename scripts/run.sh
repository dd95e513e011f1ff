#!/usr/bin/env bash
# Installs what is needed, builds Kivora and starts it.
#   bash scripts/run.sh          starts Kivora on the data beside the program
#   bash scripts/run.sh --demo   starts it on fresh sample data in a new temporary folder
set -euo pipefail
cd "$(dirname "$0")/.."
demo=0
case "${1:-}" in
  "") ;;
  --demo) demo=1 ;;
  *) echo "usage: bash scripts/run.sh [--demo]" >&2; exit 2 ;;
esac
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIVORA_BUILD_TESTS=OFF -DKIVORA_BUILD_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"

program=build/bin/Kivora
run_env=()
if [ "$demo" -eq 1 ]; then
  # The program keeps its data and Size.ini beside itself and records where it was started
  # under the configuration folder: the demo gets a copy of the program in a new folder of
  # its own and its own configuration folder, so no user's data or records are touched.
  demo_dir="$(mktemp -d "${TMPDIR:-/tmp}/kivora-demo.XXXXXX")"
  build/bin/kivora-sampledata "$demo_dir" --customers 300 --entries 3000 --schedule 300
  cp build/bin/Kivora "$demo_dir/"
  [ -f build/bin/Kivora_manual.pdf ] && cp build/bin/Kivora_manual.pdf "$demo_dir/"
  mkdir -p "$demo_dir/config"
  program="$demo_dir/Kivora"
  run_env=(env "XDG_CONFIG_HOME=$demo_dir/config")
  echo "Demo data folder: $demo_dir (remove it when done)"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Kivora is built ($program), but there is no display to show its window on."
  echo "Run it in a virtual display instead:  ${run_env[*]:+${run_env[*]} }xvfb-run -a $program"
  echo "or log in to a desktop session and run:  ${run_env[*]:+${run_env[*]} }$program"
  exit 0
fi
exec ${run_env[@]+"${run_env[@]}"} "$program"
