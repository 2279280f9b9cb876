#pragma once
// A 3D pane of the visualiser window: one 3D view of a room slot under the pane's tool bar (mouse
// mode, fit, projection, the source chooser), with its "3D View" menu (fit, projection, room
// brightness, reset) and, where the source can be chosen, its "Source" menu. A pane of a fixed
// source names its output in the highlight colours instead. While the tool bar is hidden a thin
// bar over the view shows the source, the projection and the frame rate.
#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <memory>

#include "vis/settings.h"
#include "vis/view/view.h"
#include "vis/window/window_child.h"

class QComboBox;
class QFrame;

namespace Vis {

class Widget : public WindowChild {
    Q_OBJECT
public:
    // A following pane (the window's main one) shares the settings' projection, camera resets and
    // DMX camera; the others keep their own.
    Widget(int slot, std::shared_ptr<Settings> settings, bool followSettings, bool showSourceSelector, OpenGLVersion glVersion,
           QWidget* parent = nullptr);
    ~Widget() override;

    int slot() const { return slot_; }
    View* view() const;
    QString outputName() const;
    bool fixedSource() const { return fixedSource_; }
    QComboBox* sourceCombo() const;
    QAction* intensityAction() const { return intensity_; }

    QActionGroup* modeActions() const { return modeGroup_; }
    QActionGroup* projectionActions() const { return projectionGroup_; }
    QActionGroup* sourceActions() const { return sourceGroup_; }
    // In the tool bar only while the show folder holds the grid-plane marker file.
    QAction* createGridAction() const { return createGrid_; }
    QFrame* overlayBar() const { return overlayBar_; }
    QLabel* projectionLabel() const { return projectionLabel_; }
    QLabel* fpsLabel() const { return fpsLabel_; }
    QLabel* sourceLabel() const { return sourceLabel_; }

Q_SIGNALS:
    void outputNameChanged(const QString& newName);

public Q_SLOTS:
    // The projection actions follow a projection of the pane's own; a DMX camera disables them.
    void setProjection(ProjectionType projection);
    void setSource(Source source);
    void setViewIntensity(float intensity);
    // Light up a dark room, darken a lit one.
    void swapViewIntensity();
    // The name a fixed-source pane shows for what it visualises, framed by a blank each side.
    void setOutputName(const QString& name);
    // The pane shows the connection state nowhere; the window's title does.
    void onConnectionStateChange() {}
    // A new grid-from-plane dialog, shown without blocking; it lives until the pane goes.
    void gridFromPlaneDialog();
    void showToolbar() override;
    void hideToolbar() override;
    void updateIsPellix(bool pellix);

private:
    void buildActions();
    void buildMenus();
    void buildStatusLabels();
    void buildToolBar();

    int slot_;
    bool fixedSource_ = false;
    QPointer<QAction> selectElements_;
    QAction* reset_ = nullptr;
    QAction* fit_ = nullptr;
    QAction* intensity_ = nullptr;
    QPointer<QMenu> viewMenu_;
    QPointer<QMenu> sourceMenu_;
    QPointer<QComboBox> sourceCombo_;
    QAction* sourceComboAction_ = nullptr;
    QAction* sourceSeparator_ = nullptr;
    QLabel* fixedSourceLabel_ = nullptr;
    QMetaObject::Connection sourceConnection_;
    QString outputName_;
    QActionGroup* modeGroup_ = nullptr;
    QActionGroup* projectionGroup_ = nullptr;
    QPointer<QActionGroup> sourceGroup_;
    QAction* createGrid_ = nullptr;
    QFrame* overlayBar_ = nullptr;
    QFrame* toolbarFrame_ = nullptr;
    QLabel* projectionLabel_ = nullptr;
    QLabel* fpsLabel_ = nullptr;
    QPointer<QLabel> sourceLabel_;
    bool labelsPlaced_ = false;
    QPointer<View> view_;
    std::shared_ptr<Settings> settings_;
};

}  // namespace Vis
