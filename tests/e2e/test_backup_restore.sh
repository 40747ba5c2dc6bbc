# --backup, a Factory Reset through the screens, --restore: on switches of 8,
# 16 and 24 ports (the 16-port one without a VLAN EEPROM, so its VLANs are in
# morvale.dos), every byte of every chip and the VLAN store comes back; a
# dry run before writes nothing, and a second restore finds nothing to write.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/backup_lib.sh"

# factory_reset_and_exit PORTS: Factory Reset (Yes) from the Main Menu, then EXIT.
factory_reset_and_exit() {
    factory_reset "$1"
    leave_main_menu
    expect_eq "$(wait_exit 10)" 0 "exit status after the Factory Reset"
}

# backup_restore PORTS: the whole round on a switch of PORTS ports.
backup_restore() {
    local ports=$1 pp SIM BAK store saved_dos reset_dos
    pp=$(printf %02d "$ports")
    SIM="$WORK/s$ports.sim"
    BAK="s$ports.bak"
    if [ "$ports" = 16 ]; then
        sim_create "$SIM" --ports=16 --no-vlan-eeprom
        printf '11000000000000000000000000000000\r\n00111111111100000000000000000000\r\n' >"$WORK/morvale.dos"
        store="VLAN file morvale.dos"
    else
        sim_create "$SIM" --ports="$ports"
        set_byte "$SIM" 3 00 03
        set_byte "$SIM" 3 04 fc
        set_byte "$SIM" 3 05 0f
        rm -f "$WORK/morvale.dos"
        store="VLAN EEPROM"
    fi
    configure_switch "$SIM" "$ports"

    step "$ports ports: --backup"
    expect_eq "$(run_command cmd --backup="$BAK" --simulate="$SIM")" 0 "exit status of --backup"
    expect_eq "$(cat "$WORK/cmd.out")" \
        "$BAK: backup of $(a_model_name "$ports") and its $store (2 VLANs)" \
        "what --backup says"
    expect_eq "$(cat "$WORK/cmd.err")" "" "standard error"
    expect_eq "$(head -n1 "$WORK/$BAK")" "morvale-backup 1" "first line of the backup"
    expect_eq "$(checksum_ok "$WORK/$BAK")" ok "the backup's checksum line"
    expect_eq "$(state_key "$SIM" reset-line)" 1 "the switch runs again after --backup"
    cp "$SIM" "$WORK/backed-up.sim"
    saved_dos=$(vlan_file)

    step "$ports ports: Factory Reset through the screens"
    start_morvale --simulate="$SIM"
    factory_reset_and_exit "$pp"
    [ -n "$(bus_diff "$SIM" "$WORK/backed-up.sim" 0)" ] || fail "the Factory Reset changed nothing"
    pass "the Factory Reset changed the switch"
    cp "$SIM" "$WORK/reset.sim"
    reset_dos=$(vlan_file)

    step "$ports ports: --restore --dry-run writes nothing"
    expect_eq "$(run_command cmd --restore="$BAK" --dry-run --simulate="$SIM")" 0 "exit status of the dry run"
    expect_eq "$(tail -n1 "$WORK/cmd.out")" "dry run: nothing written" "the dry run's last line"
    grep -q "^chip 0 byte 02: ff -> 99$" "$WORK/cmd.out" || fail "the dry run does not list the aging time: $(cat "$WORK/cmd.out")"
    pass "the dry run lists chip 0's aging time"
    expect_eq "$(grep -c '^vlan [12]: none -> ' "$WORK/cmd.out")" 2 "VLAN entries the dry run lists"
    expect_same_switch "$SIM" "$WORK/reset.sim" "after the dry run"
    expect_eq "$(vlan_file)" "$reset_dos" "morvale.dos after the dry run"

    step "$ports ports: --restore gives every byte back"
    expect_eq "$(run_command cmd --restore="$BAK" --simulate="$SIM")" 0 "exit status of --restore"
    expect_eq "$(grep -c ' bytes written, verified$' "$WORK/cmd.out")" "$((ports / 8))" "chips written and verified"
    expect_eq "$(tail -n1 "$WORK/cmd.out")" "$store: 2 entries stored, verified" "the VLAN store's line"
    expect_eq "$(cat "$WORK/cmd.err")" "" "standard error"
    expect_same_switch "$SIM" "$WORK/backed-up.sim" "after the restore"
    expect_eq "$(vlan_file)" "$saved_dos" "morvale.dos as backed up"
    expect_eq "$(state_key "$SIM" reset-line)" 1 "the switch runs again after --restore"

    step "$ports ports: a second restore writes nothing"
    expect_eq "$(run_command cmd --restore="$BAK" --simulate="$SIM")" 0 "exit status"
    expect_eq "$(cat "$WORK/cmd.out")" "nothing to write: the switch already holds the configuration in $BAK" "what it says"
    expect_same_switch "$SIM" "$WORK/backed-up.sim" "after the second restore"
}

case_ports_8() { backup_restore 8; }
case_ports_16() { backup_restore 16; }
case_ports_24() { backup_restore 24; }

e2e_main
