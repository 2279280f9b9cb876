#pragma once
// The consistency check of a head type read from a head file: clashing attributes and encoders,
// channels named for another attribute, untyped or overlapping ranges, gobo and colour wheels
// without proper icons, missing physical data and impossible DMX limits. The result is the head
// type's 28-bit analysis_flags word, which the head library and the head editor show.
#include <cstdint>
#include <string>

#include "core/heads/personality.h"

constexpr uint32_t analysis_attribute_clash = 0x1, analysis_encoder_clash = 0x2, analysis_position_speed = 0x4,
                   analysis_colour_speed = 0x8, analysis_beam_speed = 0x10, analysis_iris_name = 0x20,
                   analysis_frost_name = 0x40, analysis_focus_name = 0x80, analysis_zoom_name = 0x100,
                   analysis_prism_name = 0x200, analysis_prism_rotation_name = 0x400, analysis_shutter_types = 0x800,
                   analysis_iris_types = 0x1000, analysis_colour_types = 0x2000, analysis_gobo_types = 0x4000,
                   analysis_range_values = 0x10000, analysis_extra_head = 0x20000, analysis_dimmer = 0x40000,
                   analysis_colour_icons = 0x80000, analysis_gobo_icons = 0x100000, analysis_zoom_types = 0x200000,
                   analysis_head_parameters = 0x800000, analysis_weight = 0x1000000, analysis_beam_shape = 0x2000000,
                   analysis_grid_size = 0x4000000, analysis_dmx_values = 0x8000000;

// Recomputes p->analysis_flags (and a "Duplicate" type's element count); 1 when analysed, 0 for
// no head type or one without channels (its flags are then left as they were).
int analyse_personality(Personality* p);
// The name of the lowest fault of an analysis word ("Attrib Clash"); "Attrib Extra Person" while a
// part of the head type is missing; empty for none.
const char* analysis_flag_name(uint32_t flags);
// The short codes of every fault of an analysis word, each ending with a comma ("ACL,ST,EP,");
// empty for none.
std::string analysis_flag_codes(uint32_t flags);
