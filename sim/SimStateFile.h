#pragma once
#include <string>

#include "sim/SimState.h"

namespace morvale {

// The state file of a simulated switch while a program runs on it. It is
// held under an exclusive lock (flock) for the whole run, so that a second
// program on the same file stops at once instead of overwriting the first
// one's work, and it is written again whenever the switch has changed, as a
// real switch keeps every write at once. Each write replaces the file
// atomically, so a reader without the lock (morvale-sim show) always sees a
// whole file; the new file is locked before it takes the old one's place.
class SimStateFile {
public:
    SimStateFile() = default;
    ~SimStateFile();
    SimStateFile(const SimStateFile&) = delete;
    SimStateFile& operator=(const SimStateFile&) = delete;

    // Locks and reads the state file at `path`, or creates it locked with a
    // factory-fresh switch when nothing is there. False with one line naming
    // the file when it cannot be used: held by another program, not a
    // regular file (or a link to one), malformed, too large, or in a folder
    // that takes no new file. Nothing is written then.
    bool open(const std::string& path, std::string& error);
    const SimState& loaded() const { return written_; }

    // Writes `state` when it differs from what the file holds, the access
    // counters (register reads and writes, and the EEPROMs' byte writes,
    // which a byte written over its own value moves alone) left out unless
    // `countersToo`; `save` writes it in any case.
    bool keep(const SimState& state, std::string& error, bool countersToo = false);
    bool save(const SimState& state, std::string& error);

private:
    bool create(std::string& error, bool& raced);
    void release();

    std::string path_;
    int lockFd_ = -1;
    SimState written_;
};

}  // namespace morvale
