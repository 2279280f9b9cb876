#pragma once
// VZF movies for the pixel mapper: one 54-byte BMP-style header (frame count in place of the
// horizontal resolution) and then every frame's pixels, uncompressed and equally sized, so frame n
// starts at a place the header alone gives. The writer joins a folder of BMP frames into one.
#include "core/services/vzf_format.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMetaType>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <memory>

class Logger;

struct VZFConvertInfo {
    QString fileName;
    int32_t width = 0;
    int32_t height = 0;
};

// The format itself is read and written by core/files/vzf_format; these take Qt's byte arrays.
inline bool read_bmp_header(const QByteArray& bytes, BmpHeader* header) {
    return read_bmp_header(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), header);
}
inline QByteArray write_bmp_header(const BmpHeader& header) {
    uint8_t out[bmp_header_size];
    write_bmp_header(header, out);
    return QByteArray(reinterpret_cast<const char*>(out), bmp_header_size);
}
inline bool read_vzf_layout(const QByteArray& header, uint64_t fileSize, VZFLayout* layout) {
    return read_vzf_layout(reinterpret_cast<const uint8_t*>(header.constData()), size_t(header.size()), fileSize, layout);
}

class VZFMovieWriter {
public:
    // Its lines go to log when one is given, else to the media log.
    explicit VZFMovieWriter(const VZFConvertInfo& info, Logger* log = nullptr);
    ~VZFMovieWriter();
    VZFMovieWriter(const VZFMovieWriter&) = delete;
    VZFMovieWriter& operator=(const VZFMovieWriter&) = delete;

    bool tooLarge() const { return !vzf_size_ok(width_, height_); }
    static QString movieFolder();
    // The first free movieNNN-MMM.vzf of the movie folder, opened for writing.
    QFile& createOutputFile();
    bool createTemporaryFolder();
    QString temporaryFolder() const { return temporary_ ? workFolder_.absolutePath() : QString(); }
    // Joins the img??????.bmp frames of the temporary folder; the number of frames refused.
    int addFrames(const std::function<void(int, int)>& progress);
    int acceptedFrames() const { return accepted_; }

private:
    QString sourceFile_;
    int32_t width_;
    int32_t height_;
    QFile output_;
    // The system's temporary folder, then the frames' folder in it.
    QDir workFolder_;
    Logger* logger_;
    // The frames' folder, of a name no other program can take first; removed with the writer.
    std::unique_ptr<QTemporaryDir> temporary_;
    int accepted_ = 0;
};

Q_DECLARE_METATYPE(VZFConvertInfo)
