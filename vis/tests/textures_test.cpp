// The texture table and the lens textures of each fixture body.
#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>

#include <QImage>

#include "vis/builtin_pictures.h"
#include "vis/textures.h"

namespace {

using namespace Vis;

TEST(Textures, LensTexturesByBody) {
    using V = std::vector<uint32_t>;
    EXPECT_EQ(lensTextureNumbers(7, 3, false), (V{10, 11, 12}));
    EXPECT_EQ(lensTextureNumbers(7, 3, true), (V{12, 11, 10}));
    EXPECT_EQ(lensTextureNumbers(7, 4, true), (V{9, 8, 7, 6}));
    EXPECT_EQ(lensTextureNumbers(7, 2, false), (V{13, 14}));
    EXPECT_EQ(lensTextureNumbers(7, 5, false), (V{3}));
    EXPECT_EQ(lensTextureNumbers(16, 1, false), V{});
    EXPECT_EQ(lensTextureNumbers(0, 1, false), (V{2}));
    EXPECT_EQ(lensTextureNumbers(9, 1, false), (V{1}));
    EXPECT_EQ(lensTextureNumbers(5, 1, false), (V{3}));
}

TEST(Textures, EveryNumberFromOneToThirtyNamesOnePicture) {
    ASSERT_EQ(textureTable().size(), 30u);
    for (uint32_t n = 1; n <= 30; ++n) EXPECT_NE(textureResource(n), nullptr) << n;
    EXPECT_STREQ(textureResource(17), ":/images/wallbofr.png");
    EXPECT_STREQ(textureResource(16), ":/images/walltop.png");
    EXPECT_EQ(textureResource(0), nullptr);
    EXPECT_EQ(textureResource(icon_texture_base + 1), nullptr);
    ASSERT_EQ(beamTextureLayers().size(), 11u);
    EXPECT_STREQ(beamTextureLayers()[10], ":/WhiteForLens.png");
}

// The pictures the program draws itself, under the names of the table: the sizes the beam
// texture array and the room expect, the wall and plain colours exact, the shapes where they
// belong (light at the rim of a ring, none inside or outside it).
TEST(Textures, EveryTableEntryHasAPictureOfItsSize) {
    for (const TextureEntry& e : textureTable()) {
        const QImage picture = load_picture(QString::fromLatin1(e.resource));
        ASSERT_FALSE(picture.isNull()) << e.resource;
        const bool shape = e.number <= 14;
        const QSize size = e.number == 5 ? QSize(256, 64) : e.number == 4 ? QSize(1024, 512) : shape ? QSize(512, 512) : QSize(1, 1);
        EXPECT_EQ(picture.size(), size) << e.resource;
    }
    // The watermark: the name's first dot (the Q's top bar) half-clear white, the ground clear.
    const QImage mark = builtin_picture(":/WaterMark");
    EXPECT_EQ(mark.pixel(5 + 6 + 2, 11 + 2), qRgba(255, 255, 255, 128));
    EXPECT_EQ(qAlpha(mark.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(mark.pixel(5 + 2, 11 + 2)), 0);   // the Q's rounded corner
    for (const char* layer : beamTextureLayers()) EXPECT_EQ(builtin_picture(layer).size(), QSize(512, 512)) << layer;
    struct Colour {
        const char* name;
        QRgb rgb;
    };
    for (const Colour& c : {Colour{":/images/wallback.png", qRgb(74, 74, 79)}, Colour{":/images/walltop.png", qRgb(43, 43, 46)},
                            Colour{":/images/wallbofr.png", qRgb(87, 87, 92)}, Colour{":/images/wallside.png", qRgb(48, 48, 51)},
                            Colour{":/colours/grey05.png", qRgb(13, 13, 13)}, Colour{":/colours/orange.png", qRgb(255, 128, 0)},
                            Colour{":/colours/datumblue.png", qRgb(60, 60, 255)}})
        EXPECT_EQ(builtin_picture(c.name).pixel(0, 0) | 0xFF000000u, c.rgb) << c.name;
    // Alpha along the middle row at a fraction of the radius from the centre.
    const auto alpha = [](const char* name, float r) {
        const QImage p = builtin_picture(name);
        return qAlpha(p.pixel(std::min(511, int(256 + r * 256)), 256));
    };
    EXPECT_EQ(alpha(":/HiResSpot.png", 0), 255);
    EXPECT_EQ(alpha(":/HiResSpot.png", 0.9f), 255);
    EXPECT_EQ(alpha(":/HiResSpot.png", 1.0f), 0);
    EXPECT_EQ(alpha(":/HiResWash.png", 0.3f), 255);
    EXPECT_GT(alpha(":/HiResWash.png", 0.5f), 240);
    EXPECT_LT(alpha(":/HiResWash.png", 0.9f), 40);
    EXPECT_GT(alpha(":/HiResBeam.png", 0), alpha(":/HiResBeam.png", 0.5f) + 120);
    EXPECT_EQ(alpha(":/BeamRing4-2.png", 0.1f), 0);
    EXPECT_EQ(alpha(":/BeamRing4-2.png", 0.375f), 255);
    EXPECT_EQ(alpha(":/BeamRing4-2.png", 0.8f), 0);
    EXPECT_EQ(alpha(":/BeamRing2-2.png", 0.75f), 255);
    EXPECT_EQ(alpha(":/BeamRing3-1.png", 0), 255);
    EXPECT_EQ(alpha(":/BeamRing3-1.png", 0.5f), 0);
    EXPECT_TRUE(builtin_picture(":/no/such/picture.png").isNull());
}

}  // namespace

#include "vis/preview_images.h"

namespace {

TEST(PreviewImages, OnlyNumbersUpToFiftyGetOneEntryEach) {
    Vis::PreviewImageMap map;
    map.request(3);
    map.request(3);
    map.request(51);
    map.request(50);
    map.request(0);
    map.addRequested();
    Vis::PreviewImage e;
    EXPECT_TRUE(map.entry(3, e));
    EXPECT_TRUE(map.entry(50, e));
    EXPECT_FALSE(map.entry(51, e));
    EXPECT_TRUE(map.entry(0, e));   // the slot of no media server: an entry that never shows a picture
    ASSERT_TRUE(map.entry(3, e));
    EXPECT_EQ(e.texture, 0u);   // nothing shown before a picture came
    EXPECT_EQ(map.requested().size(), 5u);   // the requests stay
}

// A form's draw looks its server's preview up: the first look makes the entry, without a texture.
TEST(PreviewImages, TheFirstLookAtAServersPreviewMakesItsEntry) {
    Vis::PreviewImageMap map;
    Vis::PreviewImage e;
    EXPECT_FALSE(map.entry(7, e));
    EXPECT_EQ(map.displayedTexture(7), 0u);
    ASSERT_TRUE(map.entry(7, e));
    EXPECT_EQ(e.width, 128);
    EXPECT_EQ(e.height, 128);
    EXPECT_EQ(e.texture, 0u);
    EXPECT_EQ(map.displayedTexture(51), 0u);
    EXPECT_FALSE(map.entry(51, e));
}

}  // namespace
