/*
 * Keeps a reference-counted cache of GLSL programs and implements the drawing step that borrows
 * one from it. The constructor takes a program, links it through its first bind and creates a
 * vertex array with two buffers. setupMeshes() then fills those buffers and sets the draw range,
 * and render() replays that recorded state with the subclass's uniforms. If the GL functions
 * cannot be resolved, resolved_ stays false, and construction, drawing, mesh uploads and
 * destruction all turn into early returns.
 */
#include "media/src/shader.h"

#include "media/src/gl_checks.h"
#include "media/src/media_log.h"

#include <QFile>
#include <QOpenGLContext>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The two resource names together are the key. uses counts the acquire calls not yet matched by a
// release, and the entry owns the program until that count reaches 0.
struct ProgramEntry {
    std::string vertex, fragment;
    QOpenGLShaderProgram* program;
    int uses;
};

// Used from the GUI thread only, like all GL state.
std::vector<ProgramEntry>& program_cache() {
    static std::vector<ProgramEntry> cache;
    return cache;
}

}  // namespace

QOpenGLShaderProgram* acquire_shader_program(const char* vertexResource, const char* fragmentResource) {
    for (ProgramEntry& e : program_cache())
        if (e.vertex == vertexResource && e.fragment == fragmentResource) {
            ++e.uses;
            return e.program;
        }
    // A compile error is only logged. The program is cached and returned all the same, so callers
    // get a non-null pointer, and later requests for the same pair share it without compiling
    // again.
    auto* program = new QOpenGLShaderProgram;
    if (!program->addShaderFromSourceFile(QOpenGLShader::Vertex, vertexResource))
        media_log(LogCategory::F, "Shader error: %s", program->log().toUtf8().constData());
    if (!program->addShaderFromSourceFile(QOpenGLShader::Fragment, fragmentResource))
        media_log(LogCategory::F, "Shader error: %s", program->log().toUtf8().constData());
    program_cache().push_back({vertexResource, fragmentResource, program, 1});
    return program;
}

// Two steps sharing a program leave uses at 2: the first release makes it 1 and keeps the program,
// the second deletes it. Deleting frees GL objects, so the context must be current, which
// ~Shader() sees to beforehand. A pointer not in the cache is ignored.
void release_shader_program(QOpenGLShaderProgram* program) {
    auto& cache = program_cache();
    for (auto it = cache.begin(); it != cache.end(); ++it)
        if (it->program == program) {
            if (--it->uses == 0) {
                delete it->program;
                cache.erase(it);
            }
            return;
        }
}

int shader_program_cache_size() { return int(program_cache().size()); }

// The location is looked up once, here, so the program must already be linked. A null program
// gives -1, as Qt does for a name the linked program does not use. The name pointer is kept, not
// copied, so it must outlive the variable; a string literal does.
ShaderVariable::ShaderVariable(QOpenGLShaderProgram* program, const char* name, Kind kind)
    : program_(program), name_(name),
      location_(!program ? -1 : kind == ATTRIBUTE ? program->attributeLocation(name) : program->uniformLocation(name)) {}

ShaderVariable::ShaderVariable(QOpenGLShaderProgram* program, const char* name, float initial)
    : ShaderVariable(program, name, UNIFORM) {
    f = initial;
}

ShaderVariable::ShaderVariable(QOpenGLShaderProgram* program, const char* name, int initial)
    : ShaderVariable(program, name, UNIFORM) {
    i = initial;
    integer_ = true;
}

// Qt writes to the program currently bound, so call this between bind() and release(), as from
// setUniforms(). A location of -1 makes it do nothing.
void ShaderVariable::apply() const {
    if (location_ < 0) return;
    if (integer_)
        program_->setUniformValue(location_, i);
    else
        program_->setUniformValue(location_, f);
}

Shader::Shader(const LayerContext& context, const char* name, const char* vertexResource, const char* fragmentResource)
    : context_(LayerContext().assignNamed(context, name)) {
    // Resolving without a current context would crash inside Qt.
    if (!QOpenGLContext::currentContext() || !initializeOpenGLFunctions()) {
        gl_initialisation_failed(4);
        return;
    }
    resolved_ = true;
    program_ = acquire_shader_program(vertexResource, fragmentResource);
    // QOpenGLShaderProgram links on its first bind. Binding has to come before the matrix lookup,
    // since locations exist only after linking; subclasses can look up their own variables once
    // this constructor has run.
    program_->bind();
    matrix_ = ShaderVariable(program_, "matrix", ShaderVariable::UNIFORM);
    glGenVertexArrays(1, &vao_);
    glGenBuffers(2, buffers_);
    CHECK_GL(190);
}

Shader::~Shader() {
    if (!resolved_) return;
    // GL deletes objects from whichever context is current, so this step's own context is selected
    // before its buffers, vertex array and perhaps the program go.
    if (context_.render) context_.render->makeCurrent();
    glDeleteBuffers(2, buffers_);
    glDeleteVertexArrays(1, &vao_);
    release_shader_program(program_);
}

void Shader::render(const QMatrix4x4& matrix, SequenceNumber) {
    const bool log = media_log_enabled(LogCategory::R);
    if (!enabled_ || !resolved_) {
        if (log) media_log_tagged(LogCategory::R, context_.letter, "    %s (skipping)", context_.name);
        return;
    }
    if (log) media_log_tagged(LogCategory::R, context_.letter, "    %s rendering", context_.name);
    program_->bind();
    // A program without a "matrix" uniform is drawn without one.
    if (matrix_.location() != -1) program_->setUniformValue(matrix_.location(), matrix);
    setUniforms();
    glBindVertexArray(vao_);
    if (vertex_count_ > 0) glDrawArrays(primitive_, 0, vertex_count_);
    glBindVertexArray(0);
    program_->release();
    CHECK_GL(200);
}

void Shader::fillBuffer(GLuint buffer, const Mesh& mesh, int location) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, mesh.triangleBytes(), mesh.triangles(), GL_DYNAMIC_DRAW);
    setAttribute(location, 2, 2, 0);
}

// Builds both grids and uploads them. Scale 1 puts positions at -1 to 1 and texture coordinates at
// 0 to 1; scale 2 gives -2 to 2 and -0.5 to 1.5, so the picture keeps its place while the grid
// reaches beyond it. A positionLocation of -1 keeps the present vertex mesh and its location.
void Shader::setupMeshes(int positionLocation, int textureLocation, unsigned size, unsigned scale) {
    if (!resolved_) return;
    if (positionLocation != -1) {
        position_location_ = positionLocation;
        vertex_mesh_ = std::make_shared<Mesh>(size, size);
        vertex_mesh_->resize(size, size);
        vertex_mesh_->setRect(-double(scale), -double(scale), 2.0 * scale, 2.0 * scale);
    }
    texture_location_ = textureLocation;
    texture_mesh_ = std::make_unique<Mesh>(size, size);
    texture_mesh_->resize(size, size);
    texture_mesh_->setRect(0.5 - scale / 2.0, 0.5 - scale / 2.0, scale, scale);
    glBindVertexArray(vao_);
    if (vertex_mesh_) fillBuffer(buffers_[0], *vertex_mesh_, position_location_);
    fillBuffer(buffers_[1], *texture_mesh_, texture_location_);
    glBindVertexArray(0);
    vertex_count_ = vertex_mesh_ ? vertex_mesh_->vertexCount() : 0;
    primitive_ = GL_TRIANGLES;
    CHECK_GL(210);
}

// Stride and offset count floats of 4 bytes: a stride of 2 becomes 8 bytes. GL records the pointer
// in the bound vertex array against the bound GL_ARRAY_BUFFER, so both must be bound before the
// call.
void Shader::setAttribute(int location, int components, int strideFloats, int offsetFloats) {
    if (location < 0) return;
    glEnableVertexAttribArray(GLuint(location));
    glVertexAttribPointer(GLuint(location), components, GL_FLOAT, GL_FALSE, strideFloats * 4,
                          reinterpret_cast<const void*>(intptr_t(offsetFloats * 4)));
}

void Shader::setDrawRange(int vertexCount, GLenum mode) {
    vertex_count_ = vertexCount;
    primitive_ = mode;
}

void Shader::setVertexMesh(std::shared_ptr<Mesh> mesh) {
    vertex_mesh_ = std::move(mesh);
    if (!vertex_mesh_) return;
    if (texture_mesh_ &&
        (texture_mesh_->columns() != vertex_mesh_->columns() || texture_mesh_->rows() != vertex_mesh_->rows())) {
        if (media_log_enabled(LogCategory::D))
            media_log(LogCategory::D, "Shader::setVertexMesh() vertex=%d, texture=%d, resizing tex",
                      int(vertex_mesh_->columns()), int(texture_mesh_->columns()));
        // Both buffers are drawn with one vertex count, so the texture grid has to match the
        // vertex grid. The -1 keeps the mesh just set, and setupMeshes() uploads it too.
        setupMeshes(-1, texture_location_, vertex_mesh_->columns(), 1);
        return;
    }
    updateMesh();
}

void Shader::updateMesh() {
    if (!resolved_ || !vertex_mesh_) return;
    if (context_.render) context_.render->makeCurrent();
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
    // Overwrites storage that fillBuffer() allocated, without growing it, so the mesh must not
    // hold more data than at that upload.
    glBufferSubData(GL_ARRAY_BUFFER, 0, vertex_mesh_->triangleBytes(), vertex_mesh_->triangles());
    setAttribute(position_location_, 2, 2, 0);
    glBindVertexArray(0);
}
