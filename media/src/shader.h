#pragma once
// The base of every GL drawing step of the media engine: one shared GLSL program, a vertex array
// with a position and a texture-coordinate buffer laid out as grid meshes, and one draw call.
// Subclasses set their own uniforms. Built and used on the thread that owns the output window's
// context, with that context current.
#include "media/src/grid_mesh.h"
#include "media/src/render_target.h"

#include <QObject>
#include <QOpenGLFunctions_3_2_Core>
#include <QOpenGLShaderProgram>
#include <memory>

// One named attribute or uniform of a program and the value a subclass keeps for it.
class ShaderVariable {
public:
    enum Kind { ATTRIBUTE, UNIFORM };
    ShaderVariable(QOpenGLShaderProgram* program, const char* name, Kind kind);
    ShaderVariable(QOpenGLShaderProgram* program, const char* name, float initial);
    ShaderVariable(QOpenGLShaderProgram* program, const char* name, int initial);

    int location() const { return location_; }
    const char* name() const { return name_; }
    float f = 0;
    int i = 0;
    // Sets the uniform from the stored value (float or integer as built).
    void apply() const;

private:
    QOpenGLShaderProgram* program_;
    const char* name_;
    int location_;
    bool integer_ = false;
};

// One compiled program per pair of resource names, shared by every drawing step that uses it.
QOpenGLShaderProgram* acquire_shader_program(const char* vertexResource, const char* fragmentResource);
void release_shader_program(QOpenGLShaderProgram* program);
int shader_program_cache_size();

class Shader : public QObject, public virtual Enableable, public virtual Renderable, public MeshUser, protected QOpenGLFunctions_3_2_Core {
    Q_OBJECT
public:
    Shader(const LayerContext& context, const char* name, const char* vertexResource, const char* fragmentResource);
    ~Shader() override;

    void render(const QMatrix4x4& matrix, SequenceNumber sequence) override;
    bool isEnabled() const override { return enabled_; }
    void setEnabled(bool on) override { enabled_ = on; }
    void setVertexMesh(std::shared_ptr<Mesh> mesh) override;
    void updateMesh() override;

    QOpenGLShaderProgram* program() const { return program_; }
    int vertexCount() const { return vertex_count_; }
    const std::shared_ptr<Mesh>& vertexMesh() const { return vertex_mesh_; }
    // False when the GL functions could not be resolved; such a step never draws.
    bool usable() const { return resolved_; }

protected:
    virtual void setUniforms() = 0;
    void setupMeshes(int positionLocation, int textureLocation, unsigned size, unsigned scale = 1);
    void setAttribute(int location, int components, int strideFloats, int offsetFloats);
    void setDrawRange(int vertexCount, GLenum mode);
    GLuint vertexArray() const { return vao_; }
    GLuint buffer(int n) const { return buffers_[n]; }

    LayerContext context_;
    QOpenGLShaderProgram* program_ = nullptr;
    ShaderVariable matrix_{nullptr, "matrix", ShaderVariable::UNIFORM};

private:
    void fillBuffer(GLuint buffer, const Mesh& mesh, int location);

    bool resolved_ = false;
    GLuint vao_ = 0;
    GLuint buffers_[2] = {0, 0};
    bool enabled_ = false;
    std::shared_ptr<Mesh> vertex_mesh_;
    std::unique_ptr<Mesh> texture_mesh_;
    int position_location_ = -1;
    int texture_location_ = -1;
    int vertex_count_ = 0;
    GLenum primitive_ = GL_TRIANGLES;
};
