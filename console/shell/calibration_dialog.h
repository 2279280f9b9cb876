#pragma once
// The full-screen dialog of a touch-screen calibration: it shows the target the operator touches
// next, and ends the calibration when it is hidden, its close corner is clicked or a key pressed.
#include <QDialog>
#include <cstdint>

inline constexpr int calibration_dialog_id = 104;

class CalibrateBase : public QDialog {
    Q_OBJECT
public:
    explicit CalibrateBase(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

class CalibrateDialog : public CalibrateBase {
    Q_OBJECT
public:
    // Enters itself in the widget table as window 104.
    explicit CalibrateDialog(QWidget* parent = nullptr);
    ~CalibrateDialog() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};

// Where the cross of a step stands on a dialog of width by height; none for step 0.
struct CalibrationTarget {
    bool shown = false;
    int x = 0, y = 0;
    bool recording = false;   // steps 5 and up
};
CalibrationTarget calibration_target(uint16_t step, int width, int height);

extern bool calibrating;
extern uint16_t calibration_step;

// Shows the dialog over the main window's size at the screen origin with the step's target. 1.
int start_calibration(int window, uint16_t step);
// Only while calibrating: the next target.
void set_calibration_step(uint16_t step);
void close_calibration_dialog();
void close_calibration_if_active();
