#pragma once
// Equally sized pictures as the layers of one 2D array texture: the shader path keeps its beam
// and lens shapes in one, so a lens picks its shape by layer number. Render thread only, with the
// context current.
#include <QString>

class QOpenGLFunctions_3_3_Core;

namespace Vis {

struct TextureArray {
    TextureArray(int layers, int width, int height) : layers(layers), width(width), height(height) {}
    // Logs when the texture still exists: it cannot be freed without the context.
    ~TextureArray();
    TextureArray(const TextureArray&) = delete;
    TextureArray& operator=(const TextureArray&) = delete;

    // Storage for every layer in the internal format, no pictures yet.
    void create(QOpenGLFunctions_3_3_Core& gl, int internalFormat);
    // The picture at the path (a built-in one by its name) into the layer; the caller binds the
    // array. A picture that cannot be read or is not the array's size is logged and leaves the
    // layer as it was.
    bool loadLayer(QOpenGLFunctions_3_3_Core& gl, int layer, const QString& path);
    void destroy(QOpenGLFunctions_3_3_Core& gl);

    int layers, width, height;
    unsigned texture = 0;
};

// The beam and lens shapes, in the layer order the lenses' layer numbers count.
void loadBeamTextures(QOpenGLFunctions_3_3_Core& gl, TextureArray& array);

}  // namespace Vis
