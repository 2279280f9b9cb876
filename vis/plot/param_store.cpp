/*
 * Restores saved settings into a newly built scene and view, then listens to their change signals
 * so that the saved values stay current until disconnectPlot drops the connections.
 */
#include "vis/plot/param_store.h"

#include <QScrollBar>

#include "vis/plot/plot_view.h"
#include "vis/plot/scene.h"

namespace Plot {

void ParamStore::connectScene(Scene* s) {
    scene = s;
    if (!s) return;
    // Values go in before the connections are made, so signals raised while restoring cannot write
    // half-restored settings back into the store.
    s->setFilterAndElevation(filterAndElevation);
    s->setGroup(group);
    s->setAttachObject(attachObject);
    s->setSelectMode(selectMode);
    s->setDisplayMode(displayMode);
    auto view_of = [this] {
        // Either signal rewrites both halves: elevation 1 with filter 3 is stored as 0x0103. The
        // guarded pointer turns null once the scene is destroyed.
        if (scene) filterAndElevation = uint16_t((scene->elevation << 8) | scene->filter);
    };
    connections.push_back(connect(s, &Scene::elevationChanged, this, view_of));
    connections.push_back(connect(s, &Scene::filterChanged, this, view_of));
    connections.push_back(connect(s, &Scene::groupChanged, this, [this](uint16_t g) { group = g; }));
    connections.push_back(connect(s, &Scene::attachObjectChanged, this, [this](uint id) { attachObject = id; }));
    connections.push_back(connect(s, &Scene::displayModeChanged, this, [this](DisplayMode d) { displayMode = d; }));
    connections.push_back(connect(s, &Scene::selectModeChanged, this, [this](SelectMode m) { selectMode = m; }));
}

void ParamStore::connectView(View* v) {
    if (!v) return;
    // Zoom comes before scrolling because the scroll bars' ranges depend on the scale.
    v->setScaleFactor(scaleFactor, false);
    v->setHScroll(int(hScroll));
    v->setVScroll(int(vScroll));
    connections.push_back(connect(v, &View::scaleFactorChanged, this, [this](float f) { scaleFactor = f; }));
    connections.push_back(connect(v->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int x) { hScroll = float(x); }));
    connections.push_back(connect(v->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int y) { vScroll = float(y); }));
}

void ParamStore::disconnectPlot() {
    for (auto& c : connections) disconnect(c);
    connections.clear();
}

}  // namespace Plot
