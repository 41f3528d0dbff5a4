#!/usr/bin/env bash
# Builds everything and runs every test: the normal build first, then the unit
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
emu63_install_missing

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

emu63_build "$EMU63_ROOT/build/release" "${EMU63_RELEASE_OPTIONS[@]}"
ctest --test-dir "$EMU63_ROOT/build/release" --output-on-failure -j "$jobs"

emu63_build "$EMU63_ROOT/build/sanitize" "${EMU63_SANITIZE_OPTIONS[@]}"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$EMU63_ROOT/build/sanitize" -L unit -LE nosan --output-on-failure -j "$jobs"
