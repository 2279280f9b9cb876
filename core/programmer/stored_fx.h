#pragma once
// Replaying a stored FX (the FX store, fx_table) onto the selected heads or groups: each recorded
// instance is laid onto the selection, a selected channel taking its own recorded entry or the
// next recorded entry of its attribute (and, for a self-contained FX, of its head type), with the
// recorded levels. GUI thread.

struct Fx;

// 1 when FX joined the programmer; 0 when the FX has nothing to play on the selection, or when a
// group FX's wave has no attributes (the programmer is then left as it was).
int apply_stored_fx(const Fx* fx);
