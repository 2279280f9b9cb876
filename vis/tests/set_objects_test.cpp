// Set objects: curved truss arcs, form textures and media-server faces, trim labels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "core/services/data_paths.h"
#include "vis/set_objects.h"
#include "vis/vis_hooks.h"

namespace {

using namespace Vis;

// Builds small object descriptions and checks what the finished objects derive from them: a truss
// arc's box, corners and turn, a pipe's label, and the media server or picture path a form takes
// from its texture text. The form tests depend on process-wide state, a data folder pointed at a
// temporary directory and in one case a fetch hook. Both must be set before a form is built, since
// its results are read straight after construction.
ObjectDescription curved(float diameter, float depth, float angle) {
    ObjectDescription d;
    d.type = type_curved_truss;
    d.size = {diameter, 0.3f, depth};
    d.arcAngle = angle;
    return d;
}

TEST(SetObjects, ACurvedTrussOfNoOrTooLargeAnAngleIsAFullCircle) {
    for (float angle : {0.0f, 400.0f, 360.0f}) {
        // The box is the whole ring's, 4 by 4, so the truss's own depth of 0.3 adds nothing to it.
        CurvedTruss t(1, curved(4, 0.3f, angle));
        EXPECT_EQ(t.arcAngle, 360.0f);
        EXPECT_NEAR(t.size.x(), 4, 1e-5);
        EXPECT_NEAR(t.size.z(), 4, 1e-5);   // R + g with g = R
    }
}

TEST(SetObjects, AQuarterArcSpansItsChord) {
    CurvedTruss t(1, curved(4, 0.3f, 90));
    // With R = 2 the chord is 2 * 2 * sin 45° = 2.828427. The depth runs from the crown's outer
    // edge to the inner edge at the ends: 2 - (2 - 0.3) * cos 45° = 0.797918.
    EXPECT_NEAR(t.size.x(), 2.828427, 1e-4);
    EXPECT_NEAR(t.size.z(), 0.797918, 1e-4);
    EXPECT_NEAR(t.corners[0].z(), -2, 1e-5);
    EXPECT_NEAR(t.corners[4].z(), t.chordOffset, 1e-5);
}

TEST(SetObjects, ACurvedTrussSeenFromTheSideTurnsByItsOpenSide) {
    CurvedTruss t(1, curved(4, 0.3f, 180));
    ASSERT_NE(t.viewFace(QMatrix4x4()), 0);
    const auto [mirrored, angle] = t.plotOrientation(QMatrix4x4(), false);
    EXPECT_FALSE(mirrored);
    EXPECT_NEAR(angle, -180, 1e-4);
}

TEST(SetObjects, PipeLabelCarriesTheTrimHeight) {
    ObjectDescription d;
    d.type = type_pipe;
    d.name = "Pipe 1";
    d.size = {6, 0.05f, 0.05f};
    d.position = {0, 4.5f, 0};
    PipeObject p(1, d);
    // The height is the position's y, 4.5, not a size. A second argument of 0 drops it, and a
    // first argument of 6 gives an empty label even with the height asked for.
    EXPECT_EQ(p.label(2, 1).toStdString(), "Pipe 1 Trim : 4.5m");
    EXPECT_EQ(p.label(2, 0).toStdString(), "Pipe 1");
    EXPECT_EQ(p.label(6, 1).toStdString(), "");
}

TEST(SetObjects, APlainObjectHasNoCorners) {
    ObjectDescription d;
    d.size = {1, 1, 1};
    PlainObject o(1, d);
    o.updateMatrices();
    for (const QVector3D& c : o.corners) EXPECT_EQ(c, QVector3D());
}

class FormTexture : public ::testing::Test {
protected:
    QTemporaryDir data;
    void SetUp() override {
        set_data_folder(data.path());
        // The folders have to exist first, because opening a file for writing does not create
        // them.
        QDir(data.path()).mkpath("show/bitmaps");
        touch("show/bitmaps/stars.png");
        touch("show/bitmaps/mp3x");
        // Lies two levels above the bitmaps folder, so "../../secret.png" names a real file and an
        // empty path for it cannot mean that the file was missing.
        touch("secret.png");
    }
    void TearDown() override { set_data_folder(QString()); }
    void touch(const QString& rel) {
        QFile f(data.path() + "/" + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    static FormObject form(const char* texture) {
        ObjectDescription d;
        d.type = 0x10501;
        d.size = {1, 1, 1};
        d.texture = texture;
        return FormObject(1, d);
    }
};

TEST_F(FormTexture, MpAndANumberShowThatMediaServer) {
    FormObject f = form("mp3 ");
    EXPECT_EQ(f.mediaServer, 3u);
    EXPECT_TRUE(f.texturePath.isEmpty());
    // The number does not fit in 32 bits; it gives no server at all rather than a wrapped number.
    EXPECT_EQ(form("mp99999999999").mediaServer, 0u);
}

TEST_F(FormTexture, OtherTextsNameAPictureInTheBitmapsFolder) {
    EXPECT_EQ(form("stars.png").texturePath, data.path() + "/show/bitmaps/stars.png");
    // A letter after the digits makes the text a file name again, and this file exists.
    FormObject x = form("mp3x");
    EXPECT_EQ(x.mediaServer, 0u);
    EXPECT_EQ(x.texturePath, data.path() + "/show/bitmaps/mp3x");
    EXPECT_TRUE(form("missing.png").texturePath.isEmpty());
}

// Where the program fetches the files a layout names from the console it follows, a picture the
// console has arrives before it is looked for; the fetch is asked for the bitmaps folder's file
// alone, never for a name that would leave it.
std::vector<std::string>& fetched() {
    // Being static, the list can be reached by a hook that captures nothing, but it also outlives
    // a test and so is cleared before use.
    static std::vector<std::string> paths;
    return paths;
}

TEST_F(FormTexture, APictureIsFetchedFromTheConsoleFollowedBeforeItIsLookedFor) {
    fetched().clear();
    vis_hooks().fetch_console_file = [](const char* path) {
        fetched().push_back(path);
        if (QFileInfo(QString::fromUtf8(path)).fileName() == "sent.png") {
            QFile f(QString::fromUtf8(path));
            if (f.open(QIODevice::WriteOnly)) f.write("png");
        }
    };
    EXPECT_EQ(form("sent.png").texturePath, data.path() + "/show/bitmaps/sent.png");
    EXPECT_TRUE(form("absent.png").texturePath.isEmpty());
    EXPECT_TRUE(form("../../secret.png").texturePath.isEmpty());
    // The name with ".." is missing here although a form was built with it: it is turned down
    // before the fetch, while absent.png is asked for and then not found.
    EXPECT_EQ(fetched(), (std::vector<std::string>{(data.path() + "/show/bitmaps/sent.png").toStdString(),
                                                   (data.path() + "/show/bitmaps/absent.png").toStdString()}));
    // The hook is process-wide and would otherwise run for forms built by later tests.
    vis_hooks().fetch_console_file = nullptr;
}

TEST_F(FormTexture, NamesThatWouldLeaveTheBitmapsFolderAreRefused) {
    for (const char* name : {"../../secret.png", "..", "a/../../secret.png", "/etc/passwd", "..\\secret.png",
                             "C:secret.png", "sub/stars.png"})
        EXPECT_TRUE(form(name).texturePath.isEmpty()) << name;
}

}  // namespace
