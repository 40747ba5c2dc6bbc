# The defaults file: named on the command line or morvale.dat in the
# working directory; Factory Reset writes what it holds.
source "$(dirname "$0")/lib.sh" "$@"

# factory_reset_then_system_screen MODEL: Factory Reset (Yes) from the Main
# Menu, then opens System Configuration.
factory_reset_then_system_screen() {
    factory_reset "$1"
    move_to "System Configuration" 5 25 Up
    send Enter
    wait_title "$1" "System Configuration Menu"
}

# A 16-port switch whose aging time is 0x33, site.dat in conf/.
setup_case() {
    mkdir "$WORK/conf"
    cat >"$WORK/conf/site.dat" <<'DAT'
// site defaults: aging on, 3 minutes
0001_1000_0000_1000_1001_1001_0011_0000
DAT
    SIM="$WORK/d16.sim"
    sim_create "$SIM" --ports=16
    for c in 0 1; do set_byte "$SIM" "$c" 02 33; fix_checksum "$SIM" "$c"; done
}

case_named_file() {
    step "a defaults file named on the command line"
    start_morvale --simulate="$SIM" 378 "$WORK/conf/site.dat"
    factory_reset_then_system_screen 16
    assert_at 8 50 "[3 ]"
    escape
    wait_title 16 "Main Menu"
    leave_main_menu
    expect_eq "$(wait_exit 10)" 0 "exit status"
    # Bank 0 came from the file; bank 1 kept the built-in 0xff.
    expect_eq "$(get_bytes "$SIM" 0 00 03)" "18 08 99 30" "chip 0 bytes 0x00-0x03"
    expect_eq "$(get_bytes "$SIM" 1 00 03)" "18 08 ff 30" "chip 1 bytes 0x00-0x03"
    expect_eq "$(get_byte "$SIM" 0 5d)" a1 "version byte kept"
    assert_show "$SIM" "checksum chip 0: ok"
    assert_show "$SIM" "checksum chip 1: ok"
}

case_fallback() {
    step "an unreadable defaults path falls back to morvale.dat"
    cat >"$WORK/morvale.dat" <<'DAT'
// nibbles pair across lines; a value above 15 ends its line
0001_1000_0000_1000_0110_10000_1111
0110_0011_0000
DAT
    start_morvale --simulate="$SIM" 378 "$WORK/conf/missing.dat"
    factory_reset_then_system_screen 16
    assert_at 8 50 "[2 ]"
    escape
    wait_title 16 "Main Menu"
    leave_main_menu
    expect_eq "$(wait_exit 10)" 0 "exit status"
    expect_eq "$(get_bytes "$SIM" 0 00 03)" "18 08 66 30" "chip 0 bytes 0x00-0x03 from morvale.dat"
    expect_eq "$(get_bytes "$SIM" 1 00 03)" "18 08 ff 30" "chip 1 bytes 0x00-0x03"
    assert_show "$SIM" "checksum chip 0: ok"
}

e2e_main
