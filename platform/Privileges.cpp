/*
 * Compares real and effective ids and words the refusal. The short form passes the process's own
 * ids to the long one, where user ids 1000 and 0 with equal group ids name the "setuid bit".
 */
#include "platform/Privileges.h"

#include <unistd.h>

namespace morvale {

std::string privilegeProblem(const char* program, uid_t realUid, uid_t effectiveUid, gid_t realGid,
                             gid_t effectiveGid) {
    const bool setuid = realUid != effectiveUid, setgid = realGid != effectiveGid;
    if (!setuid && !setgid) return {};
    const char* bits = setuid && setgid ? "setuid and setgid bits" : setuid ? "setuid bit" : "setgid bit";
    return std::string(program) + ": refusing to run setuid or setgid (no privileges are needed; remove the " + bits +
           ")";
}

std::string privilegeProblem(const char* program) {
    return privilegeProblem(program, ::getuid(), ::geteuid(), ::getgid(), ::getegid());
}

}  // namespace morvale
