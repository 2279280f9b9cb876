#pragma once
// The console's copies of the visualiser settings it keeps with the show: the camera view
// (projection), the source the visualiser shows with its flag word, the render options, the
// brightnesses and the focus base. The console's windows and links write them; the visualiser's
// shared settings take the view and source from here every tick and write their own changes back
// when told so. The show sync status carries view and source to the linked consoles.
#include <cstdint>

enum VisCameraView : uint16_t { vis_view_per = 0, vis_view_top = 1, vis_view_front = 2, vis_view_side = 3, vis_view_free = 4 };

// display_options: bit 3 asks the visualiser windows for a temporary live/preview split.
constexpr uint32_t vis_display_split_preview = 0x8;

struct VisSettings {
    uint16_t camera_view = vis_view_per;
    uint16_t source_state = 0;          // 0 output, 1 blind programmer, 2 playback, 3 next GO, 4 programmer only
    uint16_t source_flags = 0;
    uint32_t render_options = 0x400;    // the shader renderer; "Use old renderer" clears it
    float beam_brightness = 0.5f;
    float room_brightness = 1.0f;
    uint8_t focus_base_type = 0;
    uint16_t focus_base_palette = 0;
    uint32_t display_options = 0;
};
inline VisSettings vis_settings;
