#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Velmoran needs.
# Idempotent: packages already present are left alone, and nothing is downloaded
# outside the Debian archive.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # runtime libraries
  libsdl2-dev libconcurrentqueue-dev libxxhash-dev xxhash zlib1g-dev libzstd-dev
  nlohmann-json3-dev libfmt-dev libarchive-dev libzip-dev libstb-dev
  libfreetype-dev librsvg2-dev
  # Vulkan (software rendering on lavapipe) and shader tools
  libvulkan-dev libvulkan-volk-dev vulkan-validationlayers mesa-vulkan-drivers vulkan-tools
  glslang-tools spirv-tools
  # headless windows, archive fixtures and ROM byte-order fixtures (objcopy) for tests
  xvfb xauth zip p7zip-full zstd binutils
  # headless windows and archive fixtures for tests
  xvfb xauth zip p7zip-full zstd
  # layout reference for the UI core tests
  chromium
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

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
