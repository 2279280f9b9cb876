#pragma once
// A fixture's body and lenses in the geometry buffer, by body type: a box, a moving-head drum, a
// par can, a profile barrel. Body space is centred on the origin; the body's axis is y and the lens
// end, where the beam leaves, is at -y.
#include <vector>

#include "vis/geometry_buffer.h"

namespace Vis {

struct FixtureBody {
    DrawRange body;
    std::vector<DrawRange> lenses;
    DrawRange spare;
};

// The body texture: "grey15" of the texture table.
constexpr int fixture_body_texture = 22;

void buildFixtureBody(FixtureBody& out, GeometryBuffer& g, unsigned bodyType, const float size[3], float lensSize);

}  // namespace Vis
