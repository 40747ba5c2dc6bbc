# Finding the port and waiting for the EEPROMs, end to end: a named device
# that cannot be used fails the cable test on every base and is named once
# with its fix; a computer without any parallel port is told what to do; a
# simulated switch whose EEPROMs take 10 ms per write starts and applies.
source "$(dirname "$0")/lib.sh" "$@"

case_devices() {
    step "a named device that does not exist"
    start_morvale --device="$WORK/no-such-port"
    expect_eq "$(wait_exit 20)" 1 "exit status"
    wait_output "Error : parallel port fail !"
    wait_output "bases 378, 3BC and 278: $WORK/no-such-port: no such device; load the ppdev module (sudo modprobe ppdev)"

    step "a named device that is no parallel port"
    : >"$WORK/plain"
    start_morvale --device="$WORK/plain" 2bc
    expect_eq "$(wait_exit 20)" 1 "exit status"
    wait_output "Error : parallel port fail !"
    wait_output "bases 378, 3BC, 278 and 2BC: $WORK/plain: not a parallel port device"

    step "no parallel port at all"
    if compgen -G "/proc/sys/dev/parport/parport*" >/dev/null; then
        echo "skipped: this computer has a parallel port"
    else
        start_morvale 378
        expect_eq "$(wait_exit 20)" 1 "exit status"
        wait_output "Error : parallel port fail !"
        wait_output "No parallel port found: load the parport_pc and ppdev modules (sudo modprobe parport_pc ppdev), name the port's device with --device=PATH, or try the simulated switch with --simulate=FILE"
    fi
}

case_slow_eeprom() {
    step "EEPROMs with a 10 ms write cycle"
    SIM="$WORK/slow.sim"
    sim_create "$SIM" --ports=16
    sed -i 's/^write-busy-polls .*/write-busy-polls 0/; s/^write-cycle-us .*/write-cycle-us 10000/' "$SIM"
    expect_eq "$(state_key "$SIM" write-cycle-us)" 10000 "write-cycle-us of the slow switch"
    start_morvale --simulate="$SIM"
    wait_title 16 "Main Menu" 20
    move_to "Port Configuration" 7 25 Down
    send Enter
    wait_title 16 "Port Configuration Menu"
    move_to "<   >" 8 24 Tab           # flow control, port 1
    send Space
    wait_highlighted "< V >" 8 24
    move_to APPLY 24 50 Tab
    send Enter
    wait_status "OK !" 15
    wait_status_clear 1
    escape
    wait_title 16 "Main Menu"
    leave_main_menu
    expect_eq "$(wait_exit 10)" 0 "exit status"
    assert_show "$SIM" "port 1: flow-control on, security off, full-duplex on, trunk no"
    for chip in 0 1; do assert_show "$SIM" "checksum chip $chip: ok"; done
    expect_eq "$(get_byte "$SIM" 0 f8)" 00 "scratch byte 0xF8 of chip 0 put back"
    assert_show "$SIM" "protocol-violations: 0"
}

e2e_main
