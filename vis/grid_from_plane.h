#pragma once
// Where a grid from the rig can fail.
#include <cstdint>

namespace Vis {

enum GridError : uint32_t {
    NoError = 0,
    NoFixtures = 1,
    BeamsTooClose = 3,
    BadGridNumber = 4,
    // A size of no columns or no rows.
    BadGridSize = 5,
    // The console could not make the grid (its own message is on the command line).
    GridNotCreated = 6,
};

// The texts the grid dialog shows under "Grid Error".
const char* grid_error_text(GridError e);

}  // namespace Vis
