#pragma once
// Raised by the panel code while a panel module with high-resolution encoders is connected; slow
// encoders then hand out their steps in units of 24 counts.
inline bool panel_high_resolution_encoders = false;
