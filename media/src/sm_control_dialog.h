#pragma once
// The stand-alone media server's small control window: the logo on black, the player window's
// menus in its own menu bar, and a status bar with the server's information text, its status
// messages (red for errors) and a heart that beats once a second while the player reads DMX, in
// its second form while the values change, and "No DMX" when no read came in the last second.
#include <QDialog>
#include <QPalette>
#include <QPixmap>

class QLabel;
class QMenuBar;
class QStatusBar;

class SmControlDialog : public QDialog {
    Q_OBJECT
public:
    explicit SmControlDialog(QWidget* parent = nullptr);

    void setInfoText(const QString& text);
    // Red text for an error; an empty text clears the message and still switches the colours.
    void showStatus(const QString& text, bool error);
    // One DMX read of the player; changed when the 512 values differ from the previous read.
    void dmxReceived(bool changed);
    QMenuBar* menuBar() const { return menu_bar_; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    enum DmxState { no_dmx = 0, dmx_unchanged = 1, dmx_changed = 2 };

    QLabel* logo_;
    QMenuBar* menu_bar_;
    QStatusBar* status_bar_;
    QLabel* info_;
    QLabel* heart_;
    QPalette normal_palette_, error_palette_;
    QPixmap small_heart_, small_heart_changed_, big_heart_, big_heart_changed_;
    DmxState state_ = no_dmx;
    bool phase_ = true;
};
