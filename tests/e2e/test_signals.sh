# Termination signals, end to end. While a menu waits for a key, SIGTERM,
# SIGINT and SIGHUP end the program at once. Inside every sequence that
# changes the EEPROMs (a Port Configuration APPLY, Factory Reset, the VLAN
# store write of a VLAN APPLY, the VLAN EEPROM presence test and the cable
# test), gdb stops the program inside a byte write and SIGTERM arrives
# there: the sequence runs to its end, no outcome is shown, and the program
# leaves with status 143, the terminal restored, the switch released and
# the state file written, every checksum verifying and every test byte back.
source "$(dirname "$0")/lib.sh" "$@"

command -v gdb >/dev/null || fail "gdb is needed to deliver a signal inside a byte write"
setup_case() { cp "$(dirname "$MORVALE")/morvale.hlp" "$WORK/" 2>/dev/null || true; }

# interrupt_write PID GDB-COMMAND...: attaches gdb to PID in the background.
# The commands end with the program stopped at the start of the chosen
# eepromWriteByte; gdb then goes on to the first byte that write sends (its
# START is already on the bus), sends SIGTERM right there and detaches
# (LeakSanitizer does not run under a tracer). Bounded: a breakpoint that is
# never reached fails the test instead of hanging it.
interrupt_write() {
    local pid=$1 c
    shift
    local args=(-q -batch -nx -p "$pid" -ex 'set pagination off' -ex 'set breakpoint pending on'
                -ex 'set print frame-arguments all' -ex 'handle SIGTERM nostop noprint pass')
    for c in "$@"; do args+=(-ex "$c"); done
    args+=(-ex 'delete' -ex 'break morvale::TwoWireBus::sendByte' -ex 'continue' -ex 'delete' -ex 'bt'
           -ex "shell kill -TERM $pid" -ex 'detach')
    rm -f "$WORK/gdb.log"
    timeout -s KILL 90 gdb "${args[@]}" >"$WORK/gdb.log" 2>&1 &
    GDB_PID=$!
    # The first breakpoint is in place once gdb says so; until then the
    # program is stopped, and keys sent meanwhile wait in the terminal.
    wait_until 30 gdb_has_breakpoint || { cat "$WORK/gdb.log" >&2; fail "gdb did not attach"; }
}
gdb_has_breakpoint() { grep -q "^Breakpoint 1 " "$WORK/gdb.log" 2>/dev/null; }

# gdb_stopped_in FUNCTION: gdb's backtrace, taken inside the byte write,
# runs through FUNCTION.
gdb_stopped_in() {
    wait "$GDB_PID" 2>/dev/null
    if grep -Eq '^#0 .*TwoWireBus::sendByte' "$WORK/gdb.log" && grep -Eq "^#[0-9]+ .*TwoWireBus::eepromWriteByte" "$WORK/gdb.log" &&
        grep -Eq "^#[0-9]+ .*$1" "$WORK/gdb.log"; then
        pass "SIGTERM delivered inside a byte write of $1"
    else
        cat "$WORK/gdb.log" >&2
        fail "gdb did not stop inside a byte write of $1"
    fi
}

# after_signal FILE: what every run a signal ended must show.
after_signal() {
    expect_eq "$(wait_exit 30)" 143 "exit status after SIGTERM"
    assert_terminal_restored
    assert_show "$1" "reset-line: 1 (switch running)"
    assert_show "$1" "reset-releases: 1"
    assert_show "$1" "aborted-transactions: 0"
    assert_show "$1" "running-accesses: 0"
    local facts
    facts=$("$MORVALE_SIM" show "$1")
    grep -q "^checksum chip .*: wrong" <<<"$facts" && fail "a checksum does not verify: $(grep '^checksum' <<<"$facts")"
    pass "every chip's checksum verifies"
}

# no_outcome: nothing after the key that started the sequence told its outcome.
no_outcome() {
    output_since_key "OK" && fail "an outcome (OK) was shown"
    output_since_key "fail" && fail "an outcome (fail) was shown"
    pass "no outcome shown"
}

case_idle() {
    step "signals while the Main Menu waits for a key"
    for case in "TERM 143" "INT 130" "HUP 129"; do
        set -- $case
        SIM="$WORK/idle-$1.sim"
        sim_create "$SIM"
        start_morvale --simulate="$SIM"
        wait_title 24 "Main Menu" 20
        kill -"$1" "$(morvale_pid)"
        expect_eq "$(wait_exit 15)" "$2" "SIG$1 at the Main Menu: exit status"
        assert_terminal_restored
        assert_show "$SIM" "reset-releases: 1"
        assert_show "$SIM" "aborted-transactions: 0"
    done
}

case_port_apply() {
    step "SIGTERM in the third byte write of a Port Configuration APPLY"
    SIM="$WORK/ports.sim"
    sim_create "$SIM"
    start_morvale --simulate="$SIM"
    wait_title 24 "Main Menu" 20
    move_to "Port Configuration" 7 25 Down
    send Enter
    wait_title 24 "Port Configuration Menu"
    send Space                      # flow control on for ports 1 to 8
    wait_highlighted "< V >" 8 24
    move_to APPLY 24 50 Tab
    interrupt_write "$(morvale_pid)" 'break morvale::TwoWireBus::eepromWriteByte' 'ignore 1 2' 'continue'
    send Enter
    after_signal "$SIM"
    gdb_stopped_in applyPortConfig
    grep -Eq '^#[0-9]+ .*eepromWriteByte .*address=(address@entry=)?\{offset = 34 ' "$WORK/gdb.log" && pass "the write was that of byte 0x22" ||
        fail "the stop was not in the write of byte 0x22"
    no_outcome
    # The APPLY was completed: every flow-control byte of the page, not only
    # the ones before the signal.
    for p in 1 2 3 4 5 6 7 8 9; do
        want=on
        [ "$p" = 9 ] && want=off
        expect_eq "$(show_line "$SIM" "port $p: " | cut -d, -f1)" "port $p: flow-control $want" "port $p"
    done
}

case_factory_reset() {
    step "SIGTERM in the 300th byte write of a Factory Reset"
    SIM="$WORK/factory.sim"
    sim_create "$SIM"
    set_byte "$SIM" 1 22 01         # flow control on port 10
    fix_checksum "$SIM" 1
    set_byte "$SIM" 3 00 03         # a stored VLAN of ports 1 and 2
    assert_show "$SIM" "vlans: 1"
    start_morvale --simulate="$SIM"
    wait_title 24 "Main Menu" 20
    move_to "Factory Reset" 10 25 Down
    send Enter
    wait_title 24 "Factory Reset"
    send Right
    wait_highlighted Yes 11 70
    interrupt_write "$(morvale_pid)" 'break morvale::TwoWireBus::eepromWriteByte' 'ignore 1 299' 'continue'
    send Enter
    after_signal "$SIM"
    gdb_stopped_in writeImages
    no_outcome
    expect_eq "$(show_line "$SIM" "port 10: " | cut -d, -f1)" "port 10: flow-control off" "port 10"
    assert_show "$SIM" "vlans: 0"
    sim_create "$WORK/fresh.sim"
    for c in 0 1 2; do
        expect_eq "$(bus_diff "$SIM" "$WORK/fresh.sim" "$c")" "" "chip $c holds the factory defaults"
    done
}

case_vlan_store() {
    step "SIGTERM in the VLAN store write of a VLAN Mapping APPLY"
    SIM="$WORK/vlan.sim"
    sim_create "$SIM"
    start_morvale --simulate="$SIM"
    wait_title 24 "Main Menu" 20
    move_to "VLAN Mapping" 8 25 Down
    send Enter
    wait_title 24 "VLAN Mapping"
    send Space
    wait_highlighted "< V >" 10 2
    send Tab
    wait_highlighted "<   >" 10 12
    send Space
    wait_highlighted "< V >" 10 12
    move_to APPLY 24 50 Tab
    # The store is cleared first (64 writes), then the list is written: the
    # signal comes in the eleventh byte of the clear.
    interrupt_write "$(morvale_pid)" 'break morvale::VlanStore::writeVlanEeprom' 'continue' 'delete' \
        'break morvale::TwoWireBus::eepromWriteByte' 'ignore 2 10' 'continue'
    send Enter
    after_signal "$SIM"
    gdb_stopped_in writeVlanEeprom
    no_outcome
    assert_show "$SIM" "vlans: 1"
    assert_show "$SIM" "vlan 1: 1,2"
    assert_show "$SIM" "mask port 1: 2"
    assert_show "$SIM" "mask port 3: 4-24"
}

case_presence_test() {
    step "SIGTERM in the VLAN EEPROM presence test of a screen's start"
    SIM="$WORK/presence.sim"
    sim_create "$SIM"
    set_byte "$SIM" 3 aa 5a
    start_morvale --simulate="$SIM"
    wait_title 24 "Main Menu" 20
    interrupt_write "$(morvale_pid)" 'break morvale::VlanStore::probeVlanEeprom' 'continue' 'delete' \
        'break morvale::TwoWireBus::eepromWriteByte' 'continue'
    send Enter                      # System Configuration: its start reloads the VLAN store
    after_signal "$SIM"
    gdb_stopped_in probeVlanEeprom
    expect_eq "$(get_byte "$SIM" 3 aa)" 5a "the presence test's byte holds its old value"
}

case_cable_test() {
    step "SIGTERM in the cable test's write of its scratch byte"
    SIM="$WORK/cable.sim"
    sim_create "$SIM"
    set_byte "$SIM" 0 f8 3c         # part of static MAC entry 20
    start_morvale_held --simulate="$SIM"
    interrupt_write "$E2E_HELD_PID" 'break morvale::TwoWireBus::eepromWriteByte' "shell $E2E_RELEASE" 'continue'
    after_signal "$SIM"
    gdb_stopped_in cableTest
    grep -Eq '^#[0-9]+ .*eepromWriteByte .*value=(value@entry=)?85 ' "$WORK/gdb.log" && pass "the write was that of the test pattern 0x55" ||
        fail "the stop was not in the write of the test pattern"
    expect_eq "$(get_byte "$SIM" 0 f8)" 3c "the scratch byte holds its old value"
    grep -qaF "Main Menu" "$WORK/pane.log" && fail "the menus were shown after the signal"
    pass "the program left before the menus"
}

e2e_main
