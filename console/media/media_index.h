#pragma once
// What the console learned of a media server's media: the thumbnails and the index file
// "index.csv" in the server's thumbnail folder, and the console's media item list read back from
// it for one server and one bank. Files other threads read are written to a temporary file in the
// same folder and then moved over the old one, so a reader sees the old file or the new one.
#include <cstddef>
#include <cstdint>
#include <string>

#include <QString>

#include "core/heads/attribute_range.h"

// Writes text as folder/index.csv; false when it could not be written.
bool write_media_index(const QString& folder, const std::string& text);
// Writes data as folder/name through a temporary beside it and one rename; name must be a plain
// file name.
bool write_media_file(const QString& folder, const char* name, const char* data, size_t size);
// A text from the network as the index's last field: one CSV cell, never a formula.
std::string media_index_cell(const std::string& text);
// The index of the thumbnails present in a folder ("thumb%i_%i" .jpg or .bmp); 1 when written.
int index_from_thumbnail_files(const QString& folder);

inline constexpr int media_item_slots = 512;   // 0-255 banks, 256-511 the current bank's items
// An entry has the shape of a head type's range, so a head's media channel lists it as its ranges:
// low and high are its first and last DMX value, channel is 256 and value its thumbnail reference
// (path slot - 65536, 0 none).
using MediaItemEntry = AttributeRange;
struct MediaItemExtra {
    int32_t width = 0, height = 0, length = 0, rate = 0;
    char text[160] = {};
};
struct MediaItemList {
    MediaItemEntry entries[media_item_slots];
    char paths[media_item_slots][160];
    MediaItemExtra extras[256];
    uint16_t bank_count = 0, item_count = 0;
    int server = -1;
    int bank = -1;        // the bank whose items are listed
    int asked_bank = -1;  // the bank the list was loaded for (an absent one lists another)
    uint32_t index_writes = 0;   // the index writes counted when it was loaded
};
extern MediaItemList media_item_list;

// The default list ("Bank %i" / "Img %i" for 0 to 255).
void reset_media_item_list(int server);
// Index files written so far (by any link, on the media thread): a list loaded before the last
// write is out of date.
uint32_t media_index_write_count();
// Fills the list from the server's index for the bank; 0 (defaults kept) without a folder or index.
int load_media_index(int server, int bank);
// The thumbnail path a reference names, or "".
const char* media_item_thumbnail_path(int32_t reference);
