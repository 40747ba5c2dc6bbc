// Any defaults file: the parse stays inside the image and always ends.
#include "access/DefaultsFile.h"
#include "fuzz/FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    morvale::fuzzing::writeInput("defaults.dat", data, size);
    morvale::Image image = morvale::builtInDefaults();
    morvale::loadDefaultsFile(image, "defaults.dat");
    return 0;
}
