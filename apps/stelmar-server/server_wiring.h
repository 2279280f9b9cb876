#pragma once
// What stelmar-server connects and starts: the media log, the media engine's frame clock, the
// output window with the eight media layers, and the DMX decoder fed by the Art-Net input.
#include <QString>

class VideoWindow;

// Starts the media log in the data folder's log folder and switches on the categories that the
// marker file "extendedlogging" in the working folder names.
bool start_server_log();
// Builds and starts the engine and shows the output window. False with the reason when the
// output cannot be drawn (no OpenGL 3.2).
bool start_media_engine(QString* error);
// Stops the frame clock, the DMX thread and the layers' threads, and closes the window.
void stop_media_engine();
// The running output window, null when none.
VideoWindow* server_output_window();
