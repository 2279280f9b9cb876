#pragma once
// The link to Hippotizer servers (types 3 and 4) whose version setting is above 2: plain text
// requests on TCP 7600 for the media map ("GET MAP") and JPEG thumbnails ("GET JTHUMB <media>"),
// turned into the server's index and thumbnails. Runs on the media thread.
#include <string>
#include <vector>

int hippo_fetch_media(int server);
void hippo_drop(int server);
void hippo_reset();

struct HippoMapEntry {
    int bank = 0, item = 0;
    std::string media;
};
// The entries of a media map's text: lines holding "Entry idx" and "media=" (bank = idx / 256,
// item = idx mod 256); lines that are no entry or name an index above 65535 are skipped.
std::vector<HippoMapEntry> read_hippo_map(const std::string& text);
