// The texture table and the lens textures of each fixture body.
#include <gtest/gtest.h>

#include <cstring>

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

}  // namespace

#include "vis/preview_images.h"

namespace {

TEST(PreviewImages, OnlyServersOneToFiftyGetOneEntryEach) {
    Vis::PreviewImageMap map;
    map.request(3);
    map.request(3);
    map.request(51);
    map.request(50);
    map.request(0);
    map.addRequested();
    Vis::PreviewEntry e;
    EXPECT_TRUE(map.entry(3, e));
    EXPECT_TRUE(map.entry(50, e));
    EXPECT_FALSE(map.entry(51, e));
    EXPECT_FALSE(map.entry(0, e));
    EXPECT_EQ(e.displayedTexture, 0u);   // nothing shown before a picture came
    EXPECT_EQ(map.requested().size(), 5u);   // the requests stay
}

}  // namespace
