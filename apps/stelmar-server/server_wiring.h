#pragma once
// What stelmar-server connects and starts: the media log, and the media engine's Player with the
// Art-Net input as its control universe and "mpstatus.dat" as its settings file.
#include <QString>

class VideoWindow;

// Starts the media log in the data folder's log folder and switches on the categories that the
// marker file "extendedlogging" in the working folder names.
bool start_server_log();
// Rebuilds a missing or damaged media index, creates the Player, checking the installation, and
// shows its output window. False with the
// reason when the installation is incomplete or the output cannot be drawn (no OpenGL 3.2).
bool start_media_engine(QString* error);
// Deletes the Player: the frame clock, the DMX thread and the layers' threads stop, the window closes.
void stop_media_engine();
// The running output window, null when none.
VideoWindow* server_output_window();
