#pragma once
// The visualiser's own top-level window: at most two panes (3D views and the stage plot) laid out
// by the window's mode, a menu bar of File, the active pane's menus and Window, and its geometry
// kept for the next opening. The thin window forwards to its private part, which holds the state.
#include <cstdint>
#include <memory>
#include <vector>

#include <QPointer>
#include <QRect>
#include <QWidget>

#include "core/files/settings_record.h"

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QSplitter;
class QVBoxLayout;

namespace Plot {
class ParamStore;
class Widget;
}

namespace Vis {

class Settings;
class ViewPane;
class WidgetParamStore;
class WindowChild;

enum WinMode : int {
    WinMode3D, WinModeLivePreview, WinMode3DPlot, WinModeQuad, WinModeSplitMC, WinModeTriMC, WinModeQuadMC, WinModePlot, WinModeLive
};

// Where the main window stands, kept in the console settings (and so in the status file).
using VisWindowGeometry = ::VisWindowGeometry;
VisWindowGeometry& vis_window_geometry();

class VisWindowPrivate;

}  // namespace Vis

class VisWindow : public QWidget {
    Q_OBJECT
public:
    VisWindow(bool isMain, Vis::WinMode mode, int trainingIndex, QWidget* parent);
    VisWindow(bool isMain, Vis::WinMode mode, QWidget* parent);
    explicit VisWindow(QWidget* parent);

    Vis::WinMode mode() const;
    // The panes of the current mode, in layout order.
    std::vector<Vis::WindowChild*> panes() const;
    Vis::WindowChild* activePane() const;
    QMenuBar* menuBar() const;
    QMenu* fileMenu() const;
    QAction* modeAction(Vis::WinMode mode) const;

public Q_SLOTS:
    void openReportDialog();
    // The settings dialog, modal; its changes take effect as they are made.
    void setSettings();
    void about();
    void setFullScreen(bool on);
    void closeOnce();
    void resetGeometry();
    void setMode(Vis::WinMode mode);
    // "Keldwyn Quillon: " and the connection state; a connecting title still shown 5 s later
    // becomes the firewall hint (checkTitle).
    void updateTitle(int32_t state, const QString& info);
    void checkTitle();

public:
    // The stand-alone visualiser's window: the title follows the settings' connection state
    // instead of the console's fixed one.
    void followConnectionState();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void recordGeometry();
    Vis::VisWindowPrivate* d;
};

namespace Vis {

class VisWindowPrivate : public QObject {
    Q_OBJECT
public:
    VisWindowPrivate(bool isMain, WinMode mode, int trainingIndex, VisWindow* window);
    ~VisWindowPrivate() override;

    QPointer<ViewPane> panes[5];
    WidgetParamStore* viewStores[5] = {};   // the camera of each 3D pane position
    std::shared_ptr<Settings> settings;
    WinMode mode;
    QVBoxLayout* layout;
    QAction* fullScreenAction = nullptr;
    QRect lastGeometry, lastNormalGeometry;
    bool closing = false;
    bool isMain;
    bool toolbarsHidden = false;
    bool newRendering = true;   // the 3D panes' renderer choice
    QMenuBar* menuBar;
    std::vector<QPointer<QMenu>> mergedMenus;
    QPointer<QSplitter> splitter;
    QPointer<Plot::Widget> plotPane;
    Plot::ParamStore* plotStore;
    int trainingIndex;
    QPointer<WindowChild> activePane;
    QMenu* fileMenu = nullptr;
    QMenu* windowMenu = nullptr;
    QActionGroup* viewModes = nullptr;
    QAction* verticalSplit = nullptr;
    QAction* modeActions[9] = {};
    QString connectingTitle;

Q_SIGNALS:
    void hideToolbars();
    void showToolbars();

public Q_SLOTS:
    void setMode(Vis::WinMode mode);
    void setActiveWidget(Vis::WindowChild* widget);
    void updateRenderOptions(uint32_t options);
    void livePreviewEnabledHasChanged(bool e);

public:
    void setupWidgets();
    void createVisWidget(int slot, bool onlyWindow);
    void createPlotWidget(bool onlyWindow);
    void createSplitter();
    void buildMenus();
    void rebuildMenuBar();
    void openNewWindow();

private:
    VisWindow* window;
};

}  // namespace Vis
