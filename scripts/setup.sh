#!/usr/bin/env bash
# Brings a fresh Debian machine to where the project builds and its tests run
# headless. Installs only what is missing; does nothing slow when all is there.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  libglut-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  libftgl-dev libfreetype-dev libfontconfig-dev fontconfig fonts-liberation2
  libsdl2-dev
  xdg-utils
  xvfb xauth xdotool imagemagick clang-14 libclang-rt-14-dev
  libx11-dev
  libgtest-dev libgmock-dev
  libtinyobjloader-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  else
    echo "setup: not root and no sudo; cannot install: ${missing[*]}" >&2
    exit 1
  fi
fi

export DEBIAN_FRONTEND=noninteractive
if ! $SUDO apt-get update -q >/dev/null; then
  echo "setup: apt-get update failed; cannot install: ${missing[*]}" >&2
  exit 1
fi
if ! $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null; then
  echo "setup: apt-get install failed for: ${missing[*]}" >&2
  exit 1
fi
echo "setup: done"
