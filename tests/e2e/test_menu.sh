# The Main Menu: model titles, moving the selection, every entry's screen,
# coming back to the entry, the normal end and the end by SIGTERM.
source "$(dirname "$0")/lib.sh" "$@"

case_titles() {
    step "the model title of the 8- and 16-port units"
    for model in "8 08 Trunk 2" "16 16 Trunk 4"; do
        set -- $model
        SIM="$WORK/m$1.sim"
        sim_create "$SIM" --ports="$1"
        start_morvale --simulate="$SIM"
        wait_title "$2" "Main Menu" 20
        assert_title "$2" "Main Menu"
        assert_at 1 16 "Ostrel NXS-08$2 Fast Ethernet Switch - Main Menu"
        # The trunk screen fits the unit: trunk groups of its ports only.
        send Down Enter
        wait_title "$2" "Trunk Port Assignment Menu"
        assert_row "$((4 + 2 * ${4}))" "$3 $4 --"
        assert_row_blank "$((6 + 2 * ${4}))"
        escape
        wait_title "$2" "Main Menu"
        wait_highlighted "Trunk Port Assignment" 6 25
        send Up Up                     # Up from the first entry wraps to EXIT
        wait_highlighted "EXIT" 24 60
        send Enter
        expect_eq "$(wait_exit 10)" 0 "exit status ($1 ports)"
    done
}

case_walk() {
    step "walking the 24-port Main Menu"
    SIM="$WORK/m24.sim"
    sim_create "$SIM" --ports=24
    start_morvale --simulate="$SIM"
    wait_title 24 "Main Menu" 20
    assert_at 1 16 "Ostrel NXS-0824 Fast Ethernet Switch - Main Menu"
    assert_highlighted "System Configuration" 5 25
    # key, then the entry selected after it
    walk=(
        "Down|Trunk Port Assignment|6|25"
        "Tab|Port Configuration|7|25"
        "Right|VLAN Mapping|8|25"
        "H|Port Configuration|7|25"
        "BSpace|Trunk Port Assignment|6|25"
        "P|Port Configuration|7|25"
        "Left|Trunk Port Assignment|6|25"
        "Up|System Configuration|5|25"
        "Up|EXIT|24|60"
        "BSpace|HELP|24|50"
        "Tab|EXIT|24|60"
        "Down|System Configuration|5|25"
        "K|EXIT|24|60"
        "M|System Configuration|5|25"
    )
    for w in "${walk[@]}"; do
        IFS='|' read -r key text row col <<<"$w"
        send "$key"
        wait_highlighted "$text" "$row" "$col"
        pass "$key selects '$text'"
    done
    # Keys with no meaning on the Main Menu change nothing.
    send Space 7 x
    send Tab
    wait_highlighted "Trunk Port Assignment" 6 25
    send BSpace
    wait_highlighted "System Configuration" 5 25

    step "every entry opens its screen and comes back to the entry"
    # entry index|entry text|row|col|screen title|row|col|characteristic text|selected text|row|col|how to leave
    entries=(
        "0|System Configuration|5|25|System Configuration Menu|7|15|Aging Control :|<Enable|7|50|esc"
        "1|Trunk Port Assignment|6|25|Trunk Port Assignment Menu|16|26|Trunk 6 -- Port 21, 22, 23, 24 |<   >|6|20|exit"
        "2|Port Configuration|7|25|Port Configuration Menu|10|1|Full Duplex : |<   >|8|24|esc"
        "3|VLAN Mapping|8|25|VLAN Mapping|7|2|VLAN ID (1-16) : |<   >|10|2|exit"
        "4|Static MAC Address|9|25|Static MAC Address |7|20|MAC Address(Hex)|[  ]|8|10|esc"
        "5|Factory Reset|10|25|Factory Reset|10|10|WARNING! The EEPROM will be reset to default value.|No|11|65|exit"
        "6|System Reset|11|25|System Reset|11|18|Are you sure you want to system reset?|No|11|58|exit"
        "7|HELP|24|50|Help|24|45|NEXTPAGE|PREPAGE|24|30|esc"
    )
    for e in "${entries[@]}"; do
        IFS='|' read -r idx text erow ecol title trow tcol ttext stext srow scol leave <<<"$e"
        # From the first entry, move down to this one.
        for ((i = 0; i < idx; i++)); do send Down; done
        wait_highlighted "$text" "$erow" "$ecol"
        send Enter
        wait_title 24 "$title"
        assert_title 24 "$title"
        assert_at "$trow" "$tcol" "$ttext"
        [ "$(highlighted_text | wc -l)" = 1 ] || fail "$title: more than one item highlighted: $(highlighted_text)"
        hl=$(highlighted_text)
        [[ "$hl" == "$srow $scol $stext"* ]] || fail "$title opens with '$hl' selected, expected '$stext' at $srow,$scol"
        pass "$title opens with '$stext' selected"
        if [ "$leave" = esc ]; then
            escape
        else
            # The screen's Exit item: EXIT, or No on the confirmation screens,
            # one step back from the first item.
            case "$title" in
                "Factory Reset"|"System Reset") ;;  # "No" is already selected
                *) send BSpace; wait_highlighted "EXIT" 24 60 ;;
            esac
            send Enter
        fi
        wait_title 24 "Main Menu"
        wait_highlighted "$text" "$erow" "$ecol"
        pass "back on the Main Menu with '$text' still selected"
        assert_at 5 25 "System Configuration"
        assert_at 11 25 "System Reset"
        # Back to the first entry for the next round.
        for ((i = 0; i < idx; i++)); do send Up; done
        wait_highlighted "System Configuration" 5 25
    done

    step "EXIT ends the program with one reset release"
    before=$(state_key "$SIM" reset-releases)
    send Up
    wait_highlighted "EXIT" 24 60
    send Enter
    expect_eq "$(wait_exit 10)" 0 "exit status after EXIT"
    assert_terminal_restored
    expect_eq "$(state_key "$SIM" reset-releases)" "$((before + 1))" "reset-releases after EXIT"
    expect_eq "$(state_key "$SIM" reset-line)" 1 "reset-line after EXIT"
    expect_eq "$(state_key "$SIM" running-accesses)" 0 "running-accesses after EXIT"

    step "SIGTERM at the Main Menu"
    before=$(state_key "$SIM" reset-releases)
    start_morvale --simulate="$SIM"
    wait_title 24 "Main Menu" 20
    send Down
    wait_highlighted "Trunk Port Assignment" 6 25
    pid=$(morvale_pid)
    [ -n "$pid" ] || fail "no morvale process found"
    kill -TERM "$pid"
    expect_eq "$(wait_exit 10)" 143 "exit status after SIGTERM"
    assert_terminal_restored
    assert_screen_lacks "Main Menu"
    expect_eq "$(state_key "$SIM" reset-line)" 1 "reset-line after SIGTERM"
    expect_eq "$(state_key "$SIM" reset-releases)" "$((before + 1))" "reset-releases after SIGTERM"
    expect_eq "$(state_key "$SIM" running-accesses)" 0 "running-accesses after SIGTERM"
    for chip in 0 1 2; do assert_show "$SIM" "checksum chip $chip: ok"; done
}

e2e_main
