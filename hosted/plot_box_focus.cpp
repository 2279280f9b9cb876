// The plot box's focus controls: the three focus buttons, the focus-base encoder and list, and the
// focus-line encoders on the shared focus line.
#include "core/programmer/palette_table.h"
#include "core/show/channel_slots.h"
#include "hosted/plot_box.h"

#include <QCoreApplication>
#include <cmath>
#include <cstring>

#include "console/windows/cv_action.h"
#include "core/input/command_line_messages.h"
#include "vis/focus_line.h"
#include "vis/plot/plot_view.h"
#include "vis/plot/scene.h"
#include "vis/settings.h"

namespace {

constexpr uint32_t max_base_palette = 1023;   // stored as palette number - 1

// Gives null both for a number past the table and for a slot with no palette in it, so callers
// need just one check. The index is the stored number itself: stored 4 is the palette shown to the
// user as 5.
const Palette* position_palette(uint32_t stored) { return stored <= max_base_palette ? palette_tables[1][stored] : nullptr; }

// The name goes in last, so a percent sign inside it cannot be taken for a place marker. Its
// length is bounded by the array, as a name that fills the field may have no terminating zero.
QString palette_text(uint32_t stored, const Palette& p, const char* format) {
    return QString::fromLatin1(format).arg(stored + 1).arg(QString::fromUtf8(p.name, int(qstrnlen(p.name, sizeof p.name))));
}

}  // namespace

void PlotBox::buildFocusActions() {
    struct FocusButton {
        CvAction** action;
        const char* text;
        int colour;
    };
    // A colour of 0 means that no mark bit is set, which is how HOLD differs from its two
    // neighbours. Each new action is written back through the pointer to its member, so the
    // connections below can use it.
    for (const FocusButton& f : {FocusButton{&focusTarget_, "ON TARGET", CvAction::StateMarkLeft}, FocusButton{&focusHold_, "HOLD", 0},
                                 FocusButton{&focusLine_, "LINE", CvAction::StateMarkRight}}) {
        auto* a = new CvAction(QStringLiteral("FOCUS"), QString::fromLatin1(f.text), this);
        if (f.colour) a->setStateBit(f.colour, true);
        a->setCheckable(true);
        a->setStateBit(CvAction::StateTemporary, true);
        modeGroup->addAction(a);
        *f.action = a;
    }
    // Only switching on starts a mode. The release in startFocus also arrives here, with on false,
    // and must not start anything again.
    connect(focusTarget_, &CvAction::toggled, this, [this](bool on) {
        if (on) startFocus(false);
    });
    connect(focusHold_, &CvAction::toggled, this, [this](bool on) {
        if (on) startFocus(true);
    });
    connect(focusLine_, &CvAction::toggled, this, [this](bool on) {
        if (on) startLineFocus();
    });
    struct Check {
        CvAction* action;
        Plot::SelectMode mode;
    };
    for (const Check& c : {Check{focusTarget_, Plot::FocusSelection}, Check{focusHold_, Plot::FocusSelectionHold},
                           Check{focusLine_, Plot::FocusSelectionOnLineHold}}) {
        // The scene's mode is what the ticks follow, so a mode set from elsewhere also moves them.
        // The checked tests stop the loop from press to scene and back to the button. The action
        // and the mode are captured by value because the list entry is gone once the loop ends.
        connect(scene_, &Plot::Scene::selectModeChanged, c.action, [a = c.action, m = c.mode](Plot::SelectMode now) {
            if (now == m && !a->isChecked()) a->setChecked(true);
            else if (now != m && a->isChecked()) a->setChecked(false);
        });
    }

    focusBase_ = new CvAction(QStringLiteral("Base"), QStringLiteral("Position"), this);
    connect(focusBase_, &CvAction::buttonActivated, this, [this] { settings_->toggleFocusBaseType(); });
    connect(focusBase_, &CvAction::buttonHeld, this, [this] {
        // The choices are left as they are while selectPurpose already says that this list is the
        // current one.
        if (selectPurpose != PurposeFocusBase) rebuildFocusBaseChoices();
        const uint8_t t = settings_->focusBaseType;
        // Turns the stored type into the value of a list entry, the reverse of applyFocusBase.
        // Palettes start at 3, so type 3 with stored palette 4 marks the entry with value 7.
        const int32_t current = t == 2 ? 0 : t == 3 ? int32_t(settings_->focusBasePalette + 3) : t == 1 ? 1 : 2;
        openList(PurposeFocusBase, focusBaseChoices, current, "Please select a base position palette");
    });
    // The label depends on both the type and the palette number, so a change of either redraws it.
    connections_.push_back(connect(settings_.get(), &Vis::Settings::focusBaseTypeChanged, this, &PlotBox::updateFocusLineBase));
    connections_.push_back(connect(settings_.get(), &Vis::Settings::focusBasePaletteChanged, this, &PlotBox::updateFocusLineBase));

    Vis::FocusLineData* line = vis_get_focus_line_data();
    struct LineEncoder {
        const char* l0;
        const char* l1;
        void (Vis::FocusLineData::*changed)(float);
        void (Vis::FocusLineData::*adjust)(float);
        void (Vis::FocusLineData::*bump)(bool);
        void (Vis::FocusLineData::*set)(float);
        bool angle;
    };
    using F = Vis::FocusLineData;
    // The order of the rows is the index in lineEncoders_. A row without a changed signal has no
    // value to show or turn, and its press mirrors the line instead.
    const LineEncoder table[7] = {
        {"Rot Z", "", &F::zRotationChanged, &F::adjustZRotation, &F::bumpZRotation, &F::setZRotation, true},
        {"Rot Y", "", &F::yRotationChanged, &F::adjustYRotation, &F::bumpYRotation, &F::setYRotation, true},
        {"Length", "", &F::lengthChanged, &F::adjustLength, &F::bumpLength, &F::setLength, false},
        {"Mirror", "Line", nullptr, nullptr, nullptr, nullptr, false},
        {"Pos Z", "", &F::zPositionChanged, &F::adjustZPosition, &F::bumpZPosition, &F::setZPosition, false},
        {"Pos Y", "", &F::yPositionChanged, &F::adjustYPosition, &F::bumpYPosition, &F::setYPosition, false},
        {"Pos X", "", &F::xPositionChanged, &F::adjustXPosition, &F::bumpXPosition, &F::setXPosition, false},
    };
    for (int i = 0; i < 7; ++i) {
        const LineEncoder& e = table[i];
        auto* a = new CvAction(this);
        a->setEncoderText(QString::fromLatin1(e.l0), QString::fromLatin1(e.l1), QString());
        if (!e.changed) {
            connect(a, &CvAction::buttonActivated, line, [line] { line->mirrorLine(); });
        } else {
            // The value line is written only by the line's own signal, never by the turn itself,
            // so it shows what the focus line really holds after an adjustment.
            if (e.angle) connect(line, e.changed, a, &CvAction::setEncoderAngle);
            else connect(line, e.changed, a, &CvAction::setEncoderDistance);
            connect(a, &CvAction::encoderTurned, line, e.adjust);
            connect(a, &CvAction::buttonActivated, line, e.bump);
            connect(a, &CvAction::buttonSetFloat, line, e.set);
        }
        lineEncoders_[i] = a;
    }
    resetLine_ = new CvAction(QStringLiteral("RESET"), QStringLiteral("LINE"), this);
    resetLine_->setStateBit(CvAction::StateMarkRight, true);
    connect(resetLine_, &CvAction::buttonActivated, line, &Vis::FocusLineData::resetData);
    // Has to come after the loop, since a signal sent before its connection is made is lost.
    line->emitAllValues();   // the value lines start filled
    updateFocusLineBase();

    setButtonAction(6, focusTarget_);
    setButtonAction(7, focusHold_);
    setButtonAction(8, focusLine_);
}

// Asks the scene for the mode and then reads it back, because only the scene's own field tells
// whether the mode was taken. On failure both buttons are released. The message is given just for
// an empty selection, so a missing scene or a refused mode only releases the buttons.
void PlotBox::startFocus(bool hold) {
    if (selected_head_list.first && scene_) {
        scene_->setSelectMode(hold ? Plot::FocusSelectionHold : Plot::FocusSelection);
        if (scene_->selectMode == (hold ? Plot::FocusSelectionHold : Plot::FocusSelection)) return;
    }
    focusHold_->setChecked(false);
    focusTarget_->setChecked(false);
    if (!selected_head_list.first) post_command_line_message("No heads selected", true);
}

// Works like startFocus for the one line mode, and releases only the LINE button.
void PlotBox::startLineFocus() {
    if (selected_head_list.first && scene_) {
        scene_->setSelectMode(Plot::FocusSelectionOnLineHold);
        if (scene_->selectMode == Plot::FocusSelectionOnLineHold) return;
    }
    focusLine_->setChecked(false);
    if (!selected_head_list.first) post_command_line_message("No heads selected", true);
}

void PlotBox::updateFocusLineBase() {
    // There is nothing to label until buildFocusActions has made the encoder.
    if (!focusBase_) return;
    uint8_t type = settings_->focusBaseType;
    const uint32_t stored = settings_->focusBasePalette;
    if (type == 3) {
        if (const Palette* p = position_palette(stored)) {
            focusBase_->setEncoderText(palette_text(stored, *p, "%1:%2"), QString(), QString());
            return;
        }
        // The number is in range but its slot is empty, so the base falls back to the locate
        // position. The local type is changed along with the setting, so that the switch below
        // writes the matching label in this same call.
        if (stored <= max_base_palette) settings_->setFocusBaseType(type = 1);
    }
    switch (type) {
        case 0: focusBase_->setEncoderText(QStringLiteral("Down Stage"), QStringLiteral("Edge"), QString()); break;
        case 2: focusBase_->setEncoderText(QStringLiteral("Current"), QStringLiteral("Position"), QString()); break;
        default: focusBase_->setEncoderText(QStringLiteral("Locate"), QStringLiteral("Position"), QString()); break;
    }
}

void PlotBox::rebuildFocusBaseChoices() {
    focusBaseChoices.clear();
    auto add = [this](int32_t v, const QString& text) {
        // The empty braces zero the whole text array. At most one byte less than its size is
        // copied in, so the text stays terminated.
        SelectChoice c{v, {}};
        const QByteArray utf8 = utf8_cut(text, int(sizeof c.text) - 1);
        std::memcpy(c.text, utf8.constData(), size_t(utf8.size()));
        focusBaseChoices.push_back(c);
    };
    add(0, QStringLiteral("Current Position"));
    add(1, QStringLiteral("Locate Position"));
    add(2, QStringLiteral("DS Edge"));
    // Empty slots are skipped, so an entry's value is not its row: with palette 5 alone in the
    // table, the fourth row has the value 7.
    for (uint32_t k = 0; k <= max_base_palette; ++k)
        if (const Palette* p = position_palette(k)) add(int32_t(k + 3), palette_text(k, *p, "%1: %2"));
}

// Maps a list value back to the settings, whose type numbers run in another order: 0 is type 2, 1
// is type 1 and 2 is type 0. Values from 3 name palettes, up to 1026 for palette 1024, and larger
// ones change nothing. The subtraction cannot wrap, as 0 to 2 are taken before it.
void PlotBox::applyFocusBase(uint32_t a) {
    show_message("", false);
    if (a == 0) settings_->setFocusBaseType(2);
    else if (a == 1) settings_->setFocusBaseType(1);
    else if (a == 2) settings_->setFocusBaseType(0);
    else if (a - 3 <= max_base_palette) {
        // The palette goes in before the type. The other way round, updateFocusLineBase would look
        // up the old number under type 3, and if that slot were empty it would set the type back
        // to 1 and lose the choice.
        settings_->setFocusBasePalette(a - 3);
        settings_->setFocusBaseType(3);
    }
}
