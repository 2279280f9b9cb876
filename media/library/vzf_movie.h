#pragma once
// VZF movies for the pixel mapper: one 54-byte BMP-style header (frame count in place of the
// horizontal resolution) and then every frame's pixels, uncompressed and equally sized, so frame n
// starts at a place the header alone gives. The writer joins a folder of BMP frames into one.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMetaType>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <memory>

struct VZFConvertInfo {
    QString fileName;
    int32_t width = 0;
    int32_t height = 0;
};

struct BmpHeader {
    uint16_t bfType = 0x4d42;   // "BM"
    uint32_t bfSize = 54;
    uint16_t bfReserved1 = 0;
    uint16_t bfReserved2 = 0;
    uint32_t bfOffBits = 54;
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 24;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    uint32_t biXPelsPerMeter = 0;   // the frame count in a VZF file
    uint32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
constexpr int bmp_header_size = 54;
// The largest frame the pixel mapper takes, in pixels.
constexpr uint64_t vzf_pixel_limit = 35200;

bool read_bmp_header(const QByteArray& bytes, BmpHeader* header);
QByteArray write_bmp_header(const BmpHeader& header);
// A size the writer takes: 1 <= width, height and width x height <= the limit, in 64 bits so no
// product wraps.
bool vzf_size_ok(int64_t width, int64_t height);

// What a reader of a VZF file may rely on, checked against the file's length: where frame n
// starts and how long it is. False for a header that does not describe the file.
struct VZFLayout {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t frameCount = 0;     // as the header says
    uint32_t framesPresent = 0;  // whole frames the file really holds
    uint32_t frameBytes = 0;
    uint64_t dataOffset = 0;
};
bool read_vzf_layout(const QByteArray& header, uint64_t fileSize, VZFLayout* layout);

class VZFMovieWriter {
public:
    explicit VZFMovieWriter(const VZFConvertInfo& info);
    ~VZFMovieWriter();
    VZFMovieWriter(const VZFMovieWriter&) = delete;
    VZFMovieWriter& operator=(const VZFMovieWriter&) = delete;

    bool tooLarge() const { return !vzf_size_ok(width_, height_); }
    static QString movieFolder();
    // The first free movieNNN-MMM.vzf of the movie folder, opened for writing.
    QFile& createOutputFile();
    bool createTemporaryFolder();
    QString temporaryFolder() const { return work_ ? work_->path() : QString(); }
    // Joins the img??????.bmp frames of the temporary folder; the number of frames refused.
    int addFrames(const std::function<void(int, int)>& progress);
    int acceptedFrames() const { return accepted_; }
    // Closes and removes the output file (a failed conversion leaves no empty movie behind).
    void discardOutput();

private:
    int32_t width_;
    int32_t height_;
    QFile output_;
    std::unique_ptr<QTemporaryDir> work_;
    int accepted_ = 0;
};

Q_DECLARE_METATYPE(VZFConvertInfo)
