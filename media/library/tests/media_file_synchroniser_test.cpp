// The synchroniser's reports: a thumbnail older than its media once until it is made again, the
// index and its copy when missing, and nothing for an entry whose media is gone.
#include "media/library/media_file_synchroniser.h"
#include "media/library/tests/library_fixture.h"

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>

namespace {

void set_time(const QString& path, const QDateTime& time) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

class Synchroniser : public LibraryFixture {};

TEST_F(Synchroniser, ReportsDriftOnceUntilItIsMended) {
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000);
    const QString clip = put("show/media/001_Bank/001_a.txt", "a");
    const QString thumb = putThumb("thumb_001_001.jpg");
    const QString index = put("show/media/index.csv", "1,1,thumb_001_001.jpg,a,1,1,1,0,001_a.txt\n");
    const QString copy = put("thumbs/local/index.csv", "1,1,thumb_001_001.jpg,a,1,1,1,0,001_a.txt\n");
    set_time(index, base);
    set_time(copy, base);
    set_time(thumb, base);
    set_time(clip, base.addSecs(60));   // the media is newer than its thumbnail
    MediaFileSynchroniser s(index, copy, 10000);
    QSignalSpy missing(&s, &MediaFileSynchroniser::missingFile), stale(&s, &MediaFileSynchroniser::outOfDate),
        ends(&s, &MediaFileSynchroniser::endOfUpdates);
    s.synchronise();
    ASSERT_EQ(stale.size(), 1);
    EXPECT_EQ(stale[0][0].value<medialib::MediaLibrary::Entry>().element, 1u);
    EXPECT_EQ(ends.size(), 1);
    s.synchronise();   // still out of date: not again
    EXPECT_EQ(stale.size(), 1);
    EXPECT_EQ(ends.size(), 1);
    set_time(thumb, base.addSecs(120));   // made again
    s.synchronise();
    set_time(clip, base.addSecs(180));    // and the media changed once more
    s.synchronise();
    EXPECT_EQ(stale.size(), 2);
    EXPECT_TRUE(missing.isEmpty());

    // An index copy older than the index, then the index itself gone.
    set_time(copy, base.addSecs(-10));
    s.synchronise();
    ASSERT_EQ(missing.size(), 1);
    EXPECT_EQ(missing[0][0].toString(), copy);
    QFile::remove(index);
    s.synchronise();
    ASSERT_EQ(missing.size(), 2);
    EXPECT_EQ(missing[1][0].toString(), index);
}

// An index that is there yet holds nothing is reported like a missing one; one without media (its
// placeholder lines only) is not: a rebuild would only write it again.
TEST_F(Synchroniser, AnEmptiedOrUnreadableIndexIsReportedMissing) {
    put("show/media/001_Bank/001_a.txt", "a");
    const QString copy = put("thumbs/local/index.csv", "");
    struct Case {
        const char* index;   // null: a folder stands in its place, which cannot be read as a file
        bool reported;
    };
    const Case cases[] = {
        {"", true},
        {nullptr, true},
        {"0,0,none,none\n1,0,none,none\n", false},
        {"1,1,thumb_001_001.jpg,a,1,1,1,0,001_a.txt\n", false},
        {"1,1,thumb_001_001.jpg,a,1,1,1,0,002_gone.txt\n", true},
    };
    for (const Case& c : cases) {
        const QString index = media + "/index.csv";
        QDir(index).removeRecursively();
        QFile::remove(index);
        if (c.index)
            put("show/media/index.csv", c.index);
        else
            ASSERT_TRUE(QDir().mkpath(index + "/inside"));
        MediaFileSynchroniser s(index, copy, 10000);
        QSignalSpy missing(&s, &MediaFileSynchroniser::missingFile), ends(&s, &MediaFileSynchroniser::endOfUpdates);
        s.synchronise();
        const bool indexReported = !missing.isEmpty() && missing[0][0].toString() == index;
        EXPECT_EQ(indexReported, c.reported) << (c.index ? c.index : "a folder");
        if (c.reported) {
            EXPECT_EQ(ends.size(), 1);
        }
    }
}

// An index with a refused line is reported missing, so that it is rebuilt, and again at each pass
// until it is written anew; one written since and still refused is left until it changes again.
TEST_F(Synchroniser, ARefusedLineAsksForARebuildOncePerChangeOfTheIndex) {
    const QDateTime base = QDateTime::fromSecsSinceEpoch(1700000000);
    put("show/media/001_Bank/001_a.txt", "a");
    const QString copy = put("thumbs/local/index.csv", "");
    const QString index = put("show/media/index.csv", "1,1,thumb_001_001.jpg,a,1,1,1,0,002_gone.txt\n");
    set_time(index, base);
    MediaFileSynchroniser s(index, copy, 10000);
    QSignalSpy missing(&s, &MediaFileSynchroniser::missingFile), ends(&s, &MediaFileSynchroniser::endOfUpdates);
    const struct {
        const char* step;
        int index_time;   // seconds after base; -1 leaves the file as it is
        bool reported;
    } steps[] = {
        {"refused line", -1, true},
        {"not yet rewritten", -1, true},
        {"rewritten, still refused", 60, false},
        {"left alone", -1, false},
        {"changed again", 120, true},
        {"rewritten once more", 180, false},
    };
    for (const auto& step : steps) {
        if (step.index_time >= 0) set_time(index, base.addSecs(step.index_time));
        missing.clear();
        ends.clear();
        s.synchronise();
        const bool indexReported = !missing.isEmpty() && missing[0][0].toString() == index;
        EXPECT_EQ(indexReported, step.reported) << step.step;
        EXPECT_EQ(ends.size(), step.reported ? 1 : missing.size() ? 1 : 0) << step.step;
    }
    // Once it loads whole, a later refused line asks again.
    put("show/media/index.csv", "1,1,thumb_001_001.jpg,a,1,1,1,0,001_a.txt\n");
    s.synchronise();
    put("show/media/index.csv", "1,1,thumb_001_001.jpg,a,1,1,1,0,002_gone.txt\n");
    set_time(index, base.addSecs(180));
    missing.clear();
    s.synchronise();
    ASSERT_FALSE(missing.isEmpty());
    EXPECT_EQ(missing[0][0].toString(), index);
}

}  // namespace
