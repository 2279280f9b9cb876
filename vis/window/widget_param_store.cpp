/*
 * Carries camera values from one view to the next. connectWidget first settles which side holds
 * the values, through initWidget, and then subscribes to the view's change signals; disconnectVis
 * ends the subscriptions, so a view that lives on no longer writes here.
 */
#include "vis/window/widget_param_store.h"

#include <QVector3D>

#include "vis/view/view.h"

namespace Vis {

bool WidgetParamStore::empty() const {
    // selectMode has no say here: a store holding nothing but a mode still counts as empty and
    // takes over the view's values. A zoom above 0 alone makes it filled.
    return QVector3D(targetX, targetY, targetZ).length() == 0 && QVector3D(azimuth, elevation, distance).length() == 0 && !(zoom > 0);
}

void WidgetParamStore::initWidget(View* view) {
    if (!view) return;
    if (!empty()) {
        view->setTargetX(targetX);
        view->setTargetY(targetY);
        view->setTargetZ(targetZ);
        view->setAzimuth(azimuth);
        view->setElevation(elevation);
        view->setDistance(distance);
        view->setZoom(zoom);
        view->setSelectMode(SelectMode(selectMode));
        return;
    }
    const OrbitCamera& c = view->camera;
    targetX = c.targetX, targetY = c.targetY, targetZ = c.targetZ;
    azimuth = c.azimuth, elevation = c.elevation, distance = c.distance;
    zoom = c.zoom;
    selectMode = uint8_t(view->selectMode);
}

void WidgetParamStore::connectWidget(View* view) {
    if (!view) return;
    // Before the connections, so the setters' signals do not come back into this store.
    initWidget(view);
    // Pairs a signal with the field it updates; the connection is kept for disconnectVis.
    auto keep = [this, view](void (View::*signal)(float), float WidgetParamStore::*field) {
        connections.push_back(connect(view, signal, this, [this, field](float v) { this->*field = v; }));
    };
    keep(&View::targetXChanged, &WidgetParamStore::targetX);
    keep(&View::targetYChanged, &WidgetParamStore::targetY);
    keep(&View::targetZChanged, &WidgetParamStore::targetZ);
    keep(&View::azimuthChanged, &WidgetParamStore::azimuth);
    keep(&View::elevationChanged, &WidgetParamStore::elevation);
    keep(&View::distanceChanged, &WidgetParamStore::distance);
    keep(&View::zoomChanged, &WidgetParamStore::zoom);
    connections.push_back(connect(view, &View::selectModeChanged, this, [this](int m) { selectMode = uint8_t(m); }));
}

void WidgetParamStore::disconnectVis() {
    for (const QMetaObject::Connection& c : connections) disconnect(c);
    connections.clear();
}

}  // namespace Vis
