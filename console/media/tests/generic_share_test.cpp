// The generic file-share link on a mounted share folder: the list becomes the index, the asked
// bank's media files become thumbnails, a refresh of all banks copies nothing, and no path of the
// list reaches outside the share.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/files/settings_record.h"
#include "core/services/data_paths.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/media/generic_share_link.h"
#include "console/media/media_servers.h"
#include "console/media/media_thread.h"

namespace {

void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(path.left(path.lastIndexOf('/')));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(GenericShare, TheListBecomesTheIndexAndOnlyTheAskedBanksFilesAreCopiedFromInsideTheShare) {
    QTemporaryDir data, outside;
    ASSERT_TRUE(data.isValid() && outside.isValid());
    set_data_folder(data.path());
    media_thread_init();
    const QString share = data.path() + "/share";
    write(share + "/media/media.csv", "2,1,clips/a.png,Alpha\n"
                                      "2,2,../" + QDir(share).relativeFilePath(outside.path()).toUtf8() + "/secret.jpg,Out\n"
                                      "2,3,/etc/hostname,Abs\n"
                                      "3,1,,No path\n"
                                      "3,4,clips/b,Beta\n"
                                      "2,5,clips/huge.png,Huge\n");
    write(share + "/clips/a.png", "png bytes");
    write(share + "/clips/b", "b bytes");
    {
        QFile huge(share + "/clips/huge.png");   // no thumbnail: a sparse 64 MB file
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(64 << 20));
    }
    write(outside.path() + "/secret.jpg", "secret");
    for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
    SettingsMediaServer& m = settings_record_state.media_servers[0];
    std::snprintf(m.name, sizeof m.name, "Share");
    m.words[0] = media_generic;
    m.flags = media_flag_enabled;
    std::snprintf(m.texts[0], sizeof m.texts[0], "%s", share.toUtf8().constData());
    refresh_media_server_snapshots();
    const QString thumbs = data.path() + "/thumbs/Share";

    media_table::media_server_request_refresh(0);   // all banks: the index only
    media_thread_pass();
    EXPECT_EQ(read(thumbs + "/index.csv"), QByteArray("2,1,thumb2_1.png,\n2,2,thumb2_2.jpg,\n2,3,thumb2_3.jpeg,\n"
                                                      "3,4,thumb3_4.jpeg,\n2,5,thumb2_5.png,\n"));
    EXPECT_TRUE(QDir(thumbs).entryList({"thumb*"}).isEmpty());

    media_table::media_server_request_refresh(0);
    media_server_table[0].bank_state = 2;
    media_thread_pass();
    EXPECT_EQ(read(thumbs + "/thumb2_1.png"), QByteArray("png bytes"));
    EXPECT_FALSE(QFile::exists(thumbs + "/thumb2_2.jpg"));    // outside the share
    EXPECT_FALSE(QFile::exists(thumbs + "/thumb2_3.jpeg"));   // an absolute path
    EXPECT_FALSE(QFile::exists(thumbs + "/thumb3_4.jpeg"));   // another bank
    EXPECT_FALSE(QFile::exists(thumbs + "/thumb2_5.png"));    // far too large for a thumbnail
    set_data_folder(QString());
}

}  // namespace
