# VLAN Mapping: two VLANs typed in on a 24-port unit, stored in the VLAN
# EEPROM or, without one, in morvale.dos; found again after a restart and
# turned into forwarding masks. A lone leftover port is refused.
source "$(dirname "$0")/lib.sh" "$@"

# assert_cells PORTS MEMBER...: the cells of ports 1..PORTS, on exactly for
# the members.
assert_cells() {
    local ports=$1 p want row col got rows line
    shift
    screen_into rows   # every cell from the one screen
    for ((p = 1; p <= ports; p++)); do
        want="<   >"
        [[ " $* " == *" $p "* ]] && want="< V >"
        read -r row col <<<"$(vlan_cell "$p")"
        printf -v line '%-80s' "${rows[row - 1]:-}"
        got=${line:col - 1:5}
        [ "$got" = "$want" ] || fail "cell of port $p at $row,$col is '$got', expected '$want'"
    done
    pass "cells of ports 1-$ports: members ${*:-none}"
}

open_vlan_screen() {  # MODEL(08|16|24)
    move_to "VLAN Mapping" 8 25 Down
    send Enter
    wait_title "$1" "VLAN Mapping"
}

vlan_case() {  # STATE-FILE DESCRIPTION
    local SIM=$1
    step "$2: two VLANs typed in"
    start_morvale --simulate="$SIM"
    wait_title 24 "Main Menu" 20
    open_vlan_screen 24
    assert_at 7 2 "VLAN ID (1-16) : "
    assert_at 7 20 "[ 1]"
    assert_at 9 2 "Port 1"
    assert_at 15 72 "Port 24"
    assert_row_blank 18
    assert_row_blank 19
    assert_highlighted "<   >" 10 2     # the VLAN ID is passed over
    assert_cells 24

    vlan_toggle_on 1 2 3
    # Down moves by rows: port 11, port 19, then PREVIOUS.
    send Down
    wait_highlighted "<   >" 13 22
    send Down
    wait_highlighted "<   >" 16 22
    send Down
    wait_highlighted PREVIOUS 24 30
    send Tab
    wait_highlighted NEXT 24 40
    send Enter
    wait_at 7 20 "[ 2]"
    assert_cells 24
    assert_highlighted NEXT 24 40
    # Back from PREVIOUS enters the grid at the first cell of its last row.
    send BSpace BSpace
    wait_highlighted "<   >" 16 2
    send Up
    wait_highlighted "<   >" 13 2
    send Up
    wait_highlighted "<   >" 10 2
    vlan_toggle_on 4 5 6
    # PREVIOUS and NEXT keep the edits of both VLANs.
    move_to PREVIOUS 24 30 Tab
    send Enter
    wait_at 7 20 "[ 1]"
    assert_cells 24 1 2 3
    send Tab Enter
    wait_at 7 20 "[ 2]"
    assert_cells 24 4 5 6
    move_to APPLY 24 50 Tab
    send Enter
    wait_status "OK !" 20
    wait_at 7 20 "[ 1]"
    assert_cells 24 1 2 3
    wait_status_clear 2
    escape
    wait_title 24 "Main Menu"
    leave_main_menu
    [ "$(wait_exit 10)" = 0 ] || fail "exit status after the VLAN apply"

    step "$2: the VLANs come back after a restart"
    start_morvale --simulate="$SIM"
    wait_title 24 "Main Menu" 20
    open_vlan_screen 24
    wait_at 7 20 "[ 1]"
    assert_cells 24 1 2 3
    move_to NEXT 24 40 BSpace
    send Enter
    wait_at 7 20 "[ 2]"
    assert_cells 24 4 5 6
    send Enter
    wait_at 7 20 "[ 3]"
    assert_cells 24
    escape
    wait_title 24 "Main Menu"
    leave_main_menu
    [ "$(wait_exit 10)" = 0 ] || fail "exit status after the restart"

    assert_show "$SIM" "mask port 1: 2,3"
    assert_show "$SIM" "mask port 3: 1,2"
    assert_show "$SIM" "mask port 4: 5,6"
    assert_show "$SIM" "mask port 6: 4,5"
    assert_show "$SIM" "mask port 7: 8-24"
    assert_show "$SIM" "mask port 24: 7-23"
    expect_eq "$(get_bytes "$SIM" 0 30 33)" "00 00 00 06" "mask bytes of port 1"
    expect_eq "$(get_bytes "$SIM" 2 4c 4f)" "00 7f ff c0" "mask bytes of port 24"
    for c in 0 1 2; do assert_show "$SIM" "checksum chip $c: ok"; done
}

case_eeprom() {
    step "with the VLAN EEPROM"
    EE="$WORK/vlan-ee.sim"
    sim_create "$EE" --ports=24
    vlan_case "$EE" "VLAN EEPROM"
    assert_show "$EE" "vlans: 2"
    assert_show "$EE" "vlan 1: 1-3"
    assert_show "$EE" "vlan 2: 4-6"
    expect_eq "$(get_bytes "$EE" 3 00 0b)" "07 00 00 00 38 00 00 00 00 00 00 00" "VLAN EEPROM entries"
    expect_eq "$(get_byte "$EE" 3 aa)" 00 "presence-test byte 0xAA put back"
    [ -e "$WORK/morvale.dos" ] && fail "morvale.dos written although the VLAN EEPROM is there"
    pass "no morvale.dos with the VLAN EEPROM"
}

case_file() {
    step "without the VLAN EEPROM: morvale.dos"
    FILE="$WORK/vlan-file.sim"
    sim_create "$FILE" --ports=24 --no-vlan-eeprom
    vlan_case "$FILE" "VLAN file"
    assert_show "$FILE" "vlan-eeprom: absent"
    [ -f "$WORK/morvale.dos" ] || fail "no morvale.dos in the working directory"
    expect_eq "$(od -An -c "$WORK/morvale.dos" | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')" \
        "$(printf '11100000000000000000000000000000\r\n00011100000000000000000000000000\r\n' | od -An -c | tr -s ' \n' ' ' | sed 's/^ //; s/ $//')" \
        "morvale.dos contents"
}

case_trunk() {
    step "trunk groups stay together in a VLAN"
    TK="$WORK/vlan-trunk16.sim"
    sim_create "$TK" --ports=16
    # Ports 5-8 and 13-16 are trunk members (bit 1 of their even register byte).
    for k in 4 5 6 7; do
        set_byte "$TK" 0 "$(printf %x $((0x20 + 2 * k)))" 02
        set_byte "$TK" 1 "$(printf %x $((0x20 + 2 * k)))" 02
    done
    fix_checksum "$TK" 0
    fix_checksum "$TK" 1
    start_morvale --simulate="$TK"
    wait_title 16 "Main Menu" 20
    open_vlan_screen 16
    assert_at 7 2 "VLAN ID (1- 8) : "
    assert_row_blank 15
    vlan_toggle_on 5
    assert_cells 16 5 6 7 8 13 14 15 16
    send Space                          # port 5 out again: its group follows
    wait_highlighted "<   >" 10 42
    assert_cells 16 13 14 15 16
    escape
    wait_title 16 "Main Menu"
    send Enter                          # edits not applied are gone
    wait_title 16 "VLAN Mapping"
    assert_cells 16
    escape
    wait_title 16 "Main Menu"
    leave_main_menu
    expect_eq "$(wait_exit 10)" 0 "exit status"
}

case_lone_port() {
    step "a lone port left over is refused"
    ONE="$WORK/vlan8.sim"
    sim_create "$ONE" --ports=8
    cp "$ONE" "$WORK/vlan8.before"
    start_morvale --simulate="$ONE"
    wait_title 08 "Main Menu" 20
    open_vlan_screen 08
    assert_at 7 2 "VLAN ID (1- 8) : "
    assert_row_blank 12
    vlan_toggle_on 1 2 3 4
    move_to NEXT 24 40 Tab
    send Enter
    wait_at 7 20 "[ 2]"
    vlan_toggle_on 5 6 7
    move_to APPLY 24 50 Tab
    send Enter
    wait_status "Error: VLAN 3 will only contain one port (8) !" 10
    wait_status_clear 2
    assert_cells 8 5 6 7
    assert_at 7 20 "[ 2]"
    escape
    wait_title 08 "Main Menu"
    leave_main_menu
    expect_eq "$(wait_exit 10)" 0 "exit status"
    expect_eq "$(bus_diff "$WORK/vlan8.before" "$ONE" 0)" "" "chip 0 bytes after the refused apply"
    expect_eq "$(bus_diff "$WORK/vlan8.before" "$ONE" 3)" "" "VLAN EEPROM after the refused apply"
}

e2e_main
