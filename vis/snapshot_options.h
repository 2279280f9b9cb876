#pragma once
// The options a palette snapshot is asked for with: the console's word, which the visualiser
// passes through to the drawing unchanged.
#include <cstdint>

namespace Vis {

using SnapshotOptions = uint32_t;

}  // namespace Vis
