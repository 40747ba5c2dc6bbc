#!/usr/bin/env bash
# Line coverage of the program files each fuzz target is meant to reach,
# from running the target once over its corpus: the committed seeds plus,
# when given, a folder of what fuzzing found (per target, as
# FUZZ_CORPUS=DIR scripts/fuzz leaves it).
#
#   fuzz/coverage.sh [FOUND-DIR] [TARGET...]
#
# Builds build-coverage/ with clang's source-based coverage (the fuzz build
# plus -fprofile-instr-generate -fcoverage-mapping) and reports with
# llvm-profdata and llvm-cov (Debian package llvm).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
found=""
if [ $# -gt 0 ] && [ -d "$1" ]; then
  found=$(cd "$1" && pwd)
  shift
fi
targets=${*:-"keydecoder ppdev commandline keys defaults vlanfile helpfile statefile backup settingsfile"}

files_of() {
  case "$1" in
    keydecoder) echo platform/KeyDecoder.cpp ;;
    ppdev) echo platform/PpdevPort.cpp ;;
    commandline) echo app/CommandLine.cpp ;;
    keys) echo settings/system/StaticMac.cpp settings/vlan/VlanApply.cpp settings/VlanApplySteps.cpp \
            settings/ports/PortConfig.cpp settings/ports/Trunk.cpp settings/system/Resets.cpp \
            access/EepromWriter.cpp settings/system/SystemConfig.cpp \
            settings/vlan/VlanMapping.cpp settings/VlanStore.cpp ui/ScreenLoop.cpp ui/FieldEntry.cpp \
            ui/CursorStatus.cpp ;;
    defaults) echo access/DefaultsFile.cpp ;;
    vlanfile) echo settings/VlanStore.cpp ;;
    helpfile) echo ui/HelpViewer.cpp ;;
    statefile) echo sim/SimState.cpp ;;
    backup) echo app/BackupFile.cpp ;;
    settingsfile) echo app/SettingsFile.cpp settings/SettingsValidation.cpp settings/SettingsEncoding.cpp ;;
  esac
}

build=build-coverage
flags="-fprofile-instr-generate -fcoverage-mapping"
CC=clang CXX=clang++ cmake -S . -B $build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMORVALE_FUZZ=ON \
  -DMORVALE_TESTS=OFF -DMORVALE_BENCHMARKS=OFF -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate" >/dev/null
cmake --build $build -j "$(nproc)" >/dev/null
mkdir -p $build/profiles
export ASAN_OPTIONS=detect_leaks=0

printf '%-12s %-34s %s\n' target file "lines covered"
for target in $targets; do
  corpora=("$root/fuzz/corpus/$target")
  [ -n "$found" ] && [ -d "$found/$target" ] && corpora+=("$found/$target")
  raw="$root/$build/profiles/$target.profraw"
  rm -f "$raw"
  LLVM_PROFILE_FILE="$raw" "$root/$build/fuzz/fuzz_$target" -runs=0 -timeout=60 "${corpora[@]}" >/dev/null 2>&1
  llvm-profdata merge -sparse "$raw" -o "$build/profiles/$target.profdata"
  # The report's columns: file, then regions, functions and lines, each as
  # count, missed and cover, then branches.
  # shellcheck disable=SC2046
  llvm-cov report "$build/fuzz/fuzz_$target" -instr-profile="$build/profiles/$target.profdata" \
      $(files_of "$target") |
    awk -v t="$target" -v r="$root/" '$1 ~ /\.cpp$/ {
        f = $1; sub(r, "", f)
        printf "%-12s %-34s %d of %d (%s)\n", t, f, $8 - $9, $8, $10 }'
done
