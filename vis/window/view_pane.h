#pragma once
// A 3D pane of the visualiser window: one 3D view of a room slot under the pane's tool bar, with
// its "3D View" menu (mouse mode, reset, fit, projection) and its "Source" menu.
#include <QPointer>
#include <memory>

#include "vis/window/window_child.h"

class QActionGroup;
class QLabel;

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
    // The name over the view, telling which console a multi-view layout shows there (none when empty).
    void setOutputName(const QString& name);
    QString outputName() const;

    QActionGroup* modeActions() const { return modeGroup_; }
    QActionGroup* projectionActions() const { return projectionGroup_; }
    QActionGroup* sourceActions() const { return sourceGroup_; }

private:
    void buildMenus();

    int slot_;
    QActionGroup* modeGroup_ = nullptr;
    QActionGroup* projectionGroup_ = nullptr;
    QActionGroup* sourceGroup_ = nullptr;
    QPointer<View> view_;
    QLabel* name_ = nullptr;
    std::shared_ptr<Settings> settings_;
};

}  // namespace Vis
