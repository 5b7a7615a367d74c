#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Velmoran needs.
# Idempotent: packages already present are left alone. Besides the Debian archive,
# only the UI fonts are downloaded (from the npm registry, see fetch_fonts.sh).
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config
  # a faster linker, taken when installed (cmake/BuildSpeed.cmake)
  mold
  # tests and benchmarks; clang and its sanitizer and libFuzzer runtimes for `make fuzz`
  googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  # runtime libraries
  libsdl2-dev libconcurrentqueue-dev libxxhash-dev xxhash zlib1g-dev libzstd-dev
  nlohmann-json3-dev libfmt-dev libarchive-dev liblzma-dev libzip-dev libstb-dev
  libfreetype-dev librsvg2-dev libx11-dev
  # the developer game editor's windows
  libimgui-dev
  # Vulkan (software rendering on lavapipe) and shader tools
  libvulkan-dev libvulkan-volk-dev vulkan-validationlayers mesa-vulkan-drivers vulkan-tools
  glslang-tools spirv-tools spirv-headers
  # headless windows, archive fixtures and ROM byte-order fixtures (objcopy) for tests
  xvfb xauth zip unzip p7zip-full zstd binutils
  # a MIPS cross compiler: checks of the game's calling convention against
  # C prototypes, and loader, mod and translator test fixtures
  gcc-mips-linux-gnu binutils-mips-linux-gnu
  # the live MIPS translator's code generator; its tests' oracles: a second
  # MIPS decoder, and reference runs of MIPS programs
  libasmjit-dev libcapstone-dev qemu-user-static libc6-dev-mips-cross
  # file dialogs of the developer windows
  zenity
  # layout reference for the UI core tests, and a font file it shares with them
  chromium fonts-dejavu-core fontconfig
  # UI fonts: fetched from npm as WOFF2, turned into TrueType (scripts/fetch_fonts.sh)
  woff2 python3 python3-fonttools
  # test signals for the audio microcode's pitch tests
  sox
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# npm may come with a Node.js installed from elsewhere (which conflicts with Debian's npm).
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Assets that are not kept in the repository.
bash "$(dirname "$0")/fetch_fonts.sh"
