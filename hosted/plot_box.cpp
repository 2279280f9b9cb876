// After the show records: the head type record has a field named like Qt's "slots" keyword.
#include "core/show/channel_slots.h"
#include "core/show/selection.h"
#include "hosted/plot_box.h"

#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>
#include <utility>

#include "console/windows/cv_action.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_messages.h"
#include "hosted/paperwork_dialog.h"
#include "vis/plot/plot_view.h"
#include "vis/plot/scene.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/settings.h"

namespace {

// Returned by commandEntered once it has used up an entry; 0 tells the caller that the box was not
// waiting for one.
constexpr int result_clear_prompt = 0x1000;

// Positions in the window record. The 16-bit and the float parameters are numbered separately, so
// both lists start at 0. Reordering either list would make a stored record load into the wrong
// settings.
enum : int { ParamFilterElevation, ParamGroup, ParamAttachObject, ParamDisplayMode };
enum : int { ParamZoom, ParamHScroll, ParamVScroll };

SelectChoice choice(int32_t value, const QString& text) {
    SelectChoice c{value, {}};
    // The text is cut to one byte less than the field holds. The copy brings no terminator of its
    // own; the zero-initialised field provides it.
    const QByteArray utf8 = utf8_cut(text, int(sizeof c.text) - 1);
    std::memcpy(c.text, utf8.constData(), size_t(utf8.size()));
    return c;
}

int truncated(float d) { return int(std::trunc(d)); }

CvAction* button(QObject* parent, const char* t0, const char* t1, int bits = 0) {
    auto* a = new CvAction(QString::fromLatin1(t0), QString::fromLatin1(t1), parent);
    if (bits) a->setStateBit(bits, true);
    return a;
}

CvAction* encoder(QObject* parent, const QString& l0, const QString& l1, bool stepped) {
    auto* a = new CvAction(parent);
    a->setEncoderText(l0, l1, QString());
    if (stepped) a->setStateBit(CvAction::StateStepped, true);
    return a;
}

bool heads_selected() { return selected_head_list.first != nullptr; }

// The legend name over the encoder's lines: "View", then its words.
void set_legend_lines(CvAction* a, int mode) {
    // One word fills the first line and two words fill both. From three words on, the second and
    // third share the lower line and the rest is dropped: "A B C D" shows as "A" over "B C".
    const QStringList parts = Plot::displayModeName(mode).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString one = parts.value(0);
    QString two;
    if (parts.size() == 2) two = parts[1];
    else if (parts.size() >= 3) two = parts[1] + QLatin1Char(' ') + parts[2];
    a->setEncoderText(QStringLiteral("View"), one, two);
}

}  // namespace

PlotBox::PlotBox(QWidget* parent, int id) : QtBox(parent, id) {
    settings_ = vis_get_settings();
    std::shared_ptr<Vis::Room> room = vis_get_room(0);
    scene_ = new Plot::Scene(room, this);
    view_ = new Plot::View(scene_, this);
    setupScene();
    setContentsMargins(0, qtbox_title_height, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);

    Plot::Scene* s = scene_;
    auto store_filter = [this] { storeParams(); };
    // The five scene settings share one handler that stores them together. Each connection is kept
    // in connections_ so that the destructor can cut it.
    connections_.push_back(connect(s, &Plot::Scene::elevationChanged, this, store_filter));
    connections_.push_back(connect(s, &Plot::Scene::filterChanged, this, store_filter));
    connections_.push_back(connect(s, &Plot::Scene::groupChanged, this, store_filter));
    connections_.push_back(connect(s, &Plot::Scene::attachObjectChanged, this, store_filter));
    connections_.push_back(connect(s, &Plot::Scene::displayModeChanged, this, store_filter));
    // Zoom and the two scroll positions are stored one by one from their own signals. They test
    // recordRead_ themselves because they do not go through storeParams, and the first layout
    // already moves the scroll bars.
    connections_.push_back(connect(view_, &Plot::View::scaleFactorChanged, this, [this](float f) {
        if (recordRead_) setFloatParam(FloatParam(ParamZoom), f);
    }));
    connections_.push_back(connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (recordRead_) setFloatParam(FloatParam(ParamHScroll), float(v));
    }));
    connections_.push_back(connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (recordRead_) setFloatParam(FloatParam(ParamVScroll), float(v));
    }));
    connections_.push_back(connect(s, &Plot::Scene::viewChanged, this, &PlotBox::onSceneViewChanged));

    for (int e = 0; e < 4; ++e) elevationChoices.push_back(choice(e, QString::fromLatin1(Plot::elevationName(e))));
    // The order here is the order in which the lists are offered, not the numeric one: filter 5
    // (group) comes before 4 (attach object), and display mode 1 comes last. Each entry carries
    // its own number, so moving one does not change what gets stored.
    for (int f : {0, 1, 2, 3, 5, 4}) filterChoices.push_back(choice(f, QString::fromLatin1(Plot::filterName(f))));
    for (int d : {0, 2, 3, 4, 1}) displayModeChoices.push_back(choice(d, Plot::displayModeName(d)));
    if (room) {
        connections_.push_back(connect(room.get(), &Vis::Room::groupChanged, this, &PlotBox::updateGroupsList));
        connections_.push_back(connect(room.get(), &Vis::Room::roomHasBeenCreated, this, &PlotBox::updateGroupsList));
        connections_.push_back(connect(room.get(), &Vis::Room::roomHasBeenCreated, this, &PlotBox::updateAttachObjectsList));
    }
    // Called directly as well as through the room's signals, since a room that is already there
    // may not signal a change for a long time.
    updateGroupsList();
    updateAttachObjectsList();

    // The actions must exist before bindEncoders runs, or it would put null pointers on the
    // encoders. selectModeChanged is connected only after that, so mode signals sent during the
    // build cannot rebind a half-made box.
    buildActions();
    buildFocusActions();
    bindEncoders(s->selectMode);
    connections_.push_back(connect(s, &Plot::Scene::selectModeChanged, this, &PlotBox::selectModeChanged));
    if (room && room->built) {
        // The room was built before this box connected to it, so the signal is raised by hand to
        // bring the listeners up to date. Other listeners of the same room receive it too.
        Q_EMIT room->roomHasBeenCreated();
        // Posted to the event loop so that the base scale is read after construction, when the
        // layout has had a chance to size the view. With the view as context, the call is dropped
        // if the view is gone by then.
        QTimer::singleShot(0, view_, &Plot::View::readBaseScaleFactor);
    }
    setPlotTitle();
}

Plot::Scene* PlotBox::scene() const { return scene_; }
Plot::View* PlotBox::view() const { return view_; }

PlotBox::~PlotBox() {
    // The scene and view are child objects, deleted by the base class after this box's own members
    // are gone. Without the disconnect, a signal sent during that teardown would run a handler on
    // members that no longer exist.
    for (auto& c : connections_) disconnect(c);
}

void PlotBox::setupScene() {
    if (!scene_) return;
    scene_->setFrameWidth(0);
    scene_->setTheme(Plot::ThemeScreen);
    scene_->setSelectMode(Plot::SelectWholeFixtures);
    scene_->setTransformText(false);
    scene_->setIncludeDatumInRect(false);
}

void PlotBox::storeParams() {
    // Until the first focus has read the record back, the plot's start-up values (first group,
    // first attach object, zoom 1) must not overwrite what the window's last box left there.
    if (!scene_ || !recordRead_) return;
    // Filter and elevation share one word, filter in the low byte and elevation in the high one:
    // filter 5 with elevation 2 is stored as 0x205. focusRefresh hands the same word to
    // setFilterAndElevation, so the two must agree on the layout.
    setUInt16Param(UInt16Param(ParamFilterElevation), uint16_t(scene_->filter | (scene_->elevation << 8)));
    setUInt16Param(UInt16Param(ParamGroup), uint16_t(scene_->group));
    setUInt16Param(UInt16Param(ParamAttachObject), uint16_t(scene_->attachObject & 0xFFFF));
    setUInt16Param(UInt16Param(ParamDisplayMode), uint16_t(scene_->displayMode));
}

void PlotBox::buildActions() {
    Plot::Scene* s = scene_;
    modeGroup = new CvActionGroup(true, this);
    struct ViewButton {
        CvAction** action;
        const char* text;
        Plot::SelectMode mode;
    };
    for (const ViewButton& v : {ViewButton{&viewHeads_, "HEADS", Plot::SelectWholeFixtures},
                                ViewButton{&viewElements_, "ELEMENTS", Plot::SelectElementsAndFixtures},
                                ViewButton{&viewDesign_, "DESIGN", Plot::SelectItems}}) {
        CvAction* a = button(this, "VIEW", v.text);
        a->setCheckable(true);
        modeGroup->addAction(a);
        // The lambdas outlive the loop, while v refers to an entry of a temporary list, so they
        // capture a copy of the mode instead.
        const Plot::SelectMode mode = v.mode;
        connect(a, &CvAction::toggled, this, [this, mode](bool on) {
            if (on && scene_) scene_->setSelectMode(mode);
        });
        // Button and scene drive each other: checking the button sets the mode, and a mode set
        // elsewhere checks the button. The isChecked test ends the round trip.
        connect(s, &Plot::Scene::selectModeChanged, a, [a, mode](Plot::SelectMode m) {
            if (m == mode && !a->isChecked()) a->setChecked(true);
        });
        *v.action = a;
    }
    // setupScene has already put the scene in this mode, so no change signal will come to check
    // the button.
    if (s->selectMode == Plot::SelectWholeFixtures) viewHeads_->setChecked(true);

    legendEncoder_ = encoder(this, QStringLiteral("View"), QString(), true);
    set_legend_lines(legendEncoder_, s->displayMode);
    connect(s, &Plot::Scene::displayModeChanged, legendEncoder_, [this](Plot::DisplayMode m) { set_legend_lines(legendEncoder_, m); });
    // The legend, filter, attach object and group encoders work alike. The direction of a turn, or
    // shift on a press, becomes the up flag of stepList, and holding the button opens the same
    // list in the select dialog.
    connect(legendEncoder_, &CvAction::encoderTurned, this,
            [this](float d) { stepList(PurposeLegend, displayModeChoices, scene_->displayMode, truncated(d) > 0); });
    connect(legendEncoder_, &CvAction::buttonActivated, this,
            [this](bool shift) { stepList(PurposeLegend, displayModeChoices, scene_->displayMode, shift); });
    connect(legendEncoder_, &CvAction::buttonHeld, this, [this] {
        openList(PurposeLegend, displayModeChoices, scene_->displayMode, "Please select legend data to display");
    });

    elevation_ = button(this, "CHANGE", "ELEVATION", CvAction::StateMarkLeft);
    connect(elevation_, &CvAction::buttonActivated, this,
            [this] { openList(PurposeElevation, elevationChoices, scene_->elevation, "Please select an elevation"); });

    filterEncoder_ = encoder(this, QStringLiteral("All"), QStringLiteral("Heads"), true);
    connect(filterEncoder_, &CvAction::encoderTurned, this,
            [this](float d) { stepList(PurposeFilter, filterChoices, scene_->filter, truncated(d) > 0); });
    connect(filterEncoder_, &CvAction::buttonActivated, this,
            [this](bool shift) { stepList(PurposeFilter, filterChoices, scene_->filter, shift); });
    connect(filterEncoder_, &CvAction::buttonHeld, this,
            [this] { openList(PurposeFilter, filterChoices, scene_->filter, "Please select a filter to use"); });

    attachEncoder_ = encoder(this, QString(), QString(), true);
    connect(s, &Plot::Scene::attachObjectNameChanged, attachEncoder_, [this](const QString& n) { attachEncoder_->setEncoderText(0, n); });
    connect(attachEncoder_, &CvAction::encoderTurned, this, [this](float d) {
        stepList(PurposeAttachObject, attachObjectChoices, int32_t(scene_->attachObject), truncated(d) > 0);
    });
    connect(attachEncoder_, &CvAction::buttonActivated, this, [this](bool shift) {
        stepList(PurposeAttachObject, attachObjectChoices, int32_t(scene_->attachObject), shift);
    });
    connect(attachEncoder_, &CvAction::buttonHeld, this, [this] {
        openList(PurposeAttachObject, attachObjectChoices, int32_t(scene_->attachObject), "Please select an Attach Object to view");
    });

    groupEncoder_ = encoder(this, QString(), QString(), true);
    auto group_lines = [this](uint16_t g) {
        groupEncoder_->setEncoderText(QStringLiteral("Group %1").arg(g), scene_ && scene_->room ? scene_->room->groupName(g) : QString(),
                                      QString());
    };
    connect(s, &Plot::Scene::groupChanged, groupEncoder_, group_lines);
    // The signal reports later changes only, so the first text is set by hand. Group 3 reads
    // "Group 3" with the room's name for it below, or an empty line when there is no room.
    group_lines(uint16_t(s->group));
    connect(groupEncoder_, &CvAction::encoderTurned, this,
            [this](float d) { stepList(PurposeGroup, groupChoices, int32_t(scene_->group), truncated(d) > 0); });
    connect(groupEncoder_, &CvAction::buttonActivated, this,
            [this](bool shift) { stepList(PurposeGroup, groupChoices, int32_t(scene_->group), shift); });
    connect(groupEncoder_, &CvAction::buttonHeld, this,
            [this] { openList(PurposeGroup, groupChoices, int32_t(scene_->group), "Please select a group to view"); });
    setFilterActionText(s->filter);
    connect(s, &Plot::Scene::filterChanged, this, &PlotBox::setFilterActionText);
    // These come after the encoder connections, so the names they signal reach the encoder texts.
    // The store handlers run as well but write nothing, because recordRead_ is still false.
    s->setAttachObjectToFirst();
    s->setGroupToFirst();

    createGrid_ = button(this, "CREATE", "GRID");
    // Stays off until onSceneViewChanged finds enough labelled fixtures.
    createGrid_->setEnabled(false);
    connect(createGrid_, &CvAction::buttonActivated, this, &PlotBox::createGrid);

    fitSelected_ = button(this, "FIT TO", "SEL HDS", CvAction::StateMarkLeft);
    follow_ = button(this, "FOLLOW", "SEL HDS");
    follow_->setCheckable(true);
    // Checking FOLLOW activates it, so the view fits at once; the press that unchecks it only
    // ends following (an unchecking press activates nothing).
    connect(fitSelected_, &CvAction::buttonActivated, this, [this] {
        if (view_) view_->fitToSelected();
    });
    // Either button can start or stop following; setFollowing then brings the other one into line.
    // follow_ sits on the shifted side of the same key as fitSelected_.
    connect(fitSelected_, &CvAction::toggled, this, &PlotBox::setFollowing);
    connect(follow_, &CvAction::toggled, this, &PlotBox::setFollowing);
    fitWhole_ = button(this, "FIT TO", "WHOLE PLOT", CvAction::StateMarkRight);
    fitWhole_->setEnabled(false);
    connect(fitWhole_, &CvAction::buttonActivated, this, &PlotBox::fitWholePlot);
    // The comparison can be exact because the resets assign 1.0f itself rather than a computed
    // scale.
    connect(view_, &Plot::View::scaleFactorChanged, fitWhole_, [this](float f) { fitWhole_->setEnabled(f != 1.0f); });

    resetView_ = encoder(this, QStringLiteral("Reset"), QStringLiteral("View"), false);
    connect(resetView_, &CvAction::buttonActivated, this, [this] {
        applyChoice(PurposeElevation, 0);
        applyChoice(PurposeFilter, 0);
        applyChoice(PurposeLegend, 0);
        if (!view_) return;
        // Choosing an elevation resets the scale too, but applyChoice returns early when elevation
        // 0 is already showing. The scale is therefore reset here in either case. The chosen group
        // and attach object are kept.
        view_->setScaleFactor(1.0f, false);
        view_->readBaseScaleFactor();
    });
    zoom_ = encoder(this, QStringLiteral("Zoom"), QString(), false);
    // The encoder shows and takes percent while the view works in factors: 1.25 is displayed as
    // 125, and a typed 50 sets 0.5.
    connect(view_, &Plot::View::scaleFactorChanged, zoom_, [this](float f) { zoom_->setEncoderText(2, QString::number(qRound(f * 100))); });
    zoom_->setEncoderText(2, QString::number(qRound(view_->scaleFactor * 100)));
    connect(zoom_, &CvAction::encoderTurned, view_, [this](float d) { view_->adjustScaleFactor(truncated(d)); });
    connect(zoom_, &CvAction::buttonActivated, view_, [this](bool shift) { view_->bumpScaleFactor(shift); });
    connect(zoom_, &CvAction::buttonSetFloat, view_, [this](float v) { view_->setScaleFactor(v / 100, false); });
    vScroll_ = encoder(this, QStringLiteral("Vert"), QStringLiteral("Scroll"), false);
    hScroll_ = encoder(this, QStringLiteral("Horiz"), QStringLiteral("Scroll"), false);
    connect(vScroll_, &CvAction::encoderTurned, view_,
            [this](float d) { view_->setVScroll(view_->verticalScrollBar()->value() + truncated(d)); });
    connect(hScroll_, &CvAction::encoderTurned, view_,
            [this](float d) { view_->setHScroll(view_->horizontalScrollBar()->value() + truncated(d)); });
    // Makes a slot for each scroll encoder that enables it only while its bar has somewhere to go.
    // rangeChanged reports changes alone, so the state at the start is set separately below.
    auto range = [](CvAction* a) { return [a](int lo, int hi) { a->setEnabled(hi > lo); }; };
    connect(view_->verticalScrollBar(), &QScrollBar::rangeChanged, vScroll_, range(vScroll_));
    connect(view_->horizontalScrollBar(), &QScrollBar::rangeChanged, hScroll_, range(hScroll_));
    vScroll_->setEnabled(view_->verticalScrollBar()->maximum() > view_->verticalScrollBar()->minimum());
    hScroll_->setEnabled(view_->horizontalScrollBar()->maximum() > view_->horizontalScrollBar()->minimum());

    paperwork_ = button(this, "PAPER", "WORK", CvAction::StateMarkRight);
    connect(paperwork_, &CvAction::buttonActivated, this, [this] { open_paperwork_pdf_dialog(this); });
    deselect_ = button(this, "DESELECT", "ALL", CvAction::StateMarkLeft);
    connect(deselect_, &CvAction::buttonActivated, this, [this] {
        if (scene_) scene_->deselectAll();
    });

    // Key 9 is left out here because its action depends on the select mode; bindEncoders fills it.
    setButtonAction(0, viewHeads_);
    setButtonAction(1, viewElements_);
    setButtonAction(2, viewDesign_);
    setButtonAction(3, elevation_);
    setButtonAction(4, fitSelected_);
    setShiftButtonAction(4, follow_);
    setButtonAction(5, fitWhole_);
    setButtonAction(10, deselect_);
    setButtonAction(11, createGrid_);
}

void PlotBox::bindEncoders(Plot::SelectMode m) {
    const bool focus = m == Plot::FocusSelectionHold || m == Plot::FocusSelection;
    // The focus line needs all eight encoders, the focus base on the first and the seven line
    // encoders on 1 to 7. It also turns key 9 into the line reset, so the usual layout below is
    // skipped.
    if (m == Plot::FocusSelectionOnLineHold) {
        setEncoderAction(0, focusBase_);
        for (int i = 0; i < 7; ++i) setEncoderAction(uint(i + 1), lineEncoders_[i]);
        setButtonAction(9, resetLine_);
        return;
    }
    // Gives key 9 back to the paperwork after a line focus.
    setButtonAction(9, paperwork_);
    if (focus) {
        setEncoderAction(0, focusBase_);
        setEncoderAction(1, nullptr);
    } else {
        setEncoderAction(0, filterEncoder_);
        // The second encoder follows the filter: it picks the attach object or the group when the
        // filter uses one, and is otherwise empty. setFilterActionText makes the same choice when
        // the filter changes, so keep the two in step.
        setEncoderAction(1, scene_ && scene_->filter == Plot::FilterAttachObject ? attachEncoder_
                            : scene_ && scene_->filter == Plot::FilterGroup    ? groupEncoder_
                                                                              : nullptr);
    }
    setEncoderAction(2, legendEncoder_);
    setEncoderAction(3, resetView_);
    setEncoderAction(4, zoom_);
    setEncoderAction(5, nullptr);
    setEncoderAction(6, vScroll_);
    setEncoderAction(7, hScroll_);
}

void PlotBox::selectModeChanged(Plot::SelectMode m) {
    // Carries the scene's mode to the window; modeChanged goes the other way, from the window's
    // mode to the scene.
    setMode(uint8_t(m));
    mark_window_dirty(plot_window_id);
    bindEncoders(m);
}

void PlotBox::modeChanged(uint8_t mode, bool) {
    if (!scene_) return;
    // The window's mode may be a number the scene has no mode for. 1 to 7 pass through, and
    // others, such as 0 or 9, fall back to whole fixtures.
    scene_->setSelectMode(mode >= 1 && mode <= 7 ? int(mode) : int(Plot::SelectWholeFixtures));
    const bool design = scene_->selectMode == Plot::SelectItems;
    for (CvAction* a : {focusTarget_, focusHold_, focusLine_, deselect_})
        if (a) a->setActive(!design);
}

QtBox::ViewNames PlotBox::modeNames() {
    // Indexed by mode number. A cell holds 15 characters and the terminator, which "Select
    // Elements" fills exactly, so a longer name needs wider cells and a matching ViewNames type.
    static const char names[8][16] = {"None", "Select Elements", "Select Fixtures", "Design Mode",
                                      "SubSelection", "Focus On Target", "Temp Focus", ""};
    return names;
}

void PlotBox::titleRefresh() {
    setPlotTitle();
    const bool any = heads_selected();
    for (CvAction* a : {focusTarget_, focusHold_, focusLine_, fitSelected_, follow_, deselect_})
        if (a) a->setEnabled(any);
    // While following, the view is fitted again on each title refresh, which is how it keeps up
    // with a changing selection.
    if (follow_ && follow_->isChecked() && view_) view_->fitToSelected();
}

void PlotBox::focusRefresh() {
    if (!scene_ || !view_) return;
    scene_->setFilterAndElevation(uint16Param(UInt16Param(ParamFilterElevation)));
    scene_->setGroup(uint16Param(UInt16Param(ParamGroup)));
    scene_->setAttachObject(uint16Param(UInt16Param(ParamAttachObject)));
    scene_->setDisplayMode(uint16Param(UInt16Param(ParamDisplayMode)));
    // Zoom goes before the scroll positions. A scroll bar clamps its value to its current range,
    // and that range depends on the scale, so a position set first could be cut short.
    view_->setScaleFactor(floatParam(FloatParam(ParamZoom)), false);
    view_->setHScroll(int(floatParam(FloatParam(ParamHScroll))));
    view_->setVScroll(int(floatParam(FloatParam(ParamVScroll))));
    // The flag goes up only after the whole record has been applied. Signals sent by the setters
    // above during the first pass therefore cannot write start-up values over parameters not yet
    // read. storeParams then writes back what the scene made of them.
    if (!recordRead_) {
        recordRead_ = true;
        storeParams();
    }
    setPlotTitle();
}

void PlotBox::setPlotTitle() {
    if (!scene_) return;
    char selection[200] = {};
    format_selection_title(selection, sizeof selection);
    // Both strings go in through a single arg call, so a "%2" inside the plot's title stays plain
    // text instead of taking the selection.
    setTitle(QStringLiteral("STAGE PLOT : %1 - %2").arg(scene_->title, QString::fromLocal8Bit(selection)));
}

void PlotBox::onSceneViewChanged() {
    // One labelled fixture is not enough for a grid; the button comes on from two.
    if (createGrid_ && scene_) createGrid_->setEnabled(scene_->labelledFixtureCount() > 1);
}

void PlotBox::setFilterActionText(Plot::Filter f) {
    // The table has rows for 0 to 6 only, and a larger value would read past its end.
    if (f > 6) return;
    static const char* lines[7][2] = {{"All", "Heads"},     {"Flown", "Heads"},  {"Floor", "Heads"}, {"Selected", "Heads"},
                                      {"Attach", "Object"}, {"Group", ""},       {"All", "Heads"}};
    filterEncoder_->setEncoderText(QString::fromLatin1(lines[f][0]), QString::fromLatin1(lines[f][1]), QString());
    // In modes numbered from FocusSelectionHold up, the second encoder keeps what bindEncoders
    // gave it, and only the filter's text changes.
    if (scene_ && (scene_->selectMode < Plot::FocusSelectionHold))
        setEncoderAction(1, f == Plot::FilterAttachObject ? attachEncoder_ : f == Plot::FilterGroup ? groupEncoder_ : nullptr);
}

void PlotBox::updateGroupsList() {
    // Cleared before the room test, so a box without a room offers an empty list rather than old
    // groups.
    groupChoices.clear();
    std::shared_ptr<Vis::Room> room = scene_ ? scene_->room : nullptr;
    if (!room) return;
    for (const uint32_t g : room->groupIds()) groupChoices.push_back(choice(int32_t(g), room->groupName(g)));
}

void PlotBox::updateAttachObjectsList() {
    attachObjectChoices.clear();
    std::shared_ptr<Vis::Room> room = scene_ ? scene_->room : nullptr;
    if (!room) return;
    for (const uint32_t id : room->attachObjectIds()) {
        Vis::RoomObject* o = room->object(id);
        // An id may have no object behind it, and an object with nothing attached would give an
        // empty plot, so both are left out.
        if (o && !room->objectsAttachedTo(id).empty()) attachObjectChoices.push_back(choice(int32_t(id), o->name));
    }
}

void PlotBox::applyChoice(uint16_t purpose, uint32_t v) {
    if (!scene_ || !view_) return;
    switch (purpose) {
        case PurposeElevation:
            // Choosing the elevation already on show must not throw away the user's zoom. A real
            // change resets it, because the new elevation has its own base scale.
            if (int(v & 0xFF) == scene_->elevation) return;
            scene_->setElevation(int(v & 0xFF));
            view_->setScaleFactor(1.0f, false);
            view_->readBaseScaleFactor();
            break;
        case PurposeFilter:
            if (int(v & 0xFF) == scene_->filter) return;
            scene_->setFilter(int(v & 0xFF));
            break;
        case PurposeAttachObject: scene_->setAttachObject(v); break;
        case PurposeGroup: scene_->setGroup(v); break;
        case PurposeLegend:
            if (int(v & 0xFF) == scene_->displayMode) return;
            scene_->setDisplayMode(int(v & 0xFF));
            invalidate_window(plot_window_id);
            // The legend has already invalidated the window and leaves the title alone, so it
            // skips the shared ending below.
            return;
        case PurposeFocusBase: applyFocusBase(v); return;
        default: return;
    }
    setPlotTitle();
    invalidate_window(plot_window_id);
}

void PlotBox::stepList(uint16_t purpose, const std::vector<SelectChoice>& list, int32_t current, bool up) {
    applyChoice(purpose, uint32_t(stepInList(list.data(), int(list.size()), current, up)));
}

void PlotBox::openList(uint16_t purpose, const std::vector<SelectChoice>& list, int32_t current, const char* prompt) {
    // Remembers which list is open, because the answer comes back through commandEntered as a bare
    // number. The same 2 could mean an elevation, a filter or a group.
    selectPurpose = purpose;
    chooseFromList(list.data(), int(list.size()), current, QCoreApplication::translate("PlotBox", prompt));
}

int PlotBox::commandEntered(const QString& text, int) {
    // The upper bound relies on PurposeFocusBase staying the last value of the enum.
    if (selectPurpose == PurposeNone || selectPurpose > PurposeFocusBase) return 0;
    const uint16_t purpose = selectPurpose;
    // Cleared before the choice is applied, so one open list takes one answer. Text that is not a
    // number, such as "abc", closes the dialog and changes nothing, but still counts as used.
    selectPurpose = PurposeNone;
    close_select_dialog();
    bool ok = false;
    const uint v = text.trimmed().toUInt(&ok);
    if (ok) applyChoice(purpose, v);
    return result_clear_prompt;
}

void PlotBox::setFollowing(bool on) {
    // The two buttons answer each other's toggles: only the outermost change does the work.
    if (changingFollow_ || on == fitSelected_->isCheckable()) return;
    const QScopedValueRollback<bool> changing(changingFollow_, true);
    if (on) {
        fitSelected_->setButtonText(0, QStringLiteral("FOLLOW"));
        // Checkable is switched on before the check is set, and in the other branch the check is
        // removed before checkable goes off, so the check mark changes only while the button can
        // carry one.
        fitSelected_->setCheckable(true);
        fitSelected_->setChecked(true);
        follow_->setChecked(true);
        if (scene_) scene_->setEnableRubberBanding(false);
    } else {
        fitSelected_->setButtonText(0, QStringLiteral("FIT TO"));
        fitSelected_->setChecked(false);
        fitSelected_->setCheckable(false);
        follow_->setChecked(false);
        if (scene_) scene_->setEnableRubberBanding(true);
    }
}

void PlotBox::fitWholePlot() {
    if (!view_) return;
    view_->setScaleFactor(1.0f, false);
    view_->readBaseScaleFactor();
    // Following has to end here, or the next titleRefresh would fit the view to the selection
    // again.
    setFollowing(false);
    fitWhole_->setEnabled(false);
}

QWidget* make_plot_box(QWidget* parent, int id) { return new PlotBox(parent, id); }
