# The simulated switch keeps each change as a real one does: its state file
# exists from the start, holds every APPLY while the program still runs and
# after it is killed, is locked against a second program, and a path that
# cannot take it is refused before any screen.
source "$(dirname "$0")/lib.sh" "$@"

# aging_time_3: on the Main Menu, System Configuration, Aging Time 3, APPLY,
# "OK !", and back to the Main Menu.
aging_time_3() {
    send Enter
    wait_title 24 "System Configuration Menu"
    move_to "[5 ]" 8 50
    send DC
    type_text 3
    send Enter
    wait_highlighted "APPLY" 24 50
    send Enter
    wait_status "OK !" 10
}

case_running() {
    step "a new state file exists from the start and shows the switch held in reset"
    SIM="$WORK/lab.sim"
    start_morvale --simulate="$SIM"
    wait_title 24 "Main Menu" 20
    [ -f "$SIM" ] || fail "no state file while the program runs"
    assert_show "$SIM" "reset-line: 0 (switch held in reset)"
    assert_show "$SIM" "aging-time: 5 min (code ff)"

    step "an APPLY is in the file while the program still runs"
    aging_time_3
    assert_show "$SIM" "aging-time: 3 min (code 99)"
    for c in 0 1 2; do assert_show "$SIM" "checksum chip $c: ok"; done

    step "a second program on the same state file ends at once and touches nothing"
    before=$(cat "$SIM")
    expect_eq "$(run_aside --simulate="$SIM")" 1 "status of the second program"
    expect_eq "$(cat "$WORK/aside.err")" "morvale: $SIM: in use by another program, left untouched" "its message"
    [ "$(cat "$SIM")" = "$before" ] || fail "the second program changed the state file"
    pass "state file unchanged by the second program"
    wait_status_clear 1
    assert_highlighted "APPLY" 24 50

    step "the first program goes on and ends normally"
    escape
    wait_title 24 "Main Menu"
    leave_main_menu
    expect_eq "$(wait_exit 10)" 0 "exit status"
    assert_show "$SIM" "reset-line: 1 (switch running)"
    assert_show "$SIM" "aging-time: 3 min (code 99)"
    expect_eq "$(state_key "$SIM" reset-releases)" 1 "reset-releases"
    ls "$WORK" | grep -q 'lab\.sim\.' && fail "a temporary file was left: $(ls "$WORK")"
    pass "no temporary file left beside the state file"
}

case_killed() {
    step "killed after an APPLY: the state file holds the APPLY"
    KILLED="$WORK/killed.sim"
    sim_create "$KILLED" --ports=24
    start_morvale --simulate="$KILLED"
    wait_title 24 "Main Menu" 20
    aging_time_3
    pid=$(morvale_pid)
    [ -n "$pid" ] || fail "no morvale process"
    kill -KILL "$pid"
    expect_eq "$(wait_exit 10)" 137 "status after SIGKILL"
    assert_show "$KILLED" "aging-time: 3 min (code 99)"
    for c in 0 1 2; do assert_show "$KILLED" "checksum chip $c: ok"; done
    assert_show "$KILLED" "reset-line: 0 (switch held in reset)"

    step "a killed program leaves no lock behind"
    start_morvale --simulate="$KILLED"
    wait_title 24 "Main Menu" 20
    leave_main_menu
    expect_eq "$(wait_exit 10)" 0 "exit status of the next program"
    assert_show "$KILLED" "reset-line: 1 (switch running)"
}

case_unwritable() {
    step "a state file that cannot be written is refused before any screen"
    touch "$WORK/afile"
    for path in /no/such/dir/x.sim "$WORK/afile/x.sim"; do
        start_morvale --simulate="$path"
        expect_eq "$(wait_exit 10)" 1 "exit status for $path"
        wait_for "morvale: $path: cannot" 5
        assert_screen_lacks "Main Menu"
        [ -e "$path" ] && fail "$path was created"
        pass "$path not created"
    done
}

e2e_main
