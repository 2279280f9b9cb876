/*
 * Presses, holds, encoder turns and typed values become signals here, but only while the action is
 * both active and enabled. Setters that change a legend or a state bit emit stateChanged() once
 * and stay silent when nothing changed. A group listens to its members' toggled() and answers by
 * calling setChecked() on other members, so one press in an exclusive group can run through
 * several nested signal rounds before it returns. Those rounds end because setChecked() stores its
 * bit before it emits, and the group moves current_ before it touches the other members.
 */
#include "console/windows/cv_action.h"

#include <QMetaMethod>

#include <algorithm>
#include <cmath>

namespace {

// The line getters return references, so an index out of range needs an object that outlives the
// call.
const QString no_line;

}  // namespace

CvAction::CvAction(QObject* parent) : QObject(parent) {}

CvAction::CvAction(const QString& line0, const QString& line1, QObject* parent) : QObject(parent) {
    buttonLines_[0] = line0;
    buttonLines_[1] = line1;
}

const QString& CvAction::buttonLine(int line) const {
    return line >= 0 && line < 2 ? buttonLines_[line] : no_line;
}

const QString& CvAction::encoderLine(int line) const {
    return line >= 0 && line < 3 ? encoderLines_[line] : no_line;
}

// bits may be a mask of several bits, changed together with one signal: clearing 0x08 in the
// initial 0x8C leaves 0x84. Setting StateChecked this way sends no toggled(), so a group would not
// notice it; setChecked() is the way to check a member.
void CvAction::setStateBit(int bits, bool on) {
    const int next = on ? (state_ | bits) : (state_ & ~bits);
    if (next == state_) return;
    state_ = next;
    emit stateChanged();
}

void CvAction::setActive(bool a) { setStateBit(StateActive, a); }
void CvAction::setCheckable(bool c) { setStateBit(StateCheckable, c); }
void CvAction::setEnabled(bool e) { setStateBit(StateEnabled, e); }

void CvAction::setChecked(bool c, bool shift) {
    if (!isCheckable() || c == isChecked()) return;
    // The bit is stored before the signals, so a group answering toggled() sees the new state;
    // stateChanged() comes once, last.
    state_ = c ? (state_ | StateChecked) : (state_ & ~StateChecked);
    emit toggled(c);
    if (c) emit buttonActivated(shift);
    emit stateChanged();
}

void CvAction::trigger(bool shift) {
    if (!takesInput()) return;
    // Which kind of press this is is settled before toggled() runs: a receiver that makes
    // the button plain must not earn the same press a second activation.
    const bool checkable = isCheckable();
    // For a plain button this returns at once and the line below sends the activation. For a
    // checkable one setChecked() sends it itself, and only when the press checks the button.
    setChecked(!isChecked(), shift);
    if (!checkable) emit buttonActivated(shift);
}

void CvAction::hold() {
    if (takesInput()) emit buttonHeld();
}

void CvAction::turn(float delta) {
    if (!takesInput()) return;
    if (!hasState(StateStepped)) {
        emit encoderTurned(delta);
        return;
    }
    // Truncated at every turn: fine turns below one count never add up.
    const double sum = static_cast<double>(stepAccumulator_) + static_cast<double>(delta);
    // A NaN fails both comparisons below and would reach the cast to int, which is undefined for
    // it.
    if (std::isnan(sum)) return;
    // With 10 counts stored, a turn of 7.5 gives 17.5: one step of +1 goes out and the 2.5 left
    // over is dropped. However large the turn, it sends one step at most.
    if (sum >= stepped_threshold || sum <= -stepped_threshold) {
        stepAccumulator_ = 0;
        emit encoderTurned(sum > 0 ? 1.0f : -1.0f);
        return;
    }
    stepAccumulator_ = static_cast<int>(std::trunc(sum));
}

// A float receiver takes precedence: once one is connected, text that is no finite number is
// refused and not offered to a string receiver.
bool CvAction::setValueFromText(const QString& text) {
    if (!takesInput()) return false;
    if (isSignalConnected(QMetaMethod::fromSignal(&CvAction::buttonSetFloat))) {
        bool ok = false;
        const float v = text.toFloat(&ok);
        // "nan" and "inf" parse, but no window value can take them.
        if (!ok || !std::isfinite(v)) return false;
        emit buttonSetFloat(v);
        return true;
    }
    if (isSignalConnected(QMetaMethod::fromSignal(&CvAction::buttonSetString))) {
        if (text.isEmpty()) return false;
        emit buttonSetString(text);
        return true;
    }
    return false;
}

void CvAction::setButtonText(uint line, const QString& buttonText) {
    // line is unsigned, so a negative index arrives as a huge number and is refused here too.
    if (line > 1 || buttonLines_[line] == buttonText) return;
    buttonLines_[line] = buttonText;
    emit stateChanged();
}

void CvAction::setButtonText(const QString& t0, const QString& t1) {
    bool changed = false;
    const QString* texts[2] = {&t0, &t1};
    for (int i = 0; i < 2; ++i) {
        if (buttonLines_[i] == *texts[i]) continue;
        buttonLines_[i] = *texts[i];
        changed = true;
    }
    if (changed) emit stateChanged();
}

void CvAction::setEncoderText(uint line, const QString& encoderText) {
    if (line > 2 || encoderLines_[line] == encoderText) return;
    encoderLines_[line] = encoderText;
    emit stateChanged();
}

void CvAction::setEncoderText(const QString& t0, const QString& t1, const QString& t2) {
    bool changed = false;
    const QString* texts[3] = {&t0, &t1, &t2};
    for (int i = 0; i < 3; ++i) {
        if (encoderLines_[i] == *texts[i]) continue;
        encoderLines_[i] = *texts[i];
        changed = true;
    }
    if (changed) emit stateChanged();
}

void CvAction::setEncoderInt(float v) {
    // std::round takes halves away from zero.
    setEncoderText(2, QString::number(std::round(static_cast<double>(v)), 'f', 0));
}

// precision counts significant digits, not decimals: 12.345 with precision 3 shows as 12.3.
void CvAction::setEncoderValue(int precision, float v) {
    setEncoderText(2, QString::number(static_cast<double>(v), 'g', precision));
}

void CvAction::setEncoderDistance(float v) {
    setEncoderText(2, QStringLiteral("%1m").arg(static_cast<double>(v), 4, 'g', -1, QLatin1Char(' ')));
}

void CvAction::setEncoderAngle(float v) {
    setEncoderText(2, QStringLiteral("%1\u00B0").arg(static_cast<double>(v), 4, 'g', -1, QLatin1Char(' ')));
}

// v is a fraction: 0.5 shows as 50.0% and 0.05 as 05.0%, padded to four characters. 1.0 shows as
// 100.0%, since the width never cuts.
void CvAction::setEncoderPercent(float v) {
    setEncoderText(2, QStringLiteral("%1%").arg(static_cast<double>(v) * 100.0, 4, 'f', 1, QLatin1Char('0')));
}

CvActionGroup::CvActionGroup(bool exclusive, QObject* parent) : QObject(parent), exclusive_(exclusive) {}

void CvActionGroup::addAction(CvAction* a) {
    if (!a) return;
    if (a->isEnabled() != enabled_) a->setStateBit(CvAction::StateEnabled, enabled_);
    // The first member becomes current and is checked before toggled() is connected, so the group
    // does not answer its own change. Receivers already connected to that member do get its
    // toggled() and buttonActivated().
    if (exclusive_) {
        if (!a->isCheckable()) a->setCheckable(true);
        if (!current_) {
            current_ = a;
            a->setChecked(true, false);
        } else if (a != current_ && a->isChecked()) {
            // A member that arrives checked would leave two checked members in the group.
            a->setChecked(false, false);
        }
    }
    actions_.append(a);
    connect(a, &CvAction::toggled, this, &CvActionGroup::actionToggled);
    // destroyed() comes from QObject's destructor: keep the typed pointer for the comparison.
    connect(a, &QObject::destroyed, this, [this, a] { memberDestroyed(a); });
}

void CvActionGroup::actionToggled(bool on) {
    if (!exclusive_) return;
    // sender() is set only while a signal is being delivered, so a direct call of this slot does
    // nothing in an exclusive group.
    auto* sender_action = qobject_cast<CvAction*>(sender());
    if (!sender_action || !actions_.contains(sender_action)) return;
    // Pressing the current member unchecks it, and it is checked again from inside that same
    // toggled(false). Its receivers therefore see toggled(false), toggled(true) and a
    // buttonActivated() whose shift is false, whatever the press carried.
    if (sender_action == current_) {
        if (on) return;
        // An exclusive group is never left with nothing checked.
        if (current_->hasState(CvAction::StateTemporary) && previous_)
            previous_->setChecked(true, false);
        else
            current_->setChecked(true, false);
        return;
    }
    if (!on) return;
    // Temporary members are not remembered: with A current, pressing temporary T makes A previous,
    // and pressing T again brings A back.
    if (current_ && !current_->hasState(CvAction::StateTemporary)) previous_ = current_;
    // This must come before the loop: the old member's toggled(false) would otherwise look like
    // the current one being unchecked, and it would be checked again.
    current_ = sender_action;
    for (CvAction* member : actions_)
        if (member != sender_action) member->setChecked(false, false);
}

void CvActionGroup::setEnabled(bool b) {
    if (b == enabled_) return;
    enabled_ = b;
    for (CvAction* member : actions_)
        if (member->isEnabled() != b) member->setStateBit(CvAction::StateEnabled, b);
}

void CvActionGroup::setExclusive(bool b) { exclusive_ = b; }

void CvActionGroup::memberDestroyed(CvAction* member) {
    // The member is mid-destruction: compare pointers only, never call into it.
    actions_.erase(std::remove(actions_.begin(), actions_.end(), member), actions_.end());
    if (previous_ == member) previous_ = nullptr;
    if (current_ != member) return;
    current_ = nullptr;
    if (!exclusive_ || actions_.isEmpty()) return;
    // The dying member is already out of the list, so first() is a live one. current_ is set
    // before the check so that actionToggled() finds nothing left to do.
    current_ = actions_.first();
    current_->setChecked(true, false);
}
