/*
 * Builds the VLAN file's path from the store's directory and the file name at each call, so a
 * changed directory takes effect.
 */
#include "settings/vlan/VlanStore.h"

namespace morvale {

uint8_t VlanStore::probeVlanEeprom() { return 0; }
void VlanStore::readVlanStore(std::array<PortMask, 32>& /*entries*/) {}
bool VlanStore::writeVlanStore(const std::array<std::array<uint8_t, 32>, 32>* /*table*/, int8_t /*last*/) { return true; }
void VlanStore::loadVlanTable() {}
std::string VlanStore::filePath() const { return directory + "/" + VlanFileName; }

}  // namespace morvale
