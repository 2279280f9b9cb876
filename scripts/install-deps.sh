#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent: apt-get runs only when
# something is missing. Usage: scripts/install-deps.sh [build|test]
set -euo pipefail
kind=${1:-build}

build_packages=(
  build-essential cmake ninja-build ccache pkg-config
  qtbase5-dev qtbase5-private-dev libxcb1-dev libglib2.0-dev libqt5opengl5-dev qtmultimedia5-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev ffmpeg
  libasound2-dev libarchive-dev zlib1g-dev libjack-jackd2-dev librtmidi-dev libmicrohttpd-dev libfftw3-dev libcurl4-openssl-dev
)
test_packages=(
  googletest libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
  xvfb x11-utils xdotool openbox tshark ola faketime socat liblo-tools iproute2 util-linux locales fonts-liberation
  libarchive-tools poppler-utils libgl1-mesa-dri glslang-tools imagemagick jackd2 python3-rtmidi python3 curl
  pulseaudio pulseaudio-utils libqt5multimedia5-plugins openssl python3-pyftpdlib dbus-daemon
)

wanted=("${build_packages[@]}")
[ "$kind" = test ] && wanted+=("${test_packages[@]}")
# googletest is needed to configure even the plain build (tests are on by default).
[ "$kind" = build ] && wanted+=(googletest libgtest-dev)

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# tshark asks whether non-root users may capture; answer it ahead.
echo "wireshark-common wireshark-common/install-setuid boolean false" | $SUDO debconf-set-selections
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
