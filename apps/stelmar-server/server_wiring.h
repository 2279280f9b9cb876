#pragma once
// What stelmar-server connects and starts: the media log and the media engine's frame clock.
#include <QString>

// Starts the media log in the data folder's log folder and switches on the categories that the
// marker file "extendedlogging" in the working folder names.
bool start_server_log();
// Starts the frame clock in its own thread.
void start_media_engine();
// Stops the frame clock and its thread.
void stop_media_engine();
