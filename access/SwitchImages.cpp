#include "access/SwitchImages.h"

namespace morvale {

Image builtInDefaults() {
    Bank bank{};
    const uint8_t head[4] = {0x18, 0x08, 0xFF, 0x30};
    for (int i = 0; i < 4; ++i) bank[i] = head[i];
    for (int i = 0x20; i < 0x30; i += 2) {  // per-port register pairs
        bank[i] = 0x00;
        bank[i + 1] = 0x0F;
    }
    for (int i = 0x30; i < 0x50; ++i) bank[i] = 0xFF;  // forwarding masks
    const uint8_t tail[16] = {0x00, 0x00, 0x01, 0x14, 0x00, 0xFF, 0x58, 0x10,
                              0x00, 0x00, 0x00, 0x00, 0x00, 0xA1, 0x00, 0x5F};
    for (int i = 0; i < 16; ++i) bank[0x50 + i] = tail[i];
    Image image;
    image.fill(bank);
    return image;
}

}  // namespace morvale
