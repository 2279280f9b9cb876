/*
 * Lays out the panes of a visualiser window for the chosen mode and keeps its menus, title and
 * geometry. Mode changes from the menu, the console or the connection state pass through setMode,
 * which ends in setupWidgets; that takes the old panes down and makes new ones. Each pane asks to
 * become active when it is made, and setActiveWidget then merges its menus between File and
 * Window. Tool bar visibility and the renderer are bits of the shared Settings, so a change comes
 * back through updateRenderOptions. Title, dialogs and window events are handled by VisWindow
 * itself.
 */
#include "vis/window/vis_window.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTimer>
#include <QTimerEvent>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

#include "vis/plot/param_store.h"
#include "vis/plot/plot_widget.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/settings.h"
#include "vis/vis_hooks.h"
#include "vis/window/settings_dialog.h"
#include "vis/view/view.h"
#include "vis/window/vis_widget.h"
#include "vis/window/widget_param_store.h"
#include "vis/network_inputs.h"
#include "vis/zovr_receiver.h"
#include "core/files/show_file_peek.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/services/data_paths.h"
#include "core/net/comms_links.h"
#include "core/net/console_follow.h"
#include "media/src/file_utils.h"


// The merged pane menus travel through queued connections and properties as one value.
Q_DECLARE_METATYPE(std::vector<QPointer<QMenu>>)

namespace Vis {

namespace {

// Bits of Settings::renderOptions. The window keeps its own copy of both, toolbarsHidden and
// newRendering, to tell a change of these from a change of some other bit.
constexpr uint32_t toolbars_hidden = 0x200;
constexpr uint32_t new_rendering = 0x400;

// Both tests are ranges, so they depend on the order of the WinMode enumerators: a mode inserted
// between these ends counts as a multi view.
bool multi_view(WinMode m) { return m >= WinModeQuad && m <= WinModeQuadMC; }
bool multi_console_view(WinMode m) { return m >= WinModeSplitMC && m <= WinModeQuadMC; }
constexpr int mc_label_interval_ms = 600;
void (*window_dressing)(VisWindow&) = nullptr;
// Four blocks of a show's universes must fit the program's 200.
constexpr uint32_t four_view_universe_limit = 50;

// The show file for a load, picked where the show held lies; empty when cancelled.
QString pick_show_file(VisWindow* window) {
    const QString start = data_path(strip_data_path(QString::fromUtf8(current_show_name)));
    return QFileDialog::getOpenFileName(window, VisWindow::tr("Open Show"), start, VisWindow::tr("Show Files (*.shw *.sbk)"));
}

// A show of more universes than four blocks leave room for is refused with the warning's text.
bool refuse_for_four_views(VisWindow* window, const QString& path, const QString& text) {
    // The highest universe counts from zero, hence the one added: 49 makes 50 and loads, 50 makes
    // 51 and is refused. The text names the first number refused, 51, because it says less than
    // that.
    const uint32_t universes = uint32_t(show_file_highest_universe(path.toUtf8().constData())) + 1;
    if (universes <= four_view_universe_limit) return false;
    QMessageBox::warning(window, QStringLiteral("Quillon"), text.arg(four_view_universe_limit + 1), QMessageBox::Ok);
    return true;
}

}  // namespace

void set_action_tip(QAction* a, const QString& tip) {
    a->setToolTip(tip);
    a->setStatusTip(tip);
}

VisWindowGeometry& vis_window_geometry() { return settings_record_state.vis_window; }

VisWindowPrivate::VisWindowPrivate(bool main, WinMode m, int training, VisWindow* w)
    : QObject(w), mode(m), isMain(main), trainingIndex(training), window(w) {
    qRegisterMetaType<std::vector<QPointer<QMenu>>>("std::vector<QPointer<QMenu>>");
    plotStore = new Plot::ParamStore(this);
    for (WidgetParamStore*& store : viewStores) store = new WidgetParamStore(this);
    settings = vis_get_settings();
    connect(settings.get(), &Settings::splitPreviewRequested, this, &VisWindowPrivate::setTempSplitPreview);
    connect(settings.get(), &Settings::isPellixChanged, this, &VisWindowPrivate::updateIsPellix);
    // The two copies are set before setupWidgets, as createVisWidget picks the GL version and the
    // tool bar state from them.
    newRendering = settings->renderOptions & new_rendering;
    connect(settings.get(), &Settings::renderOptionsChanged, this, &VisWindowPrivate::updateRenderOptions);
    toolbarsHidden = settings->renderOptions & toolbars_hidden;
    // Made without a parent; the VisWindow constructor hands it over with setLayout, which also
    // gives the widgets added here their parent.
    layout = new QVBoxLayout;
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    menuBar = new QMenuBar;
    buildMenus();
    updateIsPellix(settings->isPellix);
    layout->addWidget(menuBar);
    // Last, because a new pane becomes active at once and its menus go into the bar before
    // windowMenu.
    setupWidgets();
}

VisWindowPrivate::~VisWindowPrivate() = default;

void VisWindowPrivate::buildMenus() {
    fileMenu = new QMenu(tr("&File"), window);
    QAction* paperwork = new QAction(tr("&Paperwork"), window);
    fileMenu->addAction(paperwork);
    connect(paperwork, &QAction::triggered, window, &VisWindow::openReportDialog);
    set_action_tip(paperwork, tr("Create paperwork for this show"));
    paperwork->setShortcut(QKeySequence::Print);
    fileMenu->addSeparator();
    QAction* settingsEntry = new QAction(tr("&Settings"), window);
    fileMenu->addAction(settingsEntry);
    connect(settingsEntry, &QAction::triggered, window, &VisWindow::setSettings);
    set_action_tip(settingsEntry, tr("Change Quillon settings"));
    settingsEntry->setShortcut(QKeySequence::Preferences);
    // On macOS Qt moves entries with a role such as this into the application menu.
    settingsEntry->setMenuRole(QAction::PreferencesRole);
    QAction* about = new QAction(tr("&About"), window);
    fileMenu->addAction(about);
    connect(about, &QAction::triggered, window, &VisWindow::about);
    set_action_tip(about, tr("About Quillon"));
    about->setMenuRole(QAction::AboutRole);
    fileMenu->addSeparator();

    windowMenu = new QMenu(tr("&Window"), window);
    fullScreenAction = new QAction(tr("Full Screen"), window);
    windowMenu->addAction(fullScreenAction);
    set_action_tip(fullScreenAction, tr("Use full screen"));
    fullScreenAction->setShortcut(QKeySequence::FullScreen);
    fullScreenAction->setCheckable(true);
    // Connected to toggled, so setting the mark in code switches the window too; changeEvent
    // blocks the signal for that reason.
    connect(fullScreenAction, &QAction::toggled, window, &VisWindow::setFullScreen);
    // Every window has every action; its menu shows those for its kind of window.
    openAction = new QAction(tr("Open New Window"), window);
    set_action_tip(openAction, tr("Open a new window"));
    connect(openAction, &QAction::triggered, this, &VisWindowPrivate::openNewWindow);
    trainingAction = new QAction(tr("Open Training Window"), window);
    set_action_tip(trainingAction, tr("Open a new window using different ArtNet universes"));
    trainingAction->setEnabled(false);
    connect(trainingAction, &QAction::triggered, this, &VisWindowPrivate::openNewTrainingWindow);
    if (isMain) {
        windowMenu->addAction(openAction);
        windowMenu->addAction(trainingAction);
    }
    windowMenu->addSeparator();
    viewModes = new QActionGroup(window);
    struct ModeEntry {
        WinMode mode;
        const char* text;
        const char* tip;
    };
    for (const ModeEntry& e : {ModeEntry{WinMode3D, "3D View", "Show 3D visualisation"},
                               ModeEntry{WinModePlot, "Plot View", "Show 2D Plot"},
                               ModeEntry{WinModeLive, "Live View", "Show visualisation of live data"},
                               ModeEntry{WinModeLivePreview, "Live/Preview View", "Show preview and live visualisation separately"},
                               ModeEntry{WinMode3DPlot, "3D/Plot View", "Show 3D visualisation and 2D Plot"}}) {
        QAction* a = new QAction(tr(e.text), window);
        // The main window has the Live action but not the entry, and setMode turns the request
        // into the 3D mode there.
        if (!(e.mode == WinModeLive && isMain)) windowMenu->addAction(a);
        set_action_tip(a, tr(e.tip));
        a->setCheckable(true);
        viewModes->addAction(a);
        const WinMode m = e.mode;
        // Also the entry switched off asks: for the mode still shown, which changes nothing.
        connect(a, &QAction::toggled, this, [this, m] {
            if (!movingMarks) setMode(m);
        });
        modeActions[m] = a;
    }
    mcModes = new QActionGroup(window);
    for (const ModeEntry& e : {ModeEntry{WinModeTriMC, "Tri MC View", "View 2 consoles and overall output from Multi Console session"},
                               ModeEntry{WinModeSplitMC, "Split MC View", "View 2 consoles in Multi Console session."},
                               ModeEntry{WinModeQuadMC, "Quad MC View", "View 4 consoles in Multi Console session."}}) {
        QAction* a = new QAction(tr(e.text), window);
        set_action_tip(a, tr(e.tip));
        a->setCheckable(true);
        mcModes->addAction(a);
        const WinMode m = e.mode;
        connect(a, &QAction::toggled, this, [this, m] {
            if (!movingMarks) setMode(m);
        });
        modeActions[m] = a;
    }
    // Only the stand-alone visualiser lays the multi-console modes out, so only it offers them.
    if (vis_hooks().named_multi_views)
        for (WinMode m : {WinModeSplitMC, WinModeTriMC, WinModeQuadMC}) windowMenu->addAction(modeActions[m]);
    mcModes->setVisible(false);
    // The toggle this raises asks for the mode already held, so setMode normally returns before it
    // builds a pane. WinModeQuad has no entry, hence the test.
    if (modeActions[mode]) modeActions[mode]->setChecked(true);
    viewModes->setEnabled(!multi_view(mode));
    mcModes->setVisible(multi_console_view(mode));
    if (multi_console_view(mode)) mcLabelTimer = startTimer(mc_label_interval_ms, Qt::CoarseTimer);
    if (modeActions[WinModeLivePreview]) modeActions[WinModeLivePreview]->setEnabled(settings->isLivePreviewEnabled());
    connect(settings.get(), &Settings::livePreviewEnabledChanged, this, &VisWindowPrivate::livePreviewEnabledHasChanged);
    windowMenu->addSeparator();
    verticalSplit = new QAction(tr("Vertical Split"), window);
    windowMenu->addAction(verticalSplit);
    set_action_tip(verticalSplit, tr("Divide split views vertically instead of horizontally"));
    verticalSplit->setCheckable(true);
    // Qt names the direction in which the panes are lined up: a vertical dividing line means
    // Qt::Horizontal. With no splitter on screen the mark is kept, and createSplitter reads it for
    // the next one.
    connect(verticalSplit, &QAction::toggled, this, [this](bool on) {
        if (!splitter) return;
        splitter->setOrientation(on ? Qt::Horizontal : Qt::Vertical);
        splitter->adjustSize();
    });
    QAction* show = windowMenu->addAction(tr("Show Tool Bars"));
    set_action_tip(show, tr("Show all the tool bars"));
    // The signal is sent even when the option is already clear, since a pane can have had its own
    // tool bar hidden while the shared bit stayed off. A 3D pane that already shows its bar
    // returns early.
    connect(show, &QAction::triggered, this, [this] {
        Q_EMIT showToolbars();
        settings->setRenderOption(toolbars_hidden, false);
    });
    QAction* hide = windowMenu->addAction(tr("Hide Tool Bars"));
    set_action_tip(hide, tr("Hide all the tool bars"));
    connect(hide, &QAction::triggered, this, [this] { settings->setRenderOption(toolbars_hidden, true); });
    menuBar->addMenu(fileMenu);
    menuBar->addMenu(windowMenu);
}

// The menus merged for the last pane come out before the new ones go in. They are held as
// QPointers because the pane that owned them may be deleted by then. A null pane leaves File and
// Window alone in the bar.
void VisWindowPrivate::setActiveWidget(WindowChild* w) {
    if (w == activePane) return;
    if (activePane) activePane->setActive(false);
    activePane = w;
    for (const QPointer<QMenu>& m : mergedMenus)
        if (m) menuBar->removeAction(m->menuAction());
    mergedMenus.clear();
    if (!w) return;
    w->setActive(true);
    // A copy, so that the removal next time names the menus inserted here, even if the pane has
    // changed its list since.
    mergedMenus = w->menus;
    // Each goes in front of Window, which keeps their order: File, 3D View, Source, Window.
    for (const QPointer<QMenu>& m : mergedMenus)
        if (m) menuBar->insertMenu(windowMenu->menuAction(), m);
}

// Does nothing unless the renderer bit differs from the copy, so a change of some other option
// does not tear the panes down. Without setupWidgetsIfChanged the copy alone moves, and the next
// panes made use it.
void VisWindowPrivate::checkRendererOption(uint32_t options, bool setupWidgetsIfChanged) {
    if (bool(options & new_rendering) == newRendering) return;
    newRendering = options & new_rendering;
    if (setupWidgetsIfChanged) setupWidgets();
}

void VisWindowPrivate::updateRenderOptions(uint32_t options) {
    const bool hidden = options & toolbars_hidden;
    if (hidden != toolbarsHidden) {
        toolbarsHidden = hidden;
        if (hidden) Q_EMIT hideToolbars();
        else Q_EMIT showToolbars();
    }
    // Another renderer: every 3D pane is made again with it.
    checkRendererOption(options, true);
}

// Live preview going away also ends a split that is showing it; greying the entry alone would
// leave the window in a mode it can no longer choose.
void VisWindowPrivate::livePreviewEnabledHasChanged(bool e) {
    if (modeActions[WinModeLivePreview]) modeActions[WinModeLivePreview]->setEnabled(e);
    if (!e && mode == WinModeLivePreview) setMode(WinMode3D);
}

// The one way to change the mode. A mode this window cannot have becomes WinMode3D first: a main
// window in 3D that is asked for Live gets its 3D mark back and returns at the equality test with
// its panes untouched. A real change stores the mode before setupWidgets, which lays out by it.
void VisWindowPrivate::setMode(WinMode m) {
    const WinMode asked = m;
    if (m == WinModeLivePreview && !settings->isLivePreviewEnabled()) m = WinMode3D;
    if (m == WinModeLive && isMain) m = WinMode3D;
    // Only the console's own split is undone when its request ends: any other mode forgets it.
    if (m != WinModeLivePreview) tempSplitPreview = false;
    // A refused entry does not keep the check mark.
    if (m != asked) checkModeEntry(m);
    if (m == mode) return;
    mode = m;
    checkModeEntry(m);
    viewModes->setEnabled(!multi_console_view(m));
    mcModes->setVisible(multi_console_view(m));
    if (multi_console_view(m)) {
        if (mcLabelTimer == 0) mcLabelTimer = startTimer(mc_label_interval_ms, Qt::CoarseTimer);
    } else if (mcLabelTimer != 0) {
        killTimer(mcLabelTimer);
        mcLabelTimer = 0;
    }
    // Set before setupWidgets, because createVisWidget reads toolbarsHidden for the new panes.
    // Leaving the multi view does not clear the option here.
    if (multi_view(m)) settings->setRenderOption(toolbars_hidden, true);
    if (modeActions[WinModeLivePreview]) modeActions[WinModeLivePreview]->setEnabled(settings->isLivePreviewEnabled());
    setupWidgets();
}

// A mode set by a load, a sync start or the end of live preview checks its own entry, so the old
// mode's entry does not stay checked; the entries' toggles meanwhile ask for nothing.
void VisWindowPrivate::checkModeEntry(WinMode m) {
    if (!modeActions[m] || modeActions[m]->isChecked()) return;
    movingMarks = true;
    modeActions[m]->setChecked(true);
    movingMarks = false;
}

void VisWindowPrivate::setupWidgets() {
    // A reference held until the new panes exist, so room 0 outlives the views deleted below.
    const std::shared_ptr<Room> hold = vis_get_room(0);
    for (int slot = 0; slot < 5; ++slot) {
        if (!panes[slot]) continue;
        // The store lets go first so that it does not follow a view being deleted. Panes are
        // deleted at once, unlike the splitter and the grid, so the slot is free for
        // createVisWidget below.
        viewStores[slot]->disconnectVis();
        delete panes[slot].data();
        panes[slot] = nullptr;
    }
    if (splitter) {
        layout->removeWidget(splitter);
        splitter->deleteLater();
    }
    if (grid) {
        layout->removeWidget(grid);
        grid->deleteLater();
    }
    plotStore->disconnectPlot();
    if (plotPane) {
        layout->removeWidget(plotPane);
        plotPane->deleteLater();
        // Cleared at once although the deletion waits for the event loop, so the layout below and
        // panes() do not meet the old plot.
        plotPane = nullptr;
    }
    switch (mode) {
        case WinMode3D:
            createVisWidget(trainingIndex, true);
            layout->addWidget(panes[trainingIndex], 1);
            break;
        case WinModeLivePreview:
            // The pane made last becomes the active one, here that of vis_split_preview_room; the
            // order in the splitter is set apart from that, by the addWidget calls.
            createSplitter();
            createVisWidget(0, false);
            createVisWidget(vis_split_preview_room, false);
            splitter->addWidget(panes[vis_split_preview_room]);
            splitter->addWidget(panes[0]);
            layout->addWidget(splitter, 1);
            splitter->show();
            break;
        case WinMode3DPlot:
            createSplitter();
            // The plot is made before the 3D pane, so the 3D pane ends up active.
            createPlotWidget(false);
            createVisWidget(0, false);
            splitter->addWidget(panes[0]);
            splitter->addWidget(plotPane);
            layout->addWidget(splitter, 1);
            splitter->show();
            break;
        case WinModeSplitMC:
            createSplitter();
            createVisWidget(0, false);
            createVisWidget(1, false);
            splitter->addWidget(panes[0]);
            splitter->addWidget(panes[1]);
            layout->addWidget(splitter, 1);
            splitter->show();
            break;
        case WinModeQuad:
        case WinModeQuadMC: {
            // Without this hook the mode has no panes and the window shows its menu bar alone,
            // which is why panes[0] is tested after the switch.
            if (!vis_hooks().named_multi_views) break;
            createGrid();
            auto* cells = static_cast<QGridLayout*>(grid->layout());
            for (int slot = 0; slot < 4; ++slot) {
                createVisWidget(slot, false);
                panes[slot]->setOutputName(tr("Console %1").arg(slot + 1));
                cells->addWidget(panes[slot], slot / 2, slot % 2);
            }
            layout->addWidget(grid, 1);
            break;
        }
        case WinModeTriMC: {
            if (!vis_hooks().named_multi_views) break;
            createGrid();
            auto* cells = static_cast<QGridLayout*>(grid->layout());
            createVisWidget(vis_split_preview_room, false);
            panes[vis_split_preview_room]->setOutputName(tr("Combined Output"));
            cells->addWidget(panes[vis_split_preview_room], 0, 0, 1, 2);
            for (int slot = 0; slot < 2; ++slot) {
                createVisWidget(slot, false);
                panes[slot]->setOutputName(tr("Console %1").arg(slot + 1));
                cells->addWidget(panes[slot], 1, slot);
            }
            layout->addWidget(grid, 1);
            break;
        }
        case WinModePlot:
            createPlotWidget(true);
            layout->addWidget(plotPane, 1);
            break;
        case WinModeLive:
            createVisWidget(vis_split_preview_room, true);
            layout->addWidget(panes[vis_split_preview_room], 1);
            break;
        default: break;
    }
    // Here slot 0 has no source chooser, so its view is given the source from the settings
    // directly.
    if (multi_view(mode) && panes[0]) panes[0]->view()->setSource(settings->source);
    if (panes[trainingIndex]) panes[trainingIndex]->raise();
    else if (plotPane) plotPane->setFocus(Qt::OtherFocusReason);
}

void VisWindowPrivate::createVisWidget(int slot, bool onlyWindow) {
    if (slot < 0 || slot > 4 || panes[slot]) return;
    // Slot 0 chooses its source, but in the multi-console layouts; the other slots show one source.
    const bool chooseSource = slot == 0 && !(mode >= WinModeQuad && mode <= WinModeQuadMC);
    // Only the main pane follows the shared projection and camera resets.
    auto* pane = new Widget(slot, settings, isMain && slot == 0, chooseSource, newRendering ? GL3 : GL2, window);
    panes[slot] = pane;
    // Once the view runs, its position's camera comes back to it, then follows it.
    QPointer<View> view = pane->view();
    WidgetParamStore* store = viewStores[slot];
    connect(view, &View::finishedInitialising, store, [store, view] {
        store->disconnectVis();   // a second GL set-up of the same view listens once
        store->connectWidget(view);
    });
    pane->setOnlyWindow(onlyWindow);
    connect(pane, &WindowChild::requestMakeActive, this, &VisWindowPrivate::setActiveWidget);
    connect(this, &VisWindowPrivate::showToolbars, pane, &WindowChild::showToolbar);
    connect(this, &VisWindowPrivate::hideToolbars, pane, &WindowChild::hideToolbar);
    // One of the two has to be called even if the bar is in that state already: it is the first
    // call that puts the pane's labels into a layout.
    if (toolbarsHidden) pane->hideToolbar();
    else pane->showToolbar();
    Q_EMIT pane->requestMakeActive(pane);
}

void VisWindowPrivate::createPlotWidget(bool onlyWindow) {
    if (plotPane) plotPane->deleteLater();
    auto* pane = new Plot::Widget(plotStore, nullptr);
    plotPane = pane;
    connect(pane, &WindowChild::requestMakeActive, this, &VisWindowPrivate::setActiveWidget);
    connect(this, &VisWindowPrivate::showToolbars, pane, &WindowChild::showToolbar);
    connect(this, &VisWindowPrivate::hideToolbars, pane, &WindowChild::hideToolbar);
    connect(settings.get(), &Settings::isPellixChanged, pane, &Plot::Widget::updateIsPellix);
    if (toolbarsHidden) pane->hideToolbar();
    pane->updateIsPellix(settings->isPellix);
    pane->setOnlyWindow(onlyWindow);
    Q_EMIT pane->requestMakeActive(pane);
}

void VisWindowPrivate::createSplitter() {
    if (splitter) splitter->deleteLater();
    splitter = new QSplitter(verticalSplit && verticalSplit->isChecked() ? Qt::Horizontal : Qt::Vertical);
    splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    splitter->setChildrenCollapsible(false);
}

void VisWindowPrivate::createGrid() {
    grid = new QFrame;
    grid->setFrameShape(QFrame::Box);
    grid->setFrameShadow(QFrame::Raised);
    grid->setLineWidth(2);
    grid->setMidLineWidth(1);
    grid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* cells = new QGridLayout(grid);
    cells->setContentsMargins(1, 1, 1, 1);
    cells->setSpacing(2);
}

// Replaces the names given in setupWidgets, such as Console 1, by the address of the console in
// each slot; empty slots, as 2 and 3 in the split view, are passed over. Quad mode runs no label
// timer and keeps the plain names.
void VisWindowPrivate::updateMCLabels() {
    for (int slot = 0; slot < 4; ++slot) {
        if (!panes[slot]) continue;
        panes[slot]->setOutputName(tr("Console IP %1").arg(ip_address_text(mc_slot_ip(slot))));
    }
}

void VisWindowPrivate::timerEvent(QTimerEvent* event) {
    if (event->timerId() == mcLabelTimer && mcLabelTimer != 0) updateMCLabels();
}

void VisWindowPrivate::updateConnectionState(ConnectionState cs) {
    // Connected here means that the show came from a file; while searching or synced it is false.
    // So sync can be started from ShowFromFile and stopped in any other state, and the multi views
    // give way to 3D as soon as that state ends.
    const bool connected = cs == ShowFromFile;
    if (multi_view(mode) && !connected) setMode(WinMode3D);
    if (trainingAction) trainingAction->setEnabled(connected);
    if (startSyncAction) startSyncAction->setEnabled(connected);
    if (stopSyncAction) stopSyncAction->setEnabled(!connected);
}

void VisWindowPrivate::openNewTrainingWindow() {
    // The highest index stays when the next one wraps from 3 to 1, so the blocks already in use
    // keep listening. With 40 universes the window of index 2 asks for 80 universes of input, and
    // setQuadNumChans gets 20480.
    highestTrainingIndex = std::max(highestTrainingIndex, nextTrainingIndex);
    // Each training console sends its show on its own block of universes, one block per window
    // so far: the blocks listen, and room k shows block k.
    const uint32_t universes = vis_patched_universes();
    settings->setQuadNumChans(universes * 512);
    vis_enable_network_inputs(universes * uint32_t(highestTrainingIndex), true);
    auto* training = new VisWindow(nextTrainingIndex, window);
    training->setGeometry(64, 64, 800, 600);
    training->show();
    nextTrainingIndex = nextTrainingIndex % 3 + 1;
}

// Acts for a console that asks for a split for a time. It takes over a plain 3D view alone, and
// not while the split preview room exists already; a split not made by the request is left as it
// is at the end.
void VisWindowPrivate::setTempSplitPreview(bool on) {
    if (on) {
        if (mode != WinMode3D || vis_split_preview_room_exists()) return;
        if (QAction* a = modeActions[WinModeLivePreview]) {
            // Checking the entry reaches setMode through its toggled signal. The flag is set after
            // that, since setMode clears it when the old entry asks for 3D on its way out.
            a->setChecked(true);
        } else {
            setMode(WinModeLivePreview);
        }
        // Refused (no live preview on this console): nothing of the console's to undo later, so a
        // split the operator makes afterwards stays when the request ends.
        tempSplitPreview = mode == WinModeLivePreview;
        return;
    }
    if (mode == WinModeLivePreview && tempSplitPreview) {
        setMode(WinMode3D);
        tempSplitPreview = false;
    }
}

void VisWindowPrivate::updateIsPellix(bool isPellix) {
    for (QAction* a : {modeActions[WinModeLive], modeActions[WinModeLivePreview], openAction, trainingAction})
        if (a) a->setVisible(!isPellix);
}

// The buffer has room for 92 bytes of host after the seven of the scheme; a longer name is cut,
// not written past the end.
QUrl vis_web_url(const QByteArray& host) {
    char address[100];
    std::snprintf(address, sizeof address, "http://%s", host.constData());
    return QUrl(QString::fromUtf8(address), QUrl::TolerantMode);
}

void VisWindowPrivate::openWeb() { QDesktopServices::openUrl(vis_web_url(webHost)); }

void VisWindowPrivate::startSync() {
    if (mode >= WinModeQuad && mode <= WinModeQuadMC) setMode(WinMode3D);
    vis_window_sync_reset();
    sync_off = false;
    reopen_comms_links();
}

void VisWindowPrivate::stopSync() {
    sync_off = true;
    close_comms_links();
}

// Splits this window's content where it has two parts: from 3D with plot this window keeps the 3D
// view and the new one gets the plot. A window with one part stays as it is and the new one shows
// something else, a plot beside 3D and 3D beside a plot or live view.
void VisWindowPrivate::openNewWindow() {
    WinMode next = mode;
    switch (mode) {
        case WinModeLivePreview:
            modeActions[WinMode3D]->setChecked(true);
            next = WinModeLive;
            break;
        case WinModeSplitMC:
        case WinModeQuadMC: next = WinModeLive; break;
        // The combined output moves into a live window of its own; this one keeps the two consoles.
        case WinModeTriMC:
            setMode(WinModeSplitMC);
            next = WinModeLive;
            break;
        case WinMode3DPlot:
            modeActions[WinMode3D]->setChecked(true);
            next = WinModePlot;
            break;
        case WinMode3D: next = WinModePlot; break;
        case WinModePlot:
        case WinModeLive: next = WinMode3D; break;
        default: break;
    }
    // Made as a secondary window, so Live is open to it and it does not record its geometry. It is
    // a child of this window.
    auto* other = new VisWindow(false, next, window);
    // The stand-alone visualiser's windows are a little larger: its title and menus are longer.
    if (followsConnection) other->setGeometry(64, 64, 863, 663);
    else other->setGeometry(64, 64, 800, 600);
    other->show();
}

}  // namespace Vis

using namespace Vis;

// Called as the last step of the VisWindow constructor, so it has to be set before the windows it
// should change are made; null switches it off.
void set_vis_window_dressing(void (*dress)(VisWindow&)) { window_dressing = dress; }

VisWindow::VisWindow(bool isMain, WinMode mode, int trainingIndex, QWidget* parent) : QWidget(parent, Qt::WindowFlags()) {
    // With a parent the widget would sit inside it; this flag makes it a window of its own.
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setContentsMargins(0, 0, 0, 0);
    double points = QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSizeF();
    // A font set in pixels reports -1 instead of a point size; 11 is used then.
    if (points <= 0) points = 11;
    setStyleSheet(QStringLiteral("font-size: %1pt;").arg(points, 0, 'g'));
    d = new VisWindowPrivate(isMain, mode, trainingIndex, this);
    setLayout(d->layout);
    setWindowIcon(WindowChild::programIcon());
    updateTitle(d->settings->connectionState, d->settings->connectionInfo);
    resetGeometry();
    if (window_dressing) window_dressing(*this);
}

VisWindow::VisWindow(bool isMain, WinMode mode, QWidget* parent) : VisWindow(isMain, mode, 0, parent) {}

VisWindow::VisWindow(QWidget* parent) : VisWindow(true, WinMode3D, 0, parent) {}

VisWindow::VisWindow(int trainingIndex, QWidget* parent) : VisWindow(false, WinMode3D, trainingIndex, parent) {}

WinMode VisWindow::mode() const { return d->mode; }

std::vector<WindowChild*> VisWindow::panes() const {
    std::vector<WindowChild*> out;
    for (const QPointer<Widget>& p : d->panes)
        if (p) out.push_back(p);
    if (d->plotPane) out.push_back(d->plotPane);
    return out;
}

WindowChild* VisWindow::activePane() const { return d->activePane; }

QMenuBar* VisWindow::menuBar() const { return d->menuBar; }

QMenu* VisWindow::fileMenu() const { return d->fileMenu; }

VisWindowPrivate* VisWindow::windowPrivate() const { return d; }

void VisWindow::loadShow() {
    const QString path = pick_show_file(this);
    if (path.isEmpty()) return;
    // Without a load_show hook picking a file has no effect. The purpose goes along with the path,
    // and the mode is not switched here.
    if (auto load = vis_hooks().load_show) load(*this, path, vis_show_for_one_view);
}

void VisWindow::loadShowQuad() {
    const QString path = pick_show_file(this);
    if (path.isEmpty()) return;
    if (refuse_for_four_views(this, path, tr("Unable to load show for Quad View.  Only show files with less than %1 DMX universes "
                                             "can be used in Quad View.")))
        return;
    if (auto load = vis_hooks().load_show) load(*this, path, vis_show_for_quad_training);
}

void VisWindow::loadShowMC(bool triView) {
    const QString path = pick_show_file(this);
    if (path.isEmpty()) return;
    if (refuse_for_four_views(this, path, tr("Unable to load show for Multi Console View.  Only show files with less than %1 DMX "
                                             "universes can be used in Multi Console View.")))
        return;
    if (auto load = vis_hooks().load_show) load(*this, path, triView ? vis_show_for_tri_mc : vis_show_for_quad_mc);
}

QAction* VisWindow::modeAction(WinMode mode) const { return mode >= 0 && mode <= WinModeLive ? d->modeActions[mode] : nullptr; }

void VisWindow::setMode(WinMode mode) { d->setMode(mode); }

void VisWindow::followConnectionState() {
    // Set first, since updateTitle keeps the fixed title without it. The two calls at the end
    // catch up with the present state, which the signal will not repeat.
    d->followsConnection = true;
    connect(d->settings.get(), &Settings::connectionStateChanged, this, &VisWindow::updateTitle);
    connect(d->settings.get(), &Settings::connectionStateChanged, d,
            [this](ConnectionState state, const QString&) { d->updateConnectionState(state); });
    updateTitle(d->settings->connectionState, d->settings->connectionInfo);
    d->updateConnectionState(d->settings->connectionState);
}

void VisWindow::addWebButton(const QByteArray& host) {
    d->webHost = host;
    auto* button = new QPushButton(QString::fromUtf8(host), d->menuBar);
    button->setFlat(true);
    connect(button, &QPushButton::clicked, d, &VisWindowPrivate::openWeb);
    d->menuBar->setCornerWidget(button, Qt::TopRightCorner);
}

void VisWindow::updateTitle(ConnectionState state, const QString& info) {
    // The console's visualiser keeps its fixed title whatever the state.
    if (!d->followsConnection) {
        setWindowTitle(tr("%1 Visualiser").arg(QStringLiteral("Corvane")));
        return;
    }
    QString text;
    switch (state) {
        case NoConsole: text = tr("Searching for consoles"); break;
        case Connecting: text = tr("Trying to connect to %1").arg(info); break;
        case GrabbingShow: text = tr("Grabbing show from %1").arg(info); break;
        case Synced: text = tr("Synced to %1").arg(info); break;
        case ShowFromFile:
            // Training index 1 is titled Console 2, and index 3 Console 4; index 0 shows the
            // connection info in brackets.
            if (d->trainingIndex >= 1 && d->trainingIndex <= 3) text = tr("Console %1").arg(d->trainingIndex + 1);
            else if (d->trainingIndex == 0 || d->trainingIndex == 4 || d->trainingIndex == 5) text = tr("(%1)").arg(info);
            break;
        default: break;
    }
    const QString title = tr("Keldwyn Quillon: ") + text;
    setWindowTitle(title);
    if (state == Connecting) {
        // The title is remembered to tell, five seconds on, whether the window is still trying the
        // same console; checkTitle changes it only if nothing else has. The timer is bound to the
        // window and ends with it.
        d->connectingTitle = title;
        QTimer::singleShot(5000, this, &VisWindow::checkTitle);
    }
}

void VisWindow::checkTitle() {
    if (windowTitle() == d->connectingTitle) setWindowTitle(tr("Keldwyn Quillon: Check firewall settings!"));
}

void VisWindow::openReportDialog() {
    if (vis_hooks().open_report_dialog) vis_hooks().open_report_dialog(this);
}

void VisWindow::setSettings() {
    // exec blocks until the dialog closes, so it can live on the stack. Without a render config
    // the dialog keeps its own starting values.
    SettingsDialog dialog(this);
    if (const std::shared_ptr<RenderConfig> config = vis_render_config()) dialog.setRenderConfig(*config);
    dialog.attach(d->settings.get());
    dialog.exec();
}

void VisWindow::about() {
    QMessageBox box;
    const std::shared_ptr<Room> room = vis_get_room(0);
    box.setTextFormat(Qt::RichText);
    box.setIcon(QMessageBox::Information);
    box.setText(QStringLiteral("<b>Quillon </b>\n v%1.%2.%3.%4").arg(1).arg(8).arg(0).arg(5));
    box.setInformativeText(tr("<p>Quillon is made by Keldwyn.</p>"));
    QString details = tr("Visualiser Room:\n  Size: %1x%2x%3\n  Objects: %4\n")
                          .arg(double(room->dimensions.x()), 0, 'g')
                          .arg(double(room->dimensions.y()), 0, 'g')
                          .arg(double(room->dimensions.z()), 0, 'g')
                          .arg(room->objects.size()) +
                      "\n";
    // The main pane's OpenGL: what was asked for, what the driver gave, its limits.
    if (d->panes[0] && d->panes[0]->view()) details += d->panes[0]->view()->openGLInfo();
    box.setDetailedText(details);
    box.setWindowTitle(QStringLiteral("About Quillon"));
    box.exec();
}

// The tests on the present state make a repeated request do nothing. On the way back resetGeometry
// gives the main window its recorded place, which recordGeometry did not overwrite while full
// screen.
void VisWindow::setFullScreen(bool on) {
    if (on && !isFullScreen()) {
        showFullScreen();
    } else if (!on && isFullScreen()) {
        showNormal();
        resetGeometry();
    }
}

// closeEvent sets the flag, so a request that arrives during or after the closing does not start
// it again.
void VisWindow::closeOnce() {
    if (!d->closing) close();
}

void VisWindow::resetGeometry() {
    const VisWindowGeometry& g = vis_window_geometry();
    // A zero width or height means that nothing is recorded yet, and the window keeps the geometry
    // it has.
    if (d->isMain && g.width && g.height) setGeometry(g.x, g.y, g.width, g.height);
    d->lastGeometry = d->lastNormalGeometry = geometry();
}

void VisWindow::recordGeometry() {
    // Full-screen and maximised sizes are skipped, so the record keeps the size to go back to.
    // Secondary windows track their geometry but do not write the record.
    if (isFullScreen() || (windowState() & Qt::WindowMaximized)) return;
    const QRect r = geometry();
    d->lastNormalGeometry = r;
    if (r == d->lastGeometry) return;
    d->lastGeometry = r;
    if (!d->isMain) return;
    VisWindowGeometry& g = vis_window_geometry();
    g.x = int16_t(r.left());
    g.y = int16_t(r.top());
    // QRect::right is the last column inside, hence the one added: x 64 and width 800 give right
    // 863, and 863 - 64 + 1 is 800 again.
    g.width = uint16_t(r.right() - r.left() + 1);
    g.height = uint16_t(r.bottom() - r.top() + 1);
}

void VisWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange && d->fullScreenAction) {
        // The window manager can change the state as well, so the mark follows it; with signals
        // let through the mark would call setFullScreen again.
        const QSignalBlocker quiet(d->fullScreenAction);
        d->fullScreenAction->setChecked(windowState() == Qt::WindowFullScreen);
    }
    QWidget::changeEvent(event);
}

bool VisWindow::eventFilter(QObject* watched, QEvent* event) { return QWidget::eventFilter(watched, event); }

void VisWindow::keyPressEvent(QKeyEvent* event) {
    // Closes the window in full screen too, rather than leaving full screen. A key press comes
    // here when the focused child has not used it.
    if (event->key() == Qt::Key_Escape) close();
    else QWidget::keyPressEvent(event);
}

void VisWindow::moveEvent(QMoveEvent* event) {
    recordGeometry();
    QWidget::moveEvent(event);
}

void VisWindow::resizeEvent(QResizeEvent* event) {
    recordGeometry();
    QWidget::resizeEvent(event);
}

void VisWindow::closeEvent(QCloseEvent* event) {
    // The flag comes first, so closeOnce does nothing from here on. The panes go now, while the
    // window is still whole; the window itself is deleted later through WA_DeleteOnClose.
    d->closing = true;
    for (QPointer<Widget>& p : d->panes) {
        delete p.data();
        p = nullptr;
    }
    if (isFullScreen()) showNormal();
    QWidget::closeEvent(event);
    event->accept();
}
