#!/usr/bin/env bash
# `cmake --install` of the build that holds MORVALE into a temporary prefix:
# both programs, the help file and the two manual pages land in place, the
# installed programs work (a whole run on a simulated switch, the help file
# shown from the installed copy), and `man -l` renders both pages without
# warnings, documenting every option the programs' --help texts name.
# Usage: test_install.sh MORVALE MORVALE-SIM
set -u
MORVALE=$(readlink -f "$1")
BUILD=$(dirname "$MORVALE")
WORK=$(mktemp -d)
SOCK="morvale-install-$$"
cleanup() { tmux -L "$SOCK" kill-server 2>/dev/null; rm -rf "$WORK"; }
trap cleanup EXIT

FAILURES=0
fail() { echo "FAIL: $*"; FAILURES=$((FAILURES + 1)); }
pass() { echo "ok: $*"; }

PREFIX="$WORK/prefix"
if cmake --install "$BUILD" --prefix "$PREFIX" >"$WORK/install.log" 2>&1; then
  pass "cmake --install into a temporary prefix"
else
  fail "cmake --install failed"; cat "$WORK/install.log"
fi

for f in bin/morvale bin/morvale-sim; do
  [ -x "$PREFIX/$f" ] && pass "$f installed" || fail "$f missing or not executable"
done
for f in share/morvale/morvale.hlp share/man/man1/morvale.1 share/man/man1/morvale-sim.1; do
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
[ "$("$PREFIX/bin/morvale" --version)" = "morvale 1.0.0" ] && pass "morvale --version" || fail "morvale --version"
[ "$("$PREFIX/bin/morvale-sim" --version)" = "morvale-sim 1.0.0" ] && pass "morvale-sim --version" ||
  fail "morvale-sim --version"
"$PREFIX/bin/morvale-sim" create lab.sim --ports=16 >/dev/null && pass "installed morvale-sim create" ||
  fail "installed morvale-sim create"
grep -q "^model: 16 ports" <("$PREFIX/bin/morvale-sim" show lab.sim) && pass "installed morvale-sim show" ||
  fail "installed morvale-sim show"

configured=$(sed -n 's/^CMAKE_INSTALL_PREFIX:[A-Z]*=//p' "$BUILD/CMakeCache.txt")
[ "$configured" != "$PREFIX" ] && pass "install prefix differs from the configured one ($configured)" ||
  fail "the install prefix is the configured one"
[ -z "$(ls -A "$RUN")" ] && pass "the run folder is empty" || fail "the run folder holds $(ls -A "$RUN")"
cd "$RUN" || exit 1
tmux -L "$SOCK" new-session -d -s t -x 80 -y 25 \
  "cd '$RUN' && '$PREFIX/bin/morvale' --simulate='$STATE/lab.sim'; echo \$? > '$STATE/status'; sleep 600"
screen_text() { tmux -L "$SOCK" capture-pane -p -t t 2>/dev/null; }
wait_for() {
  local i
  for ((i = 0; i < 200; i++)); do screen_text | grep -qF -- "$1" && return 0; sleep 0.05; done
  return 1
}
if wait_for "NXS-0816"; then pass "installed morvale shows the Main Menu of the 16-port switch"
else fail "installed morvale: no Main Menu"; screen_text; fi
# HELP is the item before EXIT: Left twice from the first entry.
tmux -L "$SOCK" send-keys -t t Left Left Enter
wait_for "$(sed -n 3p "$PREFIX/share/morvale/morvale.hlp" | sed 's/^ *//')" && pass "Help shows the installed help file" ||
  fail "Help text not shown"
tmux -L "$SOCK" send-keys -t t Escape
wait_for "Main Menu" || fail "Help: no way back"
# Back on the Main Menu with HELP still selected: Tab to EXIT.
sleep 0.3
tmux -L "$SOCK" send-keys -t t Tab
sleep 0.2
tmux -L "$SOCK" capture-pane -e -p -t t | grep -q $'\e\[30m\e\[47mEXIT' || fail "EXIT not selected after Help"
tmux -L "$SOCK" send-keys -t t Enter
for ((i = 0; i < 200; i++)); do [ -s "$STATE/status" ] && break; sleep 0.05; done
[ "$(cat "$STATE/status" 2>/dev/null)" = 0 ] && pass "installed morvale exits with 0" ||
  fail "installed morvale exit status '$(cat "$STATE/status" 2>/dev/null)'"
grep -q "^reset-releases: 1" <("$PREFIX/bin/morvale-sim" show "$STATE/lab.sim") && pass "switch released at the end" ||
  fail "switch not released"
grep -q "^protocol-violations: 0" <("$PREFIX/bin/morvale-sim" show "$STATE/lab.sim") && pass "line timing kept" ||
  fail "protocol-violations: $("$PREFIX/bin/morvale-sim" show "$STATE/lab.sim" | sed -n 's/^protocol-violations: //p')"

# The manual pages.
for page in morvale morvale-sim; do
  file="$PREFIX/share/man/man1/$page.1"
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
grep -qF "128+N" <(MANWIDTH=80 man -l "$PREFIX/share/man/man1/morvale.1" 2>/dev/null) &&
  pass "morvale(1) documents the signal exit status" || fail "morvale(1) lacks the signal exit status"

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES check(s) failed"
  exit 1
fi
echo "all install checks passed"
