#pragma once
// The link to Hippotizer servers (types 3 and 4). Version 3: plain text requests on TCP 7600 for
// the media map ("GET MAP"), JPEG thumbnails ("GET JTHUMB <media>") and previews, turned into the
// server's index, thumbnails and whole-output image. Runs on the media thread.
#include <string>
#include <vector>

#include <cstdint>

// Version 2 spreads its media values over DMX in steps: step k of n starts at
// ceil(k * 255 / (n - 1) - 1.275), never below 0. 101 steps until a media map says otherwise.
struct HippoSteps {
    int count = 0;
    uint8_t start[256] = {};
    uint8_t start_of_value[256] = {};   // the start of the step that holds each DMX value
};
extern HippoSteps hippo_step_table;
void hippo_rebuild_steps(int n);
// The table of n steps (1 to 255; others leave it as it is).
void hippo_steps_of(int n, HippoSteps* out);

// Version 2 (version setting 2 or below): the media map on the server's file share (the
// entry's share path, a mounted folder) and preview frames over a framed link on TCP 2000.
// Version 3: text requests on TCP 7600. Both previews become the whole-output image.
int hippo_fetch_media(int server);
// Asks for the preview of a layer (0xffff the whole output); 0 without a connection.
int hippo_live_preview(int server, uint32_t layer);
void hippo_drop(int server);
void hippo_reset();

struct HippoMapEntry {
    int bank = 0, item = 0;
    std::string media;
};
// The entries of a media map's text: lines holding "Entry idx" and "media=" (bank = idx / 256,
// item = idx mod 256); lines that are no entry or name an index above 65535 are skipped.
std::vector<HippoMapEntry> read_hippo_map(const std::string& text);
