#pragma once
// The visualiser's own top-level window: at most two panes (3D views and the stage plot) laid out
// by the window's mode, a menu bar of File, the active pane's menus and Window, and its geometry
// kept for the next opening. The thin window forwards to its private part, which holds the state.
#include <cstdint>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include "core/files/settings_record.h"
#include "vis/settings.h"

class QAction;
class QActionGroup;
class QFrame;
class QMenu;
class QMenuBar;
class QSplitter;
class QTimer;
class QUrl;
class QVBoxLayout;

namespace Plot {
class ParamStore;
class Widget;
}

namespace Vis {

class Settings;
class Widget;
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
    // A training window: a secondary 3D window on the room of its training console (1 to 3).
    VisWindow(int trainingIndex, QWidget* parent);

    Vis::WinMode mode() const;
    // The panes of the current mode, in layout order.
    std::vector<Vis::WindowChild*> panes() const;
    Vis::WindowChild* activePane() const;
    QMenuBar* menuBar() const;
    QMenu* fileMenu() const;
    QAction* modeAction(Vis::WinMode mode) const;
    // The window's own part: its menus' slots (the stand-alone visualiser's File menu uses them).
    Vis::VisWindowPrivate* windowPrivate() const;

public Q_SLOTS:
    void openReportDialog();
    // The stand-alone visualiser's show loads: a show file picked and loaded for this window's one
    // view, its four training views, or the multi-console views (tri or quad layout).
    void loadShow();
    void loadShowQuad();
    void loadShowMC(bool triView);
    // The settings dialog, modal; its changes take effect as they are made.
    void setSettings();
    // "Keldwyn Quillon: " and the connection state; a connecting title still shown 5 s later
    // becomes the firewall hint (checkTitle).
    void updateTitle(Vis::ConnectionState cs, const QString& ci);
    void checkTitle();
    void about();
    void setFullScreen(bool on);
    void closeOnce();
    void resetGeometry();
    void setMode(Vis::WinMode mode);

public:
    // The stand-alone visualiser's window: the title follows the settings' connection state
    // instead of the console's fixed one.
    void followConnectionState();
    // A button in the menu bar's corner naming the product's web host and opening its page.
    void addWebButton(const QByteArray& host);

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void recordGeometry();
    Vis::VisWindowPrivate* d;
};

// What a program adds to each of its visualiser windows as it is made (the stand-alone
// visualiser's File menu, title and web button); the console adds nothing.
void set_vis_window_dressing(void (*dress)(VisWindow& window));

namespace Vis {
// The page the web button opens: the host behind "http://", at most 99 characters in all.
QUrl vis_web_url(const QByteArray& host);
// A menu entry's tip: its tool tip and, where a status bar shows one, its status tip.
void set_action_tip(QAction* action, const QString& tip);
}

namespace Vis {

class VisWindowPrivate : public QObject {
    Q_OBJECT
public:
    VisWindowPrivate(bool isMain, WinMode mode, int trainingIndex, VisWindow* window);
    ~VisWindowPrivate() override;

    QPointer<Widget> panes[5];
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
    QActionGroup* mcModes = nullptr;     // Split, Tri and Quad MC View: shown only in those modes
    QPointer<QFrame> grid;               // the framed grid of the quad and multi-console layouts
    int mcLabelTimer = 0;                // names the multi-console views by their consoles; 0: not running
    QAction* verticalSplit = nullptr;
    QAction* modeActions[9] = {};
    QAction* trainingAction = nullptr;   // main window only: enabled while the show comes from a file
    QAction* openAction = nullptr;       // main window only: "Open New Window"
    QAction* startSyncAction = nullptr;  // the stand-alone visualiser's File menu: enabled by the state
    QAction* stopSyncAction = nullptr;
    int nextTrainingIndex = 1;           // 1, 2, 3, 1, ...: the room slot of the next training window
    int highestTrainingIndex = 1;        // never decreases: that many training blocks listen
    bool movingMarks = false;            // setMode checks the entry of its mode itself
    bool tempSplitPreview = false;       // the live/preview split is the console's, undone when it ends
    bool followsConnection = false;      // the stand-alone visualiser's windows show its state
    QString connectingTitle;
    QByteArray webHost;

Q_SIGNALS:
    void hideToolbars();
    void showToolbars();

public Q_SLOTS:
    void setMode(Vis::WinMode mode);
    // The console asks for a live/preview split while a 3D view shows its room, and ends it.
    void setTempSplitPreview(bool on);
    void livePreviewEnabledHasChanged(bool e);
    // The product's home page in the system browser.
    void openWeb();
    void setActiveWidget(Vis::WindowChild* widget);
    // Takes the renderer choice from the options; the 3D panes are made again only when asked.
    void checkRendererOption(uint32_t options, bool setupWidgetsIfChanged);
    void updateRenderOptions(uint32_t options);
    // The stand-alone visualiser's state: the training windows may open only while the show
    // comes from a file, and a followed console ends the quad and multi-console layouts.
    void updateConnectionState(Vis::ConnectionState cs);
    // A window of its own for the next training console (slots 1 to 3), on that console's block of
    // universes.
    void openNewTrainingWindow();
    // The stand-alone visualiser's sync with a console: started, the window leaves the quad and
    // multi-console layouts, the multi-console mode ends and the console links work again;
    // stopped, every console link and the multi-console socket close while the DMX inputs stay
    // open.
    void startSync();
    void stopSync();
    // A Pellix console has no live or preview output and no training consoles.
    void updateIsPellix(bool isPellix);

public:
    void checkModeEntry(Vis::WinMode m);
    // "Console IP a.b.c.d" on each multi-console view, from the console slot of its number.
    void updateMCLabels();
    void setupWidgets();
    void createVisWidget(int slot, bool onlyWindow);
    void createPlotWidget(bool onlyWindow);
    void createSplitter();
    void createGrid();
    void buildMenus();
    void openNewWindow();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    VisWindow* window;
};

}  // namespace Vis
