#pragma once

#include <optional>

// The state of the keyboard's lock keys. Qt does not report it; on Linux the
// keyboard LEDs under /sys/class/leds tell it. Unknown (none) where no such
// LED is readable.
namespace lockkeys {

std::optional<bool> numLock();
std::optional<bool> capsLock();

} // namespace lockkeys
