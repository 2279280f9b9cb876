#pragma once
// Enters the OUTPUTS window types (windows 1, 25, 33 and 34) with the window framework and feeds
// them from the engine on every GUI pass.
void connect_outputs_windows();
