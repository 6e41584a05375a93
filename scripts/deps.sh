#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Lumenforge needs.
# Idempotent and quiet when everything is already there; uses sudo when not run as root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  help2man dpkg-dev file
  libsdl2-dev libepoxy-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libgbm1
  libstb-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libsndfile1-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libunrar-dev unrar
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libassimp-dev
  clang libclang-rt-14-dev llvm
  xvfb xauth
  libgtk-3-dev libx11-dev libxtst-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# libunrar-dev and unrar live in Debian's non-free component; enable it only when they are
# wanted and apt cannot see them yet.
needs_nonfree() {
  for p in "${missing[@]}"; do
    case "$p" in libunrar-dev|unrar) ;; *) continue ;; esac
    apt-cache show "$p" >/dev/null 2>&1 || return 0
  done
  return 1
}

echo "deps: installing ${missing[*]}"
$sudo apt-get update -qq
if needs_nonfree; then
  echo "deps: enabling Debian's non-free component for the unrar library"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    $sudo sed -i -E '/^Components:/{/non-free( |$)/!s/$/ non-free/}' /etc/apt/sources.list.d/debian.sources
  else
    $sudo sed -i -E '/^deb /{/non-free( |$)/!s/$/ non-free/}' /etc/apt/sources.list
  fi
  $sudo apt-get update -qq
fi
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
echo "deps: done"
