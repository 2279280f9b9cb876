#pragma once
#include <cstdint>

// Raised by the panel code while a panel module with high-resolution encoders is connected; slow
// encoders then hand out their steps in units of 24 counts.
inline bool panel_high_resolution_encoders = false;
// 0 or 4: the wing's four encoders drive the on-screen encoders 700 + offset to 703 + offset, so the
// encoder page the wing's screen shows is the one under the operator's hands.
inline uint16_t encoder_bank = 0;
