#pragma once
#include <cstdint>
#include <string>

#include "access/SwitchImages.h"

namespace morvale {

constexpr const char* DefaultsFileName = "morvale.dat";

// Parses the defaults file at `path` (or "morvale.dat" in the current
// directory when path is null or cannot be opened) into `defaultImage`.
// 1 when the file yields a whole number of 256-byte banks, else 0; a
// missing file returns 0 and changes nothing. A file that is there but is
// no regular file or is too large is refused: 0, nothing changed, and the
// reason in `refusal` (no other file is tried).
uint8_t loadDefaultsFile(Image& defaultImage, const char* path, std::string* refusal = nullptr);

}  // namespace morvale
