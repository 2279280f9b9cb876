#pragma once
// The status line's programmer summary and warning flags read the sync link, the current
// playback, the included step and the output conflicts through these.
void connect_status_line_sources();
