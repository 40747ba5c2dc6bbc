#pragma once
#include <cstdint>

namespace morvale {

// What a change of the EEPROMs came to: Ok when every byte the change reads
// back holds what was written and every renewed checksum verifies.
enum class ApplyOutcome : uint8_t { Ok, Failed };

constexpr ApplyOutcome outcomeOf(bool good) { return good ? ApplyOutcome::Ok : ApplyOutcome::Failed; }

}  // namespace morvale
