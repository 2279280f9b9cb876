#pragma once
// A conversion request and what a look at its file finds: the streams, codecs, formats and rate,
// whether the engine can play it unchanged, where it goes in the library, its thumbnail and its
// index line.
#include <QFileInfo>
#include <QIODevice>
#include <QList>
#include <QMetaType>
#include <QString>
#include <cstdint>

class Logger;

struct ConversionInfo {
    QFileInfo source;
    QString root;
    int thumbnailWidth = 50;
    int thumbnailHeight = 50;
    uint32_t library = 0;
    uint32_t element = 0;
    QString folderName;
    bool convert = true;

    ConversionInfo() = default;
    // A file dropped into a library folder of the convert folder.
    explicit ConversionInfo(const QFileInfo& file);
};

// Thrown for a file the decoder cannot open; carries its path.
struct NotMediaFileFormat {
    QString path;
};

struct MediaProperties {
    QString sizeText;
    float duration = 0;
    int frames = 0;
    float frameRate = 0;
    int pixelFormat = -1;
    int videoCodec = 0;
    int audioCodec = 0;
    int videoStream = -1;
    int audioStream = -1;
    int rateNumerator = 0;
    int rateDenominator = 0;
    int channels = 0;
    int sampleRate = 0;
    bool pixelFormatOk = false;
    bool codecNeedsChange = false;
    bool allIntra = false;
    bool hasAudio = false;
    bool hasVideo = false;
    bool interlaced = false;
    bool sampleRateNeedsChange = false;
    bool audioCodecOk = true;
    bool hasCoverArt = false;
};

// The fixed record every text file gets in place of a measurement.
const MediaProperties& text_media_properties();
bool is_accepted_pixel_format(int format);
bool is_codec_to_change(int codec);
// The highest frame rate the index takes; faster media are listed at it.
constexpr float index_frame_rate_limit = 100.0f;

class MediaAnalysis {
public:
    explicit MediaAnalysis(const ConversionInfo& request);
    // A file already in the library (the index rebuild): measured at once; may throw.
    MediaAnalysis(uint32_t library, uint32_t element, const QString& outputPath);

    void analyse(const QString& path, bool quick);
    bool isText() const;
    bool hasPicture() const;
    bool highRateWithSound() const;
    QString conversionReasons() const;
    // The file's streams, codecs, rate and checks, as one line in category I of log.
    void describe(Logger& log) const;
    QString thumbnailPath();
    void makeIndexFields();
    QString indexLine() const;
    void writeIndexLine(QIODevice& device) const;

    MediaProperties properties;
    ConversionInfo request;
    QString outputPath;

private:
    QString thumbnail_path_;
    bool analysed_ = false;
};

// The target name of a source file: its name without a leading number, blanks and characters
// that would split an index line made "_", behind the element's three digits.
QString library_file_name(const QString& sourceName, uint32_t element);

Q_DECLARE_METATYPE(ConversionInfo)
