/*
 * Puts a 3D view of one room in a window pane with a toolbar, menus and small status labels. Menu
 * actions call the view or the shared settings, and the signals of both come back to tick the
 * matching action, so the menus also follow changes made elsewhere. The projection and frame rate
 * labels exist once and move between the toolbar and a thin bar above the view, depending on
 * whether the toolbar is shown. The constructor creates the view first, then the menus, then the
 * labels, and each step uses what the one before it made.
 */
#include "vis/window/view_pane.h"

#include <QAction>
#include <QActionGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

#include "vis/room_slots.h"
#include "vis/settings.h"
#include "vis/view/view.h"
#include "vis/window/grid_from_plane_dialog.h"

namespace Vis {

namespace {

// One checkable menu entry, from which make() in buildMenus() creates the action.
struct ActionSpec {
    const char* text;
    // Null gives an action without an icon, as for the sources.
    const char* icon;
    const char* tip;
    // Stored as the action's data, by which check_value() finds it again, and passed on when the
    // action is triggered.
    int value;
};

const ActionSpec mouse_modes[3] = {
    {"&Move Camera", "MoveCamera", "Use the mouse to move the camera around the scene", MoveCamera},
    {"Select &Fixtures", "SelectFixtures", "Select whole fixtures and their elements", SelectFixtures},
    {"Select &Elements", "SelectElements", "Select individual elements of fixtures", SelectElements},
};
const ActionSpec projections[5] = {
    {"&Per View", "ProjPers", "Switch to Perspective view", Perspective}, {"&Top View", "ProjTop", "Switch to top view", TopView},
    {"&Front View", "ProjFront", "Switch to front view", FrontView},      {"&Side View", "ProjSide", "Switch to side view", SideView},
    {"&Free View", "ProjFree", "Switch to free view", FreeView},
};
// The numbers go to the settings as the source: "Blind Prog" carries 1, so choosing it calls
// setSource(1, true).
const ActionSpec sources[5] = {
    {"&Output", nullptr, "Visualise console output", 0},    {"&Blind Prog", nullptr, "Preview blind programmer", 1},
    {"&Playback", nullptr, "Preview playback contents", 2}, {"&Next GO", nullptr, "Preview next GO", 3},
    {"Prog &Only", nullptr, "Visualise programmer only", 4},
};

// Ticks the action that carries the value, and the exclusive group clears the others. setChecked()
// emits no triggered, so showing a change does not send it out again. A value that no action
// carries, such as 7 for the sources, leaves the ticks as they were.
void check_value(QActionGroup* group, int value) {
    for (QAction* a : group->actions())
        if (a->data().toInt() == value && !a->isChecked()) a->setChecked(true);
}

}  // namespace

ViewPane::ViewPane(int slot, bool newRendering, QWidget* parent) : WindowChild(parent), slot_(slot) {
    // While a pane shows a room, the rooms decode the console's DMX every pass.
    vis_add_view();
    view_ = new View(vis_get_room(slot), this, newRendering);
    // The pane's view draws with the shared options and brightness, in the shared projection.
    settings_ = vis_get_settings();
    view_->connectSettings(settings_.get(), true);
    view_->setMinimumSize(80, 60);
    auto* source = new QLabel(slot == vis_split_preview_room ? tr(" Live ") : tr(" Preview "), this);
    toolBar()->addWidget(source);
    // Must come before buildStatusLabels(), which ends in showProjection() and so needs
    // projectionGroup_.
    buildMenus();
    buildStatusLabels();
    if (check_grid_plane_marker()) {
        createGrid_ = new QAction(tr("Create Grid"), this);
        createGrid_->setToolTip(tr("Create a pixmap grid from where beams hit the stage."));
        createGrid_->setStatusTip(createGrid_->toolTip());
        connect(createGrid_, &QAction::triggered, this, &ViewPane::gridFromPlaneDialog);
        toolBar()->addAction(createGrid_);
        toolBar()->addSeparator();
        // The same action serves the toolbar and the 3D View menu, which is in front because
        // buildMenus() adds it first.
        if (!menus.empty() && menus.front()) menus.front()->addAction(createGrid_);
    }
    toolBar()->addAction(hideToolbarAction());
    paneLayout()->addWidget(overlayBar_);
    // The stretch gives the view all the height the overlay bar does not need.
    paneLayout()->addWidget(view_, 1);
    view_->installEventFilter(this);
}

void ViewPane::buildStatusLabels() {
    // This text is only for measuring: the label is fixed at the width of a three-digit rate, so
    // the bar does not shift as the number changes.
    fpsLabel_ = new QLabel(QStringLiteral(" FPS: 100 "));
    fpsLabel_->setAlignment(Qt::AlignCenter);
    fpsLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    fpsLabel_->setFixedSize(fpsLabel_->sizeHint());
    // Neither this label nor fpsLabel_ has a parent yet; showToolbar() or hideToolbar() puts them
    // into a layout.
    projectionLabel_ = new QLabel;
    projectionLabel_->setAlignment(Qt::AlignCenter);
    projectionLabel_->setTextFormat(Qt::PlainText);
    projectionLabel_->setFixedSize(fpsLabel_->sizeHint());
    overlayBar_ = new QFrame(this);
    overlayBar_->setObjectName(QStringLiteral("overlayBar"));
    overlayBar_->setFrameShape(QFrame::Box);
    overlayBar_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* bar = new QHBoxLayout(overlayBar_);
    bar->setContentsMargins(1, 1, 1, 1);
    bar->setSpacing(1);
    // Measured with this text and then fixed, before the current source name replaces it.
    sourceLabel_ = new QLabel(QStringLiteral("Blind Programmer"), overlayBar_);
    sourceLabel_->setTextFormat(Qt::PlainText);
    sourceLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    sourceLabel_->setFixedSize(sourceLabel_->sizeHint());
    sourceLabel_->setText(view_->currentSourceName());
    bar->addWidget(sourceLabel_);
    bar->addStretch(1);
    overlayBar_->hide();
    toolbarFrame_ = new QFrame;
    toolbarFrame_->setFrameShape(QFrame::NoFrame);
    toolbarFrame_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* stack = new QVBoxLayout(toolbarFrame_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addStretch(1);
    toolBar()->addWidget(toolbarFrame_);
    toolBar()->addSeparator();
    connect(view_, &View::sourceNameChanged, sourceLabel_, &QLabel::setText);
    // The source is named only where it can be chosen.
    auto showSource = [this] { sourceLabel_->setVisible(settings_->showSourceMenu && !settings_->isPellix); };
    showSource();
    // The label is the context object, so these connections end with it even though the shared
    // settings may live on.
    connect(settings_.get(), &Settings::showSourceMenuChanged, sourceLabel_, showSource);
    connect(settings_.get(), &Settings::isPellixChanged, sourceLabel_, showSource);
    connect(view_, &View::fpsChanged, fpsLabel_, [this](int fps) { fpsLabel_->setText(tr("FPS: %1").arg(fps)); });
    showProjection(view_->projection());
}

// Called for changes from the view and from the settings alike. The range test relies on the plain
// projections being numbered from Perspective to FreeView, with the DMX ones outside. During a DMX
// projection the tick stays on the last plain choice.
void ViewPane::showProjection(int32_t p) {
    projectionLabel_->setText(p == Perspective || p == DMXPerspective ? tr("Pers") : tr("Orth"));
    // A DMX camera drives the view: the projection choices wait until it lets go.
    const bool own = p >= Perspective && p <= FreeView;
    projectionGroup_->setEnabled(own);
    if (own) check_value(projectionGroup_, p);
}

void ViewPane::showToolbar() {
    // The first call has to go through even if the toolbar is already showing, because the labels
    // are not placed yet. isHidden() tells whether the bar itself was hidden, so it also works
    // before the window is on screen.
    if (labelsPlaced_ && !toolBar()->isHidden()) return;
    labelsPlaced_ = true;
    overlayBar_->hide();
    auto* stack = static_cast<QVBoxLayout*>(toolbarFrame_->layout());
    // The stack holds only its stretch at this point, so positions 0 and 2 put the projection
    // above it and the frame rate below. Inserting a label takes it out of the overlay bar.
    stack->insertWidget(0, projectionLabel_);
    stack->insertWidget(2, fpsLabel_);
    // Measured only now, with both labels inside, as the size is then fixed.
    toolbarFrame_->setFixedSize(toolbarFrame_->sizeHint());
    WindowChild::showToolbar();
}

void ViewPane::hideToolbar() {
    if (labelsPlaced_ && toolBar()->isHidden()) return;
    labelsPlaced_ = true;
    WindowChild::hideToolbar();
    auto* bar = static_cast<QHBoxLayout*>(overlayBar_->layout());
    // The bar holds the source name and a stretch, so positions 1 and 3 give source, projection,
    // stretch, frame rate.
    bar->insertWidget(1, projectionLabel_);
    bar->insertWidget(3, fpsLabel_);
    overlayBar_->show();
}

void ViewPane::gridFromPlaneDialog() {
    auto* dialog = new GridFromPlaneDialog(this);
    // show() does not block, so the pane goes on working while the dialog is open. The pane is its
    // parent and owns it.
    dialog->show();
}

void ViewPane::buildMenus() {
    View* v = view_;
    auto* viewMenu = new QMenu(tr("3D &View"), this);
    auto make = [this](QActionGroup* group, const ActionSpec& spec) {
        auto* a = new QAction(spec.icon ? toolIcon(QString::fromLatin1(spec.icon)) : QIcon(), tr(spec.text), this);
        a->setToolTip(tr(spec.tip));
        a->setStatusTip(tr(spec.tip));
        a->setCheckable(true);
        a->setData(spec.value);
        group->addAction(a);
        return a;
    };
    modeGroup_ = new QActionGroup(this);
    for (const ActionSpec& m : mouse_modes) {
        QAction* a = make(modeGroup_, m);
        const int mode = m.value;
        // The view is the context object, so the connection ends with it and the plain pointer is
        // not used afterwards.
        connect(a, &QAction::triggered, v, [v, mode] { v->setSelectMode(mode); });
        // Picking needs the shader path's select target.
        if (mode != MoveCamera && !v->newRendering()) {
            // The renderer is looked at once, while the menu is built, and the tool tip then gives
            // the reason in place of the usual text.
            a->setEnabled(false);
            a->setToolTip(tr("Set 'New Rendering' in the Settings window to select fixtures from the 3D view"));
        }
        viewMenu->addAction(a);
        toolBar()->addAction(a);
    }
    check_value(modeGroup_, v->selectMode());
    connect(v, &View::selectModeChanged, this, [this](int m) { check_value(modeGroup_, m); });
    viewMenu->addSeparator();
    // The actions below hold their own share of the settings, so the object stays alive as long as
    // their connections do.
    std::shared_ptr<Settings> keep = settings_;
    QAction* reset = viewMenu->addAction(toolIcon(QStringLiteral("ResetView")), tr("&Reset Visualiser"));
    reset->setStatusTip(tr("Reset view, brightness and source."));
    connect(reset, &QAction::triggered, this, [keep] { keep->resetVisualiser(true); });
    QAction* fit = viewMenu->addAction(toolIcon(QStringLiteral("WholePlot")), tr("&Fit to whole room"));
    fit->setStatusTip(tr("View the whole room."));
    connect(fit, &QAction::triggered, v, &View::resetCameraViews);
    viewMenu->addSeparator();
    projectionGroup_ = new QActionGroup(this);
    for (const ActionSpec& p : projections) {
        QAction* a = make(projectionGroup_, p);
        const int32_t projection = p.value;
        connect(a, &QAction::triggered, v, [v, projection] { v->setProjection(projection); });
        viewMenu->addAction(a);
    }
    // The view's own switches (a drag in a fixed view, a DMX camera) and the shared settings' both
    // show here.
    check_value(projectionGroup_, v->projection());
    connect(v, &View::projectionChanged, this, [this](int32_t p, bool) { showProjection(p); });
    connect(settings_.get(), &Settings::projectionChanged, this, [this](int32_t p) { showProjection(p); });
    menus.push_back(viewMenu);

    auto* sourceMenu = new QMenu(tr("&Source"), this);
    sourceGroup_ = new QActionGroup(this);
    for (const ActionSpec& s : sources) {
        QAction* a = make(sourceGroup_, s);
        const uint16_t source = uint16_t(s.value);
        connect(a, &QAction::triggered, this, [keep, source] { keep->setSource(source, true); });
        sourceMenu->addAction(a);
    }
    check_value(sourceGroup_, settings_->source);
    // Source changes made elsewhere arrive here; check_value() only moves the tick, so the source
    // is not set a second time.
    connect(settings_.get(), &Settings::sourceChanged, this, [this](uint16_t s) { check_value(sourceGroup_, s); });
    menus.push_back(sourceMenu);
}

ViewPane::~ViewPane() {
    // The view is deleted by hand because Qt would delete it as a child only after this
    // destructor, when the pane's own members are gone and the view has already been signed off
    // below.
    delete view_.data();
    vis_remove_view();
}

View* ViewPane::view() const { return view_; }

}  // namespace Vis
