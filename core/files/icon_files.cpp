/*
 * Turns icon ids into file names and moves icons between memory and two file forms, a scrambled
 * binary block and a text record. On the way in, read_icon_file loads the bytes and read_icon_data
 * checks magic and version, unscrambles the body and splits the leading items from the picture
 * bytes. On the way out, serialize_icon_data builds the block and write_icon_file puts it on disk.
 * Both directions share one XOR routine, so a change to the keystream makes existing files
 * unreadable. The text form is only read here, through a RecordReader.
 */
#include "core/files/icon_files.h"

#include "core/files/atomic_file.h"
#include "core/services/file_access.h"
#include "core/files/record_reader.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/services/data_paths.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <random>
#include <unistd.h>

namespace {

constexpr char icon_magic[4] = {0x1c, 0x09, 0x61, 0x1e};
// Mixed into every keystream, so the key stored in a file does not unscramble it alone.
constexpr char keystream_constant[13] = {'\x5b', '\xc3', '\x17', '\x8e', '\x2d', '\x90', '\x4a',
                                         '\xf1', '\x66', '\x0b', '\xd4', '\x39', '\xa7'};

// Of these values only 0x82 has its top bit set, which read_icon_data takes as the sign of an
// unscrambled body. The value also decides which items the stream holds, so a number added here
// needs its place in those tests too.
bool accepted_version(uint8_t v) { return v == 1 || v == 2 || v == 3 || v == 0x38 || v == 0x56 || v == 0x82; }

// Pads the id to eight hexadecimal digits, so 0x2a with mc2 gives icon0000002a.mc2.
// icon_id_from_file_name counts on the four letters and the digits standing in these places.
QString icon_file_name(uint32_t id, const char* extension) {
    return QStringLiteral("icon%1.%2").arg(id, 8, 16, QLatin1Char('0')).arg(QLatin1String(extension));
}

QString show_icons_folder() { return QString::fromUtf8(show_dir_path()) + QStringLiteral("/icons/"); }

}  // namespace

// The top byte of the id decides: 0x0a000001 is a disc, 0x09ffffff is not. One single id outside
// the range counts as well.
bool icon_is_disc(uint32_t id) {
    const uint32_t top = id >> 24;
    return (top >= 0x0a && top <= 0x1f) || id == 0x0200006d;
}

bool icon_keeps_colours(uint32_t id) {
    const uint32_t top = id >> 24;
    return top >= 0x06 && top <= 0x08;
}

QString icon_file_path(uint32_t id) { return show_icons_folder() + icon_file_name(id, "mc2"); }
QString icon_text_file_path(uint32_t id) { return show_icons_folder() + icon_file_name(id, "mic"); }

QString icon_file_path_in(const QString& folder, uint32_t id) {
    return folder.isEmpty() ? icon_file_path(id) : folder + QLatin1Char('/') + icon_file_name(id, "mc2");
}

QString find_icon_file(uint32_t id) {
    const QString in_show = icon_file_path(id);
    if (QFileInfo::exists(in_show)) return in_show;
    // The show's own icon hides one of the same id in the data folders, and among those the first
    // in the list wins.
    for (const QString& data : data_dir_path_list()) {
        const QString in_data = data + QStringLiteral("/icons/") + icon_file_name(id, "mc2");
        if (QFileInfo::exists(in_data)) return in_data;
    }
    return {};
}

uint32_t icon_id_from_file_name(const QString& path) {
    // Takes characters 4 to 11 of the name without its last extension: icon0000002a.mc2 gives
    // 0000002a, so 0x2a. The leading letters are not checked, and a 0 can also come from a name
    // that really holds eight zeros.
    const QString digits = QFileInfo(path).completeBaseName().mid(4, 8);
    bool ok = false;
    const uint32_t id = digits.toUInt(&ok, 16);
    return ok ? id : 0;
}

// Each round hashes the whole work buffer, writes the 20-byte digest back into it and XORs up to
// 20 data bytes with that digest. XOR undoes itself, so the same key applied to the output gives
// the input back.
QByteArray icon_keystream_xor(const QByteArray& key, const QByteArray& data) {
    QByteArray work = key + QByteArray(keystream_constant, sizeof keystream_constant);
    QByteArray out;
    out.reserve(data.size());
    // A key shorter than 7 bytes (a damaged file) leaves no room for the 20-byte block.
    if (work.size() < 20) work.append(QByteArray(20 - work.size(), '\0'));
    int p = 0;
    for (int i = 0; i < data.size();) {
        const QByteArray h = QCryptographicHash::hash(work, QCryptographicHash::Sha1);
        std::memcpy(work.data() + p, h.constData(), 20);
        // The write position slides one byte a round and returns to 0 when a further step would
        // run past the buffer. A 31-byte key makes a 44-byte buffer, so p goes from 0 to 24 and
        // starts over; with a key of 7 bytes or fewer it stays at 0.
        p = p + 1 <= work.size() - 20 ? p + 1 : 0;
        // The last round may use only part of its digest: 45 bytes take 20, 20 and 5.
        const int n = std::min(20, int(data.size()) - i);
        for (int k = 0; k < n; ++k) out.append(char(data[i + k] ^ h[k]));
        i += n;
    }
    return out;
}

QByteArray scramble_icon_data(const QByteArray& plain) {
    std::minstd_rand random(uint32_t(std::time(nullptr)));
    // Key lengths run from 31 to 62 bytes. The key travels inside the envelope, so reading needs
    // neither the seed nor this generator.
    QByteArray key(int(31 + random() % 32), '\0');
    for (char& c : key) c = char(random() & 0xff);
    QByteArray envelope;
    QDataStream out(&envelope, QIODevice::WriteOnly);
    out.setVersion(icon_stream_version);
    // QDataStream puts a length before the key and before the data, which is how the reader finds
    // where each ends. The lead byte is read back but not tested.
    out << quint8(0xc2) << key << icon_keystream_xor(key, plain);
    return envelope;
}

QByteArray unscramble_icon_data(const QByteArray& envelope) {
    QDataStream in(envelope);
    in.setVersion(icon_stream_version);
    quint8 ignored = 0;
    QByteArray key, data;
    in >> ignored >> key >> data;
    // The empty result makes read_icon_data fail on its first item, so a damaged envelope ends as
    // a refused block.
    if (in.status() != QDataStream::Ok) return {};
    return icon_keystream_xor(key, data);
}

bool read_icon_data(IconFields& fields, const QByteArray& data, QByteArray* pictures) {
    if (data.size() < 4 || std::memcmp(data.constData(), icon_magic, 4) != 0) {
        log_printf("Currupt file");
        return false;
    }
    // A block of just the magic gives version 0, which is not accepted.
    const uint8_t version = data.size() > 4 ? uint8_t(data[4]) : 0;
    if (!accepted_version(version)) {
        log_printf("Can not read icon file format");
        return false;
    }
    const QByteArray body = data.mid(5);
    QByteArray stream = (version & 0x80) ? body : unscramble_icon_data(body);
    QBuffer device(&stream);
    device.open(QIODevice::ReadOnly);
    QDataStream in(&device);
    in.setVersion(icon_stream_version);
    // Starts from the caller's values, so an item the version does not carry keeps what was there:
    // keep_colours for 1 and 0x82, the name for 2 and 0x56. Versions 3 and 0x38 carry both.
    IconFields read = fields;
    qint32 id = 0;
    bool disc = false;
    in >> id >> disc;
    read.id = uint32_t(id);
    read.disc = disc;
    if (version != 1 && version != 0x82) in >> read.keep_colours;
    if (version != 2 && version != 0x56) in >> read.name;
    // A stream that ends before its items is damaged: nothing of it is taken.
    if (in.status() != QDataStream::Ok) {
        log_printf("Can not read icon file format");
        return false;
    }
    fields = read;
    // The device stands right behind the last item read, so whatever follows in the unscrambled
    // stream is picture data.
    if (pictures) *pictures = stream.mid(int(device.pos()));
    return true;
}

QByteArray serialize_icon_data(const IconFields& fields, const QByteArray& pictures) {
    QByteArray stream;
    QDataStream out(&stream, QIODevice::WriteOnly);
    out.setVersion(icon_stream_version);
    // The order must match the reads in read_icon_data, and the version written must be one that
    // carries both the flag and the name.
    out << qint32(fields.id) << fields.disc << fields.keep_colours << fields.name;
    // Appended raw, without a length, because the reader takes everything behind the name as
    // pictures.
    stream.append(pictures);
    return QByteArray(icon_magic, 4) + char(icon_file_version) + scramble_icon_data(stream);
}

IconFileRead read_icon_file(const QString& path, uint32_t id, IconFields& fields, QByteArray* pictures) {
    const QByteArray name = path.toUtf8();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        log_printf("Could not read %s", name.constData());
        return IconFileRead::not_opened;
    }
    // The id can be compared only after the block has been read, so copies take the result and a
    // file with the wrong id leaves the caller's values alone.
    IconFields read = fields;
    QByteArray read_pictures;
    // A file holding another icon would put its entry out of the cache's id order.
    if (!read_icon_data(read, file.readAll(), &read_pictures) || read.id != id) {
        log_printf("Could not read file %s", name.constData());
        return IconFileRead::refused;
    }
    fields = read;
    if (pictures) *pictures = read_pictures;
    return IconFileRead::read;
}

bool write_icon_file(const QString& path, const QByteArray& block) {
    const QByteArray name = path.toUtf8();
    std::string temp;
    FILE* f = open_temp_beside(name.constData(), temp);
    bool ok = f && std::fwrite(block.constData(), 1, size_t(block.size()), f) == size_t(block.size());
    if (f) {
        // Synced before the rename, so a power cut leaves the old icon or the whole new one.
        const bool synced = std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
        // The close runs even after a failed write or sync, so the handle is not left open, and a
        // failure of its own also keeps the old file in place.
        const bool closed = std::fclose(f) == 0;
        ok = ok && synced && closed;
    }
    if (ok) ok = replace_file_atomically(temp.c_str(), name.constData());
    if (!ok) {
        if (!temp.empty()) remove_utf8(temp.c_str());
        log_printf("Could not write %s", name.constData());
    }
    return ok;
}

uint32_t icon_text_pixel_argb(uint32_t word) {
    const uint32_t red = word & 0xff, green = (word >> 8) & 0xff, blue = (word >> 16) & 0xff;
    const uint32_t m = std::max({red, green, blue});
    // Dark pixels fade out: a brightest channel of up to 25 gives ten times its value as alpha,
    // and from 26 on the pixel is opaque. The word 0x0000190a has red 10 and green 25, so alpha is
    // 250 and the result 0xfa0a1900.
    const uint32_t alpha = 5 * m <= 127 ? 10 * m : 255;
    return alpha << 24 | red << 16 | green << 8 | blue;
}

namespace {

// On success the caller must close the returned file, and only after the last read through r.
FILE* open_icon_text_file(const QString& path, RecordReader& r) {
    FILE* f = fopen_utf8(path.toUtf8().constData(), "r");
    if (!f) return nullptr;
    show_record_reader_from_file(r, f);
    show_record_begin(r);
    return f;
}

}  // namespace

int read_icon_text_file(const QString& path, IconTextPicture& picture, bool report) {
    RecordReader r;
    FILE* f = open_icon_text_file(path, r);
    if (!f) {
        if (report) post_command_line_message("Can't open icon file", true);
        return 0;
    }
    char letters[record_field_capacity];
    int result = 0;
    while (!result && show_record_read_line(r, letters)) {
        if (std::strcmp(letters, "V") == 0) {
            r.show_file_version = show_record_read_hex(r);
        } else if (std::strcmp(letters, "I") == 0) {
            picture.id = show_record_read_hex32(r);
            show_record_read_text(r, picture.name, sizeof picture.name);
            picture.width = show_record_read_hex(r);
            picture.height = show_record_read_hex(r);
            // One more field stands between the height and the pixels; reading it away keeps the
            // words in step.
            show_record_read_hex(r);
            // Each word takes at least nine characters of the file: a size it cannot hold is damage.
            const uint64_t words = uint64_t(picture.width) * picture.height;
            // A picture of 32 by 32 has 1024 words and needs a file of at least 9216 bytes. The
            // product is formed in 64 bits because two 16-bit sizes can exceed an int. By now id,
            // name and size are already in picture, so a caller must go by the return value.
            if (words > uint64_t(QFileInfo(path).size()) / 9) {
                log_printf("Can not read icon file format");
                break;
            }
            // The words stop at the record's end: a short record leaves the rest black.
            picture.argb.assign(size_t(picture.width) * picture.height, 0);
            for (uint32_t& p : picture.argb) {
                if (r.record_ended) break;
                p = icon_text_pixel_argb(show_record_read_hex32(r));
            }
            result = 1;
        }
    }
    std::fclose(f);
    return result;
}

int read_icon_text_file_name(const QString& path, char* name) {
    name[0] = '\0';
    RecordReader r;
    FILE* f = open_icon_text_file(path, r);
    if (!f) return 0;
    char letters[record_field_capacity];
    while (show_record_read_line(r, letters)) {
        if (std::strcmp(letters, "V") == 0) {
            r.show_file_version = show_record_read_hex(r);
        } else if (std::strcmp(letters, "I") == 0) {
            show_record_read_hex32(r);
            show_record_read_text(r, name, 16);
        }
    }
    std::fclose(f);
    return 1;
}
