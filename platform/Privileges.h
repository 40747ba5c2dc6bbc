#pragma once
#include <string>
#include <sys/types.h>

namespace morvale {

// The programs never need privileges (the parallel port is reached through
// the lp group): installed setuid or setgid they would read and write files
// with rights the user does not have. One line refusing to start when the
// real and effective user or group ids differ; empty when they agree.
std::string privilegeProblem(const char* program, uid_t realUid, uid_t effectiveUid, gid_t realGid, gid_t effectiveGid);

// The same for the running process.
std::string privilegeProblem(const char* program);

}  // namespace morvale
