#pragma once
// The media lists other makers' servers publish, one entry a line: the Catalyst file page
// ("<MovieInfo ... folder=N file=N name="..."") and the MBOX list (key=value pairs between ';').
// Readers take one line and never read past it.
#include <string>

struct MediaListEntry {
    int folder = 0, file = 0;
    std::string name;    // as listed, at most 159 bytes
    std::string thumb;   // MBOX: the thumbnail's path on the server
};

// False for a line that is no entry, or whose folder or file is outside 0-255.
bool read_catalyst_list_line(const std::string& line, MediaListEntry* out);
// False for a line that is no entry of type 0, lacks one of the keys, or whose thumbnail path
// could leave the server's media folder.
bool read_mbox_list_line(const std::string& line, MediaListEntry* out);
// The index of a list (entries in list order): bank rows for the folders between, "none" rows up
// to 255, as both links write it.
std::string media_list_index(const MediaListEntry* entries, size_t count);
