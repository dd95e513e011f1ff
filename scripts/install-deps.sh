#!/usr/bin/env bash
# Installs everything Kivora needs to build, run and test on Debian 12.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build pkg-config \
  qt6-base-dev qt6-base-dev-tools libgl-dev libicu-dev \
  libgtest-dev libbenchmark-dev \
  fonts-ipafont fonts-noto-cjk fontconfig \
  xvfb xauth libxkbcommon-x11-0 libxcb-cursor0 \
  python3 desktop-file-utils xdg-utils libglib2.0-bin \
  libxlsxwriter-dev libzip-dev libsodium-dev libsqlite3-dev \
  python3-openpyxl python3-docx poppler-utils libreoffice-writer-nogui libreoffice-calc-nogui >/dev/null
# The documents name the Windows Japanese fonts: let the IPA fonts stand in for them.
$SUDO install -m 644 "$(dirname "$0")/../src/office/fonts/65-kivora-fonts.conf" /etc/fonts/conf.d/
