# System Configuration (aging) and Static MAC Address, typed in with the
# keyboard and found again in every chip's EEPROM.
source "$(dirname "$0")/lib.sh" "$@"

# all_chips FILE OFFSET [LAST]: the bytes on buses 0..2, "chip:bytes" each.
all_chips() {
    local c out=""
    for c in 0 1 2; do out+="$c:$(get_bytes "$1" "$c" "$2" "${3:-$2}") "; done
    echo "${out% }"
}

case_aging_and_macs() {
    SIM="$WORK/sys.sim"
    sim_create "$SIM" --ports=24
    # Aging off on every chip (byte 0x00 bit 4 clear), checksums kept right.
    for c in 0 1 2; do set_byte "$SIM" "$c" 00 08; fix_checksum "$SIM" "$c"; done
    assert_show "$SIM" "aging: disabled"

    start_morvale --simulate="$SIM"
    wait_title 24 "Main Menu" 20
    send Enter
    wait_title 24 "System Configuration Menu"

    step "the screen shows the switch's aging settings"
    assert_at 5 15 "Software Version :  "
    assert_at 5 50 "1.01"
    assert_at 6 15 "Hardware Version :  "
    assert_at 6 50 "A2.0"                 # version byte a1
    assert_at 7 15 "Aging Control :"
    assert_at 8 15 "Aging Time (1 - 5 min) :"
    assert_highlighted "<Disable>" 7 50
    assert_at 8 50 "[5 ]"

    step "aging enabled, a refused time, then 3 minutes"
    send Space
    wait_highlighted "<Enable >" 7 50
    send Tab
    wait_highlighted "[5 ]" 8 50
    type_text 7
    send Enter
    wait_status "Invalid value !" 5
    wait_status_clear 1
    wait_highlighted "[5 ]" 8 50
    pass "7 refused; the field shows 5 again and stays selected"
    type_text 3
    wait_highlighted "[3 ]" 8 50
    type_text 4                     # a second digit does not fit the one-digit field
    send Enter
    wait_highlighted "APPLY" 24 50
    assert_at 8 50 "[3 ]"
    send Enter
    wait_status "OK !" 10
    wait_status_clear 1
    assert_highlighted "APPLY" 24 50

    step "leaving and coming back shows the applied values"
    escape
    wait_title 24 "Main Menu"
    wait_highlighted "System Configuration" 5 25
    send Enter
    wait_title 24 "System Configuration Menu"
    assert_highlighted "<Enable >" 7 50
    assert_at 8 50 "[3 ]"

    step "static MAC entries typed in"
    escape
    wait_title 24 "Main Menu"
    send Down Down Down Down
    wait_highlighted "Static MAC Address" 9 25
    send Enter
    wait_title 24 "Static MAC Address "
    assert_at 7 5 "Port Number"
    assert_at 7 20 "MAC Address(Hex)"
    assert_at 7 45 "Port Number"
    assert_at 7 60 "MAC Address(Hex)"
    assert_highlighted "[  ]" 8 10
    type_text 5
    send Enter
    wait_highlighted "[  :  :  :  :  :  ]" 8 20
    type_text 001122AABBCC
    wait_highlighted "[00:11:22:AA:BB:CC]" 8 20    # separators skipped while typing
    send Enter
    wait_highlighted "[  ]" 8 50
    assert_at 8 20 "[00:11:22:AA:BB:CC]"
    assert_at 8 10 "[5 ]"
    type_text 12
    send Enter
    wait_highlighted "[  :  :  :  :  :  ]" 8 60
    type_text 0a1b2c3d4e5f
    send Enter
    wait_highlighted "[  ]" 9 10
    assert_at 8 60 "[0a:1b:2c:3d:4e:5f]"
    # A third row with an incomplete address is dropped with a warning.
    type_text 3
    send Enter
    wait_highlighted "[  :  :  :  :  :  ]" 9 20
    type_text 0011
    send Enter
    wait_highlighted "[  ]" 9 50
    assert_at 9 20 "[00:11:  :  :  :  ]"
    # Port 25 does not exist on a 24-port unit: refused by the field check.
    type_text 25
    send Enter
    wait_status "Invalid value !" 5
    wait_status_clear 1
    wait_highlighted "[  ]" 9 50
    # Esc during an entry puts the old value back.
    type_text 7
    wait_highlighted "[7 ]" 9 50
    escape
    wait_highlighted "[  ]" 9 50
    pass "Esc abandons the entry"
    # Up moves by rows: to the right port field of row 8, then to EXIT.
    send Up
    wait_highlighted "[12]" 8 50
    send Up
    wait_highlighted "EXIT" 24 60
    send BSpace
    wait_highlighted "APPLY" 24 50
    send Enter
    wait_status "Invalid data will be filter !!" 10
    wait_status "OK !" 10
    wait_status_clear 2
    assert_at 8 10 "[5 ]"
    assert_at 9 10 "[  ]"
    assert_at 9 20 "[  :  :  :  :  :  ]"
    assert_highlighted "APPLY" 24 50
    # Back from APPLY: the port field of the last row's left half.
    send BSpace
    wait_highlighted "[  ]" 17 10

    step "the stored entries come back on the screen"
    escape
    wait_title 24 "Main Menu"
    send Enter
    wait_title 24 "Static MAC Address "
    assert_at 8 10 "[ 5]"
    assert_at 8 20 "[00:11:22:aa:bb:cc]"
    assert_at 8 50 "[12]"
    assert_at 8 60 "[0a:1b:2c:3d:4e:5f]"
    assert_at 9 10 "[  ]"
    assert_at 9 20 "[  :  :  :  :  :  ]"
    # Delete blanks a port field without starting an entry; nothing is applied.
    send DC
    wait_highlighted "[  ]" 8 10
    escape
    wait_title 24 "Main Menu"
    leave_main_menu
    expect_eq "$(wait_exit 10)" 0 "exit status"

    step "every chip holds the aging settings and the table"
    expect_eq "$(all_chips "$SIM" 00)" "0:18 1:18 2:18" "byte 0x00 (aging on) of every chip"
    expect_eq "$(all_chips "$SIM" 02)" "0:99 1:99 2:99" "byte 0x02 (3 min) of every chip"
    expect_eq "$(all_chips "$SIM" 5f)" "0:6f 1:6f 2:6f" "end marker 0x5F of every chip"
    expect_eq "$(all_chips "$SIM" 60 6f)" \
        "0:04 04 00 11 22 aa bb cc 0b 0b 0a 1b 2c 3d 4e 5f 1:04 04 00 11 22 aa bb cc 0b 0b 0a 1b 2c 3d 4e 5f 2:04 04 00 11 22 aa bb cc 0b 0b 0a 1b 2c 3d 4e 5f" \
        "entries at 0x60 of every chip"
    for c in 0 1 2; do assert_show "$SIM" "checksum chip $c: ok"; done
    assert_show "$SIM" "aging: enabled"
    assert_show "$SIM" "aging-time: 3 min (code 99)"
    assert_show "$SIM" "static-macs: 2"
    assert_show "$SIM" "static-mac 1: port 5 -> port 5 00:11:22:aa:bb:cc"
    assert_show "$SIM" "static-mac 2: port 12 -> port 12 0a:1b:2c:3d:4e:5f"
    assert_show "$SIM" "switch-wide chip 1: same as chip 0"
    assert_show "$SIM" "switch-wide chip 2: same as chip 0"
}

case_write_protect() {
    step "a blank aging time stores 5 minutes; a write-protected byte makes APPLY fail"
    WP="$WORK/wp.sim"
    sim_create "$WP" --ports=24
    for c in 0 1 2; do set_byte "$WP" "$c" 02 66; fix_checksum "$WP" "$c"; done
    echo "write-protect 1 00-00" >>"$WP"    # byte 0x00 of chip 1 keeps its value
    start_morvale --simulate="$WP"
    wait_title 24 "Main Menu" 20
    send Enter
    wait_title 24 "System Configuration Menu"
    assert_highlighted "<Enable >" 7 50
    assert_at 8 50 "[2 ]"
    send Tab
    wait_highlighted "[2 ]" 8 50
    send DC
    wait_highlighted "[  ]" 8 50
    send Tab
    wait_highlighted "APPLY" 24 50
    send Enter
    wait_status "OK !" 10
    wait_status_clear 1
    assert_at 8 50 "[5 ]"
    # Aging off: byte 0x00 changes, which chip 1 refuses to store.
    send BSpace BSpace
    wait_highlighted "<Enable >" 7 50
    send Space
    wait_highlighted "<Disable>" 7 50
    send Tab                           # Aging Time is passed over while disabled
    wait_highlighted "APPLY" 24 50
    send BSpace
    wait_highlighted "<Disable>" 7 50
    send Tab
    wait_highlighted "APPLY" 24 50
    send Enter
    wait_status "Apply data fail !" 10
    wait_status_clear 2
    escape
    wait_title 24 "Main Menu"
    leave_main_menu
    expect_eq "$(wait_exit 10)" 0 "exit status"
    expect_eq "$(all_chips "$WP" 00)" "0:08 1:18 2:08" "byte 0x00 with chip 1's byte protected"
    expect_eq "$(all_chips "$WP" 02)" "0:ff 1:ff 2:ff" "byte 0x02 after the blank aging time"
    assert_show "$WP" "checksum chip 0: ok"
    assert_show "$WP" "checksum chip 2: ok"
    assert_show "$WP" "switch-wide chip 1: differs at 00"
}

e2e_main
