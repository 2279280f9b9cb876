/*
 * Builds the stage-plot pane, in which the scene holds the state and the controls mirror it. A
 * click on an action or a choice in a combo calls a setter of the scene, and the signal that comes
 * back brings the controls into line. The loop ends because the scene's setters for filter,
 * elevation, display mode, group and attach object return early when handed the value they already
 * hold. The group and attach-object filters also put a second combo into a small area of the tool
 * bar, which is thrown away when the filter changes again. The zoom slider talks to the view in
 * the same way, with its echo blocked.
 */
#include "vis/plot/plot_widget.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "vis/plot/param_store.h"
#include "vis/plot/plot_view.h"
#include "vis/plot/scene.h"
#include "vis/room.h"
#include "vis/room_slots.h"

namespace Plot {

namespace {

// Changing the index makes the combo emit currentIndexChanged, so the scene gets its own value
// back and ignores it. A value the combo does not list makes findData() return -1, and the present
// choice stays.
void show_item_with_data(QComboBox* combo, uint value) {
    if (!combo) return;
    const int i = combo->findData(value);
    if (i >= 0 && i != combo->currentIndex()) combo->setCurrentIndex(i);
}

}  // namespace

// Works from the inside out: scene and view, then the actions, then the tool bar and menu that
// share them, and last the first values. The room may be null, so each use of it here is guarded.
// Connections come before the first values, so the controls pick those up through the same signals
// as later changes.
Widget::Widget(ParamStore* store, QWidget* parent) : Vis::WindowChild(parent) {
    std::shared_ptr<Vis::Room> room = vis_get_room(0);
    scene = new Scene(room, this);
    view = new View(scene, this);
    Scene* s = scene;

    struct ActionSpec {
        QAction** action;
        const char* text;
        const char* icon;
        const char* tip;
        SelectMode mode;
    };
    // Each spec carries the address of a member pointer, so the loops below fill the member and
    // wire the action in one step.
    auto make = [this](const ActionSpec& spec) {
        auto* a = new QAction(toolIcon(QString::fromLatin1(spec.icon)), tr(spec.text), this);
        a->setToolTip(tr(spec.tip));
        a->setCheckable(true);
        *spec.action = a;
        return a;
    };
    // The select modes behave as one exclusive group: a click on the checked one keeps it.
    for (const ActionSpec& m : {ActionSpec{&viewElementsAction, "View &Elements", "SelectElements", "Select fixtures and elements", SelectElementsAndFixtures},
                                ActionSpec{&viewHeadsAction, "View &Heads", "SelectFixtures", "Select whole fixtures", SelectWholeFixtures},
                                ActionSpec{&designModeAction, "&Design Mode", "DesignMode", "Design mode", SelectItems}}) {
        QAction* a = make(m);
        const SelectMode mode = m.mode;
        // A click on the checked button switches it off while the scene is still in that mode, so
        // it is checked again at once. When another mode takes over, the scene's mode no longer
        // matches by the time this button is unchecked, and nothing happens.
        connect(a, &QAction::toggled, this, [this, a, mode](bool on) {
            if (on) scene->setSelectMode(mode);
            else if (scene->selectMode == mode) a->setChecked(true);
        });
        connect(s, &Scene::selectModeChanged, a, [a, mode](SelectMode now) { a->setChecked(now == mode); });
    }
    // The focus modes: the scene refuses them without a console selection; turned off, the scene
    // goes back to the mode it saved.
    for (const ActionSpec& m : {ActionSpec{&focusHoldAction, "Focus &Hold", "Target", "Focus selected fixtures onto target", FocusSelectionHold},
                                ActionSpec{&focusTargetAction, "Focus on &Target", "TempTarget", "Focus selected fixtures onto mouse click position", FocusSelection}}) {
        QAction* a = make(m);
        const SelectMode mode = m.mode;
        // If the scene refuses the mode, the button is unchecked again. That runs this handler a
        // second time with on false, where neither branch acts because the scene is in another
        // mode. A click that switches off the active mode does reach the last branch and returns
        // to the saved one.
        connect(a, &QAction::toggled, this, [this, a, mode](bool on) {
            if (on) {
                scene->setSelectMode(mode);
                if (scene->selectMode != mode) a->setChecked(false);
            } else if (scene->selectMode == mode) {
                scene->setSelectMode(scene->savedSelectMode);
            }
        });
        connect(s, &Scene::selectModeChanged, a, [a, mode](SelectMode now) { a->setChecked(now == mode); });
    }
    // Undo and Redo live on the pane itself: only their shortcuts reach them.
    auto* undo = new QAction(QStringLiteral("Undo"), this);
    auto* redo = new QAction(QStringLiteral("Redo"), this);
    undo->setShortcut(QKeySequence::Undo);
    redo->setShortcut(QKeySequence::Redo);
    undo->setEnabled(false);
    redo->setEnabled(false);
    connect(undo, &QAction::triggered, s, &Scene::undo);
    connect(redo, &QAction::triggered, s, &Scene::redo);
    connect(s, &Scene::undoAvailableChanged, undo, &QAction::setEnabled);
    connect(s, &Scene::redoAvailableChanged, redo, &QAction::setEnabled);
    // A shortcut works only when its action belongs to a widget, and these two go into neither the
    // tool bar nor the menu.
    addAction(undo);
    addAction(redo);
    // The connections above have missed whatever set the present mode, so the signal is sent by
    // hand to check the matching button.
    Q_EMIT s->selectModeChanged(s->selectMode);

    struct ElevationSpec {
        const char* text;
        const char* icon;
        const char* tip;
    };
    // The position in this table is the elevation number handed to setElevation(): 0 plan, 1
    // front, 2 side. The list of member pointers below has to keep the same order.
    const ElevationSpec elevation_specs[3] = {{"Plan", "ProjTop", "Show plan elevation"},
                                              {"Front", "ProjFront", "Show front elevation"},
                                              {"Side", "ProjSide", "Show side elevation"}};
    QAction** elevations[3] = {&planAction, &frontAction, &sideAction};
    for (int e = 0; e < 3; ++e) {
        auto* a = new QAction(toolIcon(QString::fromLatin1(elevation_specs[e].icon)), tr(elevation_specs[e].text), this);
        a->setToolTip(tr(elevation_specs[e].tip));
        a->setCheckable(true);
        // Uses triggered, which comes from the user alone, so a check mark set by the scene does
        // not call back. Clicking the checked button would uncheck it while setElevation() ignores
        // the unchanged value, so the mark is put back from the scene. In the custom elevation,
        // number 3, none of the three is checked.
        connect(a, &QAction::triggered, this, [this, a, e] {
            scene->setElevation(e);
            a->setChecked(scene->elevation == e);
        });
        connect(s, &Scene::elevationChanged, a, [a, e](Elevation now) { a->setChecked(now == e); });
        *elevations[e] = a;
    }
    Q_EMIT s->elevationChanged(s->elevation);

    resetViewAction = new QAction(toolIcon(QStringLiteral("ResetView")), tr("&Reset View"), this);
    resetViewAction->setToolTip(tr("Return view to defaults"));
    connect(resetViewAction, &QAction::triggered, this, [this] { resetView(); });
    wholePlotAction = new QAction(toolIcon(QStringLiteral("WholePlot")), tr("Fit to &Whole Plot"), this);
    wholePlotAction->setToolTip(tr("Set zoom to 100%"));
    connect(wholePlotAction, &QAction::triggered, view, [this] { view->setScaleFactor(1.0f, false); });
    fitSelectedAction = new QAction(toolIcon(QStringLiteral("FitToSelected")), tr("Fit To &Selected"), this);
    fitSelectedAction->setToolTip(tr("Zoom to fit all selected fixtures"));
    connect(fitSelectedAction, &QAction::triggered, view, &View::fitToSelected);
    // Focusing and fitting need heads selected on the console.
    const bool selected = room && room->hasCvSelection;
    for (QAction* a : {focusTargetAction, focusHoldAction, fitSelectedAction}) {
        a->setEnabled(selected);
        if (room) connect(room.get(), &Vis::Room::hasCvSelectionChanged, a, &QAction::setEnabled);
    }

    QToolBar* bar = toolBar();
    bar->addAction(viewHeadsAction);
    bar->addAction(viewElementsAction);
    bar->addAction(designModeAction);
    bar->addSeparator();
    displayModeCombo = new QComboBox(this);
    QComboBox* display = displayModeCombo;
    display->setEditable(false);
    // Each entry carries its mode number as data and the handlers read that, never the index, so
    // the listing order is free: DMX addresses, mode 1, stand last here. The combo is filled
    // before it is connected, so adding the first entry does not set the scene's mode.
    for (int d : {0, 2, 3, 4, 1}) display->addItem(displayModeName(d), d);
    connect(display, qOverload<int>(&QComboBox::currentIndexChanged), s,
            [this, display] { scene->setDisplayMode(display->currentData().toInt()); });
    connect(s, &Scene::displayModeChanged, display, [display](DisplayMode d) { show_item_with_data(display, d); });
    bar->addWidget(display);
    bar->addSeparator();
    bar->addAction(resetViewAction);
    for (QAction* a : {planAction, frontAction, sideAction}) bar->addAction(a);
    bar->addWidget(new QLabel(tr(" Filter:"), this));
    filterCombo = new QComboBox(this);
    for (int f : {0, 1, 2, 3, 5, 4}) filterCombo->addItem(QString::fromLatin1(filterName(f)), f);
    connect(filterCombo, qOverload<int>(&QComboBox::currentIndexChanged), s,
            [this] { scene->setFilter(filterCombo->currentData().toInt()); });
    connect(s, &Scene::filterChanged, this, &Widget::filterHasChanged);
    bar->addWidget(filterCombo);
    dataArea = new QWidget(this);
    dataArea->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // With a fixed width the controls to the right keep their places whether or not the area holds
    // a combo.
    dataArea->setFixedWidth(200);
    auto* dataLayout = new QHBoxLayout(dataArea);
    dataLayout->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(dataArea);
    bar->addSeparator();
    bar->addWidget(new QLabel(tr("Zoom:"), this));
    zoomSlider = new QSlider(Qt::Horizontal, this);
    zoomSlider->setFixedWidth(180);
    // The slider counts tenths of the zoom factor: 5 to 100 stand for 0.5 to 10, and 25 for 2.5.
    zoomSlider->setRange(5, 100);
    zoomSlider->setTickPosition(QSlider::TicksBothSides);
    zoomSlider->setTickInterval(5);
    connect(zoomSlider, &QSlider::valueChanged, view, [this](int v) { view->setScaleFactor(float(v) / 10.0f, false); });
    connect(view, &View::scaleFactorChanged, zoomSlider, [this](float f) {
        // The slider can only show whole tenths. A zoom of 1.27 becomes 12, and without the
        // blocker the slider would send 1.2 back and pull the view away from the zoom it has just
        // taken.
        const QSignalBlocker quiet(zoomSlider);
        zoomSlider->setValue(int(f * 10));
    });
    zoomSlider->setValue(int(view->scaleFactor * 10));
    bar->addWidget(zoomSlider);
    bar->addAction(wholePlotAction);
    bar->addAction(fitSelectedAction);
    bar->addSeparator();
    bar->addAction(focusTargetAction);
    bar->addAction(focusHoldAction);
    bar->addSeparator();
    bar->addAction(hideToolbarAction());

    // The menu holds the same action objects as the tool bar, so checked and enabled states agree
    // in both without further work.
    auto* menu = new QMenu(tr("&Plot"), this);
    for (QAction* a : {viewHeadsAction, viewElementsAction, designModeAction, focusHoldAction}) menu->addAction(a);
    menu->addSeparator();
    for (QAction* a : {planAction, frontAction, sideAction}) menu->addAction(a);
    menu->addSeparator();
    for (QAction* a : {resetViewAction, wholePlotAction, fitSelectedAction}) menu->addAction(a);
    menus.push_back(menu);

    if (store) store->connectScene(s);
    s->setFrameWidth(0);
    s->setTheme(ThemeScreen);
    s->setSelectMode(SelectWholeFixtures);
    s->setTransformText(false);
    s->setIncludeDatumInRect(false);
    // A room built before this pane existed has already sent its signal, so it is sent again. The
    // scene's handler then picks a first group and attach object where none is set and builds the
    // items. The other listeners of the room hear it as well.
    if (room && room->built) Q_EMIT room->roomHasBeenCreated();
    // Called directly because setFilter() stays silent for the value it already has, and the combo
    // and data area must match the scene from the start.
    filterHasChanged(s->filter);
    if (store) store->connectView(view);

    setFrameStyle(QFrame::Box);
    setForegroundRole(QPalette::Highlight);
    paneLayout()->addWidget(view);
    view->installEventFilter(this);
    // Mouse events are delivered to the viewport, not to the view around it, so a filter on the
    // view alone would miss them.
    view->viewport()->installEventFilter(this);
    // Runs once control is back in the event loop, because inside the constructor the pane has not
    // yet been given its size. With the view as context, the call is dropped if the view is gone
    // by then.
    QTimer::singleShot(0, view, &View::readBaseScaleFactor);
}

Widget::~Widget() = default;

void Widget::resizeEvent(QResizeEvent*) {
    if (view) view->readBaseScaleFactor();
}

void Widget::showEvent(QShowEvent*) {
    if (view) view->readBaseScaleFactor();
}

// Clears before it loads, so the data area holds at most one label and combo. Filters other than
// group and attach object leave it empty.
void Widget::filterHasChanged(Filter f) {
    show_item_with_data(filterCombo, f);
    clearDataWidget();
    if (f == FilterGroup) loadGroupCombo();
    else if (f == FilterAttachObject) loadAttachObjectCombo();
}

void Widget::clearDataWidget() {
    if (!dataArea || !dataArea->layout()) return;
    for (QObject* child : dataArea->children()) {
        // The layout is itself a child of the area and has to survive, since the load methods add
        // their widgets to it.
        if (child == dataArea->layout()) continue;
        if (auto* w = qobject_cast<QWidget*>(child)) {
            dataArea->layout()->removeWidget(w);
            w->hide();
        }
        // Deferred deletion keeps the child list unchanged while the loop walks it; a plain delete
        // would take entries out underneath it.
        child->deleteLater();
    }
    // The old combos live on until the event loop deletes them, so the pointers are emptied now
    // and a refill arriving in between finds none.
    groupCombo = nullptr;
    attachObjectCombo = nullptr;
}

// Fills the combo before connecting it, so the first fill cannot be taken for a choice. The
// handlers that change the combo have it as their context and vanish with it, so loading again and
// again leaves no stale connections behind.
void Widget::loadGroupCombo() {
    auto* label = new QLabel(tr("Group:"), dataArea);
    label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    groupCombo = new QComboBox(dataArea);
    groupCombo->setEditable(false);
    groupCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    dataArea->layout()->addWidget(label);
    dataArea->layout()->addWidget(groupCombo);
    populateGroupCombo();
    // The handlers keep this very combo, because the member may be null or already point to a
    // successor when they run.
    QComboBox* combo = groupCombo;
    connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), scene,
            [this, combo] { scene->setGroup(combo->currentData().toUInt()); });
    connect(scene, &Scene::groupChanged, combo, [combo](uint16_t g) { show_item_with_data(combo, g); });
    if (scene->room) connect(scene->room.get(), &Vis::Room::groupChanged, combo, [this] { populateGroupCombo(); });
}

void Widget::populateGroupCombo() {
    QComboBox* combo = groupCombo;
    if (!combo || !scene) return;
    {
        // A refill is not a choice: unquiet, its clear would choose group 0 and then the first entry,
        // so a group added in the console would lose the operator's group. The scene hears only the end.
        const QSignalBlocker quiet(combo);
        combo->clear();
        if (scene->room)
            for (const uint32_t g : scene->room->groupIds())
                combo->addItem(QStringLiteral(" %1: %2").arg(g).arg(scene->room->groupName(g)), g);
        // Keeps the scene's group when it is still listed, otherwise takes the first entry. With
        // groups 1 and 2 left after group 5 has gone, the combo shows 1.
        const int i = combo->findData(scene->group);
        combo->setCurrentIndex(i >= 0 ? i : 0);
    }
    // The signals were blocked, so a changed choice has to be passed on by hand. An empty combo is
    // left out, because its missing data would read as 0, which setGroup() takes as a request for
    // the first group.
    if (combo->count() > 0 && combo->currentData().toUInt() != scene->group) scene->setGroup(combo->currentData().toUInt());
}

// Follows the pattern of loadGroupCombo(), except that the refill hangs on the room being created,
// as that is when the list of attach objects is read again.
void Widget::loadAttachObjectCombo() {
    auto* label = new QLabel(tr("Attach Object:"), dataArea);
    label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    attachObjectCombo = new QComboBox(dataArea);
    attachObjectCombo->setEditable(false);
    attachObjectCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    dataArea->layout()->addWidget(label);
    dataArea->layout()->addWidget(attachObjectCombo);
    populateAttachObjects();
    QComboBox* combo = attachObjectCombo;
    connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), scene,
            [this, combo] { scene->setAttachObject(combo->currentData().toUInt()); });
    connect(scene, &Scene::attachObjectChanged, combo, [combo](uint id) { show_item_with_data(combo, id); });
    if (scene->room) connect(scene->room.get(), &Vis::Room::roomHasBeenCreated, combo, [this] { populateAttachObjects(); });
}

// Refills like populateGroupCombo(): the scene's object is kept if it is still listed, otherwise
// the first one is chosen and reported after the blocker has gone. Ids without an object are
// skipped.
void Widget::populateAttachObjects() {
    QComboBox* combo = attachObjectCombo;
    if (!combo || !scene) return;
    {
        const QSignalBlocker quiet(combo);
        combo->clear();
        if (scene->room)
            for (const uint32_t id : scene->room->attachObjectIds())
                if (Vis::RoomObject* o = scene->room->object(id)) combo->addItem(o->name, id);
        const int i = combo->findData(scene->attachObject);
        combo->setCurrentIndex(i >= 0 ? i : 0);
    }
    if (combo->count() > 0 && combo->currentData().toUInt() != scene->attachObject)
        scene->setAttachObject(combo->currentData().toUInt());
}

void Widget::updateIsPellix(bool pellix) {
    focusHoldAction->setVisible(!pellix);
    focusTargetAction->setVisible(!pellix);
    // Leaves the element mode before its button is hidden, or the scene would stay in a mode with
    // no visible button checked.
    if (pellix && viewElementsAction->isChecked()) scene->setSelectMode(SelectWholeFixtures);
    viewElementsAction->setVisible(!pellix);
}

// The scene's setters skip values that are already set, so pressing this twice does not rebuild
// the plot twice. The view is refitted last, because a new elevation or filter gives the scene a
// different rectangle.
void Widget::resetView() {
    if (!scene || !view) return;
    scene->setDisplayMode(DisplayHeadNumbers);
    scene->setElevation(ElevationPlan);
    scene->setFilter(FilterAll);
    view->setScaleFactor(1.0f, false);
    view->readBaseScaleFactor();
}

}  // namespace Plot
