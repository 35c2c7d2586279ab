#!/usr/bin/env bash
# Installs the Debian 12 packages needed to build, run and test Hollowmere.
set -euo pipefail
SUDO=""
[ "$(id -u)" = 0 ] || SUDO="sudo"
packages=(
  g++ cmake ninja-build pkg-config ccache git
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  qt6-charts-dev qt6-svg-dev qt6-pdf-dev qt6-multimedia-dev libgl-dev
  libsqlite3-dev sqlite3 libpq-dev libsodium-dev libical-dev libcurl4-openssl-dev libzip-dev libxlsxwriter-dev
  libbenchmark-dev libhunspell-dev hunspell-en-gb libmythes-dev mythes-en-au
  postgresql python3 python3-aiosmtpd python3-pyftpdlib python3-openssl python3-icalendar python3-dateutil openssl poppler-utils
  fonts-dejavu-core fonts-liberation2 xvfb xauth
  libreoffice-writer-nogui libreoffice-calc-nogui
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
