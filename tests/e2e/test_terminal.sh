# The terminals people use: Home, End, function keys and Alt chords as a
# tmux pane sends them change nothing on the Main Menu or inside an entry,
# whatever TERM says; the program works at 80 x 24 (the status line shows
# over row 24 while it holds a message).
source "$(dirname "$0")/lib.sh" "$@"

setup_case() {
    SIM="$WORK/x.sim"
    sim_create "$SIM" --ports=24
}

case_keys() {
    for term in xterm-256color screen linux vt100; do
        step "keys that are not the program's, TERM=$term: the Main Menu stays"
        e2e_terminal "$term"
        start_morvale --simulate="$SIM"
        wait_title 24 "Main Menu" 20
        assert_highlighted "System Configuration" 5 25
        send Home End F1 PageDown M-x M-1
        send Down
        wait_highlighted "Trunk Port Assignment" 6 25
        assert_title 24 "Main Menu"
        pass "Home, End, F1, Page Down and Alt chords left the Main Menu as it was"
        escape
        expect_eq "$(wait_exit 10)" 0 "exit status after Esc (TERM=$term)"
        assert_terminal_restored
    done
}

case_entry() {
    step "inside an entry: nothing is typed, nothing abandoned"
    e2e_terminal xterm-256color
    start_morvale --simulate="$SIM"
    wait_title 24 "Main Menu" 20
    send Down Down Down Down Enter
    wait_title 24 "Static MAC Address "
    send Tab
    wait_highlighted "[  :  :  :  :  :  ]" 8 20
    type_text 0
    wait_highlighted "[0 :  :  :  :  :  ]" 8 20
    # As Esc, Home would abandon the entry; Alt+1 and Alt+a would type a digit.
    send Home End M-x M-1 M-a F2
    type_text 1
    send Enter
    wait_highlighted "[  ]" 8 50
    assert_at 8 20 "[01:  :  :  :  :  ]"
    pass "the entry holds only what was typed"
    escape
    wait_title 24 "Main Menu"
    escape
    expect_eq "$(wait_exit 10)" 0 "exit status"
}

# The screen as the program changes it cell by cell (only what changed, by
# the shortest cursor moves, in as few changes of colour as it can) is the
# screen drawn whole: moving the selection away and back, and a screen
# opened and left, give the Main Menu as it first appeared, colours and all,
# whatever TERM says.
runs_are() { [ "$(attribute_runs)" = "$1" ]; }
case_changes_add_up() {
    for term in xterm-256color screen tmux-256color linux rxvt-unicode putty vt100; do
        if ! infocmp "$term" >/dev/null 2>&1; then
            step "TERM=$term: no terminfo entry here, not tried"
            continue
        fi
        step "changes add up to the whole screen, TERM=$term"
        e2e_terminal "$term"
        start_morvale --simulate="$SIM"
        wait_title 24 "Main Menu" 20
        wait_highlighted "System Configuration" 5 25
        local first
        first=$(attribute_runs)
        send Down Down Tab Up Up
        wait_highlighted "Trunk Port Assignment" 6 25
        send Up Up
        wait_highlighted "EXIT" 24 60
        send Down
        wait_highlighted "System Configuration" 5 25
        wait_screen 5 runs_are "$first" || fail "the Main Menu after the moves differs from its first draw:
$(diff <(printf '%s\n' "$first") <(attribute_runs))"
        pass "after moves of the selection the Main Menu is as first drawn"
        send Enter
        wait_title 24 "System Configuration Menu"
        escape
        wait_title 24 "Main Menu"
        wait_highlighted "System Configuration" 5 25
        wait_screen 5 runs_are "$first" || fail "the Main Menu after a screen differs from its first draw:
$(diff <(printf '%s\n' "$first") <(attribute_runs))"
        pass "after a screen and back the Main Menu is as first drawn"
        escape
        expect_eq "$(wait_exit 10)" 0 "exit status (TERM=$term)"
        assert_terminal_restored
    done
}

# rows_24 TERM: the program on an 80 x 24 terminal of type TERM.
rows_24() {
    term=$1
    step "80 x 24, TERM=$term"
    e2e_terminal "$term"
    E2E_ROWS=24
    start_morvale --simulate="$SIM"
    wait_title 24 "Main Menu" 20
    assert_at 24 60 "EXIT"
    assert_screen_lacks "enlarge"
    send Enter
    wait_title 24 "System Configuration Menu"
    move_to APPLY 24 50
    send Enter
    wait_status "OK !"
    wait_at 24 50 "APPLY" "$(status_deadline 1)"
    pass "row 24 is back once the message is gone"
    move_to "[5 ]" 8 50
    type_text 7
    send Enter
    wait_status "Invalid value !"
    wait_at 24 50 "APPLY" "$(status_deadline 1)"
    assert_at 8 50 "[5 ]"
    escape
    wait_title 24 "Main Menu"
    escape
    expect_eq "$(wait_exit 10)" 0 "exit status at 80 x 24"
    assert_terminal_restored
    E2E_ROWS=25
}
case_rows_24() { rows_24 xterm-256color; }
case_rows_24_screen() { rows_24 screen; }

e2e_main
