# Helpers of the --backup and --restore scripts; sourced after lib.sh.

# model_name PORTS: "24-port switch (model code 3, 3 chips)"; a_model_name
# PORTS: the same after its article ("an 8-port switch ...").
model_name() {
    local code chips
    case $1 in 8) code=0 chips="1 chip" ;; 16) code=2 chips="2 chips" ;; 24) code=3 chips="3 chips" ;; esac
    echo "$1-port switch (model code $code, $chips)"
}
a_model_name() { [ "$1" = 8 ] && echo "an $(model_name 8)" || echo "a $(model_name "$1")"; }

# configure_switch FILE PORTS: every chip away from its defaults: aging time
# 3 minutes, flow control on its second port, a forwarding mask, one static
# MAC entry and the cable test's scratch byte, with checksums that fit.
configure_switch() {
    local chip
    for ((chip = 0; chip < $2 / 8; chip++)); do
        set_byte "$1" "$chip" 02 99
        set_byte "$1" "$chip" 22 01
        set_byte "$1" "$chip" 33 "$(printf %x $((15 + chip)))"
        set_byte "$1" "$chip" 5f 67
        set_byte "$1" "$chip" 60 02
        set_byte "$1" "$chip" 61 02
        set_byte "$1" "$chip" 63 11
        set_byte "$1" "$chip" 67 55
        set_byte "$1" "$chip" f8 42
        fix_checksum "$1" "$chip"
    done
}

# switch_config FILE: the state file FILE without its counters, which every
# run that reaches the switch moves: what the switch holds and how it acts.
switch_config() {
    grep -Ev '^(reset-releases|running-accesses|port-reads|port-writes|byte-writes) ' "$1"
}

# expect_same_switch FILE COPY WHAT: the switch in FILE holds what the one in
# COPY holds (every bus, byte for byte, and every other setting).
expect_same_switch() {
    local differs
    differs=$(diff <(switch_config "$2") <(switch_config "$1")) || fail "$3: the switch differs from $2:
$differs"
    pass "$3: the switch holds what $(basename "$2") holds"
}

# vlan_file: the bytes of morvale.dos in $WORK, or "missing".
vlan_file() {
    [ -f "$WORK/morvale.dos" ] || { echo missing; return; }
    od -An -tx1 -v "$WORK/morvale.dos" | tr -s ' \n' ' '
}

# body_crc FILE: the CRC-32, as zlib computes it, of every line of the backup
# FILE but its last (the checksum line).
body_crc() {
    "$E2E_PY" -c '
import sys, zlib
body = open(sys.argv[1], "rb").read().rstrip(b"\n").rpartition(b"\n")[0] + b"\n"
print("%08x" % zlib.crc32(body))' "$1"
}

# checksum_ok FILE: "ok" when the last line of the backup FILE is the CRC-32
# of everything before it.
checksum_ok() {
    local last
    last=$(tail -n1 "$1")
    [ "$last" = "checksum crc32 $(body_crc "$1")" ] && echo ok || echo "bad: $last"
}
