#pragma once
// Head types into fixture templates: how a head type's channels split into elements, which
// fixture class, kind and style it gets, and its physical size from the head file or, when the
// head file gives none, estimated from its name.
#include <cstdint>
#include <vector>

#include "vis/element_template.h"
#include "vis/fixture.h"

struct Personality;

namespace Vis {
class Room;
}

// Channel lists into element templates, body first: list k drives element k of the fixture.
// Fills in the fixture-level flags of the description; returns the number of elements (at least 1).
uint32_t vis_split_element_channels(const Personality* p, Vis::FixtureSpec& spec,
                                    std::vector<Vis::ElementTemplate>& templates);
// The fixture description of a head type, before its prototype is made; false for the generic
// camera, bitmap and movement types, which have no fixture.
bool vis_fixture_spec(const Personality* p, Vis::FixtureSpec& spec, std::vector<Vis::ElementTemplate>& templates,
                      uint32_t* elements);
// The template step of a rebuild: the prototype with its elements, stored in the room.
void vis_build_fixture_template(Vis::Room& room, const Personality* p);
// The fixture style of head shapes 16 to 24 (the static shapes); 0 for any other shape.
uint32_t vis_shape_style(uint32_t shape);
// The generic types without a fixture of their own: "camera", "bitmap", "movement".
bool vis_is_generic(const Personality* p, const char* short_name);
