#pragma once
#include <cstdint>

#include "access/SwitchImages.h"

namespace morvale {

constexpr const char* DefaultsFileName = "morvale.dat";

// Parses the defaults file at `path` (or "morvale.dat" in the current
// directory when path is null or cannot be read as a regular file of at most
// MaxInputFileSize bytes) into `defaultImage`. 1 when the file yields a
// whole number of 256-byte banks, else 0; when neither file can be read,
// returns 0 and changes nothing.
uint8_t loadDefaultsFile(Image& defaultImage, const char* path);

}  // namespace morvale
