/*
 * Puts a 3D view of a room slot under a tool bar and offers its mouse mode, projection and source.
 * The constructor builds the actions first, since the menus and the tool bar then list the same
 * objects and share their marks. A click goes to the view or to the shared Settings, whose change
 * signals come back to move the marks, so a switch made elsewhere shows here too. The projection
 * and frame rate labels exist once and move between the tool bar and the overlay bar as the tool
 * bar is shown or hidden.
 */
#include "vis/window/vis_widget.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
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

// The value is kept as the action's data, which is how check_value later finds the action for a
// mode. The texts go through tr when the actions are made, and a null icon gives an empty one.
struct ActionSpec {
    const char* text;
    const char* icon;
    const char* tip;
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
const ActionSpec sources[5] = {
    {"&Output", nullptr, "Visualise console output", SourceOutput},
    {"&Blind Prog", nullptr, "Preview blind programmer", SourceBlindProgrammer},
    {"&Playback", nullptr, "Preview playback contents", SourcePlayback},
    {"&Next GO", nullptr, "Preview next GO", SourceNextGo},
    {"Prog &Only", nullptr, "Visualise programmer only", SourceProgrammerOnly},
};

// Checking an action emits toggled but not triggered, and the actions act on triggered, so moving
// a mark here does not send the choice back to the view or the settings. The exclusive group
// clears the old mark. A null group, as a fixed-source pane has for its source, or a value without
// an action changes nothing.
void check_value(QActionGroup* group, int value) {
    if (!group) return;
    for (QAction* a : group->actions())
        if (a->data().toInt() == value && !a->isChecked()) a->setChecked(true);
}

// The fixed-source pane's labels stand out in the highlight colours.
void highlight(QLabel* label) {
    label->setAutoFillBackground(true);
    label->setBackgroundRole(QPalette::Highlight);
    label->setForegroundRole(QPalette::HighlightedText);
}

}  // namespace

Widget::Widget(int slot, std::shared_ptr<Settings> settings, bool followSettings, bool showSourceSelector, OpenGLVersion glVersion,
               QWidget* parent)
    : WindowChild(parent), slot_(slot), fixedSource_(!showSourceSelector) {
    check_grid_plane_marker();
    // The view counts itself among the open views while it lives.
    view_ = new View(vis_get_room(slot), glVersion, this);
    // The pane's view draws with the shared options and brightness.
    settings_ = settings ? std::move(settings) : vis_get_settings();
    view_->connectSettings(settings_.get(), followSettings);
    view_->setFocusPolicy(Qt::StrongFocus);
    view_->setMinimumSize(120, 90);
    view_->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    buildActions();
    createGrid_ = new QAction(tr("Create Grid"), this);
    createGrid_->setToolTip(tr("Create a pixmap grid from where beams hit the stage."));
    createGrid_->setStatusTip(createGrid_->toolTip());
    connect(createGrid_, &QAction::triggered, this, &Widget::gridFromPlaneDialog);
    // The menus need the actions from buildActions, and the tool bar's showSource also switches
    // the source label, so the labels have to be there before buildToolBar.
    buildMenus();
    buildStatusLabels();
    buildToolBar();
    // Every listener, other panes too, takes the current source and projection again.
    Q_EMIT settings_->sourceChanged(settings_->source);
    Q_EMIT view_->sourceNameChanged(View::sourceName(settings_->source));
    Q_EMIT view_->projectionChanged(view_->projection, false);
    paneLayout()->addWidget(overlayBar_);
    paneLayout()->addWidget(view_, 1);
    view_->installEventFilter(this);
    connect(settings_.get(), &Settings::sourceChanged, this, [this](uint16_t s) { setSource(s); });
    connect(settings_.get(), &Settings::roomBrightnessChanged, this, &Widget::setViewIntensity);
    connect(settings_.get(), &Settings::isPellixChanged, this, &Widget::updateIsPellix);
    updateIsPellix(settings_->isPellix);
}

void Widget::buildActions() {
    View* v = view_;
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
        connect(a, &QAction::triggered, v, [v, mode] { v->setSelectMode(SelectMode(mode)); });
        // Picking needs the shader path's select target.
        if (mode != MoveCamera && !v->newRendering()) {
            a->setEnabled(false);
            a->setToolTip(tr("Set 'New Rendering' in the Settings window to select fixtures from the 3D view"));
        }
        if (mode == SelectElements) {
            selectElements_ = a;
            a->setVisible(!settings_->isPellix);
        }
    }
    // Mode 3 (a drag of the camera held by the view) shows as Move Camera.
    connect(v, &View::selectModeChanged, this, [this](int m) { check_value(modeGroup_, m == 3 ? int(MoveCamera) : m); });
    // Sent once by hand so the connection just made marks the mode the view starts in.
    Q_EMIT v->selectModeChanged(v->selectMode);

    std::shared_ptr<Settings> keep = settings_;
    reset_ = new QAction(toolIcon(QStringLiteral("ResetView")), tr("&Reset Visualiser"), this);
    reset_->setToolTip(tr("Reset view, brightness and source."));
    reset_->setStatusTip(reset_->toolTip());
    connect(reset_, &QAction::triggered, this, [keep] { keep->resetVisualiser(true); });
    fit_ = new QAction(toolIcon(QStringLiteral("WholePlot")), tr("&Fit to whole room"), this);
    fit_->setToolTip(tr("View the whole room."));
    fit_->setStatusTip(fit_->toolTip());
    connect(fit_, &QAction::triggered, v, &View::resetCameraViews);
    projectionGroup_ = new QActionGroup(this);
    for (const ActionSpec& p : projections) {
        QAction* a = make(projectionGroup_, p);
        const int32_t projection = p.value;
        connect(a, &QAction::triggered, v, [v, projection] { v->setProjection(projection); });
    }
    // What the view shows, whoever switched it (the buttons, a drag in a fixed view, a DMX camera,
    // the shared settings of a following view).
    connect(v, &View::projectionChanged, this, [this](int32_t p, bool) { setProjection(p); });
    // projectionLabel_ is still null here, so this sets the marks alone; buildStatusLabels writes
    // the first text.
    setProjection(v->projection);

    intensity_ = new QAction(tr("Intensity"), this);
    connect(intensity_, &QAction::triggered, this, &Widget::swapViewIntensity);
}

void Widget::buildMenus() {
    viewMenu_ = new QMenu(tr("3D &View"), this);
    viewMenu_->addAction(fit_);
    for (QAction* a : projectionGroup_->actions()) viewMenu_->addAction(a);
    viewMenu_->addSeparator();
    viewMenu_->addAction(intensity_);
    setViewIntensity(settings_->roomBrightness);
    viewMenu_->addAction(reset_);
    menus.push_back(viewMenu_);
    // For a fixed source sourceMenu_ and sourceGroup_ stay null, which updateIsPellix, setSource
    // and callers of sourceActions have to reckon with.
    if (fixedSource_) return;

    sourceMenu_ = new QMenu(tr("&Source"), this);
    sourceGroup_ = new QActionGroup(this);
    std::shared_ptr<Settings> keep = settings_;
    for (const ActionSpec& s : sources) {
        auto* a = new QAction(tr(s.text), this);
        a->setToolTip(tr(s.tip));
        a->setStatusTip(tr(s.tip));
        a->setCheckable(true);
        a->setData(s.value);
        sourceGroup_->addAction(a);
        const uint16_t source = uint16_t(s.value);
        connect(a, &QAction::triggered, this, [keep, source] { keep->setSource(source, true); });
        sourceMenu_->addAction(a);
    }
    check_value(sourceGroup_, settings_->source);
    menus.push_back(sourceMenu_);
}

void Widget::buildStatusLabels() {
    // The sample text serves to measure a fixed size, so the bars do not shift as the digits
    // change; the projection label takes the same size. Neither label has a parent until
    // showToolbar or hideToolbar puts it into a layout.
    fpsLabel_ = new QLabel(QStringLiteral(" FPS: 100 "));
    fpsLabel_->setAlignment(Qt::AlignCenter);
    fpsLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    fpsLabel_->setFixedSize(fpsLabel_->sizeHint());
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
    sourceLabel_ = new QLabel(QStringLiteral("Blind Programmer"), overlayBar_);
    sourceLabel_->setTextFormat(Qt::PlainText);
    sourceLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (fixedSource_) {
        highlight(sourceLabel_);
        sourceLabel_->setText(QStringLiteral("Output"));
        sourceLabel_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        sourceLabel_->setMinimumSize(sourceLabel_->sizeHint());
        connect(this, &Widget::outputNameChanged, sourceLabel_, &QLabel::setText);
    } else {
        sourceLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        sourceLabel_->setFixedSize(sourceLabel_->sizeHint());
        sourceLabel_->setText(view_->currentSourceName());
        connect(view_, &View::sourceNameChanged, sourceLabel_, &QLabel::setText);
    }
    bar->addWidget(sourceLabel_);
    // The bar starts as source, stretch. hideToolbar inserts at 1 and then at 3, which gives
    // source, projection, stretch, frame rate, so these two items and their order must stay.
    bar->addStretch(1);
    overlayBar_->hide();
    connect(view_, &View::fpsChanged, fpsLabel_, [this](int fps) { fpsLabel_->setText(tr("FPS: %1").arg(fps)); });
    projectionLabel_->setText(view_->projection == Perspective || view_->projection == DMXPerspective ? tr("Pers") : tr("Orth"));
}

void Widget::buildToolBar() {
    QToolBar* bar = toolBar();
    for (QAction* a : modeGroup_->actions()) bar->addAction(a);
    bar->addSeparator();
    bar->addAction(fit_);
    for (QAction* a : projectionGroup_->actions()) bar->addAction(a);
    bar->addSeparator();
    if (fixedSource_) {
        fixedSourceLabel_ = new QLabel(QStringLiteral("Output"), this);
        fixedSourceLabel_->setTextFormat(Qt::PlainText);
        fixedSourceLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        fixedSourceLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        highlight(fixedSourceLabel_);
        connect(this, &Widget::outputNameChanged, fixedSourceLabel_, &QLabel::setText);
        bar->addWidget(fixedSourceLabel_);
    } else {
        sourceCombo_ = new QComboBox(this);
        sourceCombo_->setEditable(false);
        for (uint16_t s = 0; s < 5; ++s) sourceCombo_->addItem(View::sourceName(s), int(s));
        // Chosen before the signal is connected, so filling the box does not write to the
        // settings. A source outside 0 to 4 gives index -1 and an empty box.
        sourceCombo_->setCurrentIndex(sourceCombo_->findData(int(settings_->source)));
        std::shared_ptr<Settings> keep = settings_;
        connect(sourceCombo_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this, keep] {
            if (sourceCombo_) keep->setSource(uint16_t(sourceCombo_->currentData().toInt()), true);
        });
        QComboBox* combo = sourceCombo_;
        // With the box as context the connection ends with it. Moving the index fires
        // currentIndexChanged and so setSource with the value just received; the index test ends
        // that round, since a second signal finds the box already there.
        sourceConnection_ = connect(settings_.get(), &Settings::sourceChanged, combo, [combo](uint16_t s) {
            const int i = combo->findData(int(s));
            if (i >= 0 && i != combo->currentIndex()) combo->setCurrentIndex(i);
        });
        // The action is kept because a widget in a tool bar is shown and hidden through its
        // action, not by itself.
        sourceComboAction_ = bar->addWidget(sourceCombo_);
    }
    sourceSeparator_ = bar->addSeparator();
    toolbarFrame_ = new QFrame;
    toolbarFrame_->setFrameShape(QFrame::NoFrame);
    toolbarFrame_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* stack = new QVBoxLayout(toolbarFrame_);
    stack->setContentsMargins(0, 0, 0, 0);
    // showToolbar puts the projection label above this stretch at 0 and the frame rate below it at
    // 2.
    stack->addStretch(1);
    bar->addWidget(toolbarFrame_);
    bar->addSeparator();
    if (grid_plane_enabled) {
        bar->addAction(createGrid_);
        bar->addSeparator();
    }
    bar->addAction(hideToolbarAction());
    // The source is shown and chosen only while the settings offer the source menu.
    auto showSource = [this] {
        // Also reached for a fixed-source pane, which has no combo action: its overlay label goes
        // too, while the highlighted label in the tool bar stays.
        const bool on = settings_->showSourceMenu && !settings_->isPellix;
        if (sourceComboAction_) sourceComboAction_->setVisible(on);
        sourceSeparator_->setVisible(on);
        if (sourceLabel_) sourceLabel_->setVisible(on);
    };
    showSource();
    connect(settings_.get(), &Settings::showSourceMenuChanged, this, showSource);
    connect(settings_.get(), &Settings::isPellixChanged, this, showSource);
}

void Widget::setProjection(ProjectionType p) {
    if (projectionLabel_) projectionLabel_->setText(p == Perspective || p == DMXPerspective ? tr("Pers") : tr("Orth"));
    // A DMX camera drives the view: the projection choices wait until it lets go.
    const bool own = p >= Perspective && p <= FreeView;
    // A projection outside that range leaves the last mark in place but greyed; the mark moves
    // again with the next one of the pane's own.
    projectionGroup_->setEnabled(own);
    if (own) check_value(projectionGroup_, p);
}

void Widget::setSource(Source source) {
    if (fixedSource_ || source > 4) return;
    check_value(sourceGroup_, source);
}

// The text names what a click will do, not the present state: brightness 1.0 reads Dark, 0.1 reads
// Light.
void Widget::setViewIntensity(float i) {
    if (!intensity_) return;
    const bool lit = i > 0.5f;
    intensity_->setText(lit ? tr("Dark") : tr("Light"));
    intensity_->setToolTip(lit ? tr("Darken Room") : tr("Light up Room"));
    intensity_->setStatusTip(intensity_->toolTip());
}

// Goes between two fixed levels: 0.1 becomes 1.0 and 1.0 becomes 0.1. The action's new text is
// left to the roomBrightnessChanged connection.
void Widget::swapViewIntensity() {
    if (!settings_) return;
    settings_->setRoomBrightness(settings_->roomBrightness < 0.5f ? 1.0f : 0.1f, true);
}

// Replaces the list as a whole. The window takes its copy of it when the pane becomes active.
void Widget::updateIsPellix(bool pellix) {
    if (selectElements_) selectElements_->setVisible(!pellix);
    if (fixedSource_ || pellix) {
        if (viewMenu_) menus = {viewMenu_};
    } else if (viewMenu_ && sourceMenu_) {
        menus = {viewMenu_, sourceMenu_};
    }
}

// labelsPlaced_ lets the first call through even when the tool bar already has the wanted state,
// since that call is what puts the two labels into a layout. isHidden tells the explicit state;
// isVisible would also be false while the window itself is not yet on screen.
void Widget::showToolbar() {
    if (labelsPlaced_ && !toolBar()->isHidden()) return;
    labelsPlaced_ = true;
    overlayBar_->hide();
    auto* stack = static_cast<QVBoxLayout*>(toolbarFrame_->layout());
    // Inserting a widget into another layout takes it out of the old one and gives it a new
    // parent, so the labels need no removal. The frame is resized after that, as its size hint
    // depends on them.
    stack->insertWidget(0, projectionLabel_);
    stack->insertWidget(2, fpsLabel_);
    toolbarFrame_->setFixedSize(toolbarFrame_->sizeHint());
    WindowChild::showToolbar();
}

void Widget::hideToolbar() {
    if (labelsPlaced_ && toolBar()->isHidden()) return;
    labelsPlaced_ = true;
    WindowChild::hideToolbar();
    auto* bar = static_cast<QHBoxLayout*>(overlayBar_->layout());
    bar->insertWidget(1, projectionLabel_);
    bar->insertWidget(3, fpsLabel_);
    overlayBar_->show();
}

void Widget::gridFromPlaneDialog() {
    auto* dialog = new GridFromPlaneDialog(this);
    dialog->show();
}

// The view is deleted here rather than with the other children, because the base class deletes
// those after this class's members, settings_ among them, are gone. view_ is a QPointer, so for a
// view that went earlier the delete gets null.
Widget::~Widget() {
    QObject::disconnect(sourceConnection_);
    paneLayout()->removeWidget(view_);
    delete view_.data();
}

View* Widget::view() const { return view_; }

QComboBox* Widget::sourceCombo() const { return sourceCombo_; }

// outputName returns the bare name, while the labels get it framed: Console 1 is stored as such
// and shown with a blank before and after. The labels listen in a fixed-source pane alone;
// elsewhere the name is just kept.
void Widget::setOutputName(const QString& name) {
    outputName_ = name;
    Q_EMIT outputNameChanged(QStringLiteral(" %1 ").arg(name));
}

QString Widget::outputName() const { return outputName_; }

}  // namespace Vis
