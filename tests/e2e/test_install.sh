#!/usr/bin/env bash
# `cmake --install` of the build that holds MORVALE into a temporary prefix:
# both programs, the help file and the two manual pages land in place, the
# installed programs work (a whole run on a simulated switch, the help file
# shown from the installed copy), and `man -l` renders both pages without
# warnings, documenting every option the programs' --help texts name.
source "$(dirname "$0")/lib.sh" "$@"

BUILD=$(dirname "$MORVALE")
PREFIX="$WORK/prefix"
cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1 ||
  { cat "$WORK/install.log" >&2; fail "cmake --install failed"; }
pass "cmake --install into a temporary prefix"

for f in bin/morvale bin/morvale-sim; do
  [ -x "$PREFIX/$f" ] && pass "$f installed" || fail "$f missing or not executable"
done
for f in share/morvale/morvale.hlp share/man/man1/morvale.1.gz share/man/man1/morvale-sim.1.gz share/doc/morvale/README.md; do
  [ -s "$PREFIX/$f" ] && pass "$f installed" || fail "$f missing"
done
cmp -s "$PREFIX/share/morvale/morvale.hlp" "$BUILD/morvale.hlp" && pass "help file is the built one" ||
  fail "installed help file differs"

# The installed programs, run from an empty folder: the help file is found
# relative to the installed program, under the prefix chosen at install time
# (not the one the build was configured with).
RUN="$WORK/run"
STATE="$WORK/state"
mkdir -p "$RUN" "$STATE" && cd "$STATE" || exit 1
# The version is the project's, set once in CMakeLists.txt.
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
[ -n "$project_version" ] || fail "no project version in the build's cache"
expect_eq "$("$PREFIX/bin/morvale" --version)" "morvale $project_version" "morvale --version"
expect_eq "$("$PREFIX/bin/morvale-sim" --version)" "morvale-sim $project_version" "morvale-sim --version"
"$PREFIX/bin/morvale-sim" create lab.sim --ports=16 >/dev/null && pass "installed morvale-sim create" ||
  fail "installed morvale-sim create"
grep -q "^model: 16 ports" <("$PREFIX/bin/morvale-sim" show lab.sim) && pass "installed morvale-sim show" ||
  fail "installed morvale-sim show"

configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
[ "$configured" != "$PREFIX" ] && pass "install prefix differs from the configured one ($configured)" ||
  fail "the install prefix is the configured one"
[ -z "$(ls -A "$RUN")" ] && pass "the run folder is empty" || fail "the run folder holds $(ls -A "$RUN")"
E2E_PROGRAM="$PREFIX/bin/morvale" E2E_RUN_DIR="$RUN" start_morvale --simulate="$STATE/lab.sim"
wait_for "NXS-0816"
pass "installed morvale shows the Main Menu of the 16-port switch"
# HELP is the item before EXIT: Left twice from the first entry.
send Left Left Enter
wait_for "$(sed -n 3p "$PREFIX/share/morvale/morvale.hlp" | sed 's/^ *//')"
pass "Help shows the installed help file"
escape
wait_title 16 "Main Menu"
# Back on the Main Menu with HELP still selected: Tab to EXIT.
send Tab
wait_highlight_at EXIT 24 60
send Enter
expect_eq "$(wait_exit 10)" 0 "installed morvale exit status"
grep -q "^reset-releases: 1" <("$PREFIX/bin/morvale-sim" show "$STATE/lab.sim") && pass "switch released at the end" ||
  fail "switch not released"
grep -q "^protocol-violations: 0" <("$PREFIX/bin/morvale-sim" show "$STATE/lab.sim") && pass "line timing kept" ||
  fail "protocol-violations: $("$PREFIX/bin/morvale-sim" show "$STATE/lab.sim" | sed -n 's/^protocol-violations: //p')"

# The manual pages.
for page in morvale morvale-sim; do
  file="$PREFIX/share/man/man1/$page.1.gz"
  warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
  text=$(MANWIDTH=80 man -l "$file" 2>/dev/null)
  [ -z "$warnings" ] && pass "man -l $page.1 renders without warnings" || fail "man $page.1: $warnings"
  grep -q "^NAME" <<<"$text" && grep -q "^SYNOPSIS" <<<"$text" && grep -q "^EXIT STATUS" <<<"$text" &&
    pass "$page(1) has NAME, SYNOPSIS, EXIT STATUS" || fail "$page(1) lacks a section"
  # Every option the program's own usage text names is documented.
  for option in $("$PREFIX/bin/$page" --help | grep -o -- '--[a-z-]*' | sort -u); do
    grep -qF -- "$option" <<<"$text" || fail "$page(1) does not document $option"
  done
done
# Both pages carry the version the programs print.
version=$("$PREFIX/bin/morvale" --version)
for page in morvale morvale-sim; do
  zgrep -qF "\"$version\"" "$PREFIX/share/man/man1/$page.1.gz" && pass "$page(1) is of $version" ||
    fail "$page(1): $(zcat "$PREFIX/share/man/man1/$page.1.gz" | head -n1), not of $version"
done
grep -qF "128+N" <(MANWIDTH=80 man -l "$PREFIX/share/man/man1/morvale.1.gz" 2>/dev/null) &&
  pass "morvale(1) documents the signal exit status" || fail "morvale(1) lacks the signal exit status"

echo "PASS [$E2E_NAME] ($E2E_CHECKS checks)"
