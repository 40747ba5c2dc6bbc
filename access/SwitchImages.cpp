/*
 * Builds one bank of factory register values and copies it to all four chips; the probe later
 * trims the masks and replaces the version byte.
 */
#include "access/SwitchImages.h"

#include <cstddef>

#include "access/SwitchLayout.h"

namespace morvale {

namespace {
// Writes `bytes` from `range.first` on.
template <std::size_t N>
void put(Bank& bank, EepromRange range, const uint8_t (&bytes)[N]) {
    // A shorter array leaves the rest of the range untouched; a longer one is cut at its end.
    for (std::size_t i = 0; i < N && i < range.size(); ++i) bank[range.first.offset + i] = bytes[i];
}
}  // namespace

Image builtInDefaults() {
    Bank bank{};
    // Aging on, balancing by MAC address, longest aging time.
    const uint8_t head[4] = {0x18, 0x08, 0xFF, 0x30};  // the rest of the head registers stays 0
    put(bank, layout::HeadRegisters, head);
    for (unsigned k = 0; k < 8; ++k) {  // per-port register pairs
        bank[layout::evenPortRegister(k).offset] = 0x00;
        // Full duplex on, security off.
        bank[layout::oddPortRegister(k).offset] = 0x0F;
    }
    for (EepromAddress a : layout::ForwardingMasks) bank[a.offset] = 0xFF;
    // Byte 13 lands on the version at 0x5D; the last, 0x5F, marks an empty static MAC table.
    const uint8_t tail[16] = {0x00, 0x00, 0x01, 0x14, 0x00, 0xFF, 0x58, 0x10,
                              0x00, 0x00, 0x00, 0x00, 0x00, 0xA1, 0x00, 0x5F};
    put(bank, layout::TailRegisters, tail);
    Image image;
    image.fill(bank);
    return image;
}

}  // namespace morvale
