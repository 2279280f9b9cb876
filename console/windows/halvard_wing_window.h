#pragma once
// The screen of the large Halvard wing: a strip of bank buttons along the top, two rows of fifteen
// fader buttons along the bottom, a column of four encoders with the button that switches between
// the two sets of four, two wide panel buttons, and the monitor's area for console windows. Every
// control is an ordinary soft button entered in the window widget table, so the core fills and
// drives them by id; the window only makes and places them and owns the encoder page.
#include <QWidget>

class QStackedWidget;
class SoftButton;

class HalvardWingWindow : public QWidget {
    Q_OBJECT
public:
    HalvardWingWindow(int monitor, QWidget* parent = nullptr);

    // Deletes the bank buttons 240-259 and makes them again for the bank count in force now.
    void rebuildTopButtons();
    int monitorIndex() const { return monitor; }
    void setMonitorIndex(int index) { monitor = index; }
    // Hosts the console windows of this monitor.
    QWidget* boxContainer() const { return container; }
    QWidget* topStrip() const { return strip; }
    QStackedWidget* encoderPages() const { return pages; }
    SoftButton* switchButton() const { return switcher; }

public slots:
    void switchEncoders();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void createTopButtons();
    void createEncoder(int index);

    int monitor;
    QWidget* container = nullptr;
    QWidget* strip = nullptr;
    QStackedWidget* pages = nullptr;
    SoftButton* switcher = nullptr;
};
