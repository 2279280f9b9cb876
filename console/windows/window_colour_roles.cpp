#include "console/windows/window_colour_roles.h"

#include "console/windows/colour_schemes.h"

namespace {

// Slot of each role, in the order of SchemeRole.
constexpr int role_slots[] = {
    scheme_button_face,  // background: 0xD4D0C8 in the light schemes, black in the dark ones
    15,                  // foreground
    scheme_line_colour,  // text
    6,                   // cell_face
    14,                  // cell_text
    5,                   // light_face
    3,                   // alert_face
    8,                   // alert_text
    4,                   // dim_face
    11,                  // dim_text
    1,                   // accent_face
    12,                  // accent_text
    2,                   // selected_face
    10,                  // selected_text
};

}  // namespace

QColor scheme_colour(SchemeRole role) { return scheme_slot_colour(role_slots[int(role)]); }

bool scheme_is_dark() { return scheme_flat_style != 0; }
