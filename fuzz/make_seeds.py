#!/usr/bin/env python3
"""Writes the hand-made seed inputs of the fuzz targets into fuzz/corpus/.

Each seed is built from key sequences that walk the screens on purpose, so
that fuzzing starts from inputs that already reach the deep paths: static
MAC entries typed into fields, security refused and allowed, both trunk
balancing modes of the VLAN apply and its one-port refusal, trunk APPLY
with its dialog, Factory Reset, and the same under line faults. The input
formats are described at the top of each target's source.

Run from anywhere: python3 fuzz/make_seeds.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")

# PC key bytes, as the screen loop reads them.
TAB, BACKSPACE, ENTER, ESC, SPACE = b"\t", b"\x08", b"\r", b"\x1b", b" "
UP, DOWN, LEFT, RIGHT, DELETE = b"\x00\x48", b"\x00\x50", b"\x00\x4b", b"\x00\x4d", b"\x00\x53"

# Main Menu entries, in order.
MENU = ["system", "trunk", "ports", "vlan", "mac", "factory", "sysreset", "help", "exit"]

# Model codes: 0 and 1 one chip, 2 two chips, 3 three chips.
PORTS_OF = {0: 8, 1: 8, 2: 16, 3: 24}


def open_entry(name, at="system"):
    """From the Main Menu entry `at`, move to `name` and enter it."""
    steps = MENU.index(name) - MENU.index(at)
    return (TAB * steps if steps >= 0 else BACKSPACE * -steps) + ENTER


def keys_header(model=3, vlan_eeprom=False, no_full_duplex=False, base=0, vlan_file=None, fix_checksums=False,
                version=1, stuck=0, busy_polls=None, write_cycle=None, cable_after=None, sda_low_after=None,
                protect=(), patches=()):
    b0 = model | (vlan_eeprom << 2) | (no_full_duplex << 3) | (base << 4) | ((vlan_file is not None) << 6) | (
        fix_checksums << 7)
    b1 = (version & 0x0B) | (stuck << 4)
    b2 = ((busy_polls is not None) | ((write_cycle is not None) << 1) | ((cable_after is not None) << 2) |
          ((sda_low_after is not None) << 3) | (len(protect) << 4) | ((stuck != 0) << 6))
    out = bytes([b0, b1, b2, busy_polls or 0, write_cycle or 0])
    out += struct.pack("<I", cable_after or 0)[:3] + struct.pack("<I", sda_low_after or 0)[:3]
    out += bytes([len(patches)])
    for bus, first, length in protect:
        out += bytes([bus, first, length])
    for bus, address, value, run in patches:
        out += bytes([bus | ((run - 1) << 2), address, value])
    if vlan_file is not None:
        out += bytes([len(vlan_file)]) + vlan_file
    return out


def mac_entry(port, mac):
    """On an entry's port field: type the port, then the whole address."""
    return port.encode() + ENTER + DELETE + mac.encode() + ENTER


def static_mac_screen(entries, apply=True, at="system"):
    """Enter Static MAC Address from the Main Menu entry `at`, fill entries, APPLY."""
    keys = open_entry("mac", at)
    for port, mac in entries:
        keys += mac_entry(port, mac)
    keys += TAB * (40 - 2 * len(entries))
    return keys + (ENTER if apply else b"") + ESC


def port_config_security(ports):
    """Port Configuration from the Static MAC entry: security on port 3, on
    port 1 (refused without an entry), the Security header, then APPLY."""
    one_chip = ports == 8
    apply_item = 21 if one_chip else 23
    keys = BACKSPACE * 2 + ENTER        # Main Menu: Static MAC -> Port Configuration
    keys += TAB * 12 + SPACE            # security of port 3
    keys += BACKSPACE * 2 + SPACE       # security of port 1
    keys += BACKSPACE + SPACE           # the Security header
    keys += TAB * (apply_item - 9) + ENTER
    if not one_chip:
        # NEXTPAGE (the Full Duplex row goes), security of port 16 (refused), APPLY.
        keys += BACKSPACE + ENTER + BACKSPACE * 2 + SPACE + TAB * 3 + ENTER
    return keys + ESC


def vlan_cells(on_ports, apply_item, cur=1):
    """On VLAN Mapping (cursor on cell `cur`): toggle the given port cells, then APPLY."""
    keys = b""
    for p in on_ports:
        keys += TAB * (p - cur) + SPACE
        cur = p
    return keys + TAB * (apply_item - cur) + ENTER


def trunk_bits(chip, first_port, count=4):
    """Patches that mark local ports first_port.. of a chip as trunk members (factory even bytes are 0)."""
    return [(chip, 0x20 + 2 * (first_port + k), 0x02, 1) for k in range(count)]


def vlan_file(*lines):
    return b"".join(line.ljust(32, "0").encode() + b"\r\n" for line in lines)


def keys_seeds():
    seeds = {}
    # Static MAC entries typed into fields: valid rows, a duplicate address,
        # a single-digit octet, a row with an incomplete address (the warning),
    # then security on Port Configuration.
    entries = [("3", "00112233aa55"), ("5", "0a1b2c3d4e5f"), ("7", "00112233aa55"), ("2", "0011")]
    seeds["static_mac_then_security"] = keys_header(model=2) + static_mac_screen(entries) + port_config_security(16)
    single = open_entry("mac") + b"4" + ENTER + DELETE + b"a" + RIGHT + b"0b0c0d0e0f" + ENTER
    single += b"6" + ENTER + DELETE + b"0a0b0c0d0e0f" + ENTER + TAB * 36 + ENTER + ESC
    seeds["static_mac_single_digit_octet"] = keys_header(model=0) + single + port_config_security(8)
    seeds["security_refused_8_ports"] = keys_header(model=0, no_full_duplex=True) + open_entry("ports") + \
        TAB * 10 + SPACE + BACKSPACE + SPACE + TAB * 9 + ENTER + ESC

    # Trunk APPLY with its dialog: VLANs stored in the VLAN file, so the
    # dialog asks; answered Yes, No and Esc.
    stored = vlan_file("1111", "00001111")
    trunk = open_entry("trunk") + SPACE + TAB * 6
    seeds["trunk_dialog_yes"] = keys_header(model=3, vlan_file=stored) + trunk + ENTER + TAB + ENTER + ESC + \
        TAB * 2 + ENTER + vlan_cells([1, 2], 27) + ESC
    seeds["trunk_dialog_no"] = keys_header(model=3, vlan_file=stored) + trunk + ENTER + ENTER + ESC
    seeds["trunk_dialog_esc"] = keys_header(model=2, vlan_file=stored) + open_entry("trunk") + SPACE + TAB * 4 + \
        ENTER + ESC + ESC
    seeds["trunk_vlan_eeprom"] = keys_header(model=2, vlan_eeprom=True) + open_entry("trunk") + SPACE + TAB + \
        SPACE + TAB * 3 + ENTER + ESC

    # The VLAN apply with a trunk on ports 1-4 of a 16-port unit and one VLAN
    # of ports 1-10: balancing by port (byte 0x01 bit 3 clear) and by MAC.
    balance_keys = open_entry("vlan") + vlan_cells([1, 5, 6, 7, 8, 9, 10], 19) + ESC
    trunked = trunk_bits(0, 0)
    by_port = trunked + [(0, 0x01, 0x00, 1), (1, 0x01, 0x00, 1)]
    seeds["vlan_balance_by_port"] = keys_header(model=2, fix_checksums=True, patches=by_port) + balance_keys
    seeds["vlan_balance_by_mac"] = keys_header(model=2, fix_checksums=True, patches=trunked) + balance_keys
    # A trunk split by the stored bits (ports 2 and 3 only) and a second VLAN.
    split = trunk_bits(0, 1, 2) + [(0, 0x01, 0x00, 1)]
    seeds["vlan_balance_split_trunk"] = keys_header(model=2, fix_checksums=True, patches=split) + open_entry("vlan") + \
        vlan_cells([2, 4, 9], 19) + ESC
    seeds["vlan_balance_24_by_mac"] = keys_header(model=3, fix_checksums=True, patches=trunk_bits(1, 4)) + \
        open_entry("vlan") + vlan_cells([1, 13, 20], 27) + TAB * 2 + ENTER + ESC

    # The one-port refusal: VLAN 1 of ports 1-7 on an 8-port unit leaves port 8 alone.
    seeds["vlan_one_port_refused"] = keys_header(model=0) + open_entry("vlan") + \
        vlan_cells([1, 2, 3, 4, 5, 6, 7], 11) + ESC
    # Two VLANs on the VLAN EEPROM, with NEXT between them.
    # VLAN 1 of ports 1-3, NEXT (the cursor stays on it), back into the grid
    # (a step back from PREVIOUS lands on the first cell of the last row),
    # VLAN 2 of ports 4 and 5, APPLY.
    seeds["vlan_two_on_eeprom"] = keys_header(model=0, vlan_eeprom=True) + open_entry("vlan") + \
        vlan_cells([1, 2, 3], 10) + BACKSPACE * 2 + vlan_cells([4, 5], 11) + ESC
    # Two VLANs of the same ports: the apply keeps one.
    seeds["vlan_same_ports_twice"] = keys_header(model=0, vlan_eeprom=True) + open_entry("vlan") + \
        vlan_cells([1, 2], 10) + BACKSPACE * 2 + vlan_cells([1, 2], 11) + ESC
    # A stored VLAN of every port, which separates nothing: read as none.
    seeds["vlan_file_of_every_port"] = keys_header(model=0, vlan_file=vlan_file("11111111")) + \
        open_entry("vlan") + vlan_cells([1, 2], 11) + ESC

    # Factory Reset, on fresh and on patched contents, with the VLAN EEPROM.
    factory = open_entry("factory") + TAB + ENTER + ESC
    seeds["factory_reset"] = keys_header(model=3, vlan_eeprom=True) + factory + TAB + ENTER + SPACE + ESC
    seeds["factory_reset_patched"] = keys_header(model=1, patches=[(0, 0x40, 0x12, 16), (0, 0x70, 0x33, 8)]) + factory
    seeds["system_reset"] = keys_header(model=2) + open_entry("sysreset") + TAB + ENTER

    # System Configuration: aging on, a time, APPLY; refused values.
    system = ENTER + SPACE + TAB + ENTER + BACKSPACE + SPACE + TAB + b"3" + ENTER + ENTER + BACKSPACE + b"9" + \
        ENTER + ESC
    seeds["system_config"] = keys_header(model=3) + system + open_entry("exit") + ENTER
    seeds["help_pages"] = keys_header(model=0) + open_entry("help") + ENTER * 3 + TAB + ENTER + ESC

    # Line faults and slow or stubborn EEPROMs in the middle of operations.
    port_apply = open_entry("ports") + TAB * 5 + SPACE + TAB * 18 + ENTER + ESC
    for n in (6000, 20000, 60000):
        seeds[f"cable_pulled_in_port_apply_{n}"] = keys_header(model=3, cable_after=n) + port_apply
        seeds[f"sda_low_in_port_apply_{n}"] = keys_header(model=3, sda_low_after=n) + port_apply
    seeds["cable_pulled_in_factory_reset"] = keys_header(model=2, cable_after=90000) + factory
    seeds["sda_low_in_factory_reset"] = keys_header(model=2, sda_low_after=150000) + factory
    seeds["sda_low_in_vlan_apply"] = keys_header(model=0, sda_low_after=12000) + open_entry("vlan") + \
        vlan_cells([1, 2], 11) + ESC
    seeds["protected_masks_trunk"] = keys_header(model=2, protect=[(1, 0x34, 3)]) + open_entry("trunk") + \
        SPACE + TAB * 4 + ENTER + ESC
    seeds["protected_mac_destination"] = keys_header(model=2, patches=[(0, 0x5F, 0x67, 1), (1, 0x5F, 0x67, 1),
                                                                      (0, 0x62, 0x01, 1), (1, 0x62, 0x01, 1)],
                                                     protect=[(1, 0x61, 0)]) + \
        open_entry("trunk") + SPACE + TAB * 4 + ENTER + ESC
    # An entry of port 2 pointing at trunk 1, which the APPLY leaves empty:
    # it is pointed back at its port.
    seeds["trunk_apply_unpoints_mac"] = keys_header(model=2, patches=[
        (c, a, v, 1) for c in (0, 1) for a, v in ((0x5F, 0x67), (0x60, 0x01), (0x61, 0x20), (0x62, 0x01))]) + \
        open_entry("trunk") + TAB * 4 + ENTER + ESC
    # Address polls NACKed just within and past what the program waits for.
    seeds["busy_polls_static_mac"] = keys_header(model=0, busy_polls=0x80 | 30) + \
        static_mac_screen([("1", "001122334455")])
    seeds["busy_polls_within_static_mac"] = keys_header(model=0, busy_polls=0x80) + \
        static_mac_screen([("1", "001122334455")])
    seeds["write_cycle_too_long"] = keys_header(model=0, write_cycle=0xC0 | 40) + open_entry("ports") + SPACE + \
        TAB * 21 + ENTER + ESC
    seeds["write_cycle_vlan"] = keys_header(model=2, vlan_eeprom=True, write_cycle=150) + open_entry("vlan") + \
        vlan_cells([3, 4], 19) + ESC
    seeds["stuck_vlan_eeprom"] = keys_header(model=3, vlan_eeprom=True, stuck=0b1000) + open_entry("vlan") + \
        vlan_cells([1, 2], 27) + ESC
    # One long walk through every screen with its APPLY, so the fuzzer
    # starts out allowed inputs of this length.
    tour = system + open_entry("trunk", at="system") + SPACE + TAB * 6 + ENTER + ESC  # trunk 1
    tour += open_entry("ports", at="trunk") + TAB * 5 + SPACE + TAB * 18 + ENTER + ESC
    tour += open_entry("vlan", at="ports") + vlan_cells([1, 2, 3, 9, 10], 27) + ESC
    tour += static_mac_screen([("9", "020304050607"), ("1", "0a0b0c0d0e0f")], at="vlan")
    tour += open_entry("factory", at="mac") + TAB + ENTER + ESC
    tour += open_entry("help", at="factory") + ENTER * 2 + ESC + open_entry("exit", at="help")
    seeds["tour_of_every_screen"] = keys_header(model=3, vlan_eeprom=True) + tour
    seeds["bad_checksum_system_apply"] = keys_header(model=3, patches=[(2, 0x10, 0x77, 4)]) + ENTER + TAB * 2 + ENTER + ESC
    return seeds


def keydecoder_seeds():
    delay = b"\xff"
    return {
        "xterm_cursor_keys": b"\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[Fabc\r",
        "application_mode": b"\x1bOA\x1bOB\x1bOC\x1bOD\x1bOM\x1bOj\x1bOy\x1bOp",
        "vt220_editing_and_function": b"\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~\x1b[11~\x1b[15~\x1b[17~\x1b[21~",
        "rxvt_and_linux": b"\x1b[7~\x1b[8~\x1b[2$\x1b[[A\x1b[[E\x1b[Z",
        "esc_and_delays": b"\x1b" + delay + b"x\x1b\x1b" + delay + b"\x1b[" + delay + b"A\x1bO" + delay + b"P",
        "modified_and_alt": b"\x1b[1;5A\x1b[3;2~\x1bx\x1b\x1b[A\x1b[?1h\x1b[>c",
        "long_and_broken": b"\x1b[" + b"1" * 40 + b"~\x1b[1\r\x1b[\xc3\xa9\x1bO\x1b[B\x08\x7f\t\n",
    }


def ppdev_seeds():
    def entry(n, form, contents, node=False):
        return bytes([n | (form << 4) | (node << 7), len(contents)]) + contents
    return {
        "three_ports": entry(0, 0, b"888\t1912\n") + entry(1, 0, b"956\n", True) + entry(2, 0, b"632 1656\n"),
        "odd_names": entry(3, 1, b"700\n") + entry(4, 2, b"888") + entry(5, 3, b"956") + entry(6, 4, b"632"),
        "odd_entries": entry(0, 5, b"") + entry(1, 6, b"") + entry(2, 7, b"888") + entry(3, 0, b"  \t0888 x"),
        "junk": entry(0, 0, b"junk\n888") + entry(1, 0, b"") + entry(2, 0, b"99999999999999999999888\n"),
    }


def commandline_seeds():
    return {
        "base_and_defaults": b"0x3BC\0defaults.dat",
        "simulate": b"--simulate=/tmp/switch.state\0" + b"378h",
        "device": b"--device=/dev/parport0\0 \t+2bc",
        "help_version": b"--help\0--version\0bad\0more",
        "refused": b"--simulate=a\0--device=b\0--simulate\0--bogus\0-378",
        "long_number": b"ffffffffffffffffffffffffffffffff378",
        "show_json": b"--json\0--simulate=/tmp/switch.state\0--show\0" + b"2bc",
        "detect": b"--detect\0--device=/dev/parport1\0" + b"278\0defaults.dat",
        "backup_force": b"--backup=switch.bak\0--force\0--simulate=s.sim\0" + b"278",
        "restore_dry_run": b"--dry-run\0--restore=switch.bak\0--device=/dev/parport1",
    }


def write(target, seeds):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    write("keys", keys_seeds())
    write("keydecoder", keydecoder_seeds())
    write("ppdev", ppdev_seeds())
    write("commandline", commandline_seeds())
