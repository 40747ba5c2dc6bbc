#pragma once
// Puts fuzz input where the file readers look for it: a private working
// directory per process, one file written whole for each input. The
// directory becomes the current directory on first use (the readers look
// for their fixed names there), so the fuzz script passes absolute corpus
// and artifact paths; it is removed again when the process exits normally.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/Console.h"
#include "platform/TerminalConsole.h"

namespace morvale::fuzzing {

class WorkDir {
public:
    WorkDir() {
        path_ = std::filesystem::temp_directory_path() / ("morvale-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
    }
    ~WorkDir() {
        std::error_code ignored;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline const std::filesystem::path& workDir() {
    static const WorkDir dir;
    return dir.path();
}

inline void writeInput(const char* name, const uint8_t* data, size_t size) {
    workDir();
    FILE* f = std::fopen(name, "wb");
    if (!f) __builtin_trap();  // an unwritten input would fuzz nothing
    if (size && std::fwrite(data, 1, size, f) != size) __builtin_trap();
    std::fclose(f);
}

// True when every cell of the screen goes out to a terminal as a visible
// character: its code page 437 form is no C0 or C1 control and no DEL, and
// its ASCII fallback is printable, so no file byte becomes a control sequence.
inline bool screenIsPrintable(const BufferConsole& console) {
    for (int r = 1; r <= ConsoleRows; ++r) {
        for (int c = 1; c <= ConsoleColumns; ++c) {
            const uint8_t byte = console.cell(r, c).ch;
            const char32_t shown = cp437ToUnicode(byte);
            if (shown < 0x20 || (shown >= 0x7F && shown <= 0x9F)) return false;
            const char ascii = cp437AsciiForm(byte);
            if (ascii < 0x20 || ascii > 0x7E) return false;
        }
    }
    return true;
}

}  // namespace morvale::fuzzing
