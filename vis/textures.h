#pragma once
// Which picture each texture number names, the layers of the beam texture array, the lens
// textures of each fixture body, and the file check of pictures named in a console's layout.
#include <cstdint>
#include <vector>

#include <QString>

namespace Vis {

struct TextureEntry {
    int number;
    const char* resource;
};

// Texture numbers 1 to 30, in the order they are queued for loading.
const std::vector<TextureEntry>& textureTable();
// The resource of a texture number; null for 0, numbers above 30 and console icons.
const char* textureResource(uint32_t number);
// The 11 layers of the beam texture array, layer 0 first.
const std::vector<const char*>& beamTextureLayers();
// The lens texture numbers of a fixture body type, innermost first unless reversed.
std::vector<uint32_t> lensTextureNumbers(unsigned bodyType, int ringCount, bool reversed);

// Numbers up to this are the table's; picture files follow.
constexpr uint32_t texture_table_size = 30;
// Numbers above this are console icons, not table entries.
constexpr uint32_t icon_texture_base = 16777215;

}  // namespace Vis

// True when the path names an existing file or a ":/" resource.
bool vis_file_exists(const QString& path);
