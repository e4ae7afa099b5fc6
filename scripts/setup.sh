#!/usr/bin/env bash
# Installs the Debian packages Plimsy needs, only those that are missing.
#   scripts/setup.sh run    what building and running the application needs
#   scripts/setup.sh test   that, plus what the tests, benchmarks and fuzzer need
set -euo pipefail

mode=${1:-run}
run_packages=(cmake ninja-build g++ ccache pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libfontconfig-dev fonts-dejavu-core fonts-comfortaa
  libcurl4-openssl-dev libssl-dev libsimdjson-dev libpng-dev libjpeg-dev
  libavcodec-dev libavformat-dev libavfilter-dev libswscale-dev libavutil-dev)
test_packages=(googletest libgtest-dev libbenchmark-dev libcpp-httplib-dev
  xvfb xdotool imagemagick x11-utils clang-14 libclang-rt-14-dev ffmpeg)

packages=("${run_packages[@]}")
if [ "$mode" = test ]; then packages+=("${test_packages[@]}"); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages are installed"
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
