/*
 * Holds the fixed lists that tie texture numbers and array layers to picture resources, and picks
 * lens textures for a body type as numbers from the first list. The lists are built on first use
 * and stay unchanged, so references and resource pointers remain valid. The file check at the end
 * is independent of them.
 */
#include "vis/textures.h"

#include "vis/vis_hooks.h"

#include <algorithm>

#include <QFileInfo>


namespace Vis {

// Rows are not in number order: 17 stands before 15, so index 14 holds number 17. Search by
// number, as textureResource() does, instead of indexing.
const std::vector<TextureEntry>& textureTable() {
    static const std::vector<TextureEntry> table = {
        {1, ":/HiResSpot.png"},           {2, ":/HiResWash.png"},          {3, ":/HiResBeam.png"},
        {4, ":/TransBack.png"},           {5, ":/WaterMark"},              {6, ":/BeamRing4-1.png"},
        {7, ":/BeamRing4-2.png"},         {8, ":/BeamRing4-3.png"},        {9, ":/BeamRing4-4.png"},
        {10, ":/BeamRing3-1.png"},        {11, ":/BeamRing3-2.png"},       {12, ":/BeamRing3-3.png"},
        {13, ":/BeamRing2-1.png"},        {14, ":/BeamRing2-2.png"},       {17, ":/images/wallbofr.png"},
        {15, ":/images/wallback.png"},    {18, ":/images/wallside.png"},   {16, ":/images/walltop.png"},
        {19, ":/colours/black.png"},      {20, ":/colours/grey05.png"},    {21, ":/colours/grey10.png"},
        {22, ":/colours/grey15.png"},     {23, ":/colours/grey20.png"},    {24, ":/colours/grey60.png"},
        {25, ":/colours/grey80.png"},     {26, ":/colours/white.png"},     {27, ":/colours/red.png"},
        {28, ":/colours/orange.png"},     {29, ":/colours/green.png"},     {30, ":/colours/datumblue.png"},
    };
    return table;
}

const char* textureResource(uint32_t number) {
    for (const TextureEntry& e : textureTable())
        if (uint32_t(e.number) == number) return e.resource;
    return nullptr;
}

// The position is the layer number, which differs from the texture number: ":/BeamRing4-1.png" is
// layer 1 here but number 6 in the table. Inserting an entry shifts every layer after it.
const std::vector<const char*>& beamTextureLayers() {
    static const std::vector<const char*> layers = {
        ":/HiResSpot.png",   ":/BeamRing4-1.png", ":/BeamRing4-2.png", ":/BeamRing4-3.png",
        ":/BeamRing4-4.png", ":/BeamRing3-1.png", ":/BeamRing3-2.png", ":/BeamRing3-3.png",
        ":/BeamRing2-1.png", ":/BeamRing2-2.png", ":/WhiteForLens.png",
    };
    return layers;
}

std::vector<uint32_t> lensTextureNumbers(unsigned bodyType, int ringCount, bool reversed) {
    // Above 15 the list is empty, while an unlisted type up to 15 falls to the default: 16 gives
    // {}, 0 gives {2}.
    if (bodyType > 15) return {};
    switch (bodyType) {
        case 3: case 9: case 10: return {1};
        case 5: return {3};
        case 7: {
            std::vector<uint32_t> rings;
            if (ringCount == 4) rings = {6, 7, 8, 9};
            else if (ringCount == 3) rings = {10, 11, 12};
            else if (ringCount == 2) rings = {13, 14};
            else return {3};
            // Three rings reversed give {12, 11, 10}; the single-texture results ignore the flag.
            if (reversed) std::reverse(rings.begin(), rings.end());
            return rings;
        }
        default: return {2};
    }
}

}  // namespace Vis

bool vis_file_exists(const QString& path) {
    const QByteArray bytes = path.toUtf8();
    const QString p = QString::fromUtf8(bytes);
    if (p.isEmpty()) return false;
    // The hook is optional and runs before the check, so a file it puts in place is counted; its
    // outcome is judged only by the check below, which also turns down directories.
    if (vis_hooks().fetch_console_file && !p.startsWith(QLatin1String(":/"))) vis_hooks().fetch_console_file(bytes.constData());
    return QFileInfo(p).isFile();
}
