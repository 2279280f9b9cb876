#pragma once
// The console's CITP/MSEX link to media servers of the MSEX kinds (5, 8, 12, and 13 for streams):
// one TCP connection per server, the library and element lists written as the server's index
// file, thumbnails bank by bank, streamed images of the output and the layers, and record commands
// to the console's own media server. Runs on the media thread; stream frames that arrive as
// datagrams are taken on the GUI thread only while a stream was asked for.
#include <cstddef>
#include <cstdint>

#include <QImage>

inline constexpr uint32_t msex_max_message = 65534;

void msex_reset_all();
int msex_connect(int server);
void msex_close(int server);
bool msex_connected(int server);
int msex_send(int server, const uint8_t* message, size_t size);
// Reads one whole message into the link's buffer; its size, 0 when none (or the link closed).
size_t msex_receive(int server);
// Reads and handles messages until one with the code arrives (1) or the seconds pass (0).
int msex_wait(int server, uint32_t code, int seconds);
void msex_drain(int server);
// Handles one whole message, read from the link or a datagram from the server's address; its MSEX
// code, 0 when it is none.
uint32_t msex_handle(int server, const uint8_t* message, size_t size);
int msex_fetch_media(int server);
int msex_send_record(int server, uint8_t bank, uint8_t item, uint32_t value, uint16_t command, const char* text);
int msex_live_image(int server, uint32_t layer, uint32_t options);
// The embedded player's live pictures in this process, for the entry of type 12 without an
// address: layer 0 to 7, or 0xffff the whole output; a null picture when server is not the
// player's own entry or the player has none. The program that holds the player installs it; it is
// called on the media thread.
using EmbeddedLivePicture = QImage (*)(int server, uint32_t layer);
void set_embedded_live_picture(EmbeddedLivePicture source);
// Whether server is the entry the embedded player reports as its own; only that entry takes the
// pictures in process. Installed with the pictures; none: no entry is.
using EmbeddedOwnEntry = bool (*)(int server);
void set_embedded_own_entry(EmbeddedOwnEntry own);

// What the link knows of a server's libraries (tests, the item lookups).
struct MsexLibrary {
    uint8_t number, range_start, element_count;
};
int msex_library_count(int server);
MsexLibrary msex_library(int server, int index);
// The DMX range starts the folder and file values of a server's head map to.
// A value unchanged while no list is known.
uint8_t msex_folder_start(int server, uint8_t value);
uint8_t msex_file_start(int server, uint8_t value);
