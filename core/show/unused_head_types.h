#pragma once
// Frees every head type that nothing uses: the patched heads' types are kept.
int free_unused_personalities(bool announce);
