/*
 * Inflates a zlib stream from one file into another, with a cap on the size of the result. The
 * bytes pass through fixed buffers into a ".part" file beside the destination, which takes the
 * destination's place only once the stream has ended properly and the file has closed without
 * error. A failure therefore leaves an earlier destination as it was. Deleting the source is a
 * separate last step that depends on that success.
 */
#include "media/library/zip_file.h"

#include "core/files/atomic_file.h"
#include "media/src/file_utils.h"
#include "media/src/media_log.h"

#include <QFile>
#include <QString>
#include <cstdio>
#include <zlib.h>

namespace {

constexpr size_t chunk = 16384;
// Past zlib's own codes: the stream inflates beyond the output limit.
constexpr int too_large = -100;

// Gives Z_OK only when the stream's end marker was reached. The caller keeps ownership of both
// files, while each exit after a successful inflateInit must call inflateEnd to free zlib's state.
int inflate_file(FILE* source, FILE* destination, uint64_t limit) {
    z_stream stream{};
    int ret = inflateInit(&stream);
    if (ret != Z_OK) return ret;
    unsigned char in[chunk];
    unsigned char out[chunk];
    uint64_t written = 0;
    do {
        stream.avail_in = unsigned(std::fread(in, 1, chunk, source));
        if (std::ferror(source)) {
            inflateEnd(&stream);
            return Z_ERRNO;
        }
        // Comes after the ferror check because fread also gives 0 on a read error.
        if (stream.avail_in == 0) {
            inflateEnd(&stream);
            return Z_DATA_ERROR;   // the file ends inside the stream
        }
        stream.next_in = in;
        // A full output buffer may mean that more output is waiting, so inflate is called again on
        // the same input until it leaves room to spare.
        do {
            stream.avail_out = chunk;
            stream.next_out = out;
            ret = inflate(&stream, Z_NO_FLUSH);
            // No preset dictionary is available here, so a stream that asks for one cannot be
            // continued.
            if (ret == Z_NEED_DICT) ret = Z_DATA_ERROR;
            // Z_BUF_ERROR is not in this list: it only means no progress was possible, as when the
            // last round filled the buffer exactly and used up the input, and the outer loop then
            // reads more.
            if (ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR) {
                inflateEnd(&stream);
                return ret;
            }
            const size_t have = chunk - stream.avail_out;
            written += have;
            // Tested before the write, so the file never grows past the limit. With a limit of
            // 4096, a first round of 16384 bytes stops here with nothing written; a total equal to
            // the limit passes.
            if (written > limit) {
                inflateEnd(&stream);
                return too_large;
            }
            if (std::fwrite(out, 1, have, destination) != have || std::ferror(destination)) {
                inflateEnd(&stream);
                return Z_ERRNO;
            }
        } while (stream.avail_out == 0);
    } while (ret != Z_STREAM_END);
    inflateEnd(&stream);
    return Z_OK;
}

// Needs both files still open, since their error flags tell a read failure from a write failure.
void report_zlib_error(int code, FILE* source, FILE* destination, uint64_t limit) {
    QString message;
    switch (code) {
    case Z_ERRNO:
        if (source && std::ferror(source)) message += QStringLiteral("Input error %1").arg(std::ferror(source));
        if (destination && std::ferror(destination)) message += QStringLiteral("Output error %1").arg(std::ferror(destination));
        break;
    case Z_STREAM_ERROR: message = QStringLiteral("invalid compression level"); break;
    case Z_DATA_ERROR: message = QStringLiteral("invalid or incomplete deflate data"); break;
    case Z_MEM_ERROR: message = QStringLiteral("out of memory"); break;
    case Z_VERSION_ERROR: message = QStringLiteral("zlib version mismatch"); break;
    case too_large: message = QStringLiteral("inflated data larger than %1 bytes").arg(limit); break;
    default: message = QStringLiteral("Unknown zlib error %1").arg(code); break;
    }
    if (media_log_enabled(LogCategory::E)) media_log(LogCategory::E, "%s", qPrintable(message));
}

}  // namespace

bool zip_decompress_file(const std::string& source, const std::string& destination, uint64_t output_limit) {
    const QString target = QString::fromStdString(destination);
    if (!make_parent_dir(target)) return false;
    FILE* in = std::fopen(source.c_str(), "rb");
    if (!in) {
        if (media_log_enabled(LogCategory::E)) media_log(LogCategory::E, "Couldn't open '%s'", source.c_str());
        return false;
    }
    const std::string temporary = destination + ".part";
    FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) {
        std::fclose(in);
        if (media_log_enabled(LogCategory::E)) media_log(LogCategory::E, "Couldn't write '%s'", temporary.c_str());
        return false;
    }
    const int code = inflate_file(in, out, output_limit);
    if (code != Z_OK) report_zlib_error(code, in, out, output_limit);
    std::fclose(in);
    // Closing flushes buffered bytes, so a full disk may show up only here. The result counts as
    // much as the inflate code.
    const bool closed = std::fclose(out) == 0;
    // The order of the tests matters: the replace is tried only after a complete inflate and a
    // good close.
    if (code != Z_OK || !closed || !replace_file_atomically(temporary.c_str(), destination.c_str())) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

bool zip_decompress_and_remove(const std::string& source, const std::string& destination, uint64_t output_limit) {
    const bool ok = zip_decompress_file(source, destination, output_limit);
    if (ok) std::remove(source.c_str());
    return ok;
}
