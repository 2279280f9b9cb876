#pragma once
// The renderer's one store of vertices and 32-bit indices. After every room rebuild it starts with
// the built-in shapes (crosses, the beam volumes, a screen quad, a unit line); the object builders
// append behind them, and every object and beam is drawn through index ranges into it.
#include <cstddef>
#include <cstdint>
#include <vector>

class QOpenGLBuffer;

namespace Vis {

struct Vertex {
    float position[3] = {0, 0, 0};
    float texCoord[2] = {0, 0};
    float normal[3] = {0, 0, 0};
};
static_assert(sizeof(Vertex) == 32, "the GL vertex layout has a stride of 32 bytes");
static_assert(offsetof(Vertex, texCoord) == 12 && offsetof(Vertex, normal) == 20, "GL attribute offsets");

// Byte offsets into the index list; a range whose triOffset is 0 is empty, since index 0 is a
// dummy no range covers.
struct DrawRange {
    uint32_t triOffset = 0;
    int32_t triCount = 0;
    uint32_t lineOffset = 0;
    int32_t lineCount = 0;
    int32_t texture = 0;
    bool empty() const { return triOffset == 0; }
};
static_assert(sizeof(DrawRange) == 20, "five 32-bit words");

class GeometryBuffer {
public:
    GeometryBuffer();
    ~GeometryBuffer();
    GeometryBuffer(const GeometryBuffer&) = delete;
    GeometryBuffer& operator=(const GeometryBuffer&) = delete;

    // Empties the store and builds the built-in shapes again; the GL buffers stay.
    void reset();
    // GL side, on the thread holding the render context.
    void createBuffers(bool dynamic);
    void destroyBuffers();
    // Fills each buffer that binds with the whole store (each that does not is logged) and marks
    // the store uploaded either way.
    void upload();
    // Binds both buffers for drawing; each that does not bind is named in the log.
    bool bindBuffers();

    // Merges a part just appended behind `into` into it; a part not adjacent changes nothing.
    void appendRange(DrawRange& into, const DrawRange& next);
    // Joins consecutive parts into one range (triangles first, then lines) and re-points each part.
    DrawRange mergeRanges(std::vector<DrawRange>& parts);

    // Appends vertices and local indices (made absolute from the vertex count before the call);
    // returns the byte offset of the first appended index.
    uint32_t appendVertices(const std::vector<Vertex>& v);
    uint32_t appendIndices(const std::vector<uint32_t>& local, uint32_t base);
    uint32_t indexByteSize() const { return uint32_t(indices.size() * 4); }
    uint32_t vertexCount() const { return uint32_t(vertices.size()); }

    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    QOpenGLBuffer* vertexBuffer = nullptr;
    QOpenGLBuffer* indexBuffer = nullptr;
    bool uploaded = false;
    DrawRange crossSmall[3];
    DrawRange axisCross[3];
    DrawRange markerCrosses[6];
    DrawRange sliceStack;
    DrawRange unitCube;
    std::vector<DrawRange> unitCubeFaces;
    DrawRange fannedCube;
    std::vector<DrawRange> fannedCubeParts;
    DrawRange screenQuad;
    DrawRange unitLine;

private:
    void buildCross(DrawRange* out, float half, const int textures[3]);
    void buildCubes();
};

}  // namespace Vis
