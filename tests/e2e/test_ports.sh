# Port Configuration (the typical request: flow control on port 10 of a
# 16-port unit), trunks with and without stored VLANs, Factory Reset and
# System Reset.
source "$(dirname "$0")/lib.sh" "$@"

case_flow_control() {
    step "flow control on port 10 of a 16-port unit"
    SIM="$WORK/ports16.sim"
    sim_create "$SIM" --ports=16
    cp "$SIM" "$WORK/ports16.before"
    start_morvale --simulate="$SIM"
    wait_title 16 "Main Menu" 20
    move_to "Port Configuration" 7 25 Down
    send Enter
    wait_title 16 "Port Configuration Menu"
    assert_at 6 22 "Port 1-8  "
    assert_at 6 33 "  1  "
    assert_at 6 75 "  8  "
    assert_at 8 1 "Flow Control : "
    assert_at 9 1 "Security : "
    assert_at 10 1 "Full Duplex : "
    assert_highlighted "<   >" 8 24
    # Defaults: flow control and security off, full duplex on (odd bytes 0x0f).
    assert_at 8 33 "<   >"
    assert_at 9 75 "<   >"
    assert_at 10 24 "< V >"
    assert_at 10 33 "< V >"
    assert_at 10 39 "< V >"
    for b in "24 30 PREPAGE" "24 40 NEXTPAGE" "24 50 APPLY" "24 60 EXIT"; do
        set -- $b; assert_at "$1" "$2" "$3"
    done

    move_to NEXTPAGE 24 40 BSpace
    send Enter
    wait_at 6 22 "Port 9-16 "
    assert_at 6 33 "  9  "
    assert_at 6 39 " 10  "
    assert_at 6 75 " 16  "
    assert_row_blank 10
    assert_highlighted NEXTPAGE 24 40

    move_to "<   >" 8 39 Tab       # the flow cell of port 10
    # Security needs a static MAC entry for the port: refused.
    send Down
    wait_highlighted "<   >" 9 39
    send Space
    wait_status "Error:No static MAC address,can't enable security." 5
    wait_status_clear 2
    wait_highlighted "<   >" 9 39
    send Up
    wait_highlighted "<   >" 8 39
    send Space
    wait_highlighted "< V >" 8 39
    move_to APPLY 24 50 Tab
    send Enter
    wait_status "OK !" 10
    wait_status_clear 1

    step "the page and the cell survive leaving the screen"
    escape
    wait_title 16 "Main Menu"
    wait_highlighted "Port Configuration" 7 25
    send Enter
    wait_title 16 "Port Configuration Menu"
    wait_at 6 22 "Port 9-16 "
    assert_at 8 39 "< V >"
    assert_at 8 33 "<   >"
    assert_at 9 39 "<   >"
    assert_row_blank 10
    escape
    wait_title 16 "Main Menu"
    leave_main_menu
    expect_eq "$(wait_exit 10)" 0 "exit status"

    expect_eq "$(get_byte "$SIM" 1 22)" 01 "byte 0x22 of chip 1"
    expect_eq "$(bus_diff "$WORK/ports16.before" "$SIM" 1)" "22 5e" "bytes changed on chip 1"
    expect_eq "$(bus_diff "$WORK/ports16.before" "$SIM" 0)" "" "bytes changed on chip 0"
    assert_show "$SIM" "port 10: flow-control on, security off, full-duplex on, trunk no"
    assert_show "$SIM" "port 9: flow-control off, security off, full-duplex on, trunk no"
    assert_show "$SIM" "checksum chip 0: ok"
    assert_show "$SIM" "checksum chip 1: ok"
    expect_eq "$(state_key "$SIM" reset-releases)" 1 "reset-releases after the run"
    expect_eq "$(state_key "$SIM" reset-line)" 1 "reset-line after the run"
}

case_row_headers() {
    step "8-port unit without the Full Duplex setting: row headers"
    P8="$WORK/ports8.sim"
    sim_create "$P8" --ports=8 --no-full-duplex
    start_morvale --simulate="$P8"
    wait_title 08 "Main Menu" 20
    move_to "Port Configuration" 7 25 Down
    send Enter
    wait_title 08 "Port Configuration Menu"
    assert_at 6 22 "Port 1-8  "
    assert_row_blank 10
    expect_eq "$(text_at 24 30 18)" "$(printf '%18s' '')" "no PREPAGE or NEXTPAGE"
    assert_at 24 50 APPLY
    assert_highlighted "<   >" 8 24
    send Up                            # Up from the top row goes to EXIT
    wait_highlighted EXIT 24 60
    send Tab
    wait_highlighted "<   >" 8 24
    send Space                         # the Flow Control header sets its row
    wait_highlighted "< V >" 8 24
    for col in 33 39 45 51 57 63 69 75; do assert_at 8 "$col" "< V >"; done
    send Down
    wait_highlighted "<   >" 9 24
    send Space                         # Security: refused, no static MAC entry
    wait_status "Error:No static MAC address,can't enable security." 5
    wait_status_clear 2
    wait_highlighted "<   >" 9 24
    for col in 33 39 45 51 57 63 69 75; do assert_at 9 "$col" "<   >"; done
    send Down                          # no row below: the first button, APPLY
    wait_highlighted APPLY 24 50
    send Enter
    wait_status "OK !" 10
    wait_status_clear 1
    escape
    wait_title 08 "Main Menu"
    leave_main_menu
    expect_eq "$(wait_exit 10)" 0 "exit status"
    expect_eq "$(get_bytes "$P8" 0 20 2f)" "01 0f 01 0f 01 0f 01 0f 01 0f 01 0f 01 0f 01 0f" "register pairs of chip 0"
    assert_show "$P8" "checksum chip 0: ok"
    assert_show "$P8" "full-duplex-setting: absent"
}

case_trunk_then_reset() {
    step "a trunk on a switch with stored VLANs asks first"
    TR="$WORK/trunk16.sim"
    sim_create "$TR" --ports=16
    # Two VLANs in the VLAN EEPROM: ports 1-8 and ports 9-16.
    set_byte "$TR" 3 00 ff
    set_byte "$TR" 3 06 ff
    assert_show "$TR" "vlans: 2"
    # Two static MAC entries on both chips: port 3 (to be trunked) and port 10.
    for c in 0 1; do
        set_byte "$TR" "$c" 5f 6f
        i=0
        for b in 02 02 00 11 22 33 44 55 09 09 00 aa bb cc dd ee; do
            set_byte "$TR" "$c" "$(printf %x $((0x60 + i)))" "$b"; i=$((i + 1))
        done
    done
    assert_show "$TR" "static-mac 1: port 3 -> port 3 00:11:22:33:44:55"
    start_morvale --simulate="$TR"
    wait_title 16 "Main Menu" 20
    move_to "Trunk Port Assignment" 6 25 Down
    send Enter
    wait_title 16 "Trunk Port Assignment Menu"
    assert_at 6 26 "Trunk 1 -- Port  1,  2,  3,  4 "
    assert_at 12 26 "Trunk 4 -- Port 13, 14, 15, 16 "
    assert_row_blank 14
    assert_highlighted "<   >" 6 20
    send Space
    wait_highlighted "< V >" 6 20
    move_to APPLY 24 50 Tab
    send Enter
    wait_at 9 10 "****************************************************************"
    assert_at 10 10 "*                                                              *"
    assert_at 11 10 "* If you apply trunking data, system will reset VLAN setting.  *"
    assert_at 12 10 "* Are you sure you want to apply ?"
    assert_at 12 63 "Yes"
    assert_at 12 73 "*"
    assert_at 14 10 "****************************************************************"
    wait_highlight_at No 12 58
    highlighted_text | grep -q Yes && fail "Yes highlighted when the dialog opens"
    escape
    wait_gone "****"
    wait_highlighted APPLY 24 50
    assert_at 10 26 "Trunk 3 -- Port  9, 10, 11, 12 "
    assert_at 12 26 "Trunk 4 -- Port 13, 14, 15, 16 "
    assert_at 6 20 "< V >"
    assert_row_blank 9
    assert_row_blank 25
    pass "Esc in the confirmation leaves the trunk screen as it was"
    send Enter
    wait_highlight_at No 12 58
    send Right
    wait_highlight_at Yes 12 63
    highlighted_text | grep -q "12 58 No" && fail "No still highlighted after Right"
    send Enter
    wait_status "OK !" 15
    wait_status_clear 1
    assert_screen_lacks "****"
    escape
    wait_title 16 "Main Menu"
    send Enter
    wait_title 16 "Trunk Port Assignment Menu"
    assert_at 6 20 "< V >"
    assert_at 8 20 "<   >"
    escape
    wait_title 16 "Main Menu"
    leave_main_menu
    expect_eq "$(wait_exit 10)" 0 "exit status"

    for p in 1 2 3 4; do assert_show "$TR" "port $p: flow-control off, security off, full-duplex on, trunk yes"; done
    assert_show "$TR" "port 5: flow-control off, security off, full-duplex on, trunk no"
    assert_show "$TR" "load-balancing: mac"
    for p in 1 2 3 4; do assert_show "$TR" "mask port $p: 5-16"; done
    assert_show "$TR" "mask port 5: 1-4,6-16"
    assert_show "$TR" "mask port 16: 1-15"
    expect_eq "$(get_bytes "$TR" 0 30 33)" "00 00 ff f0" "mask bytes of port 1"
    expect_eq "$(get_bytes "$TR" 0 20 21)" "02 0f" "register pair of port 1"
    assert_show "$TR" "vlans: 0"
    expect_eq "$(get_bytes "$TR" 3 00 07)" "00 00 00 00 00 00 00 00" "VLAN EEPROM entries after the trunk apply"
    assert_show "$TR" "checksum chip 0: ok"
    assert_show "$TR" "checksum chip 1: ok"
    # The static MAC entry of port 3 now points at trunk group 1 (32).
    assert_show "$TR" "static-mac 1: port 3 -> trunk 1 00:11:22:33:44:55"
    assert_show "$TR" "static-mac 2: port 10 -> port 10 00:aa:bb:cc:dd:ee"
    expect_eq "$(get_bytes "$TR" 1 60 61)" "02 20" "port and destination of entry 1 on chip 1"

    step "Factory Reset on a changed switch, then System Reset"
    for c in 0 1; do set_byte "$TR" "$c" 02 66; set_byte "$TR" "$c" f0 12; fix_checksum "$TR" "$c"; done
    set_byte "$TR" 3 00 03
    set_byte "$TR" 3 01 00
    before=$(state_key "$TR" reset-releases)
    start_morvale --simulate="$TR"
    wait_title 16 "Main Menu" 20
    move_to "Factory Reset" 10 25 Down
    send Enter
    wait_title 16 "Factory Reset"
    assert_at 11 10 "Are you sure you want to proceed with factory reset?"
    assert_highlighted No 11 65
    send Tab
    wait_highlighted Yes 11 70
    send Enter
    wait_status "OK !" 20
    wait_status_clear 2
    escape
    wait_title 16 "Main Menu"
    send Down
    wait_highlighted "System Reset" 11 25
    send Enter
    wait_title 16 "System Reset"
    assert_highlighted No 11 58
    send Right
    wait_highlighted Yes 11 63
    send Enter
    expect_eq "$(wait_exit 10)" 0 "exit status after System Reset"
    assert_terminal_restored
    expect_eq "$(state_key "$TR" reset-releases)" "$((before + 1))" "reset-releases after System Reset"
    expect_eq "$(state_key "$TR" reset-line)" 1 "reset-line after System Reset"
    expect_eq "$(state_key "$TR" running-accesses)" 0 "running-accesses after System Reset"

    sim_create "$WORK/fresh16.sim" --ports=16
    for bus in 0 1 3; do
        expect_eq "$(bus_diff "$WORK/fresh16.sim" "$TR" "$bus")" "" "bytes of bus $bus that differ from a fresh switch"
    done
}

e2e_main
