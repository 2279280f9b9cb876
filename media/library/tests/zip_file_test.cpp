// Whole-file zlib decompression: a stream inflates to its bytes and installs them in one rename; a
// cut, foreign, empty or oversized stream leaves nothing at the destination and keeps its source.
#include "media/library/zip_file.h"
#include "media/library/tests/library_fixture.h"
#include "media/src/tests/media_log_capture.h"

#include <QFileInfo>
#include <zlib.h>

namespace {

// Packs data into one zlib stream, the format the inflater expects. compressBound gives the
// worst-case size, so the buffer is large enough for any input; size goes in as that capacity and
// comes back as the bytes used, to which the result is cut.
QByteArray compressed(const QByteArray& data) {
    QByteArray out(int(compressBound(uLong(data.size()))), 0);
    uLongf size = uLongf(out.size());
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
              uLong(data.size()), 9);
    out.resize(int(size));
    return out;
}

class ZipFile : public LibraryFixture {};

TEST_F(ZipFile, InflatesIntoAFolderMadeForItAndRemovesTheSource) {
    QByteArray clip(100000, 0);
    // The output buffer has to be drained repeatedly: 100000 bytes make six full rounds of 16384
    // and a seventh of 1696.
    for (int i = 0; i < clip.size(); ++i) clip[i] = char((i * 7919) % 251);   // more than one 16 KiB chunk
    // The added text follows the end marker of the stream, where inflating stops, so it must not
    // turn success into an error.
    const QString source = put("download/clip.zip", compressed(clip) + "trailing bytes are ignored");
    const QString target = data.path() + "/show/media/001_Basic/001_clip.mov";
    ASSERT_TRUE(zip_decompress_and_remove(source.toStdString(), target.toStdString()));
    EXPECT_EQ(read("show/media/001_Basic/001_clip.mov"), clip);
    EXPECT_FALSE(QFileInfo::exists(source));
    EXPECT_FALSE(QFileInfo::exists(target + ".part"));
}

TEST_F(ZipFile, BadStreamsInstallNothing) {
    static const char zip_header[] = "PK\x03\x04 not a zlib stream";
    const QByteArray whole = compressed(QByteArray(50000, 'x'));
    // The first three cases reach the same message by different ways: the cut stream runs out of
    // input before its end marker, the archive fails zlib's header check, and the empty file gives
    // nothing on the first read.
    struct Case {
        const char* what;
        QByteArray bytes;
        uint64_t limit;
        const char* message;
    } cases[] = {
        {"cut short", whole.left(whole.size() / 2), zip_default_output_limit, "invalid or incomplete deflate data"},
        {"a zip archive", QByteArray(zip_header, sizeof zip_header - 1), zip_default_output_limit, "invalid or incomplete deflate data"},
        {"empty", QByteArray(), zip_default_output_limit, "invalid or incomplete deflate data"},
        {"past the limit", whole, 4096, "inflated data larger than 4096 bytes"},
    };
    for (const Case& c : cases) {
        MediaLogCapture log;
        const QString source = put("download/bad.zip", c.bytes);
        const QString target = data.path() + "/show/media/001_Basic/002_bad.mov";
        EXPECT_FALSE(zip_decompress_and_remove(source.toStdString(), target.toStdString(), c.limit)) << c.what;
        EXPECT_FALSE(QFileInfo::exists(target)) << c.what;
        EXPECT_FALSE(QFileInfo::exists(target + ".part")) << c.what;
        EXPECT_TRUE(QFileInfo::exists(source)) << c.what;
        EXPECT_EQ(log.matching(c.message).size(), 1u) << c.what;
    }
    // A failed inflate leaves an earlier good file where it was.
    const QString good = put("show/media/001_Basic/003_good.mov", "kept");
    // Ten bytes cannot hold the whole stream, so the call fails before the replace step and only
    // the partial file beside the target was ever written.
    EXPECT_FALSE(zip_decompress_file(put("download/cut.zip", whole.left(10)).toStdString(), good.toStdString()));
    EXPECT_EQ(read("show/media/001_Basic/003_good.mov"), QByteArray("kept"));
}

}  // namespace
