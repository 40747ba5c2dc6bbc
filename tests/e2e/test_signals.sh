#!/usr/bin/env bash
# Termination signals, end to end. SIGTERM delivered in the middle of an
# EEPROM write of a Port Configuration APPLY (gdb stops the program inside
# the third byte write and delivers the signal there): the write under way
# completes and no later one starts, the terminal modes are restored, the
# switch is released, the state file is written, the status is 143, and no
# transaction is left open. Also SIGTERM and SIGINT while a menu waits for
# a key.
# Usage: test_signals.sh MORVALE MORVALE-SIM
set -u
MORVALE=$(readlink -f "$1")
MORVALE_SIM=$(readlink -f "$2")
WORK=$(mktemp -d)
SOCK_BASE="morvale-signals-$$"
RUN=0
SOCK="$SOCK_BASE-0"
cleanup() { tmux -L "$SOCK" kill-server 2>/dev/null; [ -n "${KEEP_LOG:-}" ] && cp "$WORK/gdb.log" "$KEEP_LOG" 2>/dev/null; rm -rf "$WORK"; }
trap cleanup EXIT
cd "$WORK" || exit 1
cp "$(dirname "$MORVALE")/morvale.hlp" . 2>/dev/null || true

FAILURES=0
fail() { echo "FAIL: $*"; FAILURES=$((FAILURES + 1)); }
pass() { echo "ok: $*"; }
check() {  # DESCRIPTION ACTUAL EXPECTED
  [ "$2" = "$3" ] && pass "$1" || fail "$1: got '$2', expected '$3'"
}

# Runs morvale in an 80x25 pane; its process id lands in $WORK/pid (the
# shell execs it), the exit status in $WORK/status and the terminal modes
# before and after in stty.before / stty.after.
start_morvale() {
  rm -f pid status stty.before stty.after
  tmux -L "$SOCK" kill-server 2>/dev/null
  RUN=$((RUN + 1))
  SOCK="$SOCK_BASE-$RUN"
  tmux -L "$SOCK" new-session -d -s t -x 80 -y 25 \
    "cd '$WORK' && stty -g > stty.before; sh -c 'echo \$\$ > pid; exec \"\$0\" \"\$@\"' '$MORVALE' $*; echo \$? > status.tmp; stty -g > stty.after; mv status.tmp status; sleep 600"
  local i
  for ((i = 0; i < 100; i++)); do [ -s pid ] && break; sleep 0.05; done
}
keys() { tmux -L "$SOCK" send-keys -t t "$@" 2>/dev/null; }
screen_text() { tmux -L "$SOCK" capture-pane -p -t t 2>/dev/null; }
wait_for() {  # TEXT [SECONDS]
  local limit=$(( ${2:-10} * 20 )) i
  for ((i = 0; i < limit; i++)); do
    screen_text | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  return 1
}
wait_exit() {  # [SECONDS] -> prints the status, or "timeout"
  local limit=$(( ${1:-10} * 20 )) i
  for ((i = 0; i < limit; i++)); do
    [ -s status ] && { cat status; return 0; }
    sleep 0.05
  done
  echo timeout
}
selected() {
  tmux -L "$SOCK" capture-pane -e -p -t t 2>/dev/null | sed -n '1,24p' |
    grep -o $'\e\[30m\e\[47m[^\e]*' | sed $'s/^\e\[30m\e\[47m//' | head -n 1
}
select_item() {  # TEXT: Tab until the highlighted item reads TEXT
  local i
  for ((i = 0; i < 80; i++)); do
    [ "$(selected)" = "$1" ] && return 0
    keys Tab
    sleep 0.03
  done
  return 1
}
show() { "$MORVALE_SIM" show "$1"; }
show_value() { show "$1" | sed -n "s/^$2: //p" | head -n 1; }
terminal_restored() {
  [ -s stty.before ] && [ "$(cat stty.before)" = "$(cat stty.after 2>/dev/null)" ]
}

# Common checks of a run that a signal ended.
check_signal_exit() {  # CASE FILE STATUS
  local status
  status=$(wait_exit 15)
  check "$1: exit status" "$status" "$3"
  terminal_restored && pass "$1: terminal modes restored" || fail "$1: terminal modes differ"
  check "$1: state file written, switch released" "$(show_value "$2" reset-line)" "1 (switch running)"
  check "$1: released once" "$(show_value "$2" reset-releases)" 1
  check "$1: no transaction left open" "$(show_value "$2" aborted-transactions)" 0
  check "$1: no EEPROM access while running" "$(show_value "$2" running-accesses)" 0
}

# 1. While the Main Menu waits for a key.
for case in "TERM 143" "INT 130"; do
  set -- $case
  "$MORVALE_SIM" create idle-$1.sim >/dev/null
  start_morvale --simulate=idle-$1.sim
  wait_for "Main Menu" 10 || fail "idle $1: no Main Menu"
  kill -"$1" "$(cat pid)"
  check_signal_exit "SIG$1 at the Main Menu" idle-$1.sim "$2"
done

# 2. In the middle of the third byte write of a Port Configuration APPLY.
if ! command -v gdb >/dev/null; then
  fail "gdb is needed to deliver a signal inside a byte write"
else
  "$MORVALE_SIM" create write.sim >/dev/null
  start_morvale --simulate=write.sim
  wait_for "Main Menu" 10 || fail "write: no Main Menu"
  select_item "Port Configuration" && keys Enter
  wait_for "Port Configuration Menu" 5 || fail "write: no Port Configuration screen"
  sleep 0.3
  keys Space  # flow control on for every port of the page
  sleep 0.3
  wait_for "< V >" 3 || fail "write: flow control not switched on"
  select_item APPLY || fail "write: no APPLY"
  pid=$(cat pid)
  # Stops at the third eepromWriteByte (bytes 0x20 and 0x21 done), goes on
  # to the first byte sent inside it (START already on the bus), sends
  # SIGTERM and detaches: the handler runs right there. (gdb must not stay
  # attached to the end: LeakSanitizer refuses to run under a tracer.)
  # Bounded: a gdb that never sees its breakpoint must not hang the test.
  timeout -s KILL 60 gdb -q -batch -nx -p "$pid" \
    -ex 'set pagination off' \
    -ex 'handle SIGTERM nostop noprint pass' \
    -ex 'break morvale::TwoWireBus::eepromWriteByte' \
    -ex 'ignore 1 2' \
    -ex 'continue' \
    -ex 'delete' \
    -ex 'break morvale::TwoWireBus::sendByte' \
    -ex 'continue' \
    -ex 'delete' \
    -ex 'bt 3' \
    -ex "shell kill -TERM $pid" \
    -ex 'detach' >gdb.log 2>&1 &
  gdb_pid=$!
  # Wait until gdb has attached and set its breakpoints, then APPLY.
  for ((i = 0; i < 200; i++)); do grep -q "Breakpoint 1 at" gdb.log 2>/dev/null && break; sleep 0.05; done
  sleep 0.5
  keys Enter
  status=$(wait_exit 30)
  wait "$gdb_pid" 2>/dev/null
  # The stop: sendByte called from the write of byte 0x22 (34).
  if grep -Eq '^#0 .*TwoWireBus::sendByte' gdb.log && grep -Eq '^#[12] .*TwoWireBus::eepromWriteByte .*address=34' gdb.log; then
    pass "write: signal delivered inside the write of byte 0x22"
  else
    fail "write: gdb did not stop inside a byte write"; cat gdb.log
  fi
  echo "$status" > status
  check_signal_exit "SIGTERM inside a write" write.sim 143
  # Port Configuration writes 0x20 (port 1), 0x21, 0x22 (port 2), ... in
  # ascending order: the third write is port 2's flow-control byte, done
  # whole; port 3's byte (0x24) is never written.
  facts=$(show write.sim)
  check "write: port 1 written" "$(grep -c '^port 1: flow-control on' <<<"$facts")" 1
  check "write: port 2 written (the write under way)" "$(grep -c '^port 2: flow-control on' <<<"$facts")" 1
  check "write: port 3 not written (no write after the signal)" "$(grep -c '^port 3: flow-control off' <<<"$facts")" 1
fi

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES check(s) failed"
  exit 1
fi
echo "all signal checks passed"
