#pragma once
// The small interfaces through which the output window drives its drawing steps, and the ordered
// list of drawing steps that a frame buffer or the window renders.
#include "media/src/media_types.h"

#include <QMatrix4x4>
#include <QOpenGLContext>
#include <QSurface>
#include <memory>
#include <vector>

class GridMesh;

struct RenderContext {
    std::shared_ptr<QOpenGLContext> context;
    QSurface* surface = nullptr;
    // Makes the context current on its surface; false when there is none.
    bool makeCurrent() const { return context && surface && context->makeCurrent(surface); }
};

class Enableable {
public:
    virtual ~Enableable() = default;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool on) = 0;
};

class EnableableFlag : public Enableable {
public:
    bool isEnabled() const override { return enabled_; }
    void setEnabled(bool on) override { enabled_ = on; }

private:
    bool enabled_ = false;
};

class Renderable {
public:
    virtual ~Renderable() = default;
    virtual void render(const QMatrix4x4& matrix, SequenceNumber sequence) = 0;
};

class MeshUser {
public:
    virtual ~MeshUser() = default;
    virtual void setVertexMesh(std::shared_ptr<GridMesh> mesh) = 0;
    virtual void updateMesh() = 0;
};

class RenderTarget {
public:
    virtual ~RenderTarget() = default;
    virtual void begin() = 0;
    virtual void renderAll(const QMatrix4x4& matrix, SequenceNumber sequence) {
        for (const auto& member : members_) {
            std::shared_ptr<Renderable> keep = member;
            keep->render(matrix, sequence);
        }
    }
    virtual void end() = 0;
    virtual const LayerContext& context() const = 0;
    void add(std::shared_ptr<Renderable> member) { members_.push_back(std::move(member)); }
    void clearMembers() { members_.clear(); }
    const std::vector<std::shared_ptr<Renderable>>& members() const { return members_; }

private:
    std::vector<std::shared_ptr<Renderable>> members_;
};
