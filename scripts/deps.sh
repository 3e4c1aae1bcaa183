#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite
    libgl1-mesa-dev libcurl4-openssl-dev libsqlite3-dev libzip-dev libpugixml-dev libsodium-dev
    libxlsxwriter-dev qtkeychain-qt6-dev libgtest-dev libgmock-dev libbenchmark-dev python3-pyftpdlib
    python3-openssl python3-cryptography fonts-dejavu-core qt6-translations-l10n
    libproj-dev proj-data xvfb xauth libreoffice-calc-nogui qt6-charts-dev libqt6opengl6-dev poppler-utils clang libclang-rt-14-dev zip unzip
    mingw-w64 g++-mingw-w64-x86-64-posix clang-format)
missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi
echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
