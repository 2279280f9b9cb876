#pragma once
// What the camera and mouse mode of a 3D pane position come back to when the visualiser window
// builds its panes again (every mode change does): the store copies every change as it happens,
// outlives the panes, and puts its values into the next view of the same position before it
// listens to that view. A store that never saw a view adopts the first one's camera.
#include <cstdint>
#include <vector>

#include <QObject>

namespace Vis {

class View;

class WidgetParamStore : public QObject {
    Q_OBJECT
public:
    explicit WidgetParamStore(QObject* parent = nullptr) : QObject(parent) {}

    bool empty() const;

    float targetX = 0, targetY = 0, targetZ = 0;
    float azimuth = 0, elevation = 0, distance = 0;
    float zoom = 0;
    uint8_t selectMode = 0;

public Q_SLOTS:
    void connectWidget(Vis::View* view);
    void initWidget(Vis::View* view);
    void disconnectVis();

private:
    std::vector<QMetaObject::Connection> connections;
};

}  // namespace Vis
