/*
 * Measures a media file through MediaDecoder and derives from the result whether it needs
 * conversion, which thumbnail it gets and what its index line says. For a new file the source is
 * measured in full first, and makeIndexFields later measures the finished output again; a file
 * already in the library is measured once, quickly, in the constructor. The methods share the
 * properties record and the analysed_ flag, which lets one measurement stand until makeIndexFields
 * clears it. An index line is complete only after both makeIndexFields and thumbnailPath have run.
 */
#include "media/library/media_analysis.h"

#include "core/services/data_paths.h"
#include "media/library/media_naming.h"
#include "media/src/audio_rules.h"
#include "media/src/file_utils.h"
#include "media/src/media_decoder.h"
#include "media/src/media_log.h"

#include <QDir>
#include <QTextStream>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
}

namespace {

QString data_root() { return QDir(data_path(QStringLiteral("."))).absolutePath(); }

QString or_number3(const QString& folderName, uint32_t library) {
    return folderName.isEmpty() ? number3(library) : folderName;
}

QString number_text(double value) { return QString::number(value, 'g', 6); }

}  // namespace

// The library number is read from the parent folder's name. The fallback name comes last because
// it needs that number: an empty folder name with library 3 becomes 003.
ConversionInfo::ConversionInfo(const QFileInfo& file)
    : source(file), root(data_root()), element(element_number(file.fileName())) {
    folderName = parent_folder_name(file.absoluteFilePath());
    library = dir_number(QDir(folderName));
    folderName = or_number3(folderName, library);
}

const MediaProperties& text_media_properties() {
    static const MediaProperties text = [] {
        MediaProperties p;
        p.sizeText = QStringLiteral("1,1");
        p.frames = 1;
        return p;
    }();
    return text;
}

// A file without video has format -1, which is not in the list, so the answer means something only
// when there is a video stream.
bool is_accepted_pixel_format(int format) {
    static const int accepted[] = {AV_PIX_FMT_YUV444P,  AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUV420P,
                                   AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUV411P,  AV_PIX_FMT_RGB24,    AV_PIX_FMT_BGR24,
                                   AV_PIX_FMT_BGRA,     AV_PIX_FMT_ABGR,     AV_PIX_FMT_RGBA,     AV_PIX_FMT_PAL8};
    for (int f : accepted)
        if (f == format) return true;
    return false;
}

bool is_codec_to_change(int codec) { return codec == AV_CODEC_ID_JPEG2000 || codec == AV_CODEC_ID_CINEPAK; }

// For element 7, "my clip.mov" becomes "007_my_clip.mov". Both parts go into one arg() call, so a
// "%1" inside the name is not taken for a placeholder.
QString library_file_name(const QString& sourceName, uint32_t element) {
    QString rest;
    QString name = split_media_name(sourceName, nullptr, &rest) ? rest : sourceName;
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return QStringLiteral("%1_%2").arg(number3(element), index_safe_name(name));
}

// A request filled in by hand may lack the folder name, so the fallback is applied here too before
// the path is built.
MediaAnalysis::MediaAnalysis(const ConversionInfo& info) : request(info) {
    request.folderName = or_number3(request.folderName, request.library);
    outputPath = QFileInfo(path_join4(request.root, QStringLiteral("show/media"), request.folderName,
                                      library_file_name(request.source.fileName(), request.element)))
                     .absoluteFilePath();
}

// The order matters: makeIndexFields does the quick measurement, and thumbnailPath then finds it
// done. The other way round the file would be measured in full first and then a second time.
MediaAnalysis::MediaAnalysis(uint32_t library, uint32_t element, const QString& path) {
    request.root = data_root();
    request.thumbnailWidth = request.thumbnailHeight = -1;
    request.library = library;
    request.element = element;
    outputPath = path;
    makeIndexFields();
    thumbnailPath();
}

void MediaAnalysis::analyse(const QString& path, bool quick) {
    // The first measurement stands, whatever path or depth a later call asks for.
    if (analysed_) return;
    analysed_ = true;
    if (QFileInfo(path).suffix() == QLatin1String("txt")) {
        properties = text_media_properties();
        return;
    }
    MediaDecoder decoder(media_layer_context(0));
    if (!decoder.open(path, true, false)) throw NotMediaFileFormat{path};
    MediaProperties p;
    const AVCodecContext* video = decoder.videoCodec();
    const AVCodecContext* audio = decoder.audioCodec();
    p.hasVideo = decoder.videoStreamIndex() >= 0 && video;
    p.hasAudio = decoder.audioStreamIndex() >= 0 && audio;
    p.sizeText = QStringLiteral("%1,%2").arg(p.hasVideo ? video->width : 0).arg(p.hasVideo ? video->height : 0);
    p.duration = float(decoder.durationMs() / 1000.0);
    // The decoder's count is 64 bits wide and is held at the largest int instead of wrapping.
    p.frames = (p.hasVideo || p.hasAudio) ? int(std::min<int64_t>(decoder.frameCount(), INT32_MAX)) : 0;
    p.rateNumerator = decoder.frameRateNumerator();
    p.rateDenominator = decoder.frameRateDenominator();
    p.frameRate = p.rateDenominator != 0 ? float(double(p.rateNumerator) / p.rateDenominator) : 0;
    p.pixelFormat = p.hasVideo ? int(video->pix_fmt) : -1;
    p.videoCodec = p.hasVideo ? int(video->codec_id) : 0;
    p.audioCodec = p.hasAudio ? int(audio->codec_id) : 0;
    p.videoStream = p.hasVideo ? decoder.videoStreamIndex() : -1;
    p.audioStream = p.hasAudio ? decoder.audioStreamIndex() : -1;
    p.channels = p.hasAudio ? audio->ch_layout.nb_channels : 0;
    p.sampleRate = p.hasAudio ? audio->sample_rate : 0;
    p.pixelFormatOk = is_accepted_pixel_format(p.pixelFormat);
    p.codecNeedsChange = is_codec_to_change(p.videoCodec);
    p.hasCoverArt = decoder.hasAttachedPicture();
    // The quick look skips both checks and takes the file as all I-frames and progressive, so
    // conversionReasons cannot name those two reasons after it.
    if (quick) {
        p.allIntra = true;
        p.interlaced = false;
    } else {
        p.allIntra = decoder.allKeyFrames();
        p.interlaced = decoder.isInterlaced();
    }
    p.sampleRateNeedsChange = p.hasAudio && !isSupportedSampleRate(p.sampleRate);
    p.audioCodecOk = !p.hasAudio || isSupportedAudioCodec(p.audioCodec, !p.hasVideo);
    // Sound alone is listed like a text file, as one frame of size 1,1 without a rate. The stream
    // and codec fields set above stay as measured.
    if (p.hasAudio && !p.hasVideo) {
        p.sizeText = QStringLiteral("1,1");
        p.rateNumerator = p.rateDenominator = 0;
        p.frameRate = 0;
        p.frames = 1;
    }
    properties = p;
}

// An existing source file decides; without one, as in the index rebuild, the output path does. The
// suffix is compared with case, so "TXT" is not text.
bool MediaAnalysis::isText() const {
    const QFileInfo source = request.source;
    if (!source.filePath().isEmpty() && source.exists() && source.isFile()) return source.suffix() == QLatin1String("txt");
    return QFileInfo(outputPath).suffix() == QLatin1String("txt");
}

// Sound without video still has a picture when it carries cover art; a file without sound counts
// as having one.
bool MediaAnalysis::hasPicture() const {
    return !isText() && (!properties.hasAudio || properties.hasVideo || properties.hasCoverArt);
}

bool MediaAnalysis::highRateWithSound() const {
    return properties.hasAudio && properties.hasVideo && properties.frameRate > 40.0f;
}

// An empty result means that no reason was found. Each reason is added with a trailing comma, and
// the end tidies the list: interlaced video in a wrong pixel format gives "De-interlacing and
// changing pixel format".
QString MediaAnalysis::conversionReasons() const {
    const MediaProperties& p = properties;
    QString text;
    if (p.hasVideo) {
        if (!p.allIntra) text += QStringLiteral("removing non I-frames, ");
        if (p.interlaced) text += QStringLiteral("de-interlacing, ");
        if (p.codecNeedsChange) text += QStringLiteral("changing codec, ");
        if (!p.pixelFormatOk) text += QStringLiteral("changing pixel format, ");
        if (p.frames == 0) text += QStringLiteral("no frame count, ");
        if (highRateWithSound()) text += QStringLiteral("reducing frame rate, ");
    }
    if (p.hasAudio && (!p.audioCodecOk || p.channels > 2 || p.sampleRateNeedsChange))
        text += QStringLiteral("changing audio format, ");
    // This return must come first, as the lines below touch the first character and cut two from
    // the end.
    if (text.isEmpty()) return text;
    text[0] = text[0].toUpper();
    text.chop(2);
    const int last = text.lastIndexOf(QLatin1String(", "));
    if (last >= 0) text.replace(last, 2, QStringLiteral(" and "));
    return text;
}

void MediaAnalysis::describe(Logger& log) const {
    if (!log.isEnabled(LogCategory::I)) return;
    const MediaProperties& p = properties;
    QString text = QStringLiteral("Duration=%1 ").arg(number_text(p.duration));
    if (p.hasVideo) {
        // The name is null for a format FFmpeg does not know, hence the empty text in its place
        // below.
        const char* format = av_get_pix_fmt_name(AVPixelFormat(p.pixelFormat));
        text += QStringLiteral("frames=%1 fps=%2 (%3/%4) format=%5(%6) codec=%7(%8) stream=%9 all I-frames=%10 interlaced=%11. ")
                    .arg(p.frames)
                    .arg(number_text(p.frameRate))
                    .arg(p.rateNumerator)
                    .arg(p.rateDenominator)
                    .arg(QString::fromLatin1(format ? format : ""), QLatin1String(p.pixelFormatOk ? "ok" : "!ok"),
                         QString::fromLatin1(avcodec_get_name(AVCodecID(p.videoCodec))),
                         QLatin1String(p.codecNeedsChange ? "!ok" : "ok"))
                    .arg(p.videoStream)
                    .arg(QLatin1String(p.allIntra ? "yes" : "no"), QLatin1String(p.interlaced ? "yes" : "no"));
    }
    if (p.hasAudio)
        text += QStringLiteral("Audio: stream=%1 codec=%2(%3) %4x%5.")
                    .arg(p.audioStream)
                    .arg(QString::fromLatin1(avcodec_get_name(AVCodecID(p.audioCodec))),
                         QLatin1String(p.audioCodecOk ? "ok" : "!ok"))
                    .arg(p.sampleRate)
                    .arg(p.channels);
    else
        text += QStringLiteral("No audio.");
    log.log(LogCategory::I, "%s", qPrintable(text));
}

// The first answer is kept, so later changes to properties do not alter it. Text files share one
// picture, as do sound files without cover art. Unless a measurement was made before, this makes a
// full one and can throw NotMediaFileFormat.
QString MediaAnalysis::thumbnailPath() {
    if (!thumbnail_path_.isEmpty()) return thumbnail_path_;
    QString name;
    if (isText()) {
        name = QStringLiteral("thumb_txt.jpg");
    } else {
        analyse(request.source.filePath().isEmpty() ? outputPath : request.source.absoluteFilePath(), false);
        name = hasPicture() ? thumb_file_name(request.library, request.element) : QStringLiteral("thumb_audio.jpg");
    }
    thumbnail_path_ = QFileInfo(path_join3(request.root, QStringLiteral("thumbs/local"), name)).absoluteFilePath();
    return thumbnail_path_;
}

void MediaAnalysis::makeIndexFields() {
    // Clearing the flag forces a look at the output, as properties may still describe the source.
    // It also replaces sizeText, so a repeated call does not append the fields twice.
    analysed_ = false;
    analyse(outputPath, true);
    // A single frame is a still and gets rate 0. An infinite rate also becomes 0 below, not the
    // limit, while 120 becomes 100.
    float rate = properties.frames < 2 ? 0.0f : properties.frameRate;
    // A rate the index would refuse is listed at its limit, so the file stays playable.
    if (!std::isfinite(rate) || rate < 0) rate = 0;
    rate = std::min(rate, index_frame_rate_limit);
    properties.frameRate = rate;
    // A 1920 by 1080 clip of 250 frames at 29.97 gives "1920,1080,250,30" and then the file name:
    // the rate is rounded here, not cut.
    properties.sizeText += QStringLiteral(",%1,%2,%3")
                               .arg(properties.frames)
                               .arg(double(rate), 0, 'f', 0)
                               .arg(index_safe_name(QFileInfo(outputPath).fileName()));
}

void MediaAnalysis::writeIndexLine(QIODevice& device) const {
    QTextStream out(&device);
    out << indexLine();
}

// Five placeholders give nine fields, because sizeText brings width, height, length, rate and file
// name once makeIndexFields has run. The texts share one arg() call, so a "%1" in a name stays as
// it is.
QString MediaAnalysis::indexLine() const {
    return QStringLiteral("%1,%2,%3,%4,%5\n")
        .arg(request.library)
        .arg(request.element)
        .arg(index_safe_name(thumbnail_path_.isEmpty() ? QString() : QFileInfo(thumbnail_path_).fileName()),
             index_safe_name(elide_text(element_name(QFileInfo(outputPath).fileName()), 15)), properties.sizeText);
}
