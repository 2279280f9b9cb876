#pragma once
// The media work that needs the converter program, one job at a time on the conversion thread:
// converting dropped files into what the engine plays and making their thumbnails. Each job
// reports through an IStatusReceiver; a failed item is reported and the job goes on.
#include "media/library/media_analysis.h"
#include "media/library/process_runner.h"
#include "media/library/vzf_movie.h"
#include "media/src/media_log.h"

#include <QFile>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class IStatusReceiver;
class QDateTime;
class QImage;

// What every converter run starts with, after the program's name: info-level output (its frame=
// lines drive the part progress), threads by the machine, outputs overwritten.
extern const QStringList ffmpegBaseCommand;
// The one video encoder setting: every frame a key frame, no B-frames, 4:2:0.
QStringList video_encoder_arguments();
// What the conversion does with one analysed file.
bool video_copyable(const MediaProperties& p, bool highRateWithSound);
bool audio_to_convert(const MediaProperties& p);
bool to_convert(const MediaAnalysis& analysis);
// The converter's arguments (after the program name) from input to output.
QStringList conversion_arguments(const MediaAnalysis& analysis, const QString& input, const QString& output);
// One JPEG picture of the best quality from input, through the filter when there is one.
QStringList thumbnailCommand(const QString& input, const QString& output, const QString& filter);
QString thumbnail_first_filter(const MediaProperties& p, int width);
// Writes a picture to a temporary beside path and renames it over path, so a reader sees the old
// picture or the whole new one, never half of one.
bool save_picture_whole(const QImage& picture, const QString& path, const char* format);
// The shared built-in thumbnails of text and sound media (":/img/thumb_txt.jpg", ":/img/thumb_audio.jpg")
// saved to path.
enum class Placeholder { text, sound };
bool save_placeholder_thumb(const QString& path, Placeholder kind);

// The name of a new conversion log in log/conversion of the data folder, by the local time.
QString conversion_log_path(const QDateTime& now);

class FormatConversion : public QObject {
    Q_OBJECT
public:
    // Starts a conversion log of its own (log/conversion); a file "convertlogging" in the working
    // folder switches on the categories of its hexadecimal mask there.
    FormatConversion(IStatusReceiver* receiver, const QString& program,
                     int silenceLimitMs = ProcessRunner::default_silence_limit_ms);

    // The conversion thread has started.
    void started();
    void convert(const QList<ConversionInfo>& requests);
    bool convertEntry(const ConversionInfo& request, const QString& workFolder);
    // Re-encodes input into output as the analysis asks; throws the runner's text on failure.
    void convertMedia(const QString& input, const QString& output, const MediaAnalysis& analysis);
    void createThumbnail(MediaAnalysis& analysis, const QString& workFolder);
    // Makes the thumbnail of a file of the library again (it was missing or older than the
    // file); the analysis' output path is the library file. False, with the reason reported,
    // when it could not be made or a stop was asked.
    bool updateThumbnail(MediaAnalysis& analysis, const QString& workFolder);
    // The thumbnails of those library files made again, one after another, with the progress and
    // the end reported to the receiver.
    void updateThumbs(const QList<ConversionInfo>& requests);
    // Removes the thumbnail folder; the next look of the synchroniser has them made again.
    void clearThumbs();
    // Writes index.csv.tmp from the files of the library folders and, when it was not stopped,
    // installs it as index.csv (and its copy beside the thumbnails) by renaming. False when it
    // did not install.
    bool rebuildIndex();
    // A movie into a VZF file of the movie folder; the path of the file made, empty on failure
    // (a failed conversion leaves no file behind).
    QString convertToVZF(const VZFConvertInfo& request);
    // From any thread: the running converter is killed and the job ends at its next look.
    void stop() { runner_.stop(); }

    // A job's header in the conversion log: a rule, the time and title, the input file (not for a
    // null one), a rule.
    void logHeader(const char* title, const QString& inputFile);
    Logger& conversionLog() { return conversion_log_; }

private:
    void convertFile(MediaAnalysis& analysis, const QString& workFolder);
    void convertOrCopy(MediaAnalysis& analysis, const QString& workFolder);
    void reportError(const QString& message);
    // Opens a work file of the media index (in show/media) for writing, with Truncate or Append;
    // a failure is reported.
    bool openIndexFile(QFile& file, const char* name, QIODevice::OpenMode extra);
    void reportFinished(const QString& message, uint32_t total, int errors);

    Logger conversion_log_;
    IStatusReceiver* receiver_;
    ProcessRunner runner_;
    QString current_item_;
};

// The display form of a path: its last three components.
QString short_path(const QString& path);
