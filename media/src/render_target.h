#pragma once
// The small interfaces through which the output window drives its drawing steps, and the ordered
// list of drawing steps that a frame buffer or the window renders.
#include "media/src/media_log.h"
#include "media/src/media_types.h"

#include <QElapsedTimer>
#include <QMatrix4x4>
#include <QOpenGLContext>
#include <QSharedPointer>
#include <QSurface>
#include <QVector>
#include <memory>
#include <mutex>
#include <vector>

class Mesh;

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
    virtual void setVertexMesh(std::shared_ptr<Mesh> mesh) = 0;
    virtual void updateMesh() = 0;
};

// Draws its ordered list of drawing steps into itself. The list is implicitly shared and may be
// refilled from another thread (the console's pixel-map feed attaches its targets from the engine
// thread) while a pass draws it, so it changes only under its lock: a pass holds the list it began
// with, so a step that adds to or clears the target while it draws changes the next pass only.
class RenderTarget {
public:
    using Members = QVector<QSharedPointer<Renderable>>;
    virtual ~RenderTarget() = default;
    virtual void begin() = 0;
    virtual void renderAll(const QMatrix4x4& matrix, SequenceNumber sequence) {
        const Members pass = members();
        for (const QSharedPointer<Renderable>& member : pass) {
            // A step that every other owner releases during its own call lives until it returns.
            QSharedPointer<Renderable> keep = member;
            keep->render(matrix, sequence);
        }
    }
    virtual void end() = 0;
    virtual const LayerContext& context() const = 0;
    // Appends a step; a null step is refused.
    void add(QSharedPointer<Renderable> member) {
        if (!member) return;
        std::lock_guard<std::mutex> lock(members_mutex_);
        members_.append(std::move(member));
    }
    void clear() {
        std::lock_guard<std::mutex> lock(members_mutex_);
        members_.clear();
    }
    Members members() const {
        std::lock_guard<std::mutex> lock(members_mutex_);
        return members_;
    }
    // Trace lines of a pass in category R, tagged with the target's layer letter.
    void logRenderStart(const QElapsedTimer& timer) const { logRender("start", timer); }
    void logRenderEnd(const QElapsedTimer& timer) const { logRender("end", timer); }

private:
    void logRender(const char* what, const QElapsedTimer& timer) const {
        if (!media_log_enabled(LogCategory::R)) return;
        const LayerContext& c = context();
        media_log_tagged(LogCategory::R, c.letter, "   %s render %s %d", c.name, what, int32_t(timer.elapsed()));
    }

    mutable std::mutex members_mutex_;
    Members members_;
};
