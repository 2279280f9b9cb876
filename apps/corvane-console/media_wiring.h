#pragma once
// The media-server client in the console: the media thread's start and stop, patching's calls
// into the server table, and the base-task stages of CITP discovery and the media thread's
// watchdog.
void connect_media_servers_to_console();
