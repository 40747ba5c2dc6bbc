# What --backup and --restore refuse, and what they leave: an existing
# backup kept without --force; a damaged backup (a changed byte, a missing
# row, a wrong checksum line) refused with its line named before the switch
# is touched; a backup of another model refused with nothing written; a
# write-protected chip named, exit status 1; a dry run that writes nothing.
source "$(dirname "$0")/lib.sh" "$@"
source "$(dirname "$0")/backup_lib.sh"

# expect_refusal STATUS ERROR WHAT: the run ended with STATUS, wrote ERROR as
# its one line on standard error and nothing on standard output.
expect_refusal() {
    expect_eq "$1" 1 "$3: exit status"
    expect_eq "$(cat "$WORK/cmd.err")" "$2" "$3: standard error"
    expect_eq "$(cat "$WORK/cmd.out")" "" "$3: standard output"
}

# first_backup: a configured 24-port switch in s24.sim, its backup in
# s24.bak, copies of both in first.sim and first.bak.
first_backup() {
    sim_create "$WORK/s24.sim" --ports=24
    configure_switch "$WORK/s24.sim" 24
    set_byte "$WORK/s24.sim" 3 00 03
    expect_eq "$(run_command cmd --backup=s24.bak --simulate=s24.sim)" 0 "exit status of --backup"
    cp "$WORK/s24.bak" "$WORK/first.bak"
    cp "$WORK/s24.sim" "$WORK/first.sim"
}

# forced_backup: first_backup, a refused --backup onto s24.bak, a new aging
# time on chip 0 and the backup of that with --force; a copy of the switch
# then in backed-up.sim. Every case starts with it.
forced_backup() {
    first_backup

    step "an existing backup is replaced only with --force"
    cp "$WORK/s24.sim" "$WORK/before.sim"
    expect_refusal "$(run_command cmd --backup=s24.bak --simulate=s24.sim)" \
        "morvale: s24.bak: already exists; --force replaces it" "--backup onto an existing file"
    cmp -s "$WORK/s24.sim" "$WORK/before.sim" || fail "the state file changed: the switch was reached"
    pass "the switch was not reached"
    set_byte "$WORK/s24.sim" 0 02 50
    fix_checksum "$WORK/s24.sim" 0
    expect_eq "$(run_command cmd --backup=s24.bak --force --simulate=s24.sim)" 0 "exit status with --force"
    expect_eq "$(grep -c '^00: .. .. 50 ' "$WORK/s24.bak")" 1 "rows of the new backup holding the new aging time"
    expect_eq "$(checksum_ok "$WORK/s24.bak")" ok "the replaced backup's checksum line"
    expect_eq "$(find "$WORK" -maxdepth 1 -name 's24.bak?*' | wc -l)" 0 "temporary files left beside it"
    cp "$WORK/s24.sim" "$WORK/backed-up.sim"
}

case_damaged() {
    forced_backup

    step "a damaged backup is refused with its line, the switch untouched"
    # The backup's lines: 1-4 the header, 5 "bus 0" and 6-21 its rows, 22 "bus
    # 1" and its rows, ..., 56-58 the one VLAN, 59 the checksum.
    expect_eq "$(sed -n '22p;26p;59s/ [0-9a-f]*$//p' "$WORK/s24.bak")" \
        "$(printf 'bus 1\n30: %s\nchecksum crc32' "$(get_bytes "$WORK/s24.sim" 1 30 3f)")" "lines 22, 26 and 59 of the backup"
    crc=$(sed -n '59s/^checksum crc32 //p' "$WORK/s24.bak")
    sed '26s/^30: ../30: ee/' "$WORK/s24.bak" >"$WORK/byte.bak"
    sed '26d' "$WORK/s24.bak" >"$WORK/row.bak"
    sed '59s/ ........$/ 00000000/' "$WORK/s24.bak" >"$WORK/crc.bak"
    cmp -s "$WORK/byte.bak" "$WORK/s24.bak" && fail "the byte in byte.bak is not changed"
    cases=(
        "byte.bak|morvale: byte.bak:59: checksum crc32 $crc does not match the contents above it (crc32 $(body_crc "$WORK/byte.bak")): the file was changed or damaged"
        "row.bak|morvale: row.bak:26: expected row 30 of bus 1, found '40:'"
        "crc.bak|morvale: crc.bak:59: checksum crc32 00000000 does not match the contents above it (crc32 $crc): the file was changed or damaged"
    )
    for c in "${cases[@]}"; do
        file=${c%%|*}
        expect_refusal "$(run_command cmd --restore="$file" --simulate=s24.sim)" "${c#*|}" "$file"
        cmp -s "$WORK/s24.sim" "$WORK/backed-up.sim" || fail "$file: the state file changed: the switch was reached"
        pass "$file: the switch was not reached"
    done
}

case_other_model() {
    forced_backup

    step "a backup of another model is refused, nothing written"
    for ports in 8 16; do
        sim_create "$WORK/s$ports.sim" --ports="$ports"
        cp "$WORK/s$ports.sim" "$WORK/fresh$ports.sim"
        expect_refusal "$(run_command cmd --restore=s24.bak --simulate="s$ports.sim")" \
            "morvale: s24.bak: the backup of a $(model_name 24) does not fit this $(model_name "$ports"); nothing written" \
            "onto $ports ports"
        expect_same_switch "$WORK/s$ports.sim" "$WORK/fresh$ports.sim" "onto $ports ports"
    done
}

case_write_protected() {
    forced_backup

    step "a write-protected chip is named, the others restored"
    sim_create "$WORK/protected.sim" --ports=24
    sed -i "s/^port-writes .*/&\nwrite-protect 1 30-4f/" "$WORK/protected.sim"
    expect_eq "$(run_command cmd --restore=s24.bak --simulate=protected.sim)" 1 "exit status"
    expect_eq "$(cat "$WORK/cmd.err")" \
        "morvale: restore from s24.bak incomplete: chip 1 (ports 9-16) does not read back as restored (write-protected or failing EEPROM?)" \
        "standard error"
    expect_eq "$(grep -c 'NOT verified' "$WORK/cmd.out")" 1 "chips reported not verified"
    grep -q '^chip 1 (ports 9-16): .*NOT verified' "$WORK/cmd.out" || fail "chip 1 is not the one named: $(cat "$WORK/cmd.out")"
    pass "chip 1 is the one not verified"
    for bus in 0 2 3; do
        expect_eq "$(bus_diff "$WORK/protected.sim" "$WORK/backed-up.sim" "$bus")" "" "bus $bus: offsets that differ from the backup"
    done
    expect_eq "$(bus_diff "$WORK/protected.sim" "$WORK/backed-up.sim" 1)" "33 5e" \
        "bus 1: offsets that differ (the protected forwarding mask byte, and the checksum that fits it)"
    assert_show "$WORK/protected.sim" "checksum chip 1: ok"
    expect_eq "$(state_key "$WORK/protected.sim" reset-line)" 1 "the switch runs again"
}

case_dry_run() {
    forced_backup

    step "--dry-run writes nothing"
    cp "$WORK/first.bak" "$WORK/s24.bak"
    cp "$WORK/s24.sim" "$WORK/before.sim"
    expect_eq "$(run_command cmd --restore=s24.bak --dry-run --simulate=s24.sim)" 0 "exit status of the dry run"
    expect_eq "$(cat "$WORK/cmd.out")" "chip 0 (ports 1-8): 2 bytes would change
chip 0 byte 02: 50 -> 99
chip 0 byte 5e: $(get_byte "$WORK/s24.sim" 0 5e) -> $(get_byte "$WORK/first.sim" 0 5e) (checksum)
chip 1 (ports 9-16): nothing would change
chip 2 (ports 17-24): nothing would change
VLAN EEPROM: nothing would change
dry run: nothing written" "what the dry run lists"
    expect_same_switch "$WORK/s24.sim" "$WORK/before.sim" "after the dry run"
}

e2e_main
