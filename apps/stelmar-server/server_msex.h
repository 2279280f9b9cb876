#pragma once
// The stand-alone server's CITP/MSEX service: consoles find it by its PLoc announcement, browse
// the media library (elements, thumbnails) and the video sources over TCP 4820 (or the next free
// port to 4829), and watch the output as stream frames.
#include <QStringList>

#include <cstddef>
#include <cstdint>

class MediaManager;
class QObject;

// Record commands from the network are off unless the operator names the peers allowed to send
// them (addresses as "a.b.c.d"); each is added to the trusted peers. False with the first address
// that does not read.
bool allow_msex_record_from(const QStringList& addresses, QString* bad);
// Starts the server's passes on a 50 ms timer owned by parent, answering through the player's
// in-process MSEX service; manager's library is read again whenever index.csv changes. The announcements and stream frames go to the CITP
// multicast group unless STELMAR_CITP_ANNOUNCE names "a.b.c.d:port" (a test's loopback peer).
void start_msex_service(MediaManager* manager, QObject* parent);
// The screen-capture mode's server: the feeds are the video sources and stream as they capture.
void start_capture_msex_service(QObject* parent);
// Closes the listening socket and every connection (the timer has ended with its parent).
void stop_msex_service();
// The player's stored thumbnail of a media file for the server's answers: the width and height
// asked for go in, the picture's come out, with its format and size (the destination's capacity
// going in). 1 with the picture; 0 with every output zeroed.
int mp_get_media_thumb(int folder, int file, uint32_t* format, int* width, int* height, uint8_t* destination, size_t* size);
// The picture of a media library for the server's answers (destination: at least 1200 bytes): 1
// with a white 20 x 20 "RGB8" square when the library holds an element; 0 with every output zeroed.
int mp_get_library_thumb(int library, uint32_t* format, int* width, int* height, uint8_t* destination, size_t* size);
