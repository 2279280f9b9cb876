#pragma once
// A 3D pane of the visualiser window: one 3D view of a room slot under the pane's tool bar, with
// its "3D View" menu (mouse mode, reset, fit, projection) and its "Source" menu. While the tool
// bar is hidden a thin bar over the view shows the source, the projection and the frame rate.
#include <QPointer>
#include <memory>

#include "vis/window/window_child.h"

class QAction;
class QActionGroup;
class QFrame;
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

    QActionGroup* modeActions() const { return modeGroup_; }
    QActionGroup* projectionActions() const { return projectionGroup_; }
    QActionGroup* sourceActions() const { return sourceGroup_; }
    // Offered only while the show folder holds the grid-plane marker file.
    QAction* createGridAction() const { return createGrid_; }
    QFrame* overlayBar() const { return overlayBar_; }
    QLabel* projectionLabel() const { return projectionLabel_; }
    QLabel* fpsLabel() const { return fpsLabel_; }
    QLabel* sourceLabel() const { return sourceLabel_; }

public Q_SLOTS:
    void showToolbar() override;
    void hideToolbar() override;
    // A new grid-from-plane dialog, shown without blocking; it lives until the pane goes.
    void gridFromPlaneDialog();

private:
    void buildMenus();
    void buildStatusLabels();
    void showProjection(int32_t projection);

    int slot_;
    QActionGroup* modeGroup_ = nullptr;
    QActionGroup* projectionGroup_ = nullptr;
    QActionGroup* sourceGroup_ = nullptr;
    QAction* createGrid_ = nullptr;
    QFrame* overlayBar_ = nullptr;
    QFrame* toolbarFrame_ = nullptr;
    QLabel* projectionLabel_ = nullptr;
    QLabel* fpsLabel_ = nullptr;
    QLabel* sourceLabel_ = nullptr;
    bool labelsPlaced_ = false;
    QPointer<View> view_;
    std::shared_ptr<Settings> settings_;
};

}  // namespace Vis
