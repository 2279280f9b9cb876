#pragma once
// How a DMX camera of the room drives a view's frames. The room's cameras give their place as the
// view translation and their angles as the view rotation the prepare pass builds its matrices
// from, already in room terms (the room's decode places them against the fitted view), and carry
// their own beam and room brightness.
#include "vis/orbit_camera.h"
#include "vis/room.h"

namespace Vis {

RenderCamera dmx_render_camera(const CameraState& camera, int32_t projection);
// Channels 18-19 of the camera head set the beam brightness, channels 13-14 the room's (0 to 1).
float dmx_camera_beam_brightness(const CameraState& camera);
float dmx_camera_room_brightness(const CameraState& camera);
// Whether two decodes of a camera would draw the same frame.
bool same_dmx_view(const CameraState& a, const CameraState& b);

}  // namespace Vis
