# Start-up: the switch created on first use, the Main Menu, the normal end,
# and the errors that end the program before the menus.
source "$(dirname "$0")/lib.sh" "$@"

case_fresh() {
    step "a missing state file becomes a factory-fresh 24-port switch"
    SIM="$WORK/fresh.sim"
    start_morvale --simulate="$SIM"
    wait_title 24 "Main Menu" 20
    assert_title 24 "Main Menu"
    assert_at 1 16 "Ostrel NXS-0824 Fast Ethernet Switch - Main Menu"
    assert_highlighted "System Configuration" 5 25
    for entry in "5 System Configuration" "6 Trunk Port Assignment" "7 Port Configuration" \
                 "8 VLAN Mapping" "9 Static MAC Address" "10 Factory Reset" "11 System Reset"; do
        assert_at "${entry%% *}" 25 "${entry#* }"
    done
    assert_at 24 50 "HELP"
    assert_at 24 60 "EXIT"
    assert_row_blank 25

    step "EXIT ends with status 0 and lets the switch run"
    send BSpace                       # back from the first entry wraps to EXIT
    wait_highlighted "EXIT" 24 60
    send Enter
    expect_eq "$(wait_exit 10)" 0 "exit status after EXIT"
    [ -f "$SIM" ] || fail "no state file was written"
    expect_eq "$(state_key "$SIM" model-code)" 3 "model-code of the created switch"
    expect_eq "$(state_key "$SIM" reset-line)" 1 "reset-line after EXIT"
    expect_eq "$(state_key "$SIM" reset-releases)" 1 "reset-releases after EXIT"
    expect_eq "$(state_key "$SIM" running-accesses)" 0 "running-accesses after EXIT"
    assert_show "$SIM" "model: 24 ports (model code 3, 3 chips)"
    for chip in 0 1 2; do assert_show "$SIM" "checksum chip $chip: ok"; done
    # The cable test put its scratch byte back.
    expect_eq "$(get_byte "$SIM" 0 f8)" 00 "scratch byte 0xF8 of chip 0"
}

case_bad_argument() {
    step "a bad port argument stops before anything is touched"
    for arg in 379 3F8 zz; do
        NOSIM="$WORK/never-$arg.sim"
        start_morvale --simulate="$NOSIM" "$arg"
        expect_eq "$(wait_exit 10)" 1 "exit status for argument $arg"
        wait_for "Argument Error !!" 5
        pass "'Argument Error !!' shown for $arg"
        [ -e "$NOSIM" ] && fail "argument $arg: a state file was created"
        pass "argument $arg: no state file created"
    done
}

case_other_spelling() {
    step "an accepted argument in another spelling"
    sim_create "$WORK/on3bc.sim" --ports=8 --port-base=3bc
    start_morvale --simulate="$WORK/on3bc.sim" 0x3bc
    wait_title 08 "Main Menu" 20
    escape                            # Esc on the Main Menu leaves it like EXIT
    expect_eq "$(wait_exit 10)" 0 "exit status after Esc on the Main Menu"
    expect_eq "$(state_key "$WORK/on3bc.sim" reset-releases)" 1 "reset-releases of the switch on 3BC"
}

case_versions() {
    step "a version byte with bit 2 set is refused"
    BAD="$WORK/badversion.sim"
    sim_create "$BAD" --ports=16
    set_byte "$BAD" 0 5d a5
    fix_checksum "$BAD" 0
    start_morvale --simulate="$BAD"
    expect_eq "$(wait_exit 20)" 1 "exit status for version a5"
    wait_for "Error : Incorrect Version !" 5
    pass "'Error : Incorrect Version !' shown"
    assert_screen_lacks "Main Menu"
    expect_eq "$(state_key "$BAD" reset-line)" 1 "reset-line after the refused version"
    expect_eq "$(state_key "$BAD" running-accesses)" 0 "running-accesses after the refused version"
    expect_eq "$(get_byte "$BAD" 0 5d)" a5 "version byte left as it was"

    step "a version byte with the wrong high nibble fails without a message"
    sim_create "$WORK/old.sim" --ports=8
    set_byte "$WORK/old.sim" 0 5d 9a
    start_morvale --simulate="$WORK/old.sim"
    expect_eq "$(wait_exit 20)" 1 "exit status for version 9a"
    assert_screen_lacks "Error"
    assert_screen_lacks "Main Menu"
}

case_malformed() {
    step "a malformed state file is refused and left untouched"
    printf 'model-code 3\nflow 1\n' >"$WORK/broken.sim"
    cp "$WORK/broken.sim" "$WORK/broken.orig"
    start_morvale --simulate="$WORK/broken.sim"
    expect_eq "$(wait_exit 10)" 1 "exit status for a malformed state file"
    wait_for "broken.sim:2:" 5
    pass "the line error names line 2"
    cmp -s "$WORK/broken.sim" "$WORK/broken.orig" || fail "the malformed state file was changed"
    pass "malformed state file untouched"
}

e2e_main
