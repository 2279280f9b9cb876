#pragma once
// The stand-alone server's CITP/MSEX service: consoles find it by its PLoc announcement and browse
// the player's media libraries and video sources over TCP 4820 (or the next free port to 4829).
class MediaLibrary;
class QObject;

// Starts the server's passes on a 50 ms timer owned by parent. The announcements go to the CITP
// multicast group unless STELMAR_CITP_ANNOUNCE names "a.b.c.d:port" (a test's loopback peer).
void start_msex_service(const MediaLibrary* library, QObject* parent);
// Closes the listening socket and every connection (the timer has ended with its parent).
void stop_msex_service();
