/*
 * A system reset unwinds its callers with ProgramExit instead of returning.
 */
#include "access/Resets.h"

#include "platform/Termination.h"

namespace morvale {

void Resets::factoryReset(Screen&, const char*) {}
void Resets::systemReset(Screen&, const char*) { throw ProgramExit{0, true}; }

}  // namespace morvale
