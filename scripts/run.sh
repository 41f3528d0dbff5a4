#!/usr/bin/env bash
# Builds the simulator and starts it; arguments go to emu63.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
emu63_install_missing
emu63_build "$EMU63_ROOT/build/release" "${EMU63_RELEASE_OPTIONS[@]}"
exec "$EMU63_ROOT/build/release/bin/emu63" "$@"
