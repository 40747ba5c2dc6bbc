#pragma once
// Puts fuzz input where the file readers look for it: a private working
// directory per process, one file written whole for each input.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace morvale::fuzzing {

inline const std::filesystem::path& workDir() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("morvale-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        std::filesystem::current_path(d);
        return d;
    }();
    return dir;
}

inline void writeInput(const char* name, const uint8_t* data, size_t size) {
    workDir();
    FILE* f = std::fopen(name, "wb");
    if (!f) return;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

}  // namespace morvale::fuzzing
