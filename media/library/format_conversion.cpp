/*
 * Runs the converter program for four kinds of job: converting dropped files into the library,
 * remaking thumbnails, rebuilding the media index, and turning a movie into a VZF file. Free
 * functions turn analysed properties into decisions and argument lists, and the FormatConversion
 * methods run them through one ProcessRunner. A dropped file goes from convert() through
 * convertEntry(), convertFile() and convertOrCopy() to createThumbnail(), and gets its line in
 * index.csv.part last. Inner steps throw a QString or NotMediaFileFormat, which the per-item
 * methods turn into a report so that the batch goes on. The jobs share the runner's stop flag, the
 * conversion log and a receiver that may be null.
 */
#include "media/library/format_conversion.h"
#include "core/services/data_paths.h"
#include "media/library/media_index.h"

#include "media/library/media_naming.h"
#include "media/library/status_receiver.h"
#include "media/src/audio_rules.h"
#include "media/src/file_utils.h"
#include "media/src/media_log.h"
#include "media/src/temporary_directory.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>
#include <map>
#include <mutex>
#include <cstdio>

// Every line of the jobs goes to the conversion log, not the media log.
#define CONVERSION_LOG(category, ...) \
    do { \
        if (conversion_log_.isEnabled(LogCategory::category)) conversion_log_.log(LogCategory::category, __VA_ARGS__); \
    } while (0)

// The picture is written through QSaveFile, so path changes only in commit(). A return before that
// leaves an earlier file as it was, and commit()'s own result is returned because the final rename
// can fail too.
bool save_picture_whole(const QImage& picture, const QString& path, const char* format) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (!picture.save(&file, format)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// The library is a static one: its pictures are registered before their first use.
static void init_library_pictures() { Q_INIT_RESOURCE(library_pictures); }

// The shared pictures of text and sound media, built into the program.
bool save_placeholder_thumb(const QString& path, Placeholder kind) {
    // The flag lets the registration run once even when several threads ask for their first
    // placeholder together; the others wait until it is done.
    static std::once_flag registered;
    std::call_once(registered, init_library_pictures);
    const QImage picture(kind == Placeholder::text ? QStringLiteral(":/img/thumb_txt.jpg") : QStringLiteral(":/img/thumb_audio.jpg"));
    // A null image means that the resource was not found or not decoded; nothing is written then.
    if (picture.isNull()) return false;
    // The format follows the thumbnail's extension.
    const QByteArray format = QFileInfo(path).suffix().toLatin1();
    // A path ending in ".png" is written as "png", one without an extension as JPG. The bytes stay
    // in the named local because constData() only points into them.
    return save_picture_whole(picture, path, format.isEmpty() ? "JPG" : format.constData());
}

// Three components are needed for a match: "/a/b/c/d.mov" gives "b/c/d.mov", while "/b/d.mov" has
// only two and comes back whole. The result is for display and the log, not for opening files.
QString short_path(const QString& path) {
    static const QRegularExpression last3(QStringLiteral("([^/]+/[^/]+/[^/]+)$"));
    const QRegularExpressionMatch m = last3.match(path);
    return m.hasMatch() ? m.captured(1) : path;
}

// A global with a constructor: initialisers of globals in other source files must not use it, as
// the order between files is not fixed.
const QStringList ffmpegBaseCommand{"-loglevel", "info", "-threads", "0", "-y"};

QStringList video_encoder_arguments() {
    return {"-c:v", "libx264", "-pix_fmt", "yuv420p"};
}

// One failed condition is enough to force re-encoding. highRateWithSound is among them because
// conversion_arguments() then halves the frame rate, which a stream copy cannot do. Whether there
// is a video stream at all is not tested here, so callers look at hasVideo first.
bool video_copyable(const MediaProperties& p, bool highRateWithSound) {
    return p.pixelFormatOk && !p.codecNeedsChange && p.allIntra && !p.interlaced && p.frames != 0 && !highRateWithSound;
}

// More than two channels count as a reason because the converted sound is written with two. A mono
// stream with an accepted codec and rate is copied and stays mono.
bool audio_to_convert(const MediaProperties& p) {
    return p.hasAudio && (!p.audioCodecOk || p.channels > 2 || p.sampleRateNeedsChange);
}

// One stream that needs work is enough for a converter run; conversion_arguments() still copies
// the other one if it can. With request.convert off the answer is false whatever the properties
// say, and the file is copied as it is.
bool to_convert(const MediaAnalysis& a) {
    const MediaProperties& p = a.properties;
    return a.request.convert && (audio_to_convert(p) || (p.hasVideo && !video_copyable(p, a.highRateWithSound())));
}

// The order matters to ffmpeg: options apply to the next file named, so everything after "-i
// input" describes the output, and the output path has to come last.
QStringList conversion_arguments(const MediaAnalysis& a, const QString& input, const QString& output) {
    const MediaProperties& p = a.properties;
    QStringList args = ffmpegBaseCommand;
    args << "-i" << input;
    // The streams chosen by the analysis are mapped by index; without a map ffmpeg would pick
    // streams by its own rules.
    if (p.hasVideo) args << "-map" << QStringLiteral("0:%1").arg(p.videoStream);
    if (p.hasAudio) args << "-map" << QStringLiteral("0:%1").arg(p.audioStream);
    // Doubling the denominator halves the rate: 50/1 becomes 50/2, that is 25 frames a second, and
    // 60000/1001 becomes 60000/2002. The fraction is passed on as it is, so no rounding creeps in.
    args << "-r" << QStringLiteral("%1/%2").arg(p.rateNumerator).arg(p.rateDenominator * (a.highRateWithSound() ? 2 : 1));
    if (p.hasVideo && !video_copyable(p, a.highRateWithSound())) {
        args << video_encoder_arguments();
        // A filter needs decoded frames and cannot go with a stream copy. Interlaced video is
        // never copyable, so it always reaches this branch.
        if (p.interlaced) args << "-vf" << "yadif";
    } else {
        args << "-c:v" << "copy";
    }
    if (audio_to_convert(p)) {
        // Sound that is converted for any reason becomes 16-bit PCM with two channels, a mono
        // source included. The resampler is added only when the rate itself is a reason.
        args << "-c:a" << "pcm_s16le" << "-ac" << "2";
        if (p.sampleRateNeedsChange) args << "-af" << QStringLiteral("aresample=%1").arg(nearestSupportedSampleRate(p.sampleRate));
    } else {
        args << "-c:a" << "copy";
    }
    // Ends any option parsing worry for a name starting with "-": the output is a path.
    args << QFileInfo(output).absoluteFilePath();
    return args;
}

// Both thumbnail steps use this: the first reads the media file, the second the picture made by
// the first. An empty filter leaves out "-vf" altogether, since ffmpeg would take the next
// argument for the filter.
QStringList thumbnailCommand(const QString& input, const QString& output, const QString& filter) {
    QStringList args = ffmpegBaseCommand;
    args << "-i" << input << "-f" << "image2" << "-qscale:v" << "2";
    if (!filter.isEmpty()) args << "-vf" << filter;
    args << "-frames:v" << "1" << QFileInfo(output).absoluteFilePath();
    return args;
}

// For more than one frame, frames up to a tenth of the duration are skipped. Duration 20 and width
// 160 give "select='gt(t\,2)',scale=w='max(320\,iw/4)':h=-1": the first frame after 2, at least
// 320 wide, with the height following the aspect ratio. The backslashes keep the commas from
// ending a filter. A single picture gets only the scaling, as no frame of it might pass the time
// test.
QString thumbnail_first_filter(const MediaProperties& p, int width) {
    QString filter;
    if (p.frames > 1) filter = QStringLiteral("select='gt(t\\,%1)',").arg(QString::number(double(p.duration) * 10 / 100, 'g', 6));
    return filter + QStringLiteral("scale=w='max(%1\\,iw/4)':h=-1").arg(2 * width);
}

QString conversion_log_path(const QDateTime& now) {
    return path_join(data_path(QStringLiteral("log/conversion")), QStringLiteral("stelmar-server_conv_%1.log").arg(log_file_stamp(now)));
}

// The runner gets the address of conversion_log_, so the log has to stay declared before runner_
// in the class: members are built in that order and destroyed in reverse.
FormatConversion::FormatConversion(IStatusReceiver* receiver, const QString& program, int silenceLimitMs)
    : receiver_(receiver), runner_(receiver, program, &conversion_log_, silenceLimitMs) {
    // The registration lets these types be passed through queued connections, which Qt needs when
    // a job is requested from another thread.
    qRegisterMetaType<ConversionInfo>("ConversionInfo");
    qRegisterMetaType<QList<ConversionInfo>>("QList<ConversionInfo>");
    qRegisterMetaType<VZFConvertInfo>("VZFConvertInfo");
    conversion_log_.open(QFileInfo(conversion_log_path(QDateTime::currentDateTime())).absoluteFilePath());
    // The marker is looked for in the working folder, like the media log's.
    if (QFileInfo::exists(QStringLiteral("convertlogging"))) conversion_log_.enableFromFile(QStringLiteral("convertlogging"));
}

void FormatConversion::started() {
    if (media_log_enabled(LogCategory::D)) media_log(LogCategory::D, "FormatConversion::started()");
}

// The rule and the texts go through "%s", so a percent sign in a file name is not read as a
// format. The C locale keeps the date the same on every system. A null inputFile, as
// rebuildIndex() passes, leaves its line out; an empty but non-null one would still print it.
void FormatConversion::logHeader(const char* title, const QString& inputFile) {
    const QByteArray rule(80, '-');
    CONVERSION_LOG(I, "%s", rule.constData());
    CONVERSION_LOG(I, "%s %s", qPrintable(QLocale::c().toString(QDateTime::currentDateTime(), QStringLiteral("yyyy-MM-dd hh:mm:ss"))),
                   title);
    if (!inputFile.isNull()) CONVERSION_LOG(I, " input file  : %s", qPrintable(inputFile));
    CONVERSION_LOG(I, "%s", rule.constData());
}

void FormatConversion::reportError(const QString& message) {
    CONVERSION_LOG(E, "%s", qPrintable(message));
    if (receiver_) receiver_->error(message);
}

// The file must be closed on entry, since QFile does not allow a new name while it is open. With
// Append a missing file is created and an existing one keeps its lines; with Truncate it starts
// empty.
bool FormatConversion::openIndexFile(QFile& file, const char* name, QIODevice::OpenMode extra) {
    const QString path = media_index_path(name);
    make_parent_dir(path);
    file.setFileName(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Text | extra)) return true;
    reportError(QStringLiteral("Can't open index file ") + path);
    return false;
}

// The end of a job as the receiver sees it. Any non-zero errors adds " with errors" and sends the
// text to error() instead of status(); the number itself is not shown. Both progress bars are then
// set to their end, the main one to total of total.
void FormatConversion::reportFinished(const QString& message, uint32_t total, int errors) {
    const QString text = errors != 0 ? message + QStringLiteral(" with errors") : message;
    if (errors != 0) {
        CONVERSION_LOG(E, "%s", qPrintable(text));
        if (receiver_) receiver_->error(text);
    } else {
        CONVERSION_LOG(I, "%s", qPrintable(text));
        if (receiver_) receiver_->status(text);
    }
    if (receiver_) {
        receiver_->progress(total, total, text);
        receiver_->partProgress(1, 1, QString());
    }
}

// One temporary folder serves the whole batch. If it could not be made its path is empty: text
// files still go through, and media items fail one by one in convertOrCopy().
void FormatConversion::convert(const QList<ConversionInfo>& requests) {
    runner_.clearStop();
    TemporaryDirectory work;
    const QString folder = work.path();
    const uint32_t n = uint32_t(requests.size());
    int failures = 0;
    for (uint32_t i = 0; i < n; ++i) {
        // i counts the items already done, so the first of two is shown as "Converting 0/2".
        if (receiver_) receiver_->progress(i, n, QStringLiteral("Converting %1/%2").arg(i).arg(n));
        const bool ok = convertEntry(requests[int(i)], folder);
        // The stop is looked at before the result, so an item cut short by it is not counted as a
        // failure.
        if (runner_.stopRequested()) {
            reportFinished(QStringLiteral("Media conversion interrupted"), n, 0);
            return;
        }
        if (!ok) ++failures;
    }
    reportFinished(QStringLiteral("Media conversion complete"), n, failures);
}

// Returns true only when the converted file, its thumbnail and its index line are all there. A
// thumbnail that fails throws past the index step, so the media file then stands without a line.
bool FormatConversion::convertEntry(const ConversionInfo& request, const QString& workFolder) {
    runner_.clearStop();
    QFile part;
    // Opened before the conversion, so that an index that cannot be written is found out before
    // the long work and not after it.
    if (!openIndexFile(part, "index.csv.part", QIODevice::Append)) {
        if (receiver_) receiver_->progress(0, 0, QStringLiteral("conversion failed"));
        return false;
    }
    bool ok = false;
    try {
        MediaAnalysis analysis(request);
        const QString source = request.source.absoluteFilePath();
        if (!request.source.exists()) {
            reportError(QStringLiteral("Input file \"%1\" doesn't exist.").arg(source));
        } else if (!is_safe_file_name(analysis.request.folderName)) {
            reportError(QStringLiteral("Library folder name is not a plain name: ") + analysis.request.folderName);
        } else if (source == analysis.outputPath) {
            // Checked before convertFile(), which would otherwise move its result over the very
            // file it was read from.
            reportError(QStringLiteral("Output file would overwrite input file: ") + source);
        } else {
            convertFile(analysis, workFolder);
            // Only a file that is really there gets its line: a stopped or failed step leaves none.
            if (!QFileInfo::exists(analysis.outputPath)) throw QStringLiteral("No converted file for ") + source;
            // The fields are made only now because convertOrCopy() may have changed the extension
            // of outputPath, and createThumbnail() has analysed the finished file again.
            analysis.makeIndexFields();
            // Opened again for the line, under the index's lock: a merge of an earlier job's lines
            // may have removed the file meanwhile, and a line written to that one would be lost.
            std::lock_guard<std::recursive_mutex> held(medialib::media_index_file_lock());
            part.close();
            if (!openIndexFile(part, "index.csv.part", QIODevice::Append)) {
                if (receiver_) receiver_->progress(0, 0, QStringLiteral("conversion failed"));
                return false;
            }
            analysis.writeIndexLine(part);
            // QFile buffers its writes, so a full disk may show only at the flush. It happens
            // while the lock is still held: a merge that takes the lock afterwards finds the whole
            // line.
            ok = part.flush() && part.error() == QFileDevice::NoError;
        }
    } catch (const NotMediaFileFormat& bad) {
        reportError(QStringLiteral("Couldn't open '") + bad.path + QStringLiteral("'"));
    } catch (const QString& message) {
        reportError(message);
    } catch (...) {
        // This goes to the log only. In a batch the receiver still learns of it, as the false
        // result makes convert() end "with errors".
        CONVERSION_LOG(F, "Unknown exception caught.");
    }
    CONVERSION_LOG(I, "File%s converted.\n", ok ? "" : " not");
    part.close();
    return ok;
}

void FormatConversion::convertFile(MediaAnalysis& analysis, const QString& workFolder) {
    const QString source = analysis.request.source.absoluteFilePath();
    logHeader("Converting media", source);
    // The folders for both results are made first, so that a missing one stops the item before the
    // converter has run.
    if (!make_parent_dirs({analysis.outputPath, analysis.thumbnailPath()}))
        throw QStringLiteral("Couldn't create output directories");
    current_item_ = short_path(source);
    runner_.setCurrentItem(current_item_);
    if (receiver_) receiver_->partProgress(0, 1, current_item_);
    bool done = false;
    if (analysis.isText()) {
        CONVERSION_LOG(I, "Copying text file to %s", qPrintable(analysis.outputPath));
        // For text, done is the result of the copy, so a failed copy gets no thumbnail. For media,
        // done can simply be set to true, since convertOrCopy() throws when it fails.
        done = copy_file_replace(source, analysis.outputPath);
        touch_file(analysis.outputPath);
    } else if (!runner_.stopRequested()) {
        analysis.describe(conversion_log_);
        convertOrCopy(analysis, workFolder);
        done = true;
    }
    if (receiver_) receiver_->partProgress(1, 1, current_item_);
    // The thumbnail comes after the media file has been written and touched, because a thumbnail
    // older than its file counts as out of date and would be made again.
    if (done) createThumbnail(analysis, workFolder);
}

void FormatConversion::convertOrCopy(MediaAnalysis& analysis, const QString& workFolder) {
    const MediaProperties& p = analysis.properties;
    // Without a work folder the converter's files would land in the working folder.
    if (workFolder.isEmpty()) throw QStringLiteral("No temporary folder for the conversion");
    const QString ext = p.hasAudio && !p.hasVideo ? QStringLiteral("wav") : QStringLiteral("mov");
    // The result is built under a random name in the work folder and moved into the library only
    // when complete, so a failed run leaves no partial media file there.
    const QString temp = random_file_path(workFolder, ext);
    const QString source = analysis.request.source.absoluteFilePath();
    if (!to_convert(analysis)) {
        CONVERSION_LOG(I, "Copying input file");
        if (!copy_file_replace(source, temp)) throw QStringLiteral("Couldn't copy ") + source;
    } else {
        CONVERSION_LOG(I, "%s", qPrintable(analysis.conversionReasons()));
        // Only a converted file changes its extension: "clip.avi" becomes "clip.mov", or ".wav"
        // for sound alone. A copied one keeps its own, although its temporary is named mov or wav
        // too. This must come before the move below, which uses the new path.
        replace_file_extension(analysis.outputPath, ext);
        convertMedia(source, temp, analysis);
    }
    if (!move_file_replace(temp, analysis.outputPath, false)) throw QStringLiteral("Couldn't move the converted file to ") + analysis.outputPath;
    touch_file(analysis.outputPath);
}

void FormatConversion::convertMedia(const QString& input, const QString& output, const MediaAnalysis& analysis) {
    // The frame count is the total for the part progress. A negative count is raised to 0 first,
    // because -1 as uint32_t would be 4294967295.
    runner_.runProcess("Converting media format", conversion_arguments(analysis, input, output),
                       uint32_t(std::max(analysis.properties.frames, 0)));
}

void FormatConversion::createThumbnail(MediaAnalysis& analysis, const QString& workFolder) {
    // The finished file is analysed, not the source, since the commands below read it and its
    // frames and duration choose the picture. outputPath must therefore name an existing file,
    // also when updateThumbnail() calls.
    analysis.analyse(analysis.outputPath, false);
    const QString thumb = analysis.thumbnailPath();
    const int w = analysis.request.thumbnailWidth;
    const int h = analysis.request.thumbnailHeight;
    CONVERSION_LOG(I, "Creating thumbnail %s, %ux%u", qPrintable(thumb), unsigned(w), unsigned(h));
    // Made here as well because updateThumbnail() comes in without convertFile(), and
    // clearThumbs() may have removed the folder.
    make_parent_dir(thumb);
    if (analysis.hasPicture()) {
        if (workFolder.isEmpty()) throw QStringLiteral("No temporary folder for the thumbnail");
        const QString step = random_file_path(workFolder, QStringLiteral("jpg"));
        const QString shown = short_path(analysis.request.source.absoluteFilePath());
        if (receiver_) receiver_->partProgress(0, 2, shown);
        // Step 1 takes one frame at twice the thumbnail width or more, keeping its shape; step 2
        // brings that picture to exactly w by h. The total of 0 means that no frame count is
        // given.
        runner_.runProcess("Create thumbnail step 1", thumbnailCommand(analysis.outputPath, step, thumbnail_first_filter(analysis.properties, w)), 0);
        if (receiver_) receiver_->partProgress(1, 2, shown);
        try {
            runner_.runProcess("Create thumbnail step 2", thumbnailCommand(step, thumb, QStringLiteral("scale=%1:%2").arg(w).arg(h)), 0);
        } catch (...) {
            // A broken picture left by a failed step is newer than its media: it would pass for
            // up to date for good.
            remove_file_if_exists(thumb);
            throw;
        }
        if (receiver_) receiver_->partProgress(2, 2, shown);
    } else if (analysis.isText()) {
        save_placeholder_thumb(thumb, Placeholder::text);
    } else {
        save_placeholder_thumb(thumb, Placeholder::sound);
    }
    // The results of save_placeholder_thumb() are not looked at above, so a placeholder that was
    // not written shows itself here.
    if (!QFileInfo::exists(thumb)) throw QStringLiteral("Thumbnail creation failed");
}

bool FormatConversion::updateThumbnail(MediaAnalysis& analysis, const QString& workFolder) {
    logHeader("Updating thumbnail", analysis.outputPath);
    // A stop gives false without a report; updateThumbs() sees the flag itself and reports the
    // interruption.
    if (runner_.stopRequested()) return false;
    try {
        createThumbnail(analysis, workFolder);
        return true;
    } catch (const NotMediaFileFormat& bad) {
        reportError(QStringLiteral("Couldn't open '") + bad.path + QStringLiteral("'"));
    } catch (const QString& message) {
        reportError(message);
    } catch (...) {
        CONVERSION_LOG(F, "Unknown exception caught.");
    }
    return false;
}

void FormatConversion::updateThumbs(const QList<ConversionInfo>& requests) {
    runner_.clearStop();
    TemporaryDirectory work;
    const uint32_t n = uint32_t(requests.size());
    int failures = 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (receiver_) receiver_->progress(i, n, QStringLiteral("Updating thumbnails %1/%2").arg(i).arg(n));
        MediaAnalysis analysis(requests[int(i)]);
        // This replaces the output path that came with the analysis, because nothing is converted
        // here: createThumbnail() is to read the library file in place.
        analysis.outputPath = analysis.request.source.absoluteFilePath();   // the file already in the library
        const bool ok = updateThumbnail(analysis, work.path());
        if (runner_.stopRequested()) {
            reportFinished(QStringLiteral("Thumbnail update interrupted"), n, 0);
            return;
        }
        if (!ok) ++failures;
    }
    reportFinished(QStringLiteral("Thumbnails updated"), n, failures);
}

// No converter run and no report to the receiver: the outcome is found only in the conversion log.
void FormatConversion::clearThumbs() {
    const QString folder = thumbs_folder_path();
    if (remove_dir_recursively(folder))
        CONVERSION_LOG(I, "Removed thumbnail directory");
    else
        CONVERSION_LOG(E, "Couldn't delete %s", qPrintable(folder));
}

// Works in two passes. The first reads only names and times and settles which file owns each
// library and element number; the second analyses the winners and collects their lines, which are
// written out together at the end.
bool FormatConversion::rebuildIndex() {
    runner_.clearStop();
    logHeader("Rebuilding media index", QString());
    const QString tmpPath = media_index_path("index.csv.tmp");
    QFile tmp;
    // Truncate empties what a stopped rebuild may have left in this file.
    if (!openIndexFile(tmp, "index.csv.tmp", QIODevice::Truncate)) {
        if (receiver_) receiver_->progress(0, 0, QStringLiteral("Rebuilding index failed"));
        return false;
    }
    const QList<QFileInfo> files = media_file_list();
    const uint32_t n = uint32_t(files.size());
    std::map<uint32_t, QFileInfo> byKey;
    for (uint32_t i = 0; i < n; ++i) {
        const QFileInfo& file = files[int(i)];
        const QString path = file.absoluteFilePath();
        if (receiver_) {
            // During this pass the main progress stays at 0 and the part progress moves; the
            // second pass does it the other way round.
            receiver_->progress(0, n, QStringLiteral("Reading files"));
            receiver_->partProgress(i, n, short_path(path));
        }
        CONVERSION_LOG(I, "Indexing %s", qPrintable(path));
        const unsigned element = element_number(file.fileName());
        const unsigned library = library_number(path);
        if (element == 0) {
            CONVERSION_LOG(W, "File doesn't start with a number. Ignoring %s", qPrintable(path));
            continue;
        }
        if (library == 0) {
            CONVERSION_LOG(W, "Directory doesn't start with a number. Ignoring %s", qPrintable(path));
            continue;
        }
        // Library in the upper 16 bits, element in the lower: library 3, element 12 gives 3 *
        // 65536 + 12 = 196620. The modulo keeps the element out of the library's bits. The map
        // sorts by this key, so the second pass runs by library and then by element.
        const uint32_t key = library * 65536u + (element % 65536u);
        const auto known = byKey.find(key);
        if (known == byKey.end()) {
            byKey.emplace(key, file);
        } else if (file_newest_time(known->second) < file_newest_time(file)) {
            CONVERSION_LOG(W, "Duplicate for %d/%d, overwriting with '%s' (younger than '%s')", int(library), int(element),
                           qPrintable(path), qPrintable(known->second.absoluteFilePath()));
            // The newer file takes the place of the older one. With equal times the branch below
            // applies and the file found first stays.
            known->second = file;
        } else {
            CONVERSION_LOG(W, "Duplicate for %d/%d, keeping '%s' (younger than '%s')", int(library), int(element),
                           qPrintable(known->second.absoluteFilePath()), qPrintable(path));
        }
    }
    // From here on the count is of distinct keys, so ignored files and duplicates are not in it.
    const uint32_t total = uint32_t(byKey.size());
    uint32_t k = 0;
    int errors = 0;
    // Each library's lines, laid out at the end as the library's own writer lays them out: a
    // library without media declared ("N,0,none,none"), each library's entries closed by an empty
    // line. Every line found on disk is kept, also one the library would refuse on reading.
    std::map<uint32_t, QString> lines;
    for (const auto& item : byKey) {
        if (runner_.stopRequested()) {
            // The half-written work file stays; the manager installs only a finished rebuild.
            medialib::write_index_layout(tmp, lines);
            reportFinished(QStringLiteral("Indexing interrupted"), total, 0);
            return false;
        }
        const QString path = item.second.absoluteFilePath();
        if (receiver_) {
            receiver_->progress(k, total, QStringLiteral("Writing index %1/%2").arg(k).arg(total));
            receiver_->partProgress(1, 1, short_path(path));
        }
        // Counted before the analysis, so that entries that are skipped or fail still move the
        // progress on.
        ++k;
        try {
            MediaAnalysis analysis(library_number(path), element_number(item.second.fileName()), path);
            CONVERSION_LOG(I, "Writing %s", qPrintable(path));
            // The shift takes the library number back out of the key: 196620 >> 16 is 3. Lines are
            // appended in key order, so each library's elements come out ascending.
            lines[item.first >> 16] += analysis.indexLine();
        } catch (const NotMediaFileFormat& bad) {
            const QString name = QFileInfo(bad.path).fileName();
            // The index's own files can turn up among the media files and are no media; they are
            // noted at debug level instead of as a warning.
            if (name == QLatin1String("index.csv.tmp") || name == QLatin1String("index.csv") || name == QLatin1String("index.csv.part"))
                CONVERSION_LOG(D, "Ignoring %s", qPrintable(name));
            else
                CONVERSION_LOG(W, "Unrecognised format. Ignoring %s", qPrintable(path));
        } catch (const QString& message) {
            reportError(message);
            // A file that fails is left out and counted, but does not stop the rebuild: the result
            // is still true and the final message says "with errors".
            ++errors;
        } catch (...) {
            CONVERSION_LOG(F, "Unknown exception caught.");
        }
    }
    // The flush comes before the error test because buffered data may meet a full disk only then.
    // A short index must not pass for a finished one, since true lets it replace the real one.
    const bool written = medialib::write_index_layout(tmp, lines) && tmp.flush() && tmp.error() == QFileDevice::NoError;
    tmp.close();
    if (!written) {
        reportError(QStringLiteral("Couldn't write ") + tmpPath);
        if (receiver_) receiver_->progress(0, 0, QStringLiteral("Rebuilding index failed"));
        return false;
    }
    // Left in place: the media manager replaces the index by it at the end of the job.
    reportFinished(QStringLiteral("Index rebuilt"), total, errors);
    return true;
}

// Each early return reports its own message and gives an empty path. Single frames that fail do
// not end the job; only having no accepted frame at all does.
QString FormatConversion::convertToVZF(const VZFConvertInfo& request) {
    if (!QFileInfo(request.fileName).isFile()) {
        reportFinished(QStringLiteral("File does not exist"), 0, 0);
        return {};
    }
    VZFMovieWriter writer(request, &conversion_log_);
    // Checked in 64 bits before anything is made: a refused size leaves no file.
    if (writer.tooLarge()) {
        reportFinished(QStringLiteral("Can not create a pixel map that big"), 0, 0);
        return {};
    }
    const QString folder = VZFMovieWriter::movieFolder();
    if (!make_dir(folder)) {
        reportFinished(QStringLiteral("Could not create VZF directory \"%1\"").arg(folder), 0, 0);
        return {};
    }
    QFile& output = writer.createOutputFile();
    if (!output.isOpen()) {
        reportFinished(QStringLiteral("No space for any more VZF files, or cannot write to directory \"%1\"").arg(folder), 0, 0);
        return {};
    }
    // The name is copied because output is only a reference handed out by the writer, which is
    // gone when this method returns.
    const QString made = output.fileName();
    if (receiver_) receiver_->status(QStringLiteral("VZF file name : ") + made);
    if (!writer.createTemporaryFolder()) {
        reportFinished(QStringLiteral("Could not create temporary directory"), 0, 0);
        return {};
    }
    if (receiver_) receiver_->progress(1, 15, QString());
    QStringList args = ffmpegBaseCommand;
    // A request of 640 by 360 gives the filter "vflip, scale=640:360". The %06d is for ffmpeg,
    // which numbers the pictures img000001.bmp and so on; it is appended with + because arg()
    // would take a percent sign with digits for a place marker of its own.
    args << "-i" << QFileInfo(request.fileName).absoluteFilePath() << "-vf"
         << QStringLiteral("vflip, scale=%1:%2").arg(request.width).arg(request.height) << "-pix_fmt" << "bgra"
         << writer.temporaryFolder() + QStringLiteral("/img%06d.bmp");
    try {
        runner_.runProcess("Create BMP files", args, 0);
    } catch (const QString& message) {
        // The thrown text alone does not tell this case apart, so the converter's own output is
        // searched for ffmpeg's message about its filters.
        if (runner_.errorOutput().contains("Error opening filters"))
            reportFinished(QStringLiteral("Movie is too large to be scaled down to fit the pixelmap grid. Try scaling it down "
                                          "before converting it."), 0, 0);
        else
            reportFinished(QStringLiteral("Error decoding movie: ") + message, 0, 0);
        return {};
    }
    const int errors = writer.addFrames([this](int i, int n) {
        if (receiver_) receiver_->progress(size_t(i), size_t(n), QString());
    });
    // Tested apart from errors, since a movie that decoded to no usable picture has to fail even
    // when no single frame was reported as bad.
    if (writer.acceptedFrames() == 0) {
        reportFinished(QStringLiteral("VZF conversion failed: no frames"), 0, 1);
        return {};
    }
    // The 100 only fills the progress bar (100 of 100) and has nothing to do with the number of
    // frames. Frames with errors turn the message into "with errors", yet the path is still
    // returned.
    reportFinished(QStringLiteral("VZF conversion complete"), 100, errors);
    return made;
}
