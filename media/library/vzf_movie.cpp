#include "media/library/vzf_movie.h"

#include "core/services/data_paths.h"
#include "media/library/media_naming.h"
#include "media/src/file_utils.h"
#include "media/src/media_log.h"

#include <QFileInfo>

// To the writer's own log when it was given one (the conversion's), else to the media log.
#define VZF_LOG(category, ...) \
    do { \
        if (logger_) { \
            if (logger_->isEnabled(LogCategory::category)) logger_->log(LogCategory::category, __VA_ARGS__); \
        } else if (media_log_enabled(LogCategory::category)) { \
            media_log(LogCategory::category, __VA_ARGS__); \
        } \
    } while (0)

VZFMovieWriter::VZFMovieWriter(const VZFConvertInfo& info, Logger* log)
    : sourceFile_(info.fileName), width_(info.width), height_(info.height), workFolder_(QDir::temp()), logger_(log) {}

VZFMovieWriter::~VZFMovieWriter() { output_.close(); }

QString VZFMovieWriter::movieFolder() { return data_path(QStringLiteral("show/movies")); }

QFile& VZFMovieWriter::createOutputFile() {
    output_.setFileName(QString());
    const QDir folder(movieFolder());
    for (unsigned n = 1; n <= 254; ++n)
        for (unsigned m = 1; m <= 254; ++m) {
            const QString path = folder.absoluteFilePath(QStringLiteral("movie%1-%2.vzf").arg(number3(n), number3(m)));
            if (QFileInfo::exists(path)) continue;
            VZF_LOG(I, "Creating file: %s", qPrintable(path));
            output_.setFileName(path);
            // NewOnly: a file that appeared meanwhile is never written over, and the next name is
            // tried; a folder that takes no file at all takes none of the others either.
            if (output_.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return output_;
            if (QFileInfo::exists(path)) continue;
            VZF_LOG(E, "Could not create %s: %s", qPrintable(path), qPrintable(output_.errorString()));
            output_.setFileName(QString());
            return output_;
        }
    output_.setFileName(QString());
    return output_;
}

bool VZFMovieWriter::createTemporaryFolder() {
    const QString name = QStringLiteral("Corvane_VZF_XXXXXX");
    auto dir = std::make_unique<QTemporaryDir>(QDir::temp().filePath(name));
    if (!dir->isValid()) {
        VZF_LOG(E, "Could not create temporary directory %s", qPrintable(name));
        return false;
    }
    temporary_ = std::move(dir);
    workFolder_.setPath(temporary_->path());
    workFolder_.setNameFilters({QStringLiteral("img??????.bmp")});
    VZF_LOG(I, "Using temporary directory %s", qPrintable(workFolder_.absolutePath()));
    return true;
}

int VZFMovieWriter::addFrames(const std::function<void(int, int)>& progress) {
    if (!temporary_ || !output_.isOpen()) return 1;
    const QDir& folder = workFolder_;
    const QStringList names = folder.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    const int count = names.size();
    int errors = 0;
    uint32_t frameBytes = 0;
    for (int i = 0; i < count; ++i) {
        progress(i, count);
        QFile frame(folder.filePath(names[i]));
        if (!frame.open(QIODevice::ReadOnly)) {
            VZF_LOG(E, "Could not open %s", qPrintable(names[i]));
            ++errors;
            continue;
        }
        VZF_LOG(D, "Adding bmp file %s", qPrintable(names[i]));
        BmpHeader h;
        if (!read_bmp_header(frame.read(bmp_header_size), &h)) {
            VZF_LOG(E, "Failed to read BMP header");
            ++errors;
            continue;
        }
        if (h.biHeight != height_ || h.biWidth != width_) {
            VZF_LOG(E, "BMP has wrong dimensions");
            ++errors;
            continue;
        }
        if (h.biBitCount < 24) {
            VZF_LOG(E, "BMP bit depth should be 24bit");
            ++errors;
            continue;
        }
        const uint64_t pixelBytes = uint64_t(width_) * uint64_t(height_) * (h.biBitCount / 8u);
        if (h.biSize < 40 || h.biSizeImage < pixelBytes || h.biSizeImage > pixelBytes * 2) {
            VZF_LOG(E, "BMP header does not match its picture");
            ++errors;
            continue;
        }
        const qint64 extra = qint64(h.biSize) - 40;
        if (accepted_ == 0) {
            frameBytes = h.biSizeImage;
            BmpHeader out = h;
            out.biXPelsPerMeter = uint32_t(count);
            output_.write(write_bmp_header(out));
            if (extra > 0) output_.write(frame.read(extra));
        } else {
            if (h.biSizeImage != frameBytes) {
                // Every frame of a file has one size, or frame n would not start where the header says.
                VZF_LOG(E, "BMP has wrong dimensions");
                ++errors;
                continue;
            }
            if (extra > 0) frame.read(extra);
        }
        QByteArray pixels = frame.read(frameBytes);
        // More bytes than one frame are left out (they would shift every later frame), but the
        // frame is still reported, as a short one is.
        if (uint32_t(pixels.size()) != frameBytes || !frame.atEnd()) {
            VZF_LOG(E, "Reading data failed");
            ++errors;
            // The frame keeps its place and size: the missing bytes are black.
            pixels.append(QByteArray(int(frameBytes) - pixels.size(), '\0'));
        }
        for (int b = 0; b + 3 < pixels.size(); b += 4) std::swap(pixels.data()[b], pixels.data()[b + 2]);
        if (output_.write(pixels) != pixels.size()) {
            VZF_LOG(E, "Writing data failed");
            ++errors;
        }
        ++accepted_;
    }
    if (!output_.flush()) ++errors;
    return errors;
}
