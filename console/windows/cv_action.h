#pragma once
// The model behind one soft button or encoder of a Qt-drawn console window: its legends, its state
// word, and the signals that a press, a hold, an encoder turn or a typed value turn into. The box
// that binds it repaints the button on stateChanged(); the action draws nothing itself.
#include <QList>
#include <QObject>
#include <QString>

class CvAction : public QObject {
    Q_OBJECT
public:
    // The values are part of the interface: window code sets them with setStateBit.
    enum StateBit : int {
        StateMarkLeft = 0x01,
        StateMarkRight = 0x02,
        StateActive = 0x04,
        StateEnabled = 0x08,
        StateCheckable = 0x10,
        StateChecked = 0x20,
        StateTemporary = 0x40,
        StateFineWithShift = 0x80,
        StateStepped = 0x100,
    };
    static constexpr int initial_state = StateActive | StateEnabled | StateFineWithShift;
    // A stepped encoder sends one step per this many accumulated counts.
    static constexpr int stepped_threshold = 15;

    explicit CvAction(QObject* parent = nullptr);
    CvAction(const QString& line0, const QString& line1, QObject* parent = nullptr);

    int state() const { return state_; }
    bool hasState(int bits) const { return (state_ & bits) == bits; }
    bool takesInput() const { return hasState(StateActive | StateEnabled); }
    bool isActive() const { return hasState(StateActive); }
    bool isEnabled() const { return hasState(StateEnabled); }
    bool isCheckable() const { return hasState(StateCheckable); }
    bool isChecked() const { return hasState(StateCheckable | StateChecked); }
    const QString& buttonLine(int line) const;
    const QString& encoderLine(int line) const;

    void setStateBit(int bits, bool on);
    void trigger(bool shift);
    void hold();
    void turn(float delta);
    // A value typed on the command line in SET mode; true when a receiver took it.
    bool setValueFromText(const QString& text);

signals:
    void buttonActivated(bool shift);
    void buttonSetFloat(float v);
    void buttonSetString(QString str);
    void buttonHeld();
    void encoderTurned(float delta);
    void toggled(bool checked);
    void stateChanged();

public slots:
    void setActive(bool a);
    void setCheckable(bool c);
    void setChecked(bool c, bool shift = false);
    void setEnabled(bool e);
    void setButtonText(uint line, const QString& buttonText);
    void setButtonText(const QString& t0, const QString& t1);
    void setEncoderText(uint line, const QString& encoderText);
    void setEncoderText(const QString& t0, const QString& t1, const QString& t2);
    void setEncoderInt(float v);
    void setEncoderValue(int precision, float v);
    void setEncoderDistance(float v);
    void setEncoderAngle(float v);
    void setEncoderPercent(float v);

private:
    int state_ = initial_state;
    int stepAccumulator_ = 0;
    QString buttonLines_[2];
    QString encoderLines_[3];
};

// Ties actions together, mainly so that one member of an exclusive group is checked at a time.
// The group never owns its members.
class CvActionGroup : public QObject {
    Q_OBJECT
public:
    explicit CvActionGroup(bool exclusive, QObject* parent = nullptr);

    void addAction(CvAction* a);
    const QList<CvAction*>& actions() const { return actions_; }
    CvAction* current() const { return current_; }
    CvAction* previous() const { return previous_; }
    bool isEnabled() const { return enabled_; }

public slots:
    void actionToggled(bool on);
    void setEnabled(bool b);
    void setExclusive(bool b);

private:
    void memberDestroyed(CvAction* member);

    QList<CvAction*> actions_;
    CvAction* current_ = nullptr;
    CvAction* previous_ = nullptr;
    bool enabled_ = true;
    bool exclusive_ = false;
};
