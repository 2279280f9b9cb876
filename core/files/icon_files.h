#pragma once
// Icon files: the icon data file icon%08x.mc2 (a scrambled Qt data stream) and the text icon file
// icon%08x.mic (one I record), their names and folders. Only the stream's leading items are read
// here; the pictures after them are Qt's data-stream form of QIcon, which the window framework
// turns into pictures (QtGui stays out of the core).
#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QString>

// The stream version of every icon data stream: Qt 4.6's layout.
constexpr int icon_stream_version = 12;
constexpr uint8_t icon_file_version = 3;

// The items of an icon data stream ahead of its pictures.
struct IconFields {
    uint32_t id = 0;
    bool disc = false;
    bool keep_colours = false;
    QString name;
};

bool icon_is_disc(uint32_t id);
bool icon_keeps_colours(uint32_t id);

// <show folder>/icons/icon%08x.mc2 and the same with .mic.
QString icon_file_path(uint32_t id);
QString icon_text_file_path(uint32_t id);
// The first existing icon data file of the id: the show folder's icons, then the data folder's;
// empty when there is none.
QString find_icon_file(uint32_t id);
// The eight hexadecimal digits after "icon" in the base name; 0 when they are not a number.
uint32_t icon_id_from_file_name(const QString& path);

// The XOR step that both scrambles and unscrambles: SHA-1 blocks over the key and a fixed constant.
QByteArray icon_keystream_xor(const QByteArray& key, const QByteArray& data);
QByteArray scramble_icon_data(const QByteArray& plain);
// Missing parts read as empty, giving an empty result.
QByteArray unscramble_icon_data(const QByteArray& envelope);

// Fills fields from an icon data block: magic, version, then id, flags and name as the version
// has them; pictures (when given) gets the rest of the item stream. A block without the magic is
// refused with "Currupt file", an unknown version or a stream that ends early with "Can not read
// icon file format"; a refused block leaves fields and pictures as they were.
bool read_icon_data(IconFields& fields, const QByteArray& data, QByteArray* pictures);
// The icon data block of version 3, scrambled; pictures are appended to the stream as given.
QByteArray serialize_icon_data(const IconFields& fields, const QByteArray& pictures);

enum class IconFileRead { not_opened, refused, read };
// Reads an icon data file for the icon id: "Could not read " + path when it cannot be opened,
// "Could not read file " + path when its block is refused or holds another icon's id.
IconFileRead read_icon_file(const QString& path, uint32_t id, IconFields& fields, QByteArray* pictures);
// Writes the block through a temporary file beside path, so a failed write keeps the old file;
// "Could not write " + path when it fails.
bool write_icon_file(const QString& path, const QByteArray& block);
// folder/icon%08x.mc2, or icon_file_path (id) when folder is empty.
QString icon_file_path_in(const QString& folder, uint32_t id);

// The picture of a text icon file: width x height ARGB words, rows from the top.
struct IconTextPicture {
    uint32_t id = 0;
    char name[16] = "";
    uint16_t width = 0, height = 0;
    std::vector<uint32_t> argb;
};
// A pixel word of a text icon file (red in the low byte) as ARGB; black is transparent.
uint32_t icon_text_pixel_argb(uint32_t word);
// Reads the I record of a text icon file. 0 when the file cannot be opened (with the command-line
// error "Can't open icon file" when report is set), when it holds no I record or its record claims
// more pixels than the file could hold; 1 when read.
int read_icon_text_file(const QString& path, IconTextPicture& picture, bool report);
// Only the name of the I record, into a 16-byte buffer; 0 when the file cannot be opened.
int read_icon_text_file_name(const QString& path, char* name);
