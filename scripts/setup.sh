# Sourced by the build scripts: installs what a fresh Debian 12 machine lacks
# and configures and builds one build directory.
set -euo pipefail

EMU63_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
EMU63_PACKAGES=(cmake ninja-build g++ qt6-base-dev qt6-qpa-plugins libgtest-dev libgmock-dev libbenchmark-dev libmodbus-dev pkg-config locales python3)

emu63_install_missing() {
  local missing=()
  local p
  for p in "${EMU63_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
  fi
}

# The two configurations the scripts build. Debug information is left out
# (line tables only in the sanitizer build, for its reports) to keep a full
# build short on small machines. Both stop at any warning in our own code.
EMU63_RELEASE_OPTIONS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" -DEMU63_WERROR=ON)
EMU63_SANITIZE_OPTIONS=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DEMU63_SANITIZE=ON -DEMU63_BENCH=OFF -DEMU63_WERROR=ON)

# emu63_build DIR [cmake options...]
emu63_build() {
  local dir=$1
  shift
  cmake -S "$EMU63_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}
