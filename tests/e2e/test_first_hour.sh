# What a new user meets first: keys that must not type anything, the screen
# drawn again on request, messages that say what is wrong.
source "$(dirname "$0")/lib.sh" "$@"
SOURCE_TREE="$(cd "$(dirname "$0")/../.." && pwd)"
RUN_SIMULATED="$SOURCE_TREE/scripts/run-simulated"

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

# write_from_outside TEXT: TEXT written to the program's terminal by another
# process, as wall(1) does, at row 12.
write_from_outside() {
    local tty
    tty=$(tm display-message -p -t "$E2E_SESSION" '#{pane_tty}')
    printf '\033[12;3H%s' "$1" >"$tty" || fail "cannot write to $tty"
    wait_for "$1" 5
}

# Ctrl-L draws the whole screen again, and so does every full draw (a screen
# opened or left): what another program wrote to the terminal goes.
case_ctrl_l_and_full_draws_clear_outside_text() {
    local term
    for term in xterm-256color linux; do
        step "TERM=$term"
        sim_create "$WORK/wall-$term.sim" --ports=8
        e2e_terminal "$term"
        start_morvale --simulate="$WORK/wall-$term.sim"
        wait_title 08 "Main Menu" 20
        write_from_outside "Broadcast message from root"
        send C-l
        wait_gone "Broadcast message from root" 5
        assert_title 08 "Main Menu"
        assert_highlighted "System Configuration" 5 25
        pass "Ctrl-L: the Main Menu alone, the selection kept"
        write_from_outside "The system is going down"
        send Enter
        wait_title 08 "System Configuration Menu"
        wait_gone "The system is going down" 5
        pass "opening a screen clears the terminal"
        write_from_outside "Broadcast message again"
        escape
        wait_title 08 "Main Menu"
        wait_gone "Broadcast message again" 5
        assert_highlighted "System Configuration" 5 25
        pass "leaving a screen clears the terminal"
        escape
        expect_eq "$(wait_exit 10)" 0 "exit status (TERM=$term)"
    done
}

# --backup naming a directory says so at once, with or without --force.
case_backup_to_a_directory_is_named_as_one() {
    local force sim="$WORK/dir.sim"
    sim_create "$sim" --ports=8
    mkdir "$WORK/saved"
    for force in "" --force; do
        expect_eq "$(run_command backup --backup=saved $force --simulate="$sim")" 1 "exit status (--backup=saved $force)"
        expect_eq "$(cat "$WORK/backup.err")" "morvale: saved: is a directory, not a regular file" \
            "the message (--backup=saved $force)"
        expect_eq "$(state_key "$sim" reset-releases)" 0 "reset-releases (the switch untouched)"
    done
}

# The state file cannot be written any more (its folder removed, or made
# read-only, while the program runs): the status line says so after the
# APPLY that could not be kept, not only the exit.
case_a_state_file_that_cannot_be_saved_is_reported_at_once() {
    local how
    for how in removed read-only; do
        # Permissions do not stop root.
        if [ "$how" = read-only ] && [ "$(id -u)" = 0 ]; then continue; fi
        step "the folder $how"
        mkdir -p "$WORK/$how"
        sim_create "$WORK/$how/x.sim" --ports=8
        start_morvale --simulate="$WORK/$how/x.sim"
        wait_title 08 "Main Menu" 20
        if [ "$how" = removed ]; then rm -rf "${WORK:?}/$how"; else chmod a-w "$WORK/$how"; fi
        send Enter
        wait_title 08 "System Configuration Menu"
        send Space                        # aging off: a change the switch keeps
        wait_highlighted "<Disable>" 7 50
        move_to APPLY 24 50
        send Enter
        wait_status "OK !" 10
        if [ "$how" = removed ]; then
            wait_status "Error: x.sim: cannot write: No such file or directory" 10
        else
            wait_status "Error: x.sim: cannot write: Permission denied" 10
        fi
        wait_for "Error: x.sim: cannot write" 5
        assert_row 25 "Error: x.sim: cannot write"    # still up while the program waits for a key
        escape
        wait_title 08 "Main Menu"
        escape
        expect_eq "$(wait_exit 10)" 1 "exit status (folder $how)"
        chmod u+w "$WORK/$how" 2>/dev/null
    done
}

# scripts/run-simulated, run on a copy in $WORK/tree from $WORK/caller, with
# stand-ins for the build steps (which talk on standard output, as cmake
# does) and for the program (which prints its arguments there, unless
# $WORK/tree/build/morvale is already there): prints the script's standard
# output; its standard error goes to $WORK/build.err.
run_simulated_copy() {
    local tree="$WORK/tree"
    mkdir -p "$tree/scripts" "$tree/build" "$WORK/stubs" "$WORK/caller"
    cp "$RUN_SIMULATED" "$tree/scripts/run-simulated"
    printf '#!/bin/sh\necho "all dependencies installed"\n' >"$tree/scripts/install-deps"
    printf '#!/bin/sh\necho "[100%%] Built target morvale"\n' >"$WORK/stubs/cmake"
    if [ ! -e "$tree/build/morvale" ]; then
        printf '#!/bin/sh\nfor a in "$@"; do printf "%%s\\n" "$a"; done\n' >"$tree/build/morvale"
        chmod +x "$tree/build/morvale"
    fi
    chmod +x "$tree/scripts/"* "$WORK/stubs/cmake"
    (cd "$WORK/caller" && PATH="$WORK/stubs:$PATH" "$tree/scripts/run-simulated" "$@" 2>"$WORK/build.err") ||
        fail "run-simulated $* failed: $(cat "$WORK/build.err")"
}

# Standard output is the program's alone; the build's words go to standard
# error. The backup and restore files are the caller's, as every path is.
case_run_simulated_keeps_output_and_paths_the_callers() {
    local c="$WORK/caller"
    expect_eq "$(run_simulated_copy --show --json)" "$(printf '%s\n' --simulate=switch.sim --show --json)" \
        "standard output: the program's only"
    grep -qF "Built target morvale" "$WORK/build.err" || fail "the build's output is not on standard error"
    grep -qF "all dependencies installed" "$WORK/build.err" || fail "install-deps' output is not on standard error"
    pass "the build's output is on standard error"
    expect_eq "$(run_simulated_copy --backup=lab.bak --force)" \
        "$(printf '%s\n' --simulate=switch.sim "--backup=$c/lab.bak" --force)" "a relative backup file"
    expect_eq "$(run_simulated_copy --restore=old/lab.bak --dry-run)" \
        "$(printf '%s\n' --simulate=switch.sim "--restore=$c/old/lab.bak" --dry-run)" "a relative restore file"
    expect_eq "$(run_simulated_copy --restore=/srv/lab.bak)" \
        "$(printf '%s\n' --simulate=switch.sim --restore=/srv/lab.bak)" "an absolute restore file"
}

# With the real program: --show --json into a file gives a file of JSON,
# and --backup writes where the caller said.
case_run_simulated_show_json_is_json() {
    mkdir -p "$WORK/tree/build"
    ln -s "$MORVALE" "$WORK/tree/build/morvale"
    run_simulated_copy --simulate=j.sim --show --json >"$WORK/f.json"
    "$E2E_PY" -c 'import json, sys; json.load(open(sys.argv[1]))' "$WORK/f.json" ||
        fail "not JSON: $(head -c 300 "$WORK/f.json")"
    pass "the output is JSON and nothing else"
    run_simulated_copy --simulate=j.sim --backup=j.bak >/dev/null
    [ -s "$WORK/caller/j.bak" ] || fail "no backup in the caller's folder"
    pass "the backup is in the caller's folder"
}

# The manual pages as read from the source tree: the version the program
# reports, and every option entry a paragraph of its own (an entry without
# its macro runs on inside the one before).
case_manual_pages_read_from_the_source_tree() {
    local version page text option
    version=$("$MORVALE" --version | sed 's/^morvale //')
    for page in morvale.1 morvale-sim.1; do
        expect_eq "$(sed -n '1s/^\.TH [^"]*"[^"]*" "morvale \([^"]*\)".*/\1/p' "$SOURCE_TREE/docs/$page")" \
            "$version" "the version in docs/$page"
    done
    text=$(MANWIDTH=80 man -l "$SOURCE_TREE/docs/morvale.1" 2>/dev/null | col -b)
    for option in "--simulate=FILE" "--device=PATH" "--show" "--json" "--detect" "--backup=FILE" "--force" \
                  "--restore=FILE" "--dry-run"; do
        grep -qE -- "^       $option( |\$)" <<<"$text" || fail "morvale(1): no entry of its own for $option"
    done
    pass "morvale(1): every option an entry of its own"
}

# The help text: at most 161 lines of 79 characters, shown in pages of 20
# that break between paragraphs (a page's first line is a heading, or the
# page before it ends with a blank line).
case_help_pages_break_between_paragraphs() {
    local help="$SOURCE_TREE/morvale.hlp" problem
    problem=$(awk '
        length($0) > 79 { print "line " NR " is longer than 79 characters"; exit }
        NR > 161 { print "more than 161 lines"; exit }
        NR > 1 && NR % 20 == 1 && previous != "" && $0 ~ /^ / {
            print "page " (NR - 1) / 20 + 1 " starts inside a paragraph: " $0; exit }
        { previous = $0 }' "$help")
    [ -z "$problem" ] || fail "morvale.hlp: $problem"
    pass "morvale.hlp: pages break between paragraphs"
    grep -qF "stays blank" "$help" || fail "morvale.hlp does not say that a blanked field stays blank"
    pass "morvale.hlp: a refused value after Delete leaves the field blank"
}

e2e_main
