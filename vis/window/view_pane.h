#pragma once
// A 3D pane of the visualiser window: one 3D view of a room slot under the pane's tool bar.
#include <QPointer>
#include <memory>

#include "vis/window/window_child.h"

namespace Vis {

class Settings;
class View;

class ViewPane : public WindowChild {
    Q_OBJECT
public:
    ViewPane(int slot, bool newRendering, QWidget* parent = nullptr);
    ~ViewPane() override;

    int slot() const { return slot_; }
    View* view() const;

private:
    int slot_;
    QPointer<View> view_;
    std::shared_ptr<Settings> settings_;
};

}  // namespace Vis
