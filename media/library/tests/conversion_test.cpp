/*
 * Checks how media files are converted, at two levels. The ConversionRules cases fill
 * MediaProperties by hand and compare the reasons, paths, index lines and argument lists derived
 * from them, without running a converter. The Conversion cases put generated clips, plain texts or
 * broken files into the fixture's data folder, hand them to FormatConversion and then look at
 * output files, thumbnails, index files, the log and the texts the receiver collected. Conversions
 * put their lines into index.csv.part and a rebuild writes index.csv.tmp, so the expectations on
 * these two and on index.csv itself are kept apart.
 */
#include "media/library/drop_folder_conversion.h"
#include "media/library/format_conversion.h"
#include "media/library/media_file_synchroniser.h"
#include "media/library/media_index.h"
#include "media/library/media_naming.h"
#include "media/library/status_receiver.h"
#include "media/library/tests/library_fixture.h"
#include "media/src/media_log.h"
#include "media/src/tests/claimed_png.h"
#include "media/src/tests/test_media.h"
#include "core/platform/tests/test_waits.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <chrono>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// Describes a 250-frame clip that the cases below spoil one property at a time. The rate is also
// written as a fraction over 1, cut to an int, so callers pass whole rates to keep both forms
// equal: 25 gives 25/1. Without sound the stream index is -1, and channels and sample rate are 0.
MediaProperties movie(float rate, bool audio) {
    MediaProperties p;
    p.hasVideo = true;
    p.videoStream = 0;
    p.frames = 250;
    p.frameRate = rate;
    p.rateNumerator = int(rate);
    p.rateDenominator = 1;
    p.pixelFormatOk = true;
    p.allIntra = true;
    p.hasAudio = audio;
    p.audioStream = audio ? 1 : -1;
    p.channels = audio ? 2 : 0;
    p.sampleRate = audio ? 44100 : 0;
    return p;
}

// Wraps hand-made properties in an analysis of a made-up path. The numbers repeat what the path
// says, 012_show as library 12 and 003_ as element 3, and the expected output paths and index
// lines rest on them.
MediaAnalysis analysed(const MediaProperties& p) {
    ConversionInfo info;
    info.source = QFileInfo("/d/convert/012_show/003_My Clip.mov");
    info.root = "/d";
    info.library = 12;
    info.element = 3;
    info.folderName = "012_show";
    MediaAnalysis a(info);
    a.properties = p;
    return a;
}

// Keeps the reported texts in order of arrival, so a case can check the first or last one. Errors
// and statuses go into separate lists, which loses their order relative to each other. Progress is
// flattened to one string per call: 1 of 2 with the text "Updating thumbnails 1/2" becomes "1/2
// Updating thumbnails 1/2".
struct Reports : IStatusReceiver {
    QStringList errors, statuses, progress_lines;
    void error(const QString& m) override { errors << m; }
    void status(const QString& m) override { statuses << m; }
    void progress(size_t done, size_t total, const QString& m) override {
        progress_lines << QStringLiteral("%1/%2 %3").arg(done).arg(total).arg(m);
    }
    // Dropped here; MergingReports further down overrides it again to act in the middle of a job.
    void partProgress(size_t, size_t, const QString&) override {}
};

}  // namespace

// Reasons are joined with commas and a last "and", and the first alone starts with a capital. A
// file that needs nothing gives an empty string.
TEST(ConversionRules, ReasonsReadAsTheOperatorExpects) {
    MediaProperties fast = movie(50, true);
    // A rate of 50 is a reason only together with sound: the same clip without sound, on the next
    // line, gives none.
    EXPECT_EQ(analysed(fast).conversionReasons(), "Reducing frame rate");
    EXPECT_EQ(analysed(movie(50, false)).conversionReasons(), "");
    MediaProperties cinepak = movie(25, true);
    cinepak.codecNeedsChange = true;
    cinepak.interlaced = true;
    // Six channels and an unaccepted sound codec are two causes, yet they yield the single reason
    // "changing audio format".
    cinepak.channels = 6;
    cinepak.audioCodecOk = false;
    EXPECT_EQ(analysed(cinepak).conversionReasons(), "De-interlacing, changing codec and changing audio format");
    MediaProperties three = movie(25, true);
    three.allIntra = false;
    three.codecNeedsChange = true;
    three.sampleRateNeedsChange = true;
    EXPECT_EQ(analysed(three).conversionReasons(), "Removing non I-frames, changing codec and changing audio format");
}

TEST(ConversionRules, TargetPathAndIndexLine) {
    const MediaAnalysis a = analysed(movie(25, false));
    // The target moves from convert to show/media under the same root and keeps the folder name,
    // while the space in the file name becomes an underscore.
    EXPECT_EQ(a.outputPath, "/d/show/media/012_show/003_My_Clip.mov");
    // The element number goes in front, padded to three digits, so 9 gives 009_. A name that
    // already starts with its number, as 004_ in the next check, is not numbered twice. Commas are
    // replaced as well; in an index line they separate the fields.
    EXPECT_EQ(library_file_name("photo 1.png", 9), "009_photo_1.png");
    EXPECT_EQ(library_file_name("004_a,b\\c.mov", 4), "004_a_b_c.mov");
    // Built from the path alone, the request takes its numbers from the leading digits: 012_show
    // gives 12 and 003_x.mov gives 3.
    ConversionInfo dropped(QFileInfo("/d/convert/012_show/003_x.mov"));
    EXPECT_EQ(dropped.library, 12u);
    EXPECT_EQ(dropped.element, 3u);
    EXPECT_EQ(dropped.folderName, "012_show");
}

// The analysis writes its own description line into the log it is given, and its index line
// into a device.
TEST(ConversionRules, TheDescriptionGoesIntoTheGivenLogAndTheIndexLineIntoTheDevice) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MediaProperties p = movie(25, true);
    p.duration = 10;
    p.pixelFormat = AV_PIX_FMT_YUV420P;
    p.videoCodec = AV_CODEC_ID_H264;
    p.audioCodec = AV_CODEC_ID_PCM_S16LE;
    MediaAnalysis a = analysed(p);
    {
        // The logger lives in its own block, so it is destroyed, and its file finished, before the
        // text is read back.
        Logger log;
        log.open(dir.filePath("conv.log"));
        a.describe(log);
    }
    QFile file(dir.filePath("conv.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The pattern leaves open just the eight characters after the level letter. Brackets, dots and
    // the plus-free remainder are matched literally, so a change of wording or spacing in the
    // description shows up here.
    EXPECT_TRUE(text.contains(QRegularExpression(
        " I .{8} Duration=10 frames=250 fps=25 \\(25/1\\) format=yuv420p\\(ok\\) codec=h264\\(ok\\) stream=0 "
        "all I-frames=yes interlaced=no\\. Audio: stream=1 codec=pcm_s16le\\(ok\\) 44100x2\\.\n")))
        << text.toStdString();

    // This text is copied into the index line as it stands, so it carries the frame count, rate
    // and file name along with the size.
    a.properties.sizeText = "1920,1080,250,25,003_My_Clip.mov";
    QBuffer device;
    ASSERT_TRUE(device.open(QIODevice::WriteOnly | QIODevice::Text));
    a.writeIndexLine(device);
    EXPECT_EQ(device.data(), a.indexLine().toUtf8());
    // The third field, which names the thumbnail, is empty for this hand-filled analysis; that is
    // why two commas meet after the 3.
    EXPECT_EQ(device.data(), QByteArray(",My_Clip.mov,1920,1080,250,25,003_My_Clip.mov\n").prepend("12,3,"));
}

// Every command names a rate and a choice for both kinds of stream, whether the file has them
// or not; only the streams it has are mapped.
TEST(ConversionRules, TheCommandLineNamesRateVideoAndSoundChoices) {
    // The rate fields are left at their defaults, which is why the sound-only commands below read
    // "-r 0/0".
    MediaProperties sound;
    sound.hasAudio = true;
    sound.audioStream = 0;
    sound.channels = 6;
    sound.sampleRate = 32000;
    sound.sampleRateNeedsChange = true;
    MediaProperties stereo = sound;
    stereo.channels = 2;
    stereo.sampleRate = 48000;
    // At 48000 the sound is still copied: with two channels, an accepted codec and this flag off,
    // there is no reason to resample.
    stereo.sampleRateNeedsChange = false;
    stereo.audioCodecOk = true;
    // Two rules meet here. A high rate with sound is halved by doubling the denominator, 50/1
    // becoming 50/2 or 25 frames a second, and interlacing adds the yadif filter.
    MediaProperties interlaced = movie(50, true);
    interlaced.interlaced = true;
    // Halved like the interlaced clip, 60/2 being 30 frames a second, but without yadif. The same
    // rate without sound stays 60/1 and the pictures are copied.
    MediaProperties fast = movie(60, true);
    MediaProperties noFrameCount = movie(25, false);
    // A frame count of 0 is enough to have the pictures encoded again, although the other
    // properties would allow a copy.
    noFrameCount.frames = 0;
    // Each row lists what follows the input path: first the maps, then the rate, the choice for
    // pictures, the choice for sound and the output.
    const struct {
        const char* name;
        MediaProperties properties;
        QStringList after_input;
    } cases[] = {
        {"surround sound at 32000", sound,
         {"-map", "0:0", "-r", "0/0", "-c:v", "copy", "-c:a", "pcm_s16le", "-ac", "2", "-af", "aresample=44100", "/out/b.wav"}},
        {"stereo sound at 48000", stereo, {"-map", "0:0", "-r", "0/0", "-c:v", "copy", "-c:a", "copy", "/out/b.wav"}},
        {"interlaced with sound", interlaced,
         {"-map", "0:0", "-map", "0:1", "-r", "50/2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-vf", "yadif", "-c:a", "copy",
          "/out/b.wav"}},
        {"60 with sound", fast,
         {"-map", "0:0", "-map", "0:1", "-r", "60/2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "copy", "/out/b.wav"}},
        {"60 without sound", movie(60, false), {"-map", "0:0", "-r", "60/1", "-c:v", "copy", "-c:a", "copy", "/out/b.wav"}},
        {"no frame count", noFrameCount,
         {"-map", "0:0", "-r", "25/1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "copy", "/out/b.wav"}},
    };
    for (const auto& c : cases) {
        const QStringList args = conversion_arguments(analysed(c.properties), "/in/a.mov", "/out/b.wav");
        // The first seven arguments are the same for every row: the five of the base command, then
        // -i and the input path. The row's own list therefore starts at index 7.
        EXPECT_EQ(args.mid(0, 7), QStringList({"-loglevel", "info", "-threads", "0", "-y", "-i", "/in/a.mov"})) << c.name;
        EXPECT_EQ(args.mid(7), c.after_input) << c.name << ": " << args.join(' ').toStdString();
    }
    // The input is one argument whatever it holds.
    const QString odd = "/in/a\" -f null -y \"b.mov";
    // The arguments form a list and not a command string, so quotes and option-like words inside a
    // file name do not split it. Index 6 is the whole name, and index 7 is already the first -map.
    EXPECT_EQ(conversion_arguments(analysed(interlaced), odd, "/out/x.mov").mid(6, 2), QStringList({odd, "-map"}));
}

// A clip of length 20 gives its picture from after second 2, past the very first frames. Commas
// separate filters in ffmpeg's syntax, so those inside an expression are escaped, and h=-1 keeps
// the aspect ratio.
TEST(ConversionRules, ThumbnailFilters) {
    MediaProperties clip = movie(25, false);
    clip.duration = 20;
    EXPECT_EQ(thumbnail_first_filter(clip, 50), "select='gt(t\\,2)',scale=w='max(100\\,iw/4)':h=-1");
    // With a single frame, a select by time could match nothing, so that part is left out and only
    // the scaling remains.
    clip.frames = 1;
    EXPECT_EQ(thumbnail_first_filter(clip, 50), "scale=w='max(100\\,iw/4)':h=-1");
    // At most the last three parts of a path are kept; a shorter path comes back unchanged.
    EXPECT_EQ(short_path("/a/b/c/d.mov"), "b/c/d.mov");
    EXPECT_EQ(short_path("c/d.mov"), "c/d.mov");
}

// GoogleTest builds a new fixture object for each case, so the reports start empty every time.
class Conversion : public LibraryFixture {
protected:
    TestMedia clips;
    // Conversions are given a pointer to this object. They are locals of the test body and so are
    // gone before the fixture is destroyed.
    Reports reports;
};

TEST_F(Conversion, InterlacedMovieBecomesProgressiveH264WithStereoPcm) {
    // The clip has 50 frames a second, sound and interlaced coding, which the ilme and ildct flags
    // ask of the encoder. It therefore needs de-interlacing, half the rate and another codec at
    // once.
    const QString source = clips.make("src.mov", {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=50", "-f", "lavfi", "-i",
                                                  "sine=frequency=440:sample_rate=48000", "-t", "1", "-c:v", "mpeg2video",
                                                  "-flags", "+ilme+ildct", "-top", "1", "-c:a", "pcm_s16le", "-ac", "2"});
    // The name holds a space on purpose: the output and the index line must show x_y instead.
    const QString dropped = put("convert/012_show/003_x y.mov", [&] {
        QFile f(source);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    FormatConversion conversion(&reports, CORVANE_FFMPEG);
    conversion.convert({ConversionInfo(QFileInfo(dropped))});
    ASSERT_TRUE(reports.errors.isEmpty()) << reports.errors.join("\n").toStdString();
    const QString out = media + "/012_show/003_x_y.mov";
    ASSERT_TRUE(QFileInfo::exists(out));
    // ffprobe prints interlaced_frame once per frame, and p=0 leaves out the section name, so a
    // row starts with the value itself: 0 stands for a progressive frame.
    const QByteArray keys = run_tool(CORVANE_FFPROBE, {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                                        "frame=interlaced_frame", "-of", "csv=p=0", out});
    ASSERT_FALSE(keys.isEmpty());
    for (const QByteArray& row : keys.trimmed().split('\n'))
        if (!row.trimmed().isEmpty()) {
            EXPECT_TRUE(row.trimmed().startsWith("0")) << row.constData();
        }
    const QByteArray streams = run_tool(CORVANE_FFPROBE, {"-v", "error", "-show_entries",
                                                           "stream=codec_name,r_frame_rate,channels", "-of", "csv=p=0", out});
    // 25/1 is the source's rate of 50 halved.
    EXPECT_TRUE(streams.contains("h264,25/1")) << streams.constData();
    EXPECT_TRUE(streams.contains("pcm_s16le,2")) << streams.constData();
    EXPECT_TRUE(QFileInfo::exists(thumbs + "/thumb_012_003.jpg"));
    // The length is what the decoder counts of the converted file (sound may run a frame or two
    // longer than the pictures); the rate is the halved one.
    const QString line = read("show/media/index.csv.part");
    EXPECT_TRUE(line.startsWith("12,3,thumb_012_003.jpg,x_y.mov,64,48,")) << line.toStdString();
    EXPECT_TRUE(line.endsWith(",25,003_x_y.mov\n")) << line.toStdString();
}

// The command of one conversion starts with the base command, and convertMedia runs it from the
// given input to the given output with the analysis' choices.
TEST_F(Conversion, ConvertMediaRunsTheBaseCommandIntoTheGivenOutput) {
    EXPECT_EQ(ffmpegBaseCommand, QStringList({"-loglevel", "info", "-threads", "0", "-y"}));
    const QString source = clips.make("m.mov", {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=25", "-t", "0.4", "-c:v", "mpeg2video"});
    ConversionInfo request{QFileInfo(source)};
    // The generated clip's path carries no library or element number, so both are set by hand.
    request.library = 12;
    request.element = 5;
    MediaAnalysis analysis(request);
    analysis.analyse(source, false);
    // Guards the check further down: if these pictures could be copied, the output would not be
    // h264 and the case would say nothing about encoding.
    ASSERT_FALSE(video_copyable(analysis.properties, analysis.highRateWithSound()));
    FormatConversion conversion(&reports, CORVANE_FFMPEG);
    // The space in the name shows that the output path, too, reaches the converter as one
    // argument.
    const QString out = clips.path("out put.mov");
    conversion.convertMedia(source, out, analysis);
    const QByteArray streams = run_tool(CORVANE_FFPROBE, {"-v", "error", "-show_entries", "stream=codec_name,r_frame_rate",
                                                           "-of", "csv=p=0", out});
    EXPECT_TRUE(streams.contains("h264,25/1")) << streams.constData();
    // Called directly, convertMedia throws the error text as a QString. The cases that go through
    // convert() see failures as reported errors instead.
    EXPECT_THROW(conversion.convertMedia(clips.path("missing.mov"), out, analysis), QString);
    EXPECT_EQ(thumbnailCommand("/in/a.mov", "/out/t.jpg", "").mid(0, 5), ffmpegBaseCommand);
}

TEST_F(Conversion, SurroundSoundBecomesStereoWavAt44100) {
    // The pan filter copies the one generated channel into all six of a 5.1 layout. Channel count,
    // sample rate and codec then all differ from the expected output of stereo PCM at 44100.
    const QString source = clips.make("s.m4a", {"-f", "lavfi", "-i", "sine=sample_rate=32000", "-t", "1", "-af",
                                                "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0", "-c:a", "aac"});
    const QString dropped = put("convert/012_show/004_s.m4a", [&] {
        QFile f(source);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    FormatConversion conversion(&reports, CORVANE_FFMPEG);
    conversion.convert({ConversionInfo(QFileInfo(dropped))});
    ASSERT_TRUE(reports.errors.isEmpty()) << reports.errors.join("\n").toStdString();
    const QString out = media + "/012_show/004_s.wav";
    const QByteArray streams =
        run_tool(CORVANE_FFPROBE, {"-v", "error", "-show_entries", "stream=codec_name,sample_rate,channels", "-of", "csv=p=0", out});
    EXPECT_EQ(streams.trimmed(), "pcm_s16le,44100,2");
    EXPECT_TRUE(QFileInfo::exists(thumbs + "/thumb_audio.jpg"));
    // Sound has no picture size of its own and is entered as 1 by 1 with one frame and a rate of
    // 0. The file name in the line is that of the new .wav, not of the dropped .m4a.
    EXPECT_TRUE(read("show/media/index.csv.part").startsWith("12,4,thumb_audio.jpg,s.wav,1,1,1,0,004_s.wav\n"));
}

TEST_F(Conversion, FailuresWriteNoIndexLine) {
    put("convert/012_show/005_bad.mov", "not a movie");
    FormatConversion conversion(&reports, CORVANE_FFMPEG);
    // Two different failures in one request: the first file exists but holds no media, the second
    // was never created. The second error shows that a bad file does not end the run.
    conversion.convert({ConversionInfo(QFileInfo(data.path() + "/convert/012_show/005_bad.mov")),
                        ConversionInfo(QFileInfo(data.path() + "/convert/012_show/006_gone.mov"))});
    // One error for each of the two files, in the order of the request, and a closing one for the
    // whole job.
    ASSERT_EQ(reports.errors.size(), 3);
    EXPECT_TRUE(reports.errors[0].startsWith("Couldn't open '"));
    EXPECT_TRUE(reports.errors[1].startsWith("Input file \""));
    EXPECT_EQ(reports.errors[2], "Media conversion complete with errors");
    EXPECT_EQ(read("show/media/index.csv.part"), "");
}

// The rebuild writes the new index whole into index.csv.tmp beside the old one, which the media
// manager replaces by it at the end of the job.
TEST_F(Conversion, TheRebuiltIndexIsWrittenWholeBesideTheOldOne) {
    // 0.4 seconds at 25 frames a second are the 10 frames in the expected index line.
    const QString clip = clips.make("c.mov", {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=25", "-t", "0.4", "-c:v", "mjpeg"});
    put("show/media/003_Clips/013_Notes.txt", "hello");
    ASSERT_TRUE(QFile::copy(clip, media + "/003_Clips/012_Intro.mov"));
    // Without a number in front the file has no element to be listed under, so the expected index
    // leaves it out.
    put("show/media/003_Clips/notes.txt", "not numbered");
    putThumb("thumb_003_012.jpg");
    put("show/media/index.csv", "garbage,line\n");
    FormatConversion conversion(&reports, CORVANE_FFMPEG);
    ASSERT_TRUE(conversion.rebuildIndex());
    EXPECT_EQ(reports.statuses.last(), "Index rebuilt");
    // The old index keeps even its unreadable content: the rebuild itself does not touch it.
    EXPECT_EQ(read("show/media/index.csv"), "garbage,line\n");
    EXPECT_EQ(read("show/media/index.csv.tmp"), written_index({{3, "3,12,thumb_003_012.jpg,Intro.mov,32,24,10,25,012_Intro.mov\n"
                                                                   "3,13,thumb_txt.jpg,Notes.txt,1,1,1,0,013_Notes.txt\n"}}));
    EXPECT_FALSE(QFileInfo::exists(thumbs + "/index.csv"));
    // Loading the new file through the library's own reader shows that it is usable as an index,
    // not merely equal to the expected text.
    medialib::MediaLibrary library(media + "/index.csv.tmp", 0);
    EXPECT_EQ(library.mediaFilePath(3, 12), media + "/003_Clips/012_Intro.mov");
}

// Files the library refuses on reading (an element above 255, a media number of one digit) keep
// their lines, and the rebuilt index is still laid out as the library's writer lays it out.
TEST_F(Conversion, ARebuiltIndexKeepsItsLayoutBesideLinesTheLibraryRefuses) {
    put("show/media/003_Clips/013_Notes.txt", "hello");
    put("show/media/003_Clips/300_Late.txt", "late");
    put("show/media/004_More/7_Short.txt", "short");
    FormatConversion conversion(&reports, CORVANE_FFMPEG);
    ASSERT_TRUE(conversion.rebuildIndex());
    EXPECT_EQ(read("show/media/index.csv.tmp"), written_index({{3, "3,13,thumb_txt.jpg,Notes.txt,1,1,1,0,013_Notes.txt\n"
                                                                   "3,300,thumb_txt.jpg,Late.txt,1,1,1,0,300_Late.txt\n"},
                                                               {4, "4,7,thumb_txt.jpg,Short.txt,1,1,1,0,7_Short.txt\n"}}));
    // The lines the library refuses do not cost it the good one beside them.
    EXPECT_EQ(medialib::MediaLibrary(media + "/index.csv.tmp", 0).mediaFilePath(3, 13), media + "/003_Clips/013_Notes.txt");
}

// A picture the decoder cannot read is left out as any unreadable file is: the rebuilt index
// loads whole, where a line of size 0 x 0 would fail it and start a rebuild at every start.
TEST_F(Conversion, AnUndecodablePictureIsLeftOutOfTheRebuiltIndex) {
    put("show/media/003_Clips/013_Notes.txt", "hello");
    ASSERT_TRUE(write_png_claiming(media + "/003_Clips/014_Huge.png", 100000, 100000));
    // 20000 by 8 is just 160000 pixels, so this picture is refused for its width and not for its
    // area. The one before it claims 100000 by 100000, which is ten thousand million pixels.
    ASSERT_TRUE(write_png_claiming(media + "/003_Clips/015_Wide.png", 20000, 8));
    put("show/media/index.csv", "garbage,line\n");
    FormatConversion conversion(&reports, CORVANE_FFMPEG);
    ASSERT_TRUE(conversion.rebuildIndex());
    EXPECT_EQ(read("show/media/index.csv.tmp"), written_index({{3, "3,13,thumb_txt.jpg,Notes.txt,1,1,1,0,013_Notes.txt\n"}}));
    EXPECT_TRUE(medialib::MediaLibrary(media + "/index.csv.tmp", 1).isValid());
}

TEST_F(Conversion, AStopMidRunFailsTheItemAndWritesNoLine) {
    // The clip is valid and needs encoding, so the run gets as far as starting the converter.
    const QString source = clips.make("p.mov", {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=25", "-t", "1", "-c:v", "mpeg2video"});
    const QString dropped = data.path() + "/convert/012_show/007_p.mov";
    QDir().mkpath(QFileInfo(dropped).path());
    ASSERT_TRUE(QFile::copy(source, dropped));
    // A converter that works on and on without a word.
    const QString fake = data.path() + "/fake-ffmpeg", started = data.path() + "/converter-started";
    {
        QFile script(fake);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The marker is made first, so its presence proves that the process runs. With exec the
        // sleeper replaces the shell, so ending the process ends the sleep too and leaves no child
        // behind.
        script.write(("#!/bin/sh\ntouch '" + started + "'\nexec sleep 30\n").toUtf8());
    }
    // A newly written file is not executable, and without this the converter could not be started
    // at all.
    QFile(fake).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    FormatConversion conversion(&reports, fake);
    // Stopped once the converter runs.
    std::thread stopper([&] {
        test_waits::wait_until([&] { return QFileInfo::exists(started); }, 30000);
        conversion.stop();
    });
    conversion.convert({ConversionInfo(QFileInfo(dropped))});
    // Joined before the first ASSERT: a failing ASSERT returns from the function, and destroying a
    // thread that is still joinable would end the whole test program.
    stopper.join();
    ASSERT_FALSE(reports.errors.isEmpty());
    // The interrupted converter counts as an abnormal exit and is reported as the item's error,
    // while the job's closing text is a status that says "interrupted" and not "complete with
    // errors".
    EXPECT_TRUE(reports.errors[0].startsWith("Didn't exit normally")) << reports.errors[0].toStdString();
    EXPECT_EQ(reports.statuses.last(), "Media conversion interrupted");
    EXPECT_EQ(read("show/media/index.csv.part"), "");
    EXPECT_FALSE(QFileInfo::exists(media + "/012_show/007_p.mov"));
}

TEST_F(Conversion, SoundFilesWithAndWithoutCoverArt) {
    const QString plain = clips.make("plain.mp3", {"-f", "lavfi", "-i", "sine=sample_rate=48000", "-t", "0.5", "-c:a", "libmp3lame"});
    const QString cover = clips.make("cover.jpg", {"-f", "lavfi", "-i", "testsrc=size=32x32", "-frames:v", "1"});
    // Puts the picture in as a second, copied stream marked attached_pic, so the file has a video
    // stream that is merely cover art.
    const QString withArt = clips.make("art.mp3", {"-i", plain, "-i", cover, "-map", "0", "-map", "1", "-c", "copy",
                                                   "-id3v2_version", "3", "-disposition:v", "attached_pic"});
    struct Case {
        QString file;
        const char* thumb;
    };
    // A sound file without art uses the shared picture; one with art gets a thumbnail under its
    // own numbers, 12 and 5.
    for (const Case& c : {Case{plain, "thumb_audio.jpg"}, Case{withArt, "thumb_012_005.jpg"}}) {
        ConversionInfo info;
        info.source = QFileInfo(c.file);
        info.root = data.path();
        info.library = 12;
        info.element = 5;
        MediaAnalysis a(info);
        EXPECT_TRUE(QFileInfo(a.thumbnailPath()).fileName() == c.thumb) << a.thumbnailPath().toStdString();
        // The cover does not turn the file into a film: although the art is 32 by 32, frames and
        // size are those of plain sound, and no conversion is called for. The case does not call
        // analyse() itself, so these values come from the constructor and thumbnailPath() before
        // it.
        EXPECT_EQ(a.properties.frames, 1);
        EXPECT_EQ(a.properties.sizeText, "1,1");
        EXPECT_EQ(a.conversionReasons(), "");
    }
    // Only a lower-case .txt is text media; Readme.TXT goes to the decoder, which refuses it.
    ConversionInfo readme;
    readme.source = QFileInfo(put("Readme.TXT", "hello"));
    readme.root = data.path();
    MediaAnalysis a(readme);
    EXPECT_FALSE(a.isText());
    // The refusal is an exception of its own type, so a caller can tell it from the QString thrown
    // when a converter run fails.
    EXPECT_THROW(a.analyse(readme.source.absoluteFilePath(), true), NotMediaFileFormat);
}

TEST_F(Conversion, AThumbnailUpdateShowsItsProgressAndEndsWithTheFailuresCounted) {
    struct Case {
        QStringList files;
        QStringList progress;
        const char* end;
        bool error;
    };
    const QString note = put("show/media/012_show/005_note.txt", "hello");
    const QString bad = put("show/media/012_show/006_bad.mov", "not a movie");
    // A job of n files reports n + 1 times: once before each file and once at the end. No files
    // give just the closing 0/0, and two give 0/2, 1/2 and 2/2. A failed file still counts as
    // done, so the number moves on to 1/2 after the bad one.
    const Case cases[] = {
        {{}, {"0/0 Thumbnails updated"}, "Thumbnails updated", false},
        {{note}, {"0/1 Updating thumbnails 0/1", "1/1 Thumbnails updated"}, "Thumbnails updated", false},
        {{bad, note},
         {"0/2 Updating thumbnails 0/2", "1/2 Updating thumbnails 1/2", "2/2 Thumbnails updated with errors"},
         "Thumbnails updated with errors",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        Reports r;
        // The cases share one thumbnail folder. A picture left over from the case before would
        // make the check at the end of the loop pass or fail for the wrong reason.
        QFile::remove(thumbs + "/thumb_txt.jpg");
        FormatConversion conversion(&r, CORVANE_FFMPEG);
        QList<ConversionInfo> requests;
        for (const QString& file : c.files) {
            ConversionInfo request;
            request.source = QFileInfo(file);
            request.root = data.path();
            request.library = 12;
            request.element = element_number(QFileInfo(file).fileName());
            requests << request;
        }
        conversion.updateThumbs(requests);
        EXPECT_EQ(r.progress_lines, c.progress);
        // The closing text arrives as an error if a file failed and as a status otherwise, so the
        // list to look in depends on the case.
        EXPECT_EQ(c.error ? r.errors.last() : r.statuses.last(), c.end);
        if (c.error) {
            EXPECT_EQ(r.errors.first(), "Couldn't open '" + bad + "'");
        }
        // The text item gets the built-in picture without ffmpeg.
        EXPECT_EQ(QFileInfo::exists(thumbs + "/thumb_txt.jpg"), c.files.contains(note));
    }
}

TEST_F(Conversion, AFailedThumbnailStepLeavesNothingAmongTheThumbnails) {
    const QString picture = media + "/012_show/004_card.png";
    QDir().mkpath(QFileInfo(picture).path());
    QImage card(64, 48, QImage::Format_RGB32);
    card.fill(Qt::red);
    ASSERT_TRUE(card.save(picture));
    // A converter that writes part of its output and then fails, for the step that writes into
    // the thumbnail folder.
    const QString fake = data.path() + "/half-ffmpeg";
    {
        QFile script(fake);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The loop leaves the last argument, the output path, in "last". Steps that write
        // elsewhere exit with 0, so the job gets past step 1 and fails in step 2, the one that
        // writes below thumbs/local.
        script.write("#!/bin/sh\nfor a; do last=$a; done\necho half > \"$last\"\n"
                     "case \"$last\" in */thumbs/local/*) exit 1;; esac\nexit 0\n");
    }
    QFile(fake).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Reports r;
    FormatConversion conversion(&r, fake);
    ConversionInfo request;
    request.source = QFileInfo(picture);
    request.root = data.path();
    request.library = 12;
    request.element = 4;
    conversion.updateThumbs({request});
    ASSERT_FALSE(r.errors.isEmpty());
    EXPECT_TRUE(r.errors.first().startsWith("Create thumbnail step 2: ")) << r.errors.first().toStdString();
    EXPECT_EQ(r.errors.last(), "Thumbnails updated with errors");
    // Hidden files are listed too, so a half-written file under a dotted name would also be
    // noticed.
    EXPECT_EQ(QDir(thumbs).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The name holds date, lower-case weekday and time, down to the second: 14 March 2017 was a
// Tuesday, hence "tue".
TEST(ConversionLog, IsNamedByTheLocalTimeInTheConversionFolder) {
    QTemporaryDir data;
    set_data_folder(data.path());
    EXPECT_EQ(conversion_log_path(QDateTime(QDate(2017, 3, 14), QTime(9, 41, 7))),
              data.path() + "/log/conversion/stelmar-server_conv_2017-03-14_tue_09_41_07.log");
    // The data folder is a setting shared by the whole program. It is reset here because the
    // temporary folder is deleted when the case ends.
    set_data_folder(QString());
}

// Every job writes its header and its lines into the conversion log of its own, not the media log;
// a marker file "convertlogging" in the working folder switches on the categories of its mask.
TEST_F(Conversion, JobsWriteTheirHeadersAndLinesIntoTheConversionLog) {
    const QString welcome = put("convert/012_show/004_Welcome.txt", "Hello");
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(data.path()));
    // The mask is read as hexadecimal: 10 is 16, which is bit 4 alone. Read as decimal it would be
    // bits 1 and 3.
    put("convertlogging", "10\n");   // bit 4: D
    FormatConversion conversion(&reports, CORVANE_FFMPEG);
    // The marker has been looked up once the conversion is constructed, so the working folder can
    // be restored before any job runs.
    QDir::setCurrent(previous);
    const QString path = conversion.conversionLog().filePath();
    ASSERT_TRUE(path.startsWith(data.path() + "/log/conversion/stelmar-server_conv_")) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));   // made at once, also before anything is logged
    conversion.convert({ConversionInfo(QFileInfo(welcome))});
    conversion.rebuildIndex();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const QString rule(80, QLatin1Char('-'));
    const QString stamp = QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ");
    // Start of each log line: a five-digit number with three decimals, the level letter I, and
    // eight characters that the case leaves open.
    const QString prefix = QStringLiteral("\\d{5}\\.\\d{3} I .{8} ");
    EXPECT_TRUE(text.contains(QRegularExpression(" I .{8} Enabled logging for D\n"))) << text.toStdString();
    // The header is checked as one block, so the order counts too: a rule, the time with the
    // title, the input file, and a closing rule.
    EXPECT_TRUE(text.contains(QRegularExpression(prefix + rule + "\n" + prefix + stamp + "Converting media\n" + prefix +
                                                 " input file  : " + QRegularExpression::escape(welcome) + "\n" + prefix +
                                                 rule + "\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(prefix + "Copying text file to .*/show/media/012_show/004_Welcome.txt\n")));
    // The second line break is the empty line that separates one file's entries from the next.
    EXPECT_TRUE(text.contains(QRegularExpression(prefix + "File converted\\.\n\n")));
    EXPECT_TRUE(text.contains(QRegularExpression(prefix + "Media conversion complete\n")));
    // The rebuild's header has no input-file line.
    EXPECT_TRUE(text.contains(QRegularExpression(prefix + stamp + "Rebuilding media index\n" + prefix + rule + "\n")));
    EXPECT_TRUE(text.contains(QRegularExpression(prefix + "Index rebuilt\n")));
}

// Without the marker only F, E, W and I are written: the runner's D lines stay out.
TEST_F(Conversion, TheConversionLogHoldsNoTracesWithoutItsMarker) {
    // A picture needs the converter for its thumbnail, so the runner does work that it would trace
    // if D were switched on. A text would prove nothing here.
    const QString clip = clips.make("p.png", {"-f", "lavfi", "-i", "testsrc=size=32x24", "-frames:v", "1"});
    QDir().mkpath(data.path() + "/convert/012_show");
    ASSERT_TRUE(QFile::copy(clip, data.path() + "/convert/012_show/008_p.png"));
    ConversionInfo request(QFileInfo(data.path() + "/convert/012_show/008_p.png"));
    FormatConversion conversion(&reports, CORVANE_FFMPEG);
    conversion.convert({request});
    QFile file(conversion.conversionLog().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QRegularExpression(" I .{8} Creating thumbnail .*thumb_012_008\\.jpg, 50x50\n"))) << text.toStdString();
    EXPECT_FALSE(text.contains(" D ")) << text.toStdString();
    EXPECT_FALSE(text.contains("Create thumbnail step 1:")) << text.toStdString();
}

// Text and sound-only media get the program's two built-in pictures, blue with lines of text and
// green with a loudspeaker; no converter runs for them.
TEST_F(Conversion, TextAndSoundGetTheBuiltInPictures) {
    const QString tone = clips.make("t.wav", {"-f", "lavfi", "-i", "sine=sample_rate=48000", "-t", "0.5"});
    QDir().mkpath(data.path() + "/convert/012_show");
    ASSERT_TRUE(QFile::copy(tone, data.path() + "/convert/012_show/006_t.wav"));
    const QString text = put("convert/012_show/007_words.txt", "words");
    FormatConversion conversion(&reports, CORVANE_FFMPEG);
    conversion.convert({ConversionInfo(QFileInfo(data.path() + "/convert/012_show/006_t.wav")), ConversionInfo(QFileInfo(text))});
    ASSERT_EQ(reports.statuses.last(), "Media conversion complete") << reports.errors.join('|').toStdString();
    const QImage words(thumbs + "/thumb_txt.jpg"), sound(thumbs + "/thumb_audio.jpg");
    ASSERT_EQ(words.size(), QSize(50, 50));
    ASSERT_EQ(sound.size(), QSize(50, 50));
    // JPEG is lossy, so each colour channel may be off by up to 15: for a wanted 40, 55 still
    // passes and 56 does not.
    const auto near = [](QRgb got, QColor want) {
        return std::abs(qRed(got) - want.red()) < 16 && std::abs(qGreen(got) - want.green()) < 16 && std::abs(qBlue(got) - want.blue()) < 16;
    };
    // The pixel near the corner shows the background, and the inner one lies on the white drawing;
    // the sound picture is checked in the same way.
    EXPECT_TRUE(near(words.pixel(3, 3), QColor(40, 40, 120)));
    EXPECT_TRUE(near(words.pixel(20, 21), Qt::white));
    EXPECT_TRUE(near(sound.pixel(3, 3), QColor(40, 110, 40)));
    EXPECT_TRUE(near(sound.pixel(15, 25), Qt::white));
    // Sound without art uses the shared picture, so nothing is made under its own number.
    EXPECT_FALSE(QFileInfo::exists(thumbs + "/thumb_012_006.jpg"));
}

// A part file that cannot be written fails the request before anything is converted.
TEST_F(Conversion, AnIndexWorkFileThatCannotBeOpenedFailsTheRequest) {
    const QString text = put("convert/012_show/004_Welcome.txt", "Hello");
    // A folder cannot be opened for writing as a file, which makes the failure certain whatever
    // rights the test runs with.
    QDir().mkpath(media + "/index.csv.part");   // a folder where the file would be
    FormatConversion conversion(&reports, CORVANE_FFMPEG);
    conversion.convert({ConversionInfo(QFileInfo(text))});
    ASSERT_EQ(reports.errors.size(), 2) << reports.errors.join('|').toStdString();
    EXPECT_EQ(reports.errors[0], "Can't open index file " + media + "/index.csv.part");
    EXPECT_EQ(reports.errors[1], "Media conversion complete with errors");
    // The failure is also shown as progress, with 0/0 because no file was counted, and the closing
    // report still brings the bar to its end at 1/1.
    EXPECT_EQ(reports.progress_lines, QStringList({"0/1 Converting 0/1", "0/0 conversion failed", "1/1 Media conversion complete with errors"}));
    EXPECT_FALSE(QFileInfo::exists(media + "/012_show/004_Welcome.txt"));
}

// Without a temporary folder to work in, a file that needs one fails with the reason and nothing
// is left in the working folder; a text, which needs none, is still taken.
TEST_F(Conversion, WithoutAWorkFolderNothingLandsInTheWorkingFolder) {
    const QString clip = clips.make("w.mov", {"-f", "lavfi", "-i", "testsrc=size=32x24:rate=25", "-t", "0.4", "-c:v", "mjpeg"});
    QDir().mkpath(data.path() + "/convert/012_show");
    ASSERT_TRUE(QFile::copy(clip, data.path() + "/convert/012_show/008_w.mov"));
    const QString text = put("convert/012_show/009_note.txt", "note");
    const QString working = data.path() + "/working";
    QDir().mkpath(working);
    const QString before = QDir::currentPath();
    // The old value is kept as a QByteArray because its null state tells an unset variable from an
    // empty one; the restore below needs that difference.
    const QByteArray tmpdir = qgetenv("TMPDIR");
    ASSERT_TRUE(QDir::setCurrent(working));
    // A relative path is resolved against the working folder, where no such folder exists.
    // Anything made there all the same would show up in the empty folder that is checked at the
    // end.
    qputenv("TMPDIR", "relative-tmp");   // no usable temporary folder
    {
        // The block destroys the conversion before the environment is restored and the folder
        // inspected, so its own cleaning up is included in the check.
        FormatConversion conversion(&reports, CORVANE_FFMPEG);
        conversion.convert({ConversionInfo(QFileInfo(data.path() + "/convert/012_show/008_w.mov")), ConversionInfo(QFileInfo(text))});
    }
    if (tmpdir.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", tmpdir);
    QDir::setCurrent(before);
    // Just one file adds an error: the text after it goes through, and the job closes "with
    // errors" on account of the film alone.
    EXPECT_EQ(reports.errors, QStringList({"No temporary folder for the conversion", "Media conversion complete with errors"}));
    EXPECT_EQ(QDir(working).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    EXPECT_FALSE(QFileInfo::exists(media + "/012_show/008_w.mov"));
    EXPECT_EQ(read("show/media/012_show/009_note.txt"), "note");
    EXPECT_EQ(read("show/media/index.csv.part"), "12,9,thumb_txt.jpg,note.txt,1,1,1,0,009_note.txt\n");
}

// The drop folder merges a job's lines once its final report reaches it, which may be while the
// next job is already converting: the line that job writes afterwards still reaches the index.
TEST_F(Conversion, ALineWrittenAfterAMergeDuringTheRequestIsKept) {
    // Three lines in three states: the first is already in the index, the second waits in the part
    // file, and the third is written by the job that runs below.
    put("show/media/012_show/001_first.txt", "first");
    put("show/media/012_show/002_second.txt", "second");
    put("show/media/index.csv", "12,1,thumb_txt.jpg,first.txt,1,1,1,0,001_first.txt\n");
    put("show/media/index.csv.part", "12,2,thumb_txt.jpg,second.txt,1,1,1,0,002_second.txt\n");
    struct MergingReports : Reports {
        int merges = 0;
        void partProgress(size_t done, size_t, const QString&) override {
            // The merge happens on the first part report with a count of 0, while the request is
            // under way. The counter moves only for such reports, so the later check for 1 also
            // shows that exactly one came.
            if (done == 0 && merges++ == 0) {
                EXPECT_EQ(merge_conversion_results(), MergeResult::merged);
            }
        }
    } merging;
    const QString text = put("convert/012_show/003_third.txt", "third");
    FormatConversion conversion(&merging, CORVANE_FFMPEG);
    conversion.convert({ConversionInfo(QFileInfo(text))});
    ASSERT_EQ(merging.statuses.last(), "Media conversion complete") << merging.errors.join('|').toStdString();
    EXPECT_EQ(merging.merges, 1);
    // The merge in the middle took the second line out of the part file, so just the third,
    // written afterwards, is left for the next merge.
    EXPECT_EQ(read("show/media/index.csv.part"), "12,3,thumb_txt.jpg,third.txt,1,1,1,0,003_third.txt\n");
    ASSERT_EQ(merge_conversion_results(), MergeResult::merged);
    const QByteArray index = read("show/media/index.csv");
    // After the second merge the index must hold all three lines; a missing third one would mean
    // that it was lost with the part file that the first merge took.
    for (const char* line : {"12,1,", "12,2,", "12,3,thumb_txt.jpg,third.txt"}) EXPECT_TRUE(index.contains(line)) << line << index.constData();
}
