#pragma once
// What a stage-plot pane's settings come back to when the visualiser window builds the pane again
// (every mode change does): filter and elevation, group, attach object, select and display mode,
// zoom and scroll. The store copies every change as it happens and outlives the panes.
#include <cstdint>
#include <vector>

#include <QObject>
#include <QPointer>

namespace Plot {

class Scene;
class View;

class ParamStore : public QObject {
    Q_OBJECT
public:
    explicit ParamStore(QObject* parent = nullptr) : QObject(parent) {}

    float scaleFactor = 1.0f;
    float hScroll = 0, vScroll = 0;
    uint16_t filterAndElevation = 0;
    uint16_t group = 0;
    // Whole: layout item ids run past 16 bits, and a cut id would attach the plot to another object.
    uint32_t attachObject = 0;
    uint8_t displayMode = 0;
    uint8_t selectMode = 0;

public Q_SLOTS:
    void connectScene(Plot::Scene* scene);
    void connectView(Plot::View* view);
    void disconnectPlot();

private:
    QPointer<Scene> scene;
    std::vector<QMetaObject::Connection> connections;
};

}  // namespace Plot
