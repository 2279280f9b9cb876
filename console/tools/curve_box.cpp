// The show records first: the head type record has a field named like Qt's "slots" keyword.
#include "core/show/dimmer_curves.h"
#include "core/show/object_store.h"
#include "core/show/show_records.h"
#include "console/tools/curve_box.h"

#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>

#include "console/shell/cv_message_box.h"
#include "console/windows/cv_action.h"
#include "core/engine/engine_builders.h"
#include "core/input/command_keys.h"
#include "core/input/key_codes.h"
#include "core/net/item_sync.h"
#include "media/src/file_utils.h"

namespace {

constexpr int rem_flag = mode_remove;
constexpr const char* type_names[] = {"Linear", "Spline"};

// A value without a name still shows its number: 2 reads "Type 2".
QString type_name(uint8_t cpt) { return cpt < 2 ? QString::fromLatin1(type_names[cpt]) : QStringLiteral("Type %1").arg(cpt); }

// Cuts towards zero, so turns both ways behave alike: 1.7 gives 1 and -1.7 gives -1.
int truncated(float delta) { return int(std::trunc(delta)); }

CvAction* button(QObject* parent, const char* t0, const char* t1, int state_bit) {
    auto* a = new CvAction(QString::fromLatin1(t0), QString::fromLatin1(t1), parent);
    a->setStateBit(state_bit, true);
    return a;
}

CvAction* encoder(QObject* parent, const char* l0, const char* l1) {
    auto* a = new CvAction(parent);
    a->setEncoderText(QString::fromLatin1(l0), QString::fromLatin1(l1), QString());
    return a;
}

// Posts user curve n to the engine under both of its numbers.
void post_user_curve(uint n, const curve_t& c) {
    // User curve 1 is dimmer curve 4 and curve 20 for the engine. commitCurve() removes curves
    // with the same two offsets, so they must change together.
    engine::engine_post_dimmer_curve(uint16_t(n + 3), c.points, c.point_count);
    engine::engine_post_curve(uint16_t(n + 19), c.points, c.point_count);
}

}  // namespace

CurveBox::CurveBox(QWidget* parent, int id) : QtBox(parent, id) {
    scene_ = new CurveEditor::Scene(this);
    view_ = new CurveEditor::View(scene_, this);
    setContentsMargins(0, qtbox_title_height, 0, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    setTitle(QStringLiteral("CURVE EDITOR"));

    add_ = button(this, "ADD", "POINT", CvAction::StateMarkLeft);
    remove_ = button(this, "REMOVE", "POINT", CvAction::StateMarkRight);
    reset_ = button(this, "RESET", "CURVE", CvAction::StateMarkLeft);
    save_ = button(this, "SAVE", "CURVE", CvAction::StateMarkRight);
    // hasUnsavedChanges() reads this enabled state, so the box starts out with nothing to save.
    save_->setEnabled(false);
    connect(add_, &CvAction::buttonActivated, scene_, [this] { scene_->addHandle(); });
    connect(remove_, &CvAction::buttonActivated, scene_, &CurveEditor::Scene::removeSelectedHandles);
    connect(reset_, &CvAction::buttonActivated, this, &CurveBox::loadCurve);
    connect(save_, &CvAction::buttonActivated, this, &CurveBox::saveCurve);
    setButtonAction(3, add_);
    setButtonAction(4, remove_);
    setButtonAction(10, reset_);
    setButtonAction(11, save_);

    curveEncoder_ = encoder(this, "Curve", "");
    curveEncoder_->setButtonText(QStringLiteral("Next Curve"), QString());
    connect(curveEncoder_, &CvAction::buttonActivated, this, [this](bool shift) { saveCurveDialog(shift ? -1 : 1); });
    connect(curveEncoder_, &CvAction::encoderTurned, this, [this](float d) { saveCurveDialog(truncated(d)); });
    connect(curveEncoder_, &CvAction::buttonSetString, scene_, &CurveEditor::Scene::setName);
    typeEncoder_ = encoder(this, "Point", "Type");
    connect(typeEncoder_, &CvAction::buttonActivated, scene_, [this] { scene_->adjustSelectedType(0); });
    // The amount turned is dropped: a turn makes the same call as a press.
    connect(typeEncoder_, &CvAction::encoderTurned, scene_, [this] { scene_->adjustSelectedType(0); });
    xEncoder_ = encoder(this, "Adjust X", "Position");
    connect(xEncoder_, &CvAction::encoderTurned, scene_, [this](float d) { scene_->adjustSelectedX(truncated(d)); });
    connect(xEncoder_, &CvAction::buttonSetFloat, scene_, &CurveEditor::Scene::setSelectedX);
    yEncoder_ = encoder(this, "Adjust Y", "Position");
    connect(yEncoder_, &CvAction::buttonActivated, scene_, &CurveEditor::Scene::cycleSelectedY);
    connect(yEncoder_, &CvAction::encoderTurned, scene_, [this](float d) { scene_->adjustSelectedY(truncated(d)); });
    connect(yEncoder_, &CvAction::buttonSetFloat, scene_, &CurveEditor::Scene::setSelectedY);
    // These three act on selected handles, so they stay disabled until the scene reports a
    // selection.
    for (CvAction* a : {typeEncoder_, xEncoder_, yEncoder_}) {
        a->setEnabled(false);
        connect(scene_, &CurveEditor::Scene::hasSelectionChanged, a, &CvAction::setEnabled);
    }
    // The way back from the scene: the encoders move the selected handles through the connections
    // above, and the resulting position reaches their displays here.
    connect(scene_, &CurveEditor::Scene::selectedXChanged, xEncoder_, &CvAction::setEncoderPercent);
    connect(scene_, &CurveEditor::Scene::selectedYChanged, yEncoder_, &CvAction::setEncoderPercent);
    connect(scene_, &CurveEditor::Scene::selectedTypeChanged, typeEncoder_,
            [this](uint8_t cpt) { typeEncoder_->setEncoderText(2, type_name(cpt)); });
    setEncoderAction(0, curveEncoder_);
    setEncoderAction(4, typeEncoder_);
    setEncoderAction(7, xEncoder_);
    setEncoderAction(6, yEncoder_);

    // Every change the scene reports marks the curve changed: an edit of the handles, and also a
    // new selection or new colours.
    connect(scene_, &QGraphicsScene::changed, this, &CurveBox::markChanged);
    connect(scene_, &CurveEditor::Scene::nameChanged, this, &CurveBox::updateCurveNameAndNumber);
    // Comes last because loading a curve uses the scene, the curve encoder and the Reset and Save
    // actions made above.
    setCurve(false, 1);
}

CurveBox::~CurveBox() = default;

// There is no separate flag for unsaved changes. Code that enables or disables Save therefore also
// changes what canDelete() and saveCurveDialog() decide.
bool CurveBox::hasUnsavedChanges() const { return save_ && save_->isEnabled(); }

void CurveBox::markChanged() {
    reset_->setEnabled(true);
    save_->setEnabled(true);
}

void CurveBox::disableResetSaveActions() {
    reset_->setEnabled(false);
    save_->setEnabled(false);
}

void CurveBox::colourSchemeChanged() {
    if (view_) view_->colourSchemeChanged();
}

// Takes the remove command as a request to remove the selected handles and returns that mode;
// other modes return 0. The entered text is not used.
int CurveBox::commandEntered(const QString&, int commandMode) {
    if (commandMode != rem_flag) return 0;
    if (scene_) scene_->removeSelectedHandles();
    return rem_flag;
}

// While there are unsaved changes closing only hides the box: the same edits are there when the
// window is opened again.
bool CurveBox::canDelete() { return !hasUnsavedChanges(); }

// Replaces the scene's content with the stored curve, or clears it when the slot is empty. Both
// Reset and a change of curve come through here, and edits not yet committed are dropped.
void CurveBox::loadCurve() {
    if (!scene_) return;
    const curve_t* stored = current_ >= 1 && current_ <= user_curve_count ? user_curve_table[current_] : nullptr;
    if (stored) scene_->setCurve(*stored);
    else scene_->clear();
    // QGraphicsScene emits changed once control is back in the event loop, and markChanged() then
    // enables both actions. Disabling them directly here would be undone by that signal, so this
    // waits for the event loop too.
    QTimer::singleShot(0, this, &CurveBox::disableResetSaveActions);
}

void CurveBox::saveCurve() {
    if (current_ >= 1 && current_ <= user_curve_count) commitCurve();
}

// Writes the scene into the current slot. Callers must have checked that current_ lies in 1 to
// user_curve_count, as it indexes the table here without a test. With fewer than two handles there
// is no curve to store: an existing record is removed, and an empty slot stays empty.
void CurveBox::commitCurve() {
    const uint n = current_;
    curve_t*& slot = user_curve_table[n];
    if (scene_ && scene_->handles().size() >= 2) {
        if (!slot) slot = new_curve(uint16_t(n));
        if (slot) {
            curve_t built = scene_->curve();
            // The whole record is overwritten below, so the stored id and change counter are
            // carried over first.
            built.id = slot->id;
            built.change_counter = slot->change_counter;
            *slot = built;
            refresh_user_curve_names();
            post_user_curve(n, *slot);
            curve_changed(n);
        }
    } else if (slot) {
        // The removal is sent while the record still exists. The slot is set to null after
        // freeing, because a null slot is how loadCurve() and updateCurveNameAndNumber() recognise
        // an empty curve.
        send_remove_curve(n);
        free_curve(slot);
        slot = nullptr;
        engine::engine_post_remove_dimmer_curve(uint16_t(n + 3));
        engine::engine_post_remove_curve(uint16_t(n + 19));
    }
    refresh_user_curve_names();
    QTimer::singleShot(0, this, &CurveBox::disableResetSaveActions);
}

void CurveBox::setCurve(bool save, uint curve) {
    if (curve < 1 || curve > user_curve_count || !scene_ || curve == current_) return;
    // Must run before current_ changes, because commitCurve() stores under current_.
    if (save && current_ >= 1 && current_ <= user_curve_count) commitCurve();
    current_ = curve;
    loadCurve();
    updateCurveNameAndNumber();
    updateButtonsAndEncoders();
}

// Runs on a change of curve and when the scene reports a new name. The name goes straight into the
// stored record, without waiting for Save; an empty slot has no record to take it.
void CurveBox::updateCurveNameAndNumber() {
    if (!scene_) return;
    curveEncoder_->setEncoderText(1, QString::number(current_));
    curveEncoder_->setEncoderText(2, scene_->name());
    if (current_ >= 1 && current_ <= user_curve_count && user_curve_table[current_]) {
        curve_t* c = user_curve_table[current_];
        qstring_to_buffer(scene_->name(), c->name, int(sizeof c->name));
        refresh_user_curve_names();
    }
}

void CurveBox::saveCurveDialog(int delta) {
    // Stepping does not wrap round at the ends. From curve 1 a delta of -1 gives 0 and -2 gives a
    // huge unsigned number, and setCurve() turns both down.
    const uint target = uint(int(current_) + delta);
    if (!hasUnsavedChanges()) {
        setCurve(false, target);
        return;
    }
    // The answer can arrive after this function has returned, when the box may already be gone;
    // the QPointer is null in that case. The target number is captured by value for the same
    // reason.
    QPointer<CurveBox> self(this);
    askSaveChanges([self, target] { if (self) self->setCurve(true, target); },
                   [self, target] { if (self) self->setCurve(false, target); });
}

// Cancel has no handler here, so the current curve and its edits stay as they are.
void CurveBox::askSaveChanges(const std::function<void()>& yes, const std::function<void()>& no) {
    auto* box = new CvMessageBox(QStringLiteral("Change Curve"),
                                 CvMessageBox::ButtonOk | CvMessageBox::ButtonNo | CvMessageBox::ButtonCancel, nullptr);
    box->setOkText(QStringLiteral("YES"));
    box->setNoText(QStringLiteral("NO"));
    box->setText(QStringLiteral("Save changes to curve?"));
    connect(box, &CvMessageBox::okYesPressed, this, yes);
    connect(box, &CvMessageBox::noPressed, this, no);
    show_box_without_blocking(box);
}

QWidget* make_curve_box(QWidget* parent, int id) { return new CurveBox(parent, id); }
