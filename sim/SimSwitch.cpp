#include "sim/SimSwitch.h"

namespace morvale {

struct SimSwitch::Impl {
    SimState state;
    std::array<std::vector<BusEvent>, 4> traces;
};

SimSwitch::SimSwitch(SimState state) : impl_(std::make_unique<Impl>()) { impl_->state = std::move(state); }
SimSwitch::~SimSwitch() = default;
uint8_t SimSwitch::read(uint16_t) { return 0xFF; }
void SimSwitch::write(uint16_t, uint8_t) {}
SimState SimSwitch::state() const { return impl_->state; }
void SimSwitch::setTracing(bool) {}
const std::vector<BusEvent>& SimSwitch::trace(int bus) const { return impl_->traces[bus & 3]; }
void SimSwitch::clearTrace() {}

}  // namespace morvale
