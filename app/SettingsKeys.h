#pragma once
// The member names of a switch's configuration in JSON, named once: the
// writer of --show --json (app/ConfigurationJson) and the reader of the
// settings file (app/SettingsFile) both use these, so that a file --show
// --json wrote reads as it is.
namespace morvale::keys {

inline constexpr const char* Model = "model";
inline constexpr const char* Code = "code";    // model.code, aging.code
inline constexpr const char* Chips = "chips";  // model.chips, and the list of chips
inline constexpr const char* Ports = "ports";  // model.ports, and the list of ports
inline constexpr const char* FullDuplexSetting = "full_duplex_setting";

inline constexpr const char* Chip = "chip";
inline constexpr const char* Eeprom = "eeprom";
inline constexpr const char* Version = "version";
inline constexpr const char* Checksum = "checksum";
inline constexpr const char* ChecksumOk = "checksum_ok";
inline constexpr const char* SwitchWideDiffersAt = "switch_wide_differs_at";

inline constexpr const char* HardwareVersion = "hardware_version";
inline constexpr const char* Aging = "aging";
inline constexpr const char* Enabled = "enabled";
inline constexpr const char* Minutes = "minutes";
inline constexpr const char* LoadBalancing = "load_balancing";
inline constexpr const char* BalanceByMac = "mac";    // load_balancing's values
inline constexpr const char* BalanceByPort = "port";  //
inline constexpr const char* Trunks = "trunks";

inline constexpr const char* Port = "port";  // a port's number; also a destination's kind
inline constexpr const char* FlowControl = "flow_control";
inline constexpr const char* Security = "security";
inline constexpr const char* FullDuplex = "full_duplex";
inline constexpr const char* TrunkMember = "trunk_member";
inline constexpr const char* ForwardsTo = "forwards_to";

inline constexpr const char* StaticMacs = "static_macs";
inline constexpr const char* EndMarker = "end_marker";
inline constexpr const char* Valid = "valid";
inline constexpr const char* Entries = "entries";
inline constexpr const char* Destination = "destination";
inline constexpr const char* Trunk = "trunk";  // a destination's kinds, beside Port
inline constexpr const char* Byte = "byte";
inline constexpr const char* Mac = "mac";

inline constexpr const char* VlanStore = "vlan_store";
inline constexpr const char* VlanEepromStore = "vlan-eeprom";  // vlan_store's value for the VLAN EEPROM
inline constexpr const char* Vlans = "vlans";

}  // namespace morvale::keys
