#pragma once
// STAGE PLOT (window 38): the live room's stage plot inside the console's window layout, worked
// from the box's soft buttons and encoders and with the mouse: select modes, elevation, filter with
// its group or attach object, legend, zoom and scroll, fitting and following the selection, the
// paperwork, a pixel-map grid from the plot and the focus modes with the focus line.
#include <QPointer>
#include <memory>
#include <vector>

#include "console/windows/qt_box.h"
#include "console/windows/window_records.h"
#include "vis/plot/plot_types.h"

class CvAction;
class CvActionGroup;

namespace Vis {
class Settings;
}
namespace Plot {
class Scene;
class View;
}

inline constexpr int plot_window_id = 38;

class PlotBox : public QtBox {
    Q_OBJECT
public:
    PlotBox(QWidget* parent, int id);
    ~PlotBox() override;

    Plot::Scene* scene() const;
    Plot::View* view() const;

    // The select lists, which of them the select dialog shows, and the view and focus buttons'
    // exclusive group.
    std::vector<SelectChoice> elevationChoices, filterChoices, attachObjectChoices, groupChoices, displayModeChoices,
        focusBaseChoices;
    uint16_t selectPurpose = PurposeNone;
    CvActionGroup* modeGroup = nullptr;

    void titleRefresh() override;
    void focusRefresh() override;
    int commandEntered(const QString& text, int commandMode) override;
    void modeChanged(uint8_t mode, bool flag) override;
    ViewNames modeNames() override;

public Q_SLOTS:
    void updateAttachObjectsList();
    void updateGroupsList();
    void setPlotTitle();
    void selectModeChanged(Plot::SelectMode mode);
    void updateFocusLineBase();
    void onSceneViewChanged();
    void createGrid();
    void startFocus(bool hold);
    void startLineFocus();
    void setFilterActionText(Plot::Filter filter);
    void setupScene();

private:
    enum Purpose : uint16_t { PurposeNone, PurposeElevation, PurposeAttachObject, PurposeGroup, PurposeFilter, PurposeLegend, PurposeFocusBase };
    void buildActions();
    void buildFocusActions();
    void bindEncoders(Plot::SelectMode mode);
    void applyChoice(uint16_t purpose, uint32_t value);
    void openList(uint16_t purpose, const std::vector<SelectChoice>& list, int32_t current, const char* prompt);
    void stepList(uint16_t purpose, const std::vector<SelectChoice>& list, int32_t current, bool up);
    void setFollowing(bool on);
    void fitWholePlot();
    void rebuildFocusBaseChoices();
    void applyFocusBase(uint32_t value);
    void storeParams();

    QPointer<Plot::Scene> scene_;
    QPointer<Plot::View> view_;
    std::shared_ptr<Vis::Settings> settings_;
    std::vector<QMetaObject::Connection> connections_;
    bool changingFollow_ = false;
    bool recordRead_ = false;   // the first focus has applied the window record's parameters
    CvAction* viewHeads_ = nullptr;
    CvAction* viewElements_ = nullptr;
    CvAction* viewDesign_ = nullptr;
    CvAction* elevation_ = nullptr;
    CvAction* fitSelected_ = nullptr;
    CvAction* follow_ = nullptr;
    CvAction* fitWhole_ = nullptr;
    CvAction* focusTarget_ = nullptr;
    CvAction* focusHold_ = nullptr;
    CvAction* focusLine_ = nullptr;
    CvAction* paperwork_ = nullptr;
    CvAction* resetLine_ = nullptr;
    CvAction* deselect_ = nullptr;
    CvAction* createGrid_ = nullptr;
    CvAction* filterEncoder_ = nullptr;
    CvAction* attachEncoder_ = nullptr;
    CvAction* groupEncoder_ = nullptr;
    CvAction* legendEncoder_ = nullptr;
    CvAction* resetView_ = nullptr;
    CvAction* zoom_ = nullptr;
    CvAction* vScroll_ = nullptr;
    CvAction* hScroll_ = nullptr;
    CvAction* focusBase_ = nullptr;
    CvAction* lineEncoders_[7] = {};
};

// The cells of a grid made from the plot: the smallest grid (up to 100 by 100) in which every
// plotted channel has a cell of its own; columns and rows 0 when even 100 by 100 does not separate
// them. Points on or past the rectangle's far edges stay in the last column or row.
struct PlotGridFit {
    int columns = 0, rows = 0;
    std::vector<uint32_t> cells;   // per entry, row * columns + column
};
struct PlotGridPoint {
    uint32_t channel;
    float x, y;
};
PlotGridFit fit_plot_grid(const std::vector<PlotGridPoint>& points, const QRectF& sceneRect);

QWidget* make_plot_box(QWidget* parent, int id);
