# What a new user meets first: keys that must not type anything, the screen
# drawn again on request, messages that say what is wrong.
source "$(dirname "$0")/lib.sh" "$@"

# send_bytes HEX...: bytes to the program as a terminal sends them (the
# forms of other terminals than tmux's own).
send_bytes() { mark_output; tm send-keys -t "$E2E_SESSION" -H "$@"; }

# Function keys mean nothing to the program: inside a MAC address entry
# they type no letter (as scan codes F7 to F10 would be "A" to "D"),
# whatever TERM says and in every terminal's form.
case_function_keys_type_nothing() {
    local term sim
    for term in xterm-256color screen linux; do
        step "TERM=$term"
        sim="$WORK/fkeys-$term.sim"
        sim_create "$sim" --ports=8
        e2e_terminal "$term"
        start_morvale --simulate="$sim"
        wait_title 08 "Main Menu" 20
        send Down Down Down Down Enter
        wait_title 08 "Static MAC Address "
        send Tab
        wait_highlighted "[  :  :  :  :  :  ]" 8 20
        send DC                                  # a blank address, cursor on its first place
        send F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12
        # PuTTY's and rxvt's F1 (ESC [ 1 1 ~), the Linux console's F1 and F4
        # (ESC [ [ A, ESC [ [ D), xterm's F3 (ESC O R).
        send_bytes 1b 5b 31 31 7e  1b 5b 5b 41  1b 5b 5b 44  1b 4f 52
        type_text 1
        wait_highlighted "[1 :  :  :  :  :  ]" 8 20
        send Enter
        wait_highlighted "[  ]" 8 50
        assert_at 8 20 "[1 :  :  :  :  :  ]"
        pass "TERM=$term: the function keys typed nothing"
        escape
        wait_title 08 "Main Menu"
        escape
        expect_eq "$(wait_exit 10)" 0 "exit status (TERM=$term)"
    done
}

e2e_main
