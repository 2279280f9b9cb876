// Icon entries through their files and draw_icon, checked at known pixels.
#include "console/windows/icon_library.h"

#include "console/windows/tests/widget_test_application.h"
#include "core/files/icon_files.h"
#include "core/input/setup_options.h"
#include "core/services/data_paths.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks that icon entries survive the trip through their files and that draw_icon puts the
// expected pixels on a canvas. The fixture points the data and show folders at a temporary
// directory, so loadIcon finds what a case wrote there with writeIcon or by hand. Pictures are
// flat colours, which lets icon_pixel judge an icon by its centre. The icon size option is a
// shared setting that must be on for draw_icon to paint, so the fixture turns it on and off again.
QIcon solid_icon(QColor colour, int size = 16) {
    QPixmap pixmap(size, size);
    pixmap.fill(colour);
    QIcon icon;
    icon.addPixmap(pixmap, QIcon::Normal, QIcon::Off);
    return icon;
}

// The centre comes from the picture returned, not from the size asked, because QIcon may hand back
// a smaller pixmap than requested.
QRgb icon_pixel(const QIcon& icon, QIcon::Mode mode, int size = 16) {
    const QImage image = icon.pixmap(size, size, mode, QIcon::Off).toImage();
    return image.pixel(image.width() / 2, image.height() / 2);
}

class IconLibraryTest : public ::testing::Test {
protected:
    // The application object must exist before a QPixmap is made. The icons folder is created
    // because QFile does not make missing directories when it opens a file for writing.
    void SetUp() override {
        widget_test_application();
        set_data_folder(dir.path());
        set_show_folder_setting(dir.path() + "/show");
        ASSERT_TRUE(QDir().mkpath(dir.path() + "/show/icons"));
        set_setup_value(opt_icon_size, 1);
    }
    void TearDown() override {
        set_setup_value(opt_icon_size, 0);
        set_show_folder_setting(QString());
        set_data_folder(QString());
    }
    QTemporaryDir dir;
};

TEST_F(IconLibraryTest, WrittenIconLoadsBackWithDerivedPictures) {
    IconEntry written;
    written.id = 0x2a000005;
    written.name = "Red";
    written.icon = solid_icon(QColor(200, 10, 20));
    IconLibrary::writeIcon(written, QString());
    QFile file(icon_file_path(written.id));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Pinning the first bytes catches a change of the stored form that a round trip would hide if
    // both sides changed together.
    EXPECT_EQ(file.read(5), QByteArray("\x1c\x09\x61\x1e\x03", 5));

    IconEntry e;
    e.id = written.id;
    IconLibrary::loadIcon(e, false);
    EXPECT_EQ(e.name, QString("Red"));
    EXPECT_TRUE(e.icon.isNull());   // names only

    IconLibrary::loadIcon(e, true);
    ASSERT_FALSE(e.icon.isNull());
    EXPECT_EQ(icon_pixel(e.icon, QIcon::Normal), qRgb(200, 10, 20));
    // No selected picture was stored: the inverted one is made on load.
    EXPECT_EQ(icon_pixel(e.selected_icon, QIcon::Normal, 64), qRgb(55, 245, 235));
    // The disabled picture is darkened by half-black.
    const QRgb dark = icon_pixel(e.icon, QIcon::Disabled);
    EXPECT_NEAR(qRed(dark), 100, 2);
    EXPECT_NEAR(qBlue(dark), 10, 2);
}

TEST_F(IconLibraryTest, DiscAndColourKeepingIconsGetNoInvertedPicture) {
    for (uint32_t id : {0x0a000001u, 0x07000001u}) {
        IconEntry written;
        written.id = id;
        written.disc = icon_is_disc(id);
        written.keep_colours = icon_keeps_colours(id);
        written.icon = solid_icon(Qt::red);
        IconLibrary::writeIcon(written, QString());
        // The two flags set on the written entry are not passed on, so the load has to learn from
        // the id or the file that no selected picture is wanted.
        IconEntry e;
        e.id = id;
        IconLibrary::loadIcon(e, true);
        EXPECT_FALSE(e.icon.isNull()) << std::hex << id;
        EXPECT_TRUE(e.selected_icon.isNull()) << std::hex << id;
    }
}

TEST_F(IconLibraryTest, DamagedPicturesLeaveTheEntryAsItWas) {
    IconFields fields;
    fields.id = 0x2a000007;
    fields.name = "New name";
    // Fields that read, then a picture whose data stops early.
    QByteArray pictures;
    {
        QDataStream out(&pictures, QIODevice::WriteOnly);
        out.setVersion(icon_stream_version);
        out << QStringLiteral("QPixmapIconEngine") << qint32(1) << qint32(1);
        // Appended past the stream because << would put a length before the bytes. Four bytes are
        // half of the PNG signature, so decoding cannot succeed.
        pictures.append("\x89PNG", 4);
    }
    const QByteArray data = serialize_icon_data(fields, pictures);
    IconEntry e;
    e.id = fields.id;
    e.name = "Old name";
    e.icon = solid_icon(Qt::green);
    // The fields are readable, yet the name stays old: nothing may be assigned until the pictures
    // have decoded too.
    EXPECT_FALSE(read_icon_data(e, data, true));
    EXPECT_EQ(e.name, QString("Old name"));
    EXPECT_EQ(icon_pixel(e.icon, QIcon::Normal), qRgb(0, 255, 0));
    // Without pixels the same block reads its fields.
    EXPECT_TRUE(read_icon_data(e, data, false));
    EXPECT_EQ(e.name, QString("New name"));

    // Through the file the same: the loaded entry keeps its picture.
    QFile file(icon_file_path(fields.id));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    // The read without pixels changed the name, so it is set back to make an unwanted update
    // visible.
    e.name = "Old name";
    IconLibrary::loadIcon(e, true);
    EXPECT_EQ(e.name, QString("Old name"));
    EXPECT_EQ(icon_pixel(e.icon, QIcon::Normal), qRgb(0, 255, 0));
}

TEST_F(IconLibraryTest, TextIconFileStandsInForAMissingDataFile) {
    QFile file(icon_text_file_path(0x2a000009));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("V,0055,\"Corvane 1\";\nI,2a000009,\"Blue\",0001,0001,0000,00ff0000;\n\\ padding\n");
    file.close();
    IconEntry e;
    e.id = 0x2a000009;
    IconLibrary::loadIcon(e, false);
    EXPECT_EQ(e.name, QString("Blue"));
    IconLibrary::loadIcon(e, true);
    ASSERT_FALSE(e.icon.isNull());
    EXPECT_EQ(e.icon.pixmap(1, 1).toImage().pixel(0, 0), qRgb(0, 0, 255));
}

TEST_F(IconLibraryTest, DrawIconPaintsByItsKind) {
    QImage canvas(40, 20, QImage::Format_ARGB32);
    canvas.fill(Qt::gray);
    QPainter p(&canvas);

    IconEntry none;
    EXPECT_EQ(draw_icon(p, QPoint(0, 0), 20, 20, nullptr, false, true, false), 0);
    EXPECT_EQ(draw_icon(p, QPoint(0, 0), 20, 20, &none, false, true, false), 0);
    IconEntry missing;
    missing.id = 0x2a000100;
    // An id without a picture still returns 1, unlike the null and default entries, although the
    // canvas centre stays grey.
    EXPECT_EQ(draw_icon(p, QPoint(0, 0), 20, 20, &missing, false, true, false), 1);
    IconEntry plain;
    plain.id = 0x2a000101;
    plain.icon = solid_icon(Qt::red, 20);
    plain.selected_icon = solid_icon(Qt::cyan, 20);
    set_setup_value(opt_icon_size, 0);
    EXPECT_EQ(draw_icon(p, QPoint(0, 0), 20, 20, &plain, false, true, false), 0);
    set_setup_value(opt_icon_size, 1);
    // A paint device takes one active painter at a time, so this one ends before the loops open
    // theirs.
    p.end();
    EXPECT_EQ(canvas.pixel(10, 10), QColor(Qt::gray).rgb());   // nothing painted so far

    struct Case {
        bool selected, styled;
        QRgb centre;
    } plain_cases[] = {{false, true, qRgb(255, 0, 0)}, {true, true, qRgb(0, 255, 255)}, {true, false, qRgb(255, 0, 0)}};
    for (const Case& c : plain_cases) {
        canvas.fill(Qt::gray);
        QPainter q(&canvas);
        // QPainter has this hint on by default, so a draw_icon that reset the hints to their
        // defaults would fail the comparison.
        q.setRenderHint(QPainter::TextAntialiasing, false);
        const QPainter::RenderHints before = q.renderHints();
        EXPECT_EQ(draw_icon(q, QPoint(10, 0), 20, 20, &plain, c.selected, c.styled, false), 1);
        EXPECT_EQ(q.renderHints(), before);   // the hints come back as they were
        q.end();
        EXPECT_EQ(canvas.pixel(20, 10), c.centre) << c.selected << c.styled;
        EXPECT_EQ(canvas.pixel(5, 10), QColor(Qt::gray).rgb());
    }

    // A disc: outline white unselected, black selected; the icon itself is smaller than the disc.
    IconEntry disc;
    disc.id = 0x0a000001;
    disc.disc = true;
    disc.icon = solid_icon(Qt::red, 8);
    // This entry is built by hand, not loaded, so its disabled picture is added here. The third
    // case expects it at half red, 255 / 2 = 127.
    add_disabled_icon_variants(disc.icon);
    struct DiscCase {
        bool selected, disabled;
        QRgb centre;
        bool white_outline;
    } disc_cases[] = {{false, false, qRgb(255, 0, 0), true}, {true, false, qRgb(255, 0, 0), false},
                      {false, true, qRgb(127, 0, 0), true}};
    for (const DiscCase& c : disc_cases) {
        canvas.fill(Qt::gray);
        QPainter q(&canvas);
        EXPECT_EQ(draw_icon(q, QPoint(10, 0), 20, 20, &disc, c.selected, true, c.disabled), 1);
        q.end();
        const QColor centre(canvas.pixel(20, 10));
        EXPECT_NEAR(centre.red(), qRed(c.centre), 2) << c.selected << c.disabled;
        // The left edge of the disc at mid-height (x 11) carries the outline; inside it is black.
        const QColor edge(canvas.pixel(11, 10));
        // Green separates the outcomes: white has 255, black and the red icon have 0.
        EXPECT_EQ(edge.green() > 128, c.white_outline) << c.selected << c.disabled;
        // An 8 pixel icon centred on x 20 covers x 16 to 23, so x 14 shows the disc beside it.
        EXPECT_EQ(QColor(canvas.pixel(14, 10)).rgb(), qRgb(0, 0, 0));
    }
}

}  // namespace
