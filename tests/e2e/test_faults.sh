#!/usr/bin/env bash
# Cable and EEPROM faults of the simulated switch, end to end: with the cable
# pulled or SDA held low after start-up, with a chip's EEPROM stuck in its
# write cycle, and with a write-protected EEPROM, every APPLY reports "Apply
# data fail !"; with the line dying in the middle of a Factory Reset, it
# reports "Factory reset fail !". Never "OK !", nothing hangs, and the
# program still leaves through the Main Menu's EXIT with status 0, the
# terminal as it was, the switch released and the state file written.
#
# Each fault is split into cases by settings screens (a case of its own for
# the cable-pulled Static MAC APPLY, which waits out the write-cycle poll of
# every byte): every case measures the start-up's register accesses, makes
# its own switch with the fault, applies on its screens and leaves.
source "$(dirname "$0")/lib.sh" "$@"

setup_case() { cp "$(dirname "$MORVALE")/morvale.hlp" . 2>/dev/null || true; }

# The settings screens: their Main Menu row and their titles.
SYSTEM="5|System Configuration|System Configuration Menu"
TRUNK="6|Trunk Port Assignment|Trunk Port Assignment Menu"
PORT="7|Port Configuration|Port Configuration Menu"
VLAN="8|VLAN Mapping|VLAN Mapping"
MAC="9|Static MAC Address|Static MAC Address "

# Changes one setting on the screen just opened, so that every APPLY has
# something to write (a write-protected byte fails only when it changes),
# and waits until the screen shows the change.
make_change() {
  case "$1" in
    "Static MAC Address")
      # Port 3 and an address for the first entry; Enter leaves the
      # selection on the port field of the second.
      send 3 Enter a Right 1122334455 Enter
      wait_until 5 selection_at 8 50 || fail "the first static MAC entry was not taken (highlighted: '$(highlighted_text)')" ;;
    "VLAN Mapping") press Space; press Tab; press Space ;;
    *) press Space ;;
  esac
}
selection_at() { [[ "$(highlighted_text)" == "$1 $2 "* ]]; }

# The outcome of an APPLY on the status line, or the trunk screen's question
# whether the stored VLANs may go, in OUTCOME.
apply_answer() {
  if screen_shows "Are you sure you want to apply ?"; then OUTCOME=dialog; return 0; fi
  case "$(screen_row 25)" in
    *"Apply data fail !"*) OUTCOME=fail ;;
    *"OK !"*) OUTCOME=ok ;;
    *) return 1 ;;
  esac
}

# apply_on CASE SCREEN...: on each of the settings screens, a change, APPLY,
# and "Apply data fail !" expected on the status line; never "OK !".
apply_on() {
  local label=$1 entry row name title
  shift
  for entry in "$@"; do
    IFS='|' read -r row name title <<<"$entry"
    wait_title 24 "Main Menu" 5
    move_to "$name" "$row" 25
    send Enter
    wait_title 24 "$title" 5
    make_change "$name"
    move_to APPLY 24 50
    send Enter
    OUTCOME=
    wait_until 20 apply_answer || fail "$label: $name APPLY showed nothing"
    if [ "$OUTCOME" = dialog ]; then
      send Tab Enter  # "Yes": trunking discards the VLANs
      OUTCOME=
      wait_until 20 apply_answer || fail "$label: $name APPLY showed nothing"
    fi
    expect_eq "$OUTCOME" fail "$label: $name APPLY outcome"
    # The message stays two seconds and is cleared; the screen takes keys again.
    wait_status_clear 2
    escape
  done
  wait_title 24 "Main Menu" 5
}

# Leaves through EXIT and checks the way out.
exit_and_check() {  # CASE FILE
  leave_main_menu
  expect_eq "$(wait_exit 15)" 0 "$1: exit status"
  [ -s stty.before ] && [ "$(cat stty.before)" = "$(cat stty.after 2>/dev/null)" ] ||
    fail "$1: terminal modes differ after the run"
  pass "$1: terminal modes restored"
  assert_show "$2" "running-accesses: 0"
  check_line_timing "$2"
}

# The switch saw no line sequence that a real one could misread.
check_line_timing() { assert_show "$1" "protocol-violations: 0"; }  # FILE

# measure_startup: the register accesses of a start-up and an immediate
# EXIT, in $startup.
measure_startup() {
  step "the register accesses of a start-up and an immediate EXIT"
  sim_create measure.sim
  start_morvale --simulate=measure.sim
  wait_title 24 "Main Menu" 10
  leave_main_menu
  expect_eq "$(wait_exit 10)" 0 "measure: exit status of a plain run"
  check_line_timing measure.sim
  startup=$(( $(show_value measure.sim port-reads) + $(show_value measure.sim port-writes) ))
  [ "$startup" -gt 1000 ] || fail "measure: implausible access count $startup"
}

# with_fault FILE LINE...: a new switch in FILE whose state file holds the
# fault lines LINE... after its counters.
with_fault() {
  local file=$1 line
  shift
  sim_create "$file"
  for line in "$@"; do sed -i "s/^port-writes .*/&\n$line/" "$file"; done
}

# 1. The cable pulled right after start-up, on SCREEN...
cable_pulled() {
  measure_startup
  step "1. the cable pulled right after start-up"
  # The run's end costs only a few accesses, so start-up alone stays below the
  # count of a whole run.
  with_fault pulled.sim "cable-pulled-after $startup"
  start_morvale --simulate=pulled.sim
  apply_on cable-pulled "$@"
  exit_and_check cable-pulled pulled.sim
  total=$(( $(show_value pulled.sim port-reads) + $(show_value pulled.sim port-writes) ))
  expect_eq "$total" "$startup" "cable-pulled: the counters written at the cut"
}
case_cable_pulled_system() { cable_pulled "$SYSTEM" "$TRUNK"; }
case_cable_pulled_ports() { cable_pulled "$PORT" "$VLAN"; }
case_cable_pulled_mac() { cable_pulled "$MAC"; }

# 1b. SDA held low right after start-up, on SCREEN...
sda_low() {
  measure_startup
  step "1b. SDA held low right after start-up, set under the key's old name unplug-after"
  # Nothing reaches the EEPROMs any more; the rest of the cable (the reset
  # line, the counters) goes on working.
  with_fault sdalow.sim "unplug-after $startup"
  chips_before=$(sed -n '/^bus 0$/,/^bus 3$/p' sdalow.sim)
  start_morvale --simulate=sdalow.sim
  apply_on sda-low "$@"
  exit_and_check sda-low sdalow.sim
  [ "$(show_value sdalow.sim sda-low-after)" = "$startup" ] && grep -q "^sda-low-after $startup" sdalow.sim &&
    ! grep -q "^unplug-after" sdalow.sim ||
    fail "sda-low: key not carried over ($(grep -E '^(sda-low|unplug)' sdalow.sim))"
  pass "sda-low: the old key is read and written back under its name"
  [ "$(sed -n '/^bus 0$/,/^bus 3$/p' sdalow.sim)" = "$chips_before" ] || fail "sda-low: an EEPROM changed after the fault"
  pass "sda-low: no chip's EEPROM changed"
  assert_show sdalow.sim "reset-releases: 1"
  total=$(( $(show_value sdalow.sim port-reads) + $(show_value sdalow.sim port-writes) ))
  [ "$total" -gt "$startup" ] || fail "sda-low: counters total $total, not beyond $startup"
  pass "sda-low: the accesses after the fault are counted"
}
case_sda_low_system() { sda_low "$SYSTEM" "$TRUNK" "$PORT"; }
case_sda_low_vlan_mac() { sda_low "$VLAN" "$MAC"; }

# 2. Chip 1's EEPROM never finishes its first write cycle, on SCREEN...
stuck_busy() {
  step "2. chip 1's EEPROM never finishes its first write cycle"
  with_fault stuck.sim "stuck-busy 1"
  start_morvale --simulate=stuck.sim
  apply_on stuck-busy "$@"
  exit_and_check stuck-busy stuck.sim
  assert_show stuck.sim "reset-releases: 1"
  assert_show stuck.sim "reset-line: 1 (switch running)"
  assert_show stuck.sim "aborted-transactions: 0"
}
case_stuck_busy_system() { stuck_busy "$SYSTEM" "$TRUNK" "$PORT"; }
case_stuck_busy_vlan_mac() { stuck_busy "$VLAN" "$MAC"; }

# 3. Chip 0's EEPROM keeps every old byte but the cable test's scratch byte,
# on SCREEN...
write_protect() {
  step "3. chip 0's EEPROM keeps every old byte but the cable test's scratch byte"
  # It acknowledges the writes; the probe must be able to write byte 0xF8.
  # Every screen writes to chip 0: ports 1 to 8 are on it.
  with_fault protect.sim "write-protect 0 00-f7" "write-protect 0 f9-ff"
  before=$(sed -n '/^bus 0$/,/^f0:/p' protect.sim)
  start_morvale --simulate=protect.sim
  apply_on write-protect "$@"
  exit_and_check write-protect protect.sim
  [ "$(sed -n '/^bus 0$/,/^f0:/p' protect.sim)" = "$before" ] || fail "write-protect: chip 0's EEPROM changed"
  pass "write-protect: chip 0 unchanged"
  assert_show protect.sim "reset-releases: 1"
  assert_show protect.sim "aborted-transactions: 0"
}
case_write_protect_system() { write_protect "$SYSTEM" "$TRUNK" "$PORT"; }
case_write_protect_vlan_mac() { write_protect "$VLAN" "$MAC"; }

# The outcome of a Factory Reset on the status line, in OUTCOME.
reset_outcome() {
  case "$(screen_row 25)" in
    *"Factory reset fail !"*) OUTCOME=fail ;;
    *"OK !"*) OUTCOME=ok ;;
    *) return 1 ;;
  esac
}

# Runs a Factory Reset from the Main Menu; its outcome goes to OUTCOME.
factory_reset() {  # CASE
  wait_title 24 "Main Menu" 10
  move_to "Factory Reset" 10 25
  send Enter
  wait_for "WARNING!" 5
  move_to Yes 11 70
  send Enter
  OUTCOME=
  wait_until 60 reset_outcome || fail "$1: Factory Reset showed nothing"
  wait_status_clear 2
  escape
  wait_title 24 "Main Menu" 5
}

# 4. The line dies in the middle of a Factory Reset: FAULT (cable-pulled-after
# or sda-low-after) at QUARTERS quarters of the way in.
mid_reset() {  # FAULT QUARTERS
  local fault=$1 point
  measure_startup
  step "4. the line dies in the middle of a Factory Reset"
  # Its writes, checksum update and read-back are most of a run that does one:
  # the cable half way, SDA three quarters of the way in, where a bus that
  # reads 0x00 once passed the checksum check. Never "OK !".
  sim_create measure-reset.sim
  start_morvale --simulate=measure-reset.sim
  factory_reset measure-reset
  expect_eq "$OUTCOME" ok "measure-reset: a Factory Reset without a fault"
  leave_main_menu
  expect_eq "$(wait_exit 10)" 0 "measure-reset: exit status"
  reset_total=$(( $(show_value measure-reset.sim port-reads) + $(show_value measure-reset.sim port-writes) ))
  point=$(( startup + (reset_total - startup) * $2 / 4 ))
  with_fault "mid-$fault.sim" "$fault $point"
  start_morvale --simulate="mid-$fault.sim"
  factory_reset "$fault mid-reset"
  expect_eq "$OUTCOME" fail "$fault $point (mid-reset): Factory Reset outcome"
  exit_and_check "$fault mid-reset" "mid-$fault.sim"
}
case_mid_reset_cable() { mid_reset cable-pulled-after 2; }
case_mid_reset_sda() { mid_reset sda-low-after 3; }

e2e_main
