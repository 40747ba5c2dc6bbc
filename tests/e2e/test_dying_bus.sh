# What the program does about what it finds around the switch, end to end:
# a killed save's temporary file beside the state file goes at the next
# start; a --device that is no device of the ppdev driver is refused with
# what it is; paths and TERM values holding escape sequences reach the
# terminal escaped.
source "$(dirname "$0")/lib.sh" "$@"

# A name that would clear the screen and set the window title, and how the
# program's messages show it.
HOSTILE=$(printf 'a\033[2J\033]0;owned\007z')
SHOWN='a\x1b[2J\x1b]0;owned\x07z'

# no_raw_escape FILE: FILE holds no ESC and no BEL byte.
no_raw_escape() {
    ! grep -qa "$(printf '[\033\007]')" "$1" || fail "$1 holds a raw control byte: $(od -c "$1" | head -5)"
    pass "no raw control byte in $(basename "$1")"
}

case_a_killed_saves_temporary_file_goes_at_the_next_start() {
    sim_create "$WORK/lab.sim" --ports=8
    # What a save killed between writing its temporary file and the rename
    # leaves; beside it, files that are not the switch's own.
    head -c 100 "$WORK/lab.sim" >"$WORK/lab.sim.tmp-0123abcd"
    : >"$WORK/other.sim.tmp-0123abcd"
    : >"$WORK/lab.sim.tmp-notours"
    expect_eq "$(run_command show --show --simulate="$WORK/lab.sim")" 0 "exit status of --show"
    [ ! -e "$WORK/lab.sim.tmp-0123abcd" ] || fail "the killed save's temporary file is still there"
    pass "the killed save's temporary file is gone"
    [ -e "$WORK/other.sim.tmp-0123abcd" ] && [ -e "$WORK/lab.sim.tmp-notours" ] ||
        fail "a file that is not the switch's own temporary file was removed"
    pass "the other files stay"
}

case_a_device_of_another_driver_is_refused_with_what_it_is() {
    local reason='not a parallel port device (a character device of major 1; the ppdev driver'"'"'s have major 99)'
    expect_eq "$(run_command null --show --device=/dev/null)" 1 "exit status on /dev/null"
    expect_eq "$(cat "$WORK/null.err")" "Error : parallel port fail !
bases 378, 3BC and 278: /dev/null: $reason" "the reason on /dev/null"
    local disk
    disk=$(find /dev -maxdepth 1 -type b 2>/dev/null | head -n 1)
    if [ -n "$disk" ]; then
        expect_eq "$(run_command disk --detect --device="$disk")" 1 "exit status on $disk"
        expect_eq "$(head -n 1 "$WORK/disk.out")" \
            "base 378: $disk, cannot be used: not a parallel port device (a block device, such as a disk)" \
            "the reason on the disk $disk"
    else
        echo "skipped: no block device in /dev"
    fi
    if [ -c /dev/ttyS0 ]; then
        expect_eq "$(run_command serial --detect --device=/dev/ttyS0)" 1 "exit status on /dev/ttyS0"
        expect_eq "$(head -n 1 "$WORK/serial.out")" \
            "base 378: /dev/ttyS0, cannot be used: not a parallel port device (a character device of major 4;$(
            ) the ppdev driver's have major 99)" "the reason on the serial port"
    else
        echo "skipped: no serial port /dev/ttyS0"
    fi
}

case_paths_with_escape_sequences_are_shown_escaped() {
    sim_create "$WORK/lab.sim" --ports=8
    : >"$WORK/$HOSTILE"
    expect_eq "$(run_command backup --backup="$WORK/$HOSTILE" --simulate="$WORK/lab.sim")" 1 \
        "exit status of --backup"
    expect_eq "$(cat "$WORK/backup.err")" "morvale: $WORK/$SHOWN: already exists; --force replaces it" \
        "--backup= of an existing file"
    no_raw_escape "$WORK/backup.err"
    rm -f "$WORK/$HOSTILE"
    expect_eq "$(run_command restore --restore="$HOSTILE" --simulate="$WORK/lab.sim")" 1 "exit status of --restore"
    expect_eq "$(cat "$WORK/restore.err")" "morvale: $SHOWN: cannot open: No such file or directory" \
        "--restore= of a missing file"
    no_raw_escape "$WORK/restore.err"
    mkdir "$WORK/$HOSTILE"
    expect_eq "$(run_command simulate --show --simulate="$HOSTILE")" 1 "exit status of --simulate="
    expect_eq "$(cat "$WORK/simulate.err")" "morvale: $SHOWN: is a directory, not a regular file" \
        "--simulate= of a folder"
    no_raw_escape "$WORK/simulate.err"
}

case_a_term_with_an_escape_sequence_is_shown_escaped() {
    sim_create "$WORK/lab.sim" --ports=8
    # The program sees a TERM that would set the window title.
    {
        echo '#!/bin/sh'
        echo "TERM=\$(printf 'xterm\\033]0;owned\\007') exec $(printf %q "$MORVALE") \"\$@\""
    } >"$WORK/hostile-term"
    chmod +x "$WORK/hostile-term"
    E2E_PROGRAM="$WORK/hostile-term" start_morvale --simulate="$WORK/lab.sim"
    expect_eq "$(wait_exit 20)" 1 "exit status"
    # The pane stays after the run: the message is on its screen, and a raw
    # sequence would have set its title (the output log may start too late
    # to hold a message written at once).
    wait_for 'xterm\x1b]0;owned\x07' 10
    pass "TERM is shown escaped"
    [ "$(tm display-message -p -t "$E2E_SESSION" '#{pane_title}')" != owned ] ||
        fail "the raw escape sequence of TERM set the terminal's title"
    ! grep -qa "$(printf '\033]0;owned')" "$WORK/pane.log" || fail "the raw escape sequence of TERM reached the terminal"
    pass "the raw sequence never reached the terminal"
}

e2e_main
