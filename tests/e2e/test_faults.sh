#!/usr/bin/env bash
# Cable and EEPROM faults of the simulated switch, end to end: with the cable
# pulled or SDA held low after start-up, with a chip's EEPROM stuck in its
# write cycle, and with a write-protected EEPROM, every APPLY reports "Apply
# data fail !"; with the line dying in the middle of a Factory Reset, it
# reports "Factory reset fail !". Never "OK !", nothing hangs, and the
# program still leaves through the Main Menu's EXIT with status 0, the
# terminal as it was, the switch released and the state file written.
# Usage: test_faults.sh MORVALE MORVALE-SIM
set -u
MORVALE=$(readlink -f "$1")
MORVALE_SIM=$(readlink -f "$2")
WORK=$(mktemp -d)
SOCK="morvale-faults-$$"
RUN=0
cleanup() { tmux -L "$SOCK" kill-server 2>/dev/null; rm -rf "$WORK"; }
trap cleanup EXIT
cd "$WORK" || exit 1
cp "$(dirname "$MORVALE")/morvale.hlp" . 2>/dev/null || true

FAILURES=0
fail() { echo "FAIL: $*"; FAILURES=$((FAILURES + 1)); }
pass() { echo "ok: $*"; }

# Runs morvale in an 80x25 pane; the exit status lands in $WORK/status and the
# terminal modes before and after in $WORK/stty.before / stty.after.
start_morvale() {
  rm -f "$WORK/status" "$WORK/stty.before" "$WORK/stty.after"
  tmux -L "$SOCK" kill-server 2>/dev/null
  RUN=$((RUN + 1))
  SOCK="morvale-faults-$$-$RUN"  # a fresh server each run
  tmux -L "$SOCK" new-session -d -s t -x 80 -y 25 \
    "cd '$WORK' && stty -g > stty.before; '$MORVALE' $*; echo \$? > status.tmp; stty -g > stty.after; mv status.tmp status; sleep 600"
}
keys() { tmux -L "$SOCK" send-keys -t t "$@" 2>/dev/null; }
screen_text() { tmux -L "$SOCK" capture-pane -p -t t 2>/dev/null; }
row() { screen_text | sed -n "${1}p"; }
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
    [ -s "$WORK/status" ] && { cat "$WORK/status"; return 0; }
    sleep 0.05
  done
  echo timeout
  return 1
}
# The highlighted item's text (black on light grey) on rows 1 to 24.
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
show_value() {  # FILE KEY: the value of "KEY: value" in morvale-sim show
  "$MORVALE_SIM" show "$1" | sed -n "s/^$2: //p" | head -n 1
}

# Changes one setting on the screen just opened, so that every APPLY has
# something to write (a write-protected byte fails only when it changes).
make_change() {
  case "$1" in
    "Static MAC Address") keys 3 Enter a Right 1122334455 Enter ;;
    "VLAN Mapping") keys Space Tab Space ;;
    *) keys Space ;;
  esac
  sleep 0.2
}

# On every settings screen: a change, APPLY, and "Apply data fail !" expected
# on the status line; never "OK !".
apply_everywhere() {  # CASE
  local name
  for name in "System Configuration" "Trunk Port Assignment" "Port Configuration" "VLAN Mapping" \
              "Static MAC Address"; do
    wait_for "Main Menu" 5 || { fail "$1: Main Menu not shown before $name"; return; }
    select_item "$name" || { fail "$1: no '$name' entry"; return; }
    keys Enter
    wait_for "$name" 5 || { fail "$1: $name screen not shown"; return; }
    sleep 0.3
    make_change "$name"
    select_item APPLY || { fail "$1: no APPLY on $name"; return; }
    keys Enter
    sleep 0.3
    if screen_text | grep -qF "Are you sure you want to apply ?"; then
      keys Tab Enter  # "Yes": trunking discards the VLANs
    fi
    local seen="" i r
    for ((i = 0; i < 200; i++)); do
      r=$(row 25)
      case "$r" in
        *"Apply data fail !"*) seen=fail; break ;;
        *"OK !"*) seen=ok; break ;;
      esac
      sleep 0.05
    done
    if [ "$seen" = fail ]; then pass "$1: $name APPLY reports Apply data fail !"
    else fail "$1: $name APPLY showed '${seen:-nothing}'"; screen_text; fi
    # The message stays two seconds and is cleared; the screen takes keys again.
    for ((i = 0; i < 100; i++)); do
      [ -z "$(row 25 | tr -d ' ')" ] && break
      sleep 0.05
    done
    keys Escape
  done
  wait_for "Main Menu" 5 || fail "$1: Main Menu not shown after the screens"
}

# Leaves through EXIT and checks the way out.
exit_and_check() {  # CASE FILE
  select_item EXIT || { fail "$1: no EXIT"; return; }
  keys Enter
  local status
  status=$(wait_exit 15)
  [ "$status" = 0 ] && pass "$1: exit status 0" || fail "$1: exit status $status"
  if [ -s stty.before ] && [ "$(cat stty.before)" = "$(cat stty.after 2>/dev/null)" ]; then
    pass "$1: terminal modes restored"
  else
    fail "$1: terminal modes differ after the run"
  fi
  [ "$(show_value "$2" running-accesses)" = 0 ] && pass "$1: no EEPROM access while running" ||
    fail "$1: running-accesses $(show_value "$2" running-accesses)"
  check_line_timing "$1" "$2"
}

# The switch saw no line sequence that a real one could misread.
check_line_timing() {  # CASE FILE
  [ "$(show_value "$2" protocol-violations)" = 0 ] && pass "$1: line timing kept" ||
    fail "$1: protocol-violations $(show_value "$2" protocol-violations)"
}

# The number of register accesses of a start-up and an immediate EXIT.
"$MORVALE_SIM" create measure.sim >/dev/null
start_morvale --simulate=measure.sim
wait_for "Main Menu" 10 || fail "measure: no Main Menu"
select_item EXIT && keys Enter
[ "$(wait_exit 10)" = 0 ] || fail "measure: a plain run did not end with 0"
check_line_timing measure measure.sim
startup=$(( $(show_value measure.sim port-reads) + $(show_value measure.sim port-writes) ))
[ "$startup" -gt 1000 ] || fail "measure: implausible access count $startup"

# 1. The cable pulled right after start-up (the run's end costs only a few
#    accesses, so start-up alone stays below the count of a whole run).
"$MORVALE_SIM" create pulled.sim >/dev/null
sed -i "s/^port-writes .*/&\ncable-pulled-after $startup/" pulled.sim
start_morvale --simulate=pulled.sim
apply_everywhere cable-pulled
exit_and_check cable-pulled pulled.sim
total=$(( $(show_value pulled.sim port-reads) + $(show_value pulled.sim port-writes) ))
[ "$total" = "$startup" ] && pass "cable-pulled: state file written with the counters at the cut" ||
  fail "cable-pulled: counters total $total, expected $startup"

# 1b. SDA held low right after start-up, set under the key's old name
#     unplug-after: nothing reaches the EEPROMs any more, the rest of the
#     cable (the reset line, the counters) goes on working.
"$MORVALE_SIM" create sdalow.sim >/dev/null
sed -i "s/^port-writes .*/&\nunplug-after $startup/" sdalow.sim
chips_before=$(sed -n '/^bus 0$/,/^bus 3$/p' sdalow.sim)
start_morvale --simulate=sdalow.sim
apply_everywhere sda-low
exit_and_check sda-low sdalow.sim
[ "$(show_value sdalow.sim sda-low-after)" = "$startup" ] && grep -q "^sda-low-after $startup" sdalow.sim &&
  ! grep -q "^unplug-after" sdalow.sim && pass "sda-low: the old key is read and written back under its name" ||
  fail "sda-low: key not carried over ($(grep -E '^(sda-low|unplug)' sdalow.sim))"
[ "$(sed -n '/^bus 0$/,/^bus 3$/p' sdalow.sim)" = "$chips_before" ] && pass "sda-low: no chip's EEPROM changed" ||
  fail "sda-low: an EEPROM changed after the fault"
[ "$(show_value sdalow.sim reset-releases)" = 1 ] && pass "sda-low: switch released once" ||
  fail "sda-low: reset-releases $(show_value sdalow.sim reset-releases)"
total=$(( $(show_value sdalow.sim port-reads) + $(show_value sdalow.sim port-writes) ))
[ "$total" -gt "$startup" ] && pass "sda-low: the accesses after the fault are counted" ||
  fail "sda-low: counters total $total, not beyond $startup"

# 2. Chip 1's EEPROM never finishes its first write cycle.
"$MORVALE_SIM" create stuck.sim >/dev/null
sed -i "s/^port-writes .*/&\nstuck-busy 1/" stuck.sim
start_morvale --simulate=stuck.sim
apply_everywhere stuck-busy
exit_and_check stuck-busy stuck.sim
[ "$(show_value stuck.sim reset-releases)" = 1 ] && [ "$(show_value stuck.sim reset-line)" = "1 (switch running)" ] &&
  pass "stuck-busy: switch released once" || fail "stuck-busy: reset-releases $(show_value stuck.sim reset-releases)"
[ "$(show_value stuck.sim aborted-transactions)" = 0 ] && pass "stuck-busy: no aborted transaction" ||
  fail "stuck-busy: aborted-transactions $(show_value stuck.sim aborted-transactions)"

# 3. Chip 0's EEPROM acknowledges writes but keeps every old byte, but for
#    the cable test's scratch byte 0xF8 (which the probe must be able to
#    write). Every screen writes to chip 0: ports 1 to 8 are on it.
"$MORVALE_SIM" create protect.sim >/dev/null
sed -i "s/^port-writes .*/&\nwrite-protect 0 00-f7\nwrite-protect 0 f9-ff/" protect.sim
before=$(sed -n '/^bus 0$/,/^f0:/p' protect.sim)
start_morvale --simulate=protect.sim
apply_everywhere write-protect
exit_and_check write-protect protect.sim
[ "$(sed -n '/^bus 0$/,/^f0:/p' protect.sim)" = "$before" ] && pass "write-protect: chip 0 unchanged" ||
  fail "write-protect: chip 0's EEPROM changed"
[ "$(show_value protect.sim reset-releases)" = 1 ] && pass "write-protect: switch released once" ||
  fail "write-protect: reset-releases $(show_value protect.sim reset-releases)"
[ "$(show_value protect.sim aborted-transactions)" = 0 ] && pass "write-protect: no aborted transaction" ||
  fail "write-protect: aborted-transactions $(show_value protect.sim aborted-transactions)"

# 4. The line dies in the middle of a Factory Reset (its writes, checksum
#    update and read-back are most of a run that does one): the cable half
#    way, SDA three quarters of the way in, where a bus that reads 0x00 once
#    passed the checksum check. Never "OK !".
factory_reset() {  # CASE -> prints ok, fail or nothing
  wait_for "Main Menu" 10 || { fail "$1: no Main Menu"; return; }
  select_item "Factory Reset" || { fail "$1: no Factory Reset entry"; return; }
  keys Enter
  wait_for "WARNING!" 5 || { fail "$1: Factory Reset screen not shown"; return; }
  select_item Yes || { fail "$1: no Yes"; return; }
  keys Enter
  local i r
  for ((i = 0; i < 600; i++)); do
    r=$(row 25)
    case "$r" in
      *"Factory reset fail !"*) echo fail; break ;;
      *"OK !"*) echo ok; break ;;
    esac
    sleep 0.05
  done
  for ((i = 0; i < 100; i++)); do
    [ -z "$(row 25 | tr -d ' ')" ] && break
    sleep 0.05
  done
  keys Escape
  wait_for "Main Menu" 5 || fail "$1: Main Menu not shown after Factory Reset"
}
"$MORVALE_SIM" create measure-reset.sim >/dev/null
start_morvale --simulate=measure-reset.sim
[ "$(factory_reset measure-reset)" = ok ] || fail "measure-reset: a Factory Reset without a fault did not end with OK !"
select_item EXIT && keys Enter
[ "$(wait_exit 10)" = 0 ] || fail "measure-reset: the run did not end with 0"
reset_total=$(( $(show_value measure-reset.sim port-reads) + $(show_value measure-reset.sim port-writes) ))
for case in "cable-pulled-after 2" "sda-low-after 3"; do
  set -- $case
  fault=$1
  point=$(( startup + (reset_total - startup) * $2 / 4 ))
  "$MORVALE_SIM" create "mid-$fault.sim" >/dev/null
  sed -i "s/^port-writes .*/&\n$fault $point/" "mid-$fault.sim"
  start_morvale --simulate="mid-$fault.sim"
  outcome=$(factory_reset "$fault mid-reset")
  [ "$outcome" = fail ] && pass "$fault $point (mid-reset): Factory reset fail !" ||
    fail "$fault $point (mid-reset): Factory Reset showed '${outcome:-nothing}'"
  exit_and_check "$fault mid-reset" "mid-$fault.sim"
done

if [ "$FAILURES" -ne 0 ]; then
  echo "$FAILURES check(s) failed"
  exit 1
fi
echo "all fault checks passed"
