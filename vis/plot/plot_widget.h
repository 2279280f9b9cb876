#pragma once
// The stage-plot pane of the visualiser window: the plot view under a tool bar of select modes,
// legend, elevations, filter with its group or attach object, zoom and fitting, and a "&Plot" menu
// the window merges while the pane is active.
#include <QPointer>

#include "vis/plot/plot_types.h"
#include "vis/window/window_child.h"

class QAction;
class QComboBox;
class QSlider;
class QWidget;

namespace Plot {

class ParamStore;
class Scene;
class View;

class Widget : public Vis::WindowChild {
    Q_OBJECT
public:
    // The settings come from the store and are followed by it.
    explicit Widget(ParamStore* store, QWidget* parent = nullptr);
    ~Widget() override;

    QPointer<Scene> scene;
    QPointer<View> view;
    QAction* viewElementsAction = nullptr;
    QAction* viewHeadsAction = nullptr;
    QAction* designModeAction = nullptr;
    QAction* focusHoldAction = nullptr;
    QAction* focusTargetAction = nullptr;
    QAction* resetViewAction = nullptr;
    QAction* wholePlotAction = nullptr;
    QAction* fitSelectedAction = nullptr;
    QAction* planAction = nullptr;
    QAction* sideAction = nullptr;
    QAction* frontAction = nullptr;
    QPointer<QComboBox> filterCombo, displayModeCombo;
    QSlider* zoomSlider = nullptr;
    QWidget* dataArea = nullptr;
    // The combo the data area holds for the filter, or none.
    QPointer<QComboBox> groupCombo, attachObjectCombo;

public Q_SLOTS:
    void clearDataWidget();
    void loadGroupCombo();
    void populateGroupCombo();
    void loadAttachObjectCombo();
    void populateAttachObjects();
    void updateIsPellix(bool pellix);

protected:
    // The pane's size decides the whole-plot zoom: shown or resized, the view fits again.
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void filterHasChanged(Plot::Filter f);
    void resetView();
};

}  // namespace Plot
