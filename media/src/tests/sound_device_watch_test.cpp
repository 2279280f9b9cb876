// The sound input lists the system's devices again only when a device node or the sound
// configuration may have changed, and at the latest after a fixed number of looks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include <QTemporaryDir>

#include "media/src/sound_device_watch.h"

namespace {

void set_mtime(const std::string& path, long seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(SoundDeviceWatch, TheFingerprintChangesWithANodeThatComesOrGoesOrAnEditedFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string nodes = dir.path().toStdString() + "/snd";
    const std::string config = dir.path().toStdString() + "/asound.conf";
    const std::vector<std::string> paths = {nodes, config};

    const std::string nothing = sound_device_fingerprint(paths);
    EXPECT_EQ(sound_device_fingerprint(paths), nothing);
    ASSERT_EQ(mkdir(nodes.c_str(), 0755), 0);
    const std::string folder = sound_device_fingerprint(paths);
    EXPECT_NE(folder, nothing);
    std::ofstream(nodes + "/pcmC1D0c") << "";
    set_mtime(nodes, 1000);
    const std::string card = sound_device_fingerprint(paths);
    EXPECT_NE(card, folder);
    std::ofstream(config) << "pcm.x { type null }\n";
    set_mtime(config, 2000);
    const std::string configured = sound_device_fingerprint(paths);
    EXPECT_NE(configured, card);
    EXPECT_EQ(sound_device_fingerprint(paths), configured);
    set_mtime(config, 2001);
    EXPECT_NE(sound_device_fingerprint(paths), configured);
    // A node's folder kept at the same time still shows the node going.
    const std::string before_removal = sound_device_fingerprint(paths);
    ASSERT_EQ(std::remove((nodes + "/pcmC1D0c").c_str()), 0);
    set_mtime(nodes, 1000);
    EXPECT_NE(sound_device_fingerprint(paths), before_removal);
}

TEST(SoundDeviceWatch, ListsFirstOnAChangeAndAfterTheRefreshTicksOnly) {
    SoundDeviceWatch watch;
    EXPECT_TRUE(watch.needs_listing("a"));
    for (int i = 1; i < SoundDeviceWatch::refresh_ticks; ++i) ASSERT_FALSE(watch.needs_listing("a")) << i;
    EXPECT_TRUE(watch.needs_listing("a"));
    EXPECT_FALSE(watch.needs_listing("a"));
    EXPECT_TRUE(watch.needs_listing("b"));
    EXPECT_FALSE(watch.needs_listing("b"));
    EXPECT_TRUE(watch.needs_listing("a"));
}

}  // namespace
