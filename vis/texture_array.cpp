/*
 * Allocates a 2D array texture and fills it with one picture per layer. create() comes first,
 * because it reserves the storage loadLayer() writes into; loadBeamTextures() binds the array once
 * around its whole run of loads. destroy() must run before the object goes, while the context is
 * still current.
 */
#include "vis/texture_array.h"

#include <iterator>

#include <QOpenGLFunctions_3_3_Core>

#include "core/input/console_log.h"
#include "vis/builtin_pictures.h"
#include "vis/texture_store.h"
#include "vis/textures.h"

namespace Vis {

TextureArray::~TextureArray() {
    if (texture) log_printf_plain("TextureArray destructor called before destroy().");
}

void TextureArray::create(QOpenGLFunctions_3_3_Core& gl, int internalFormat) {
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, texture);
    gl.glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, internalFormat, width, height, layers, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Only level 0 exists and GL's default minifying filter expects mipmaps: without a plain
    // linear filter the array would be incomplete for sampling.
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
}

bool TextureArray::loadLayer(QOpenGLFunctions_3_3_Core& gl, int layer, const QString& path) {
    const QImage picture = load_picture(path);
    if (picture.isNull()) {
        log_printf_plain("Could not load %s for level %i.", path.toLocal8Bit().constData(), layer);
        return false;
    }
    // The upload below reads width x height x 4 bytes whatever the picture's own size, so a
    // smaller one would be read past its end.
    if (picture.width() != width || picture.height() != height) {
        log_printf_plain("Image %s is wrong size for texture array, should be %ix%i", path.toLocal8Bit().constData(), width,
                         height);
        return false;
    }
    const QImage bytes = gl_image(picture);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, layer, width, height, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes.constBits());
    return true;
}

void TextureArray::destroy(QOpenGLFunctions_3_3_Core& gl) {
    if (texture) gl.glDeleteTextures(1, &texture);
    // Zero makes a second call do nothing and keeps the destructor quiet.
    texture = 0;
}

void loadBeamTextures(QOpenGLFunctions_3_3_Core& gl, TextureArray& array) {
    const std::vector<const char*>& layers = beamTextureLayers();
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, array.texture);
    // A failed layer is skipped without shifting the rest: i stays the layer number.
    for (int i = 0; i < int(layers.size()); ++i) array.loadLayer(gl, i, QString::fromLatin1(layers[size_t(i)]));
    gl.glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
}

}  // namespace Vis
