#pragma once
// The visualiser settings the console's windows and links write: the camera view and the source
// the visualiser shows. Plain state until the visualiser's own settings take it over; the show
// sync status carries both to the linked consoles.
#include <cstdint>

enum VisCameraView : uint16_t { vis_view_per = 0, vis_view_top = 1, vis_view_front = 2, vis_view_side = 3, vis_view_free = 4 };

struct VisSettings {
    uint16_t camera_view = vis_view_top;
    bool camera_view_changed = false;   // the open 3D views take the new camera view
    uint16_t source_state = 0;          // 0 output, 1 blind programmer, 2 playback, 3 next GO, 4 programmer only
    uint16_t source_flags = 0;
    uint16_t saved_source_state = 0;   // the source BLIND found, given back when it switched the preview on
};
// source_flags bits the programmer reads and writes: a visualiser is attached, the preview
// programmer runs on engine slot 208, and BLIND switched that preview on.
constexpr uint16_t vis_attached = 0x1, vis_preview_running = 0x2, vis_preview_by_blind = 0x8;
inline VisSettings vis_settings;
