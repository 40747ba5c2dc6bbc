#!/usr/bin/env bash
# The layer check on a tree of one file with one include: it passes the
# includes the layer order allows and fails, naming the file and the
# header, on every other one.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT

failures=0
fail() {  # what went wrong, then the check's output if any
  echo "FAIL: $1"
  if (($# > 1)); then echo "$2"; fi
  failures=$((failures + 1))
}
# file | included header | pass or fail
while IFS='|' read -r file header expected; do
  rm -rf "${tree:?}"/*
  mkdir -p "$tree/$(dirname "$file")"
  printf '#pragma once\n#include <cstdint>\n\n#include "%s"\n' "$header" >"$tree/$file"
  if output=$(bash "$check" "$tree" 2>&1); then got=pass; else got=fail; fi
  if [ "$got" != "$expected" ]; then
    fail "$file including $header: $got, expected $expected" "$output"
  elif [ "$got" = fail ] && [[ "$output" != *"$file:4: includes $header"* ]]; then
    fail "$file including $header is not named" "$output"
  fi
done <<'CASES'
ui/ScreenLoop.cpp|access/SwitchLink.h|pass
settings/system/SystemConfig.cpp|settings/ports/PortSettings.h|pass
settings/vlan/VlanApply.cpp|settings/TrunkFlags.h|pass
app/main.cpp|sim/SimSwitch.h|pass
sim/SimState.cpp|access/EepromBytes.h|pass
sim/SimState.cpp|access/SwitchLayout.h|pass
access/EepromWriter.cpp|settings/VlanStore.h|fail
access/SwitchProbe.h|ui/ScreenEngine.h|fail
platform/Files.cpp|access/EepromBytes.h|fail
sim/SimState.cpp|access/SwitchImages.h|fail
ui/ScreenEngine.h|settings/vlan/VlanSettings.h|fail
settings/VlanStore.h|settings/vlan/VlanSettings.h|fail
settings/vlan/VlanSettings.h|settings/ports/TrunkSettings.h|fail
settings/ports/TrunkSettings.h|settings/vlan/VlanSettings.h|fail
settings/ports/Trunk.cpp|settings/system/StaticMacSettings.h|fail
settings/system/Resets.cpp|app/Morvale.h|fail
sim/SimSwitch.cpp|access/TwoWire.h|fail
sim/SimSwitch.cpp|ui/ScreenRecords.h|fail
access/TwoWire.cpp|sim/SimSwitch.h|fail
access/EepromBytes.h|access/TwoWire.h|fail
access/SwitchLayout.h|platform/Clock.h|fail
CASES

# An empty tree is a mistake in the call, never a pass.
rm -rf "${tree:?}"/*
if bash "$check" "$tree" >/dev/null 2>&1; then fail "a tree without sources passes"; fi
exit $((failures > 0))
