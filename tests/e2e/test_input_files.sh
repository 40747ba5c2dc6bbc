# Files that are not what they should be: every file the program reads or
# writes (morvale.hlp, morvale.dos, the state file, the defaults file) as a
# FIFO, a device, a directory, a huge sparse file or a dangling link. Nothing
# hangs, nothing is read without bound, nothing that is no regular file is
# replaced, and Ctrl-C always ends the program.
source "$(dirname "$0")/lib.sh" "$@"

# make_kind KIND PATH: puts a file of that kind at PATH.
make_kind() {
    rm -rf "$2"
    case "$1" in
        fifo) mkfifo "$2" ;;
        zero) ln -s /dev/zero "$2" ;;
        device) mknod "$2" c 1 3 2>/dev/null ;;   # a null device of the test's own (needs root)
        dir) mkdir "$2" ;;
        sparse) truncate -s 1G "$2" ;;           # a hole: no disk used
        dangling) ln -s "$WORK/nowhere" "$2" ;;
    esac
}

# why KIND NAME: the reason the program gives for NAME of that kind.
why() {
    case "$1" in
        fifo) echo "$2: is a FIFO, not a regular file" ;;
        zero) echo "$2: links to a character device, not to a regular file" ;;
        device) echo "$2: is a character device, not a regular file" ;;
        dir) echo "$2: is a directory, not a regular file" ;;
        sparse) echo "$2: larger than 4 MiB, not read" ;;
        dangling) echo "$2: is a dangling symbolic link" ;;
    esac
}

KINDS="fifo zero dir sparse"
make_kind device "$WORK/probe-device" && [ -c "$WORK/probe-device" ] && KINDS+=" device"
rm -f "$WORK/probe-device"
# The kinds split in two for the cases that start the program once a kind.
KINDS_FIRST="fifo zero dir"
KINDS_MORE=${KINDS#"$KINDS_FIRST "}

# Every case works on a switch of its own, without a VLAN EEPROM.
setup_case() {
    SIM="$WORK/files.sim"
    sim_create "$SIM" --ports=8 --no-vlan-eeprom
}

# ends_before_any_screen STATUS MESSAGE: the program ended with STATUS and
# MESSAGE before drawing a screen, and the switch was not touched.
ends_before_any_screen() {
    expect_eq "$(wait_exit 10)" "$1" "exit status"
    wait_for "$2" 5
    pass "message: $2"
    assert_screen_lacks "Main Menu"
}

help_file() {  # KIND...
    step "a help file that is no regular file or too large: Help says why, Ctrl-C ends the program"
    for kind in "$@"; do
        make_kind "$kind" "$WORK/morvale.hlp"
        start_morvale --simulate="$SIM"
        wait_title 08 "Main Menu" 20
        move_to HELP 24 50 Left
        send Enter
        wait_title 08 "Help"
        reason=$(why "$kind" morvale.hlp)
        [ "$kind" = zero ] && reason="morvale.hlp: is a character device, not a regular file"  # read through the link
        wait_at 3 1 "$reason"
        pass "$kind: Help shows '$reason'"
        send C-c
        expect_eq "$(wait_exit 10)" 130 "$kind: status after Ctrl-C on the Help screen"
        assert_terminal_restored
    done
    rm -rf "$WORK/morvale.hlp"
}

case_help_file() { help_file $KINDS_FIRST; }
case_help_file_more() { help_file $KINDS_MORE; }

case_vlan_file() {
    step "a VLAN file that is no regular file, too large or a dangling link: refused before the switch is touched"
    reads=$(state_key "$SIM" port-reads)
    for kind in $KINDS dangling; do
        make_kind "$kind" "$WORK/morvale.dos"
        start_morvale --simulate="$SIM"
        ends_before_any_screen 1 "morvale: $(why "$kind" morvale.dos)"
        expect_eq "$(state_key "$SIM" port-reads)" "$reads" "$kind: no port access"
    done
    [ -p "$WORK/morvale.dos" ] || [ -L "$WORK/morvale.dos" ] || [ -d "$WORK/morvale.dos" ] || [ -f "$WORK/morvale.dos" ] ||
        fail "the last VLAN file is gone"
    rm -rf "$WORK/morvale.dos"
}

defaults_file() {  # KIND...
    step "a defaults file that is no regular file or too large: passed over like a missing one"
    for kind in "$@"; do
        make_kind "$kind" "$WORK/factory.dat"
        start_morvale --simulate="$SIM" 378 factory.dat
        wait_title 08 "Main Menu" 15
        pass "$kind: the program starts without reading it"
        leave_main_menu
        expect_eq "$(wait_exit 10)" 0 "$kind: status"
    done
    rm -rf "$WORK/factory.dat"
}
case_defaults_file() { defaults_file $KINDS_FIRST; }
case_defaults_file_more() { defaults_file $KINDS_MORE; }

case_defaults_fifo() {
    step "a defaults file that is no regular file: a FIFO as morvale.dat"
    make_kind fifo "$WORK/morvale.dat"
    start_morvale --simulate="$SIM"
    wait_title 08 "Main Menu" 15
    pass "a FIFO as morvale.dat: the program starts without reading it"
    leave_main_menu
    expect_eq "$(wait_exit 10)" 0 "FIFO morvale.dat: status"
    rm -rf "$WORK/morvale.dat" "$WORK/factory.dat"
}

case_state_file() {
    step "a state file that is no regular file, too large or a dangling link: refused and left as it is"
    for kind in $KINDS dangling; do
        make_kind "$kind" "$WORK/bad.sim"
        start_morvale --simulate=bad.sim
        ends_before_any_screen 1 "morvale: $(why "$kind" bad.sim)"
        case "$kind" in
            fifo) [ -p "$WORK/bad.sim" ] ;;
            zero|dangling) [ -L "$WORK/bad.sim" ] ;;
            device) [ -c "$WORK/bad.sim" ] ;;
            dir) [ -d "$WORK/bad.sim" ] && [ -z "$(ls -A "$WORK/bad.sim")" ] ;;
            sparse) [ -f "$WORK/bad.sim" ] && [ "$(stat -c %s "$WORK/bad.sim")" = 1073741824 ] ;;
        esac || fail "$kind: the state file was replaced"
        pass "$kind: left as it was"
    done
    [ -e "$WORK/nowhere" ] && fail "the dangling link's target was created"
    rm -rf "$WORK/bad.sim"
}

case_vlan_fifo() {
    step "a VLAN file turned into a FIFO while the program runs: no hang, not replaced, Ctrl-C works"
    printf '11000000000000000000000000000000\r\n' >"$WORK/morvale.dos"
    start_morvale --simulate="$SIM"
    wait_title 08 "Main Menu" 20
    make_kind fifo "$WORK/morvale.dos"
    move_to "VLAN Mapping" 8 25
    send Enter
    wait_title 08 "VLAN Mapping"
    assert_at 10 2 "<   >"              # the store reads as empty: port 1 not a member
    pass "VLAN Mapping shows an empty store"
    send Space                          # port 1 and port 2 in VLAN 1
    send Right Space
    wait_at 10 12 "< V >"
    move_to APPLY 24 50
    send Enter
    wait_status "VLAN file write fail !" 15
    [ -p "$WORK/morvale.dos" ] || fail "the FIFO was replaced"
    pass "the FIFO is still a FIFO"
    send C-c
    expect_eq "$(wait_exit 10)" 130 "status after Ctrl-C"
    assert_terminal_restored
    rm -f "$WORK/morvale.dos"
}

case_vlan_link() {
    step "a linked VLAN file stays a link; its target is replaced in its own folder"
    mkdir -p "$WORK/store"
    printf '11000000000000000000000000000000\r\n' >"$WORK/store/vlans.dos"
    ln -s store/vlans.dos "$WORK/morvale.dos"
    start_morvale --simulate="$SIM"
    wait_title 08 "Main Menu" 20
    move_to "VLAN Mapping" 8 25
    send Enter
    wait_title 08 "VLAN Mapping"
    wait_at 10 2 "< V >"
    send Right Right Space              # port 3 joins VLAN 1
    wait_at 10 22 "< V >"
    move_to APPLY 24 50
    send Enter
    wait_status "OK !" 15
    [ -L "$WORK/morvale.dos" ] || fail "morvale.dos is no longer a link"
    expect_eq "$(readlink "$WORK/morvale.dos")" store/vlans.dos "link target"
    expect_eq "$(head -c 32 "$WORK/store/vlans.dos")" 11100000000000000000000000000000 "the target holds VLAN 1"
    expect_eq "$(ls "$WORK/store")" vlans.dos "files in the target's folder"
    escape
    wait_title 08 "Main Menu"
    leave_main_menu
    expect_eq "$(wait_exit 10)" 0 "exit status"
}

e2e_main
