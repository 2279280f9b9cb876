/*
 * Runs the visualiser window: buttons and encoders around a rendered view that is first made when
 * the box is shown. Most controls write to the shared settings, whose change signals come back to
 * update labels and ticks, so changes made elsewhere show up too. The camera encoders drive the
 * view directly, and its values return to them. Projection, camera and selection mode are also
 * kept in the box's numbered params, which are loaded into the view before its changes are written
 * back. A change of renderer replaces the view, so its connections are kept in lists that can be
 * cut.
 */
#include "hosted/vis_box.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "console/windows/cv_action.h"
#include "console/windows/popup_geometry.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "core/input/console_log.h"
#include "vis/room_slots.h"
#include "vis/settings.h"
#include "vis/view/view.h"
#include "vis/window/vis_window_control.h"

namespace {

// Returned by commandEntered when it has used up the input; 0 means the command was not for this
// box.
constexpr int result_clear_prompt = 0x1000;
// This render option picks GL3 over GL2 in createView. It is not in the settings list, so
// renderOptionsFromBitmap never returns it; the renderer button sets it.
constexpr uint32_t new_rendering = 0x400;
constexpr int param_count = 7;   // target x, y, z, azimuth, elevation, distance, zoom

// The position is the source number, both in the settings and as typed by the user.
const char* const source_names[5] = {"Output", "Blind Prog", "Playback", "Next GO", "Prog Only"};

// The render settings list: text, select-dialog group (0: a label that does not toggle), the
// render option and whether a tick means the option is set.
struct SettingsChoice {
    const char* text;
    int8_t group;
    uint32_t option;
    bool tickSets;
};
// An entry's position is its choice value and its bit in the bitmap, so moving an entry moves its
// bit. The blank entry has option 0 and is skipped by both conversions. The last entry has group 0
// but does have an option, so its state is still carried through them.
const SettingsChoice settings_choices[11] = {
    {"No beams from multi-element heads", 1, 0x4, true},
    {"No beams from static colour mix heads", 2, 0x8, true},
    {"No beams from static fixtures", 3, 0x10, true},
    {"Hide all beams", 4, 0x1, true},
    {"No projection if no beam", 5, 0x100, true},
    {"", 0, 0, true},
    {"Smooth Edges", 6, 0x800, false},
    {"Render Shadows", 7, 0x1000, false},
    {"Fixtures Cast Shadows", 8, 0x2000, true},
    {"High Quality Beams", 9, 0x4000, true},
    {"Hightlight Selected Fixtures", 0, 0x8000, false},
};
// The constructor copies the groups here, as the select dialog takes them as a plain array beside
// the choices.
int8_t settings_groups[11];

SelectChoice choice(int32_t value, const QString& text) {
    // The initialiser zeroes the text and the cut leaves one byte over, so the copied bytes are
    // followed by a null.
    SelectChoice c{value, {}};
    const QByteArray utf8 = utf8_cut(text, int(sizeof c.text) - 1);
    std::memcpy(c.text, utf8.constData(), size_t(utf8.size()));
    return c;
}

// Style 1 puts the mark on the left, 2 on the right, and any other value sets none. The parent
// owns the action.
CvAction* button(QObject* parent, const char* t0, const char* t1, int style = 0) {
    auto* a = new CvAction(QString::fromLatin1(t0), QString::fromLatin1(t1), parent);
    if (style == 1) a->setStateBit(CvAction::StateMarkLeft, true);
    if (style == 2) a->setStateBit(CvAction::StateMarkRight, true);
    return a;
}

CvAction* encoder(QObject* parent, const char* t0, const char* t1) {
    auto* a = new CvAction(parent);
    a->setEncoderText(QString::fromLatin1(t0), QString::fromLatin1(t1), QString());
    return a;
}

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

// Turns render options into ticks. Entries with tickSets false are ticked when their option is
// clear, so options 0 give bits 6, 7 and 10, which is 0x4C0. Options 0x801 give bits 3, 7 and 10,
// which is 0x488.
uint32_t VisBox::settingsBitmap(uint32_t options) {
    uint32_t bits = 0;
    for (int i = 0; i < 11; ++i) {
        const SettingsChoice& c = settings_choices[i];
        if (!c.option) continue;
        const bool set = (options & c.option) != 0;
        if (set == c.tickSets) bits |= 1u << i;
    }
    return bits;
}

// The reverse of settingsBitmap for the listed options: 0x488 gives 0x801 again. Options that are
// not in the list are lost on the way, so the result is not a full set of render options.
uint32_t VisBox::renderOptionsFromBitmap(uint32_t bits) {
    uint32_t options = 0;
    for (int i = 0; i < 11; ++i) {
        const SettingsChoice& c = settings_choices[i];
        if (!c.option) continue;
        const bool ticked = (bits >> i) & 1u;
        if (ticked == c.tickSets) options |= c.option;
    }
    return options;
}

// Builds the actions and ties them to the settings, but makes no view; showEvent does that. Each
// handler that shows a setting is called once by hand, because its connection only brings later
// changes. Such a call has to come after the actions it touches exist.
VisBox::VisBox(QWidget* parent, int id) : QtBox(parent, id) {
    vis_set_console_box(this);
    setContentsMargins(0, qtbox_title_height, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setTitle(QStringLiteral("VISUALISER"));
    settings_ = vis_get_settings();
    Vis::Settings* s = settings_.get();
    cameraGroup_ = new CvActionGroup(false, this);

    // The five views.
    viewGroup_ = new CvActionGroup(true, this);
    struct ViewButton {
        const char* text;
        int style;
    };
    const ViewButton viewButtons[5] = {{"PERS", 1}, {"TOP", 0}, {"FRONT", 0}, {"SIDE", 0}, {"FREE", 2}};
    for (int p = 0; p < 5; ++p) {
        CvAction* a = button(this, viewButtons[p].text, "VIEW", viewButtons[p].style);
        a->setCheckable(true);
        // Into the group first: the group checks its first member, which must not reset the view.
        viewGroup_->addAction(a);
        // The lambda holds its own share of the settings, so they stay alive as long as this
        // connection does.
        std::shared_ptr<Vis::Settings> keep = settings_;
        connect(a, &CvAction::buttonActivated, this, [keep, p] { keep->setProjection(p, true); });
        views_[p] = a;
    }
    viewChanged(s->projection);
    connect(s, &Vis::Settings::projectionChanged, this, &VisBox::viewChanged);
    resetView_ = encoder(this, "Reset", "View");
    connect(resetView_, &CvAction::buttonActivated, this, [this] {
        settings_->resetVisualiser(true);
        // Set after the reset, so beam 0.5 and room 1.0 hold whatever the reset leaves behind.
        settings_->setBeamBrightness(0.5f, true);
        settings_->setRoomBrightness(1.0f, true);
    });

    // The camera encoders, in the order the view's adjust slots are wired to them.
    camera_[0] = encoder(this, "Azimuth", "");
    camera_[1] = encoder(this, "Elevation", "");
    camera_[2] = encoder(this, "Distance", "");
    camera_[3] = encoder(this, "Zoom", "");
    camera_[4] = encoder(this, "Target", "X");
    camera_[5] = encoder(this, "Target", "Y");
    camera_[6] = encoder(this, "Target", "Z");
    for (CvAction* a : camera_) cameraGroup_->addAction(a);

    // Camera and selection modes.
    modeGroup_ = new CvActionGroup(true, this);
    moveCamera_ = button(this, "MOVE", "CAMERA");
    selectFixtures_ = button(this, "SELECT", "FIXTURES");
    selectElements_ = button(this, "SELECT", "ELEMENTS");
    for (CvAction* a : {moveCamera_, selectFixtures_, selectElements_}) {
        a->setCheckable(true);
        modeGroup_->addAction(a);
    }
    // The group is exclusive and starts in camera mode; the view's own mode changes move the tick
    // later.
    moveCamera_->setChecked(true);
    settingsButton_ = button(this, "SETTINGS", "", 1);
    connect(settingsButton_, &CvAction::buttonActivated, this, &VisBox::showSettingsDialog);

    // Renderer, brightness and source.
    newRenderer_ = button(this, "NEW", "RENDERER", 1);
    newRenderer_->setCheckable(true);
    // The button does not swap the view itself. The option changes, and renderOptionsChanged then
    // builds a view with the other renderer.
    connect(newRenderer_, &CvAction::toggled, this, [this](bool on) { settings_->setRenderOption(new_rendering, on); });
    beam_ = encoder(this, "Beam", "Brightness");
    beam_->setEncoderPercent(s->beamBrightness);
    // The encoder turns in percent while the setting runs from 0 to 1: at 0.98 a turn of 5 gives
    // 1.03, which is held at 1.
    connect(beam_, &CvAction::encoderTurned, this,
            [this](float d) { settings_->setBeamBrightness(clamp01(settings_->beamBrightness + d / 100.0f), true); });
    connect(s, &Vis::Settings::beamBrightnessChanged, beam_, &CvAction::setEncoderPercent);
    room_ = encoder(this, "Room", "Brightness");
    connect(room_, &CvAction::encoderTurned, this,
            [this](float d) { settings_->setRoomBrightness(clamp01(settings_->roomBrightness + d / 100.0f), true); });
    // A press jumps between full light and 0.1. roomDark_ is read at the press and follows each
    // brightness change, so turning the encoder also decides what the next press does.
    connect(room_, &CvAction::buttonActivated, this, [this] { settings_->setRoomBrightness(roomDark_ ? 1.0f : 0.1f, true); });
    roomBrightnessChanged(s->roomBrightness);
    connect(s, &Vis::Settings::roomBrightnessChanged, this, &VisBox::roomBrightnessChanged);
    source_ = button(this, "SOURCE:", "", 1);
    connect(source_, &CvAction::buttonActivated, this, &VisBox::openSourceList);
    sourceChanged(s->source);
    connect(s, &Vis::Settings::sourceChanged, this, &VisBox::sourceChanged);
    // No view exists yet, so this call only sets the buttons and cannot start createView.
    renderOptionsChanged(s->renderOptions);
    connect(s, &Vis::Settings::renderOptionsChanged, this, &VisBox::renderOptionsChanged);

    for (int i = 0; i < 5; ++i) sourceChoices_.push_back(choice(i, QCoreApplication::translate("VisBox", source_names[i])));
    // The value of each choice equals its bit number. An open dialog points into this vector, so
    // it must not grow or shrink after this.
    for (int i = 0; i < 11; ++i) {
        settingsChoices_.push_back(choice(i, QCoreApplication::translate("VisBox", settings_choices[i].text)));
        settings_groups[i] = settings_choices[i].group;
    }

    // Button places 3 and 10 to 13 get no action here.
    setButtonAction(0, moveCamera_);
    setButtonAction(1, selectFixtures_);
    setButtonAction(2, selectElements_);
    setButtonAction(4, settingsButton_);
    for (int p = 0; p < 5; ++p) setButtonAction(uint(5 + p), views_[p]);
    setButtonAction(14, newRenderer_);
    setButtonAction(15, source_);
    setEncoderAction(0, beam_);
    setEncoderAction(1, room_);
    // Zoom and distance each sit on two encoders, zoom on 2 and 11 and distance on 4 and 10. Both
    // places share one action and so show the same value.
    setEncoderAction(2, camera_[3]);
    setEncoderAction(3, resetView_);
    setEncoderAction(4, camera_[2]);
    setEncoderAction(5, camera_[6]);
    setEncoderAction(6, camera_[5]);
    setEncoderAction(7, camera_[4]);
    setEncoderAction(8, camera_[0]);
    setEncoderAction(9, camera_[1]);
    setEncoderAction(10, camera_[2]);
    setEncoderAction(11, camera_[3]);
}

VisBox::~VisBox() {
    // An open list of this box points into its choices and bitmap.
    if (select_dialog_open() && select_dialog_state.target == vis_box_window_id) close_select_dialog();
    disconnectSettings();
    deleteView();
}

void VisBox::showEvent(QShowEvent* event) {
    // The view is made at the first show and then kept, so hiding and showing again does not lose
    // its camera.
    if (!view_) createView();
    QtBox::showEvent(event);
}

// Replaces any present view with one for the renderer now set. It runs at the first show and when
// the renderer option changes. The old view goes first, so its connections and its feed are ended
// before new ones start.
void VisBox::createView() {
    deleteView();
    const bool newRenderer = (settings_->renderOptions & new_rendering) != 0;
    auto* v = new Vis::View(vis_get_room(0), newRenderer ? Vis::GL3 : Vis::GL2, this);
    view_ = v;
    vis_add_view();
    // The flag keeps switching the feed on and off in pairs; deleteView clears it.
    if (!feeding_) vis_feed_console_output(true);
    feeding_ = true;
    v->connectSettings(settings_.get(), true);
    viewConnections_.push_back(connect(v, &Vis::View::sourceNameChanged, this,
                                       [this](const QString& name) { setTitle(QStringLiteral("VISUALISER: ") + name); }, Qt::DirectConnection));
    setTitle(QStringLiteral("VISUALISER: ") + v->currentSourceName());
    v->setFocusPolicy(Qt::StrongFocus);
    v->setMinimumSize(120, 90);
    v->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    layout()->addWidget(v);

    // The camera encoders move the view; the view's values come back onto them.
    void (Vis::View::*adjust[7])(float) = {&Vis::View::adjustAzimuth, &Vis::View::adjustElevation, &Vis::View::adjustDistance,
                                           &Vis::View::adjustZoom,    &Vis::View::adjustTargetX,   &Vis::View::adjustTargetY,
                                           &Vis::View::adjustTargetZ};
    void (Vis::View::*changed[7])(float) = {&Vis::View::azimuthChanged, &Vis::View::elevationChanged, &Vis::View::distanceChanged,
                                            &Vis::View::zoomChanged,    &Vis::View::targetXChanged,   &Vis::View::targetYChanged,
                                            &Vis::View::targetZChanged};
    // Angles, zoom and distances are shown in different formats: 0 and 1 are angles, 3 is zoom,
    // and the rest, target included, are distances. Both arrays must keep the order of camera_.
    for (int i = 0; i < 7; ++i) {
        CvAction* a = camera_[i];
        viewConnections_.push_back(connect(a, &CvAction::encoderTurned, v, adjust[i]));
        if (i < 2) viewConnections_.push_back(connect(v, changed[i], a, &CvAction::setEncoderAngle));
        else if (i == 3) viewConnections_.push_back(connect(v, changed[i], a, [a](float z) { a->setEncoderValue(4, z); }));
        else viewConnections_.push_back(connect(v, changed[i], a, &CvAction::setEncoderDistance));
    }
    // Puts the new view's camera on the encoders. This has to come before connectParams: with the
    // params already connected, the view's starting values would overwrite the stored camera
    // before it was loaded.
    v->signalCameraValues();
    // A view that is still initialising gets its stored camera only when it reports that it is
    // done.
    if (v->initialised()) connectParams();
    else viewConnections_.push_back(connect(v, &Vis::View::finishedInitialising, this, &VisBox::connectParams));
    viewConnections_.push_back(connect(v, &Vis::View::fpsChanged, this,
                                       [this](int fps) { setTitle(QStringLiteral("VISUALISER - %1fps").arg(fps)); }, Qt::DirectConnection));
    const int modes[3] = {Vis::MoveCamera, Vis::SelectFixtures, Vis::SelectElements};
    CvAction* modeButtons[3] = {moveCamera_, selectFixtures_, selectElements_};
    for (int i = 0; i < 3; ++i) {
        const int m = modes[i];
        // The view is the context object, so the connection ends with it and the captured pointer
        // is not used afterwards.
        viewConnections_.push_back(connect(modeButtons[i], &CvAction::buttonActivated, v, [v, m] { v->setSelectMode(Vis::SelectMode(m)); }, Qt::DirectConnection));
    }
    viewConnections_.push_back(connect(v, &Vis::View::selectModeChanged, this, [this](int m) {
        CvAction* modeButtons[3] = {moveCamera_, selectFixtures_, selectElements_};
        // The mode number is used as the index, so the buttons must stand in the order of the mode
        // values. A button that is already checked is left alone.
        if (m >= 0 && m < 3 && !modeButtons[m]->isChecked()) modeButtons[m]->setChecked(true);
    }));
    v->installEventFilter(this);
}

// Cuts the connections before deleting, so nothing the view sends while it goes away reaches the
// encoders or overwrites the stored params.
void VisBox::deleteView() {
    for (auto& c : viewConnections_) disconnect(c);
    viewConnections_.clear();
    for (auto& c : paramConnections_) disconnect(c);
    paramConnections_.clear();
    // Reached at the first createView and when a box that was never shown is destroyed. Returning
    // here keeps vis_remove_view paired with vis_add_view.
    if (!view_) {
        log_printf("Vis View already deleted");
        return;
    }
    log_printf("Deleting Vis View");
    layout()->removeWidget(view_);
    delete view_.data();
    view_ = nullptr;
    vis_remove_view();
    if (feeding_) vis_feed_console_output(false);
    feeding_ = false;
}

// Loads the stored values first and connects afterwards, so a half-restored camera is not written
// back over them. Old connections are cut at the start, so a second call does not store each
// change twice.
void VisBox::connectParams() {
    for (auto& c : paramConnections_) disconnect(c);
    paramConnections_.clear();
    loadParams();
    paramConnections_.push_back(connect(settings_.get(), &Vis::Settings::projectionChanged, this, &VisBox::updateProjectionParam));
    Vis::View* v = view_;
    if (!v) return;
    // This is the order of the float params, target first, and not that of camera_, which starts
    // with azimuth. loadParams reads them in the same order.
    void (Vis::View::*changed[param_count])(float) = {&Vis::View::targetXChanged,   &Vis::View::targetYChanged, &Vis::View::targetZChanged,
                                                       &Vis::View::azimuthChanged,   &Vis::View::elevationChanged,
                                                       &Vis::View::distanceChanged, &Vis::View::zoomChanged};
    for (int i = 0; i < param_count; ++i)
        paramConnections_.push_back(connect(v, changed[i], this, [this, i](float f) { setFloatParam(FloatParam(i), f); }, Qt::DirectConnection));
    paramConnections_.push_back(connect(v, &Vis::View::selectModeChanged, this,
                                        [this](int m) { setUInt16Param(UInt16Param(1), uint16_t(m)); }, Qt::DirectConnection));
}

// Brings the stored projection, camera and mode into the settings and the view. The projection is
// set even without a view; the rest needs one.
void VisBox::loadParams() {
    settings_->setProjection(int32_t(uint16Param(UInt16Param(0))), true);
    if (!view_) return;
    float p[param_count];
    bool any = false;
    for (int i = 0; i < param_count; ++i) {
        p[i] = floatParam(FloatParam(i));
        any |= p[i] != 0.0f;
    }
    // Seven zeros count as no stored camera. The view then keeps its own, and the stored mode is
    // not applied either.
    if (!any) return;
    // The title is drawn often; a camera the view already holds is not set again.
    const Vis::OrbitCamera& c = view_->camera;
    const float now[param_count] = {c.targetX, c.targetY, c.targetZ, c.azimuth, c.elevation, c.distance, c.zoom};
    // Both camera and mode must match to stop here; a changed mode alone still goes through.
    if (std::equal(p, p + param_count, now) && view_->selectMode == uint16Param(UInt16Param(1))) return;
    view_->setCameraParams(p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
    // A stored mode outside the three is left alone, as the view refuses it.
    if (uint16Param(UInt16Param(1)) <= Vis::SelectElements) view_->setSelectMode(Vis::SelectMode(uint16Param(UInt16Param(1))));
}

// Redrawing the title or changing focus reads the params again, so values changed elsewhere reach
// the view.
void VisBox::titleRefresh() { loadParams(); }
void VisBox::focusRefresh() { loadParams(); }

void VisBox::updateProjectionParam(int32_t projection) {
    // A projection with bit 0x10 is not stored, so the param keeps the last one without it: 3 is
    // written, 0x13 is not.
    if (projection & 0x10) return;
    setUInt16Param(UInt16Param(0), uint16_t(projection));
}

// With bit 0x10 set, the view buttons and camera encoders are disabled and no button is checked.
// So 2 enables them and checks FRONT, while 0x12 disables them and leaves the tick where it was.
void VisBox::viewChanged(int32_t p) {
    const bool fixed = !(p & 0x10);
    viewGroup_->setEnabled(fixed);
    cameraGroup_->setEnabled(fixed);
    if (p >= 0 && p <= 4) views_[p]->setChecked(true, false);
}

void VisBox::renderOptionsChanged(uint32_t r) {
    const bool newRenderer = (r & new_rendering) != 0;
    selectFixtures_->setEnabled(newRenderer);
    selectElements_->setEnabled(newRenderer);
    // The check stops a loop, as changing the tick sets the option, which can lead back here.
    if (newRenderer_->isChecked() != newRenderer) newRenderer_->setChecked(newRenderer);
    // Other render options leave the view in place; only a different renderer needs a new one.
    // Before the first show there is nothing to replace, and createView reads the option itself.
    if (view_ && view_->newRendering() != newRenderer) createView();
}

void VisBox::roomBrightnessChanged(float b) {
    room_->setEncoderPercent(b);
    // Exactly 0.5 counts as dark. The label names what a press will do, so a dark room shows
    // "Light".
    roomDark_ = !(b > 0.5f);
    room_->setButtonText(0, roomDark_ ? QStringLiteral("Light") : QStringLiteral("Dark"));
}

void VisBox::sourceChanged(uint16_t s) {
    // A number of 5 or more gives an empty label instead of reading past the names.
    source_->setButtonText(1, s < 5 ? QCoreApplication::translate("VisBox", source_names[s]) : QString());
}

void VisBox::openSourceList() {
    chooseFromList(sourceChoices_.data(), int(sourceChoices_.size()), settings_->source,
                   QCoreApplication::translate("VisBox", "Please select a source to visualise"));
    // Marks the next command as the answer to this list; without it commandEntered ignores the
    // input.
    pendingChoice_ = 1;
}

// Takes input only while the source list waits for an answer. "3" picks "Next GO", and text that
// is not a number counts as 0, "Output".
int VisBox::commandEntered(const QString& text, int) {
    if (!pendingChoice_) return 0;
    pendingChoice_ = 0;
    close_select_dialog();
    bool ok = false;
    uint n = text.trimmed().toUInt(&ok);
    if (!ok) n = 0;
    // A number past the list is no source: the output is shown.
    settings_->setSource(uint16_t(n < 5 ? n : 0), true);
    return result_clear_prompt;
}

// The dialog changes settingsBits_ in place through the pointer it is given, while
// savedSettingsBits_ keeps the ticks as they were for cancelling.
void VisBox::showSettingsDialog() {
    settingsBits_ = savedSettingsBits_ = settingsBitmap(settings_->renderOptions);
    const QByteArray prompt = QCoreApplication::translate("VisBox", "Set Visualiser Settings").toUtf8();
    open_select_dialog(vis_box_window_id, prompt.constData(), settingsChoices_.data(), int(settingsChoices_.size()), 0, &settingsBits_,
                       settings_groups);
    // Cuts what an earlier opening left connected. Without this the handles below would be
    // overwritten, and the old connections would stay and act twice.
    disconnectSettings();
    auto* dialog = qobject_cast<SelectDialog*>(window_widget(select_dialog_id));
    if (!dialog) return;
    settingsConnections_[0] = connect(dialog, &SelectDialog::selectBitmapChanged, this, &VisBox::setSettings);
    settingsConnections_[1] = connect(dialog, &SelectDialog::cancelled, this, &VisBox::cancelSettings);
    settingsConnections_[2] = connect(dialog, &SelectDialog::hidden, this, &VisBox::disconnectSettings);
}

// Runs at each change of a tick, so the picture follows while the dialog is still open.
void VisBox::setSettings() { settings_->setRenderOptions(renderOptionsFromBitmap(settingsBits_), settings_mask); }

// The changes have already been applied by then, so cancelling puts the saved ticks back and
// applies them the same way.
void VisBox::cancelSettings() {
    settingsBits_ = savedSettingsBits_;
    setSettings();
}

// Runs when the dialog hides, before a new one is connected and on destruction. The emptied
// handles make a repeated call do nothing.
void VisBox::disconnectSettings() {
    for (auto& c : settingsConnections_) {
        disconnect(c);
        c = {};
    }
}

void VisBox::hideBox() {
    // Closing goes through a window message instead of hiding the widget here, and a box that is
    // not visible sends none.
    if (isVisible()) send_window_message(vis_box_window_id, message_close);
}

QWidget* make_vis_box(QWidget* parent, int id) { return new VisBox(parent, id); }
