#pragma once
// The media player's main window: the output window in a window container below a menu bar. A
// top-level window goes full screen and back, hides its border and menu bar as configured, and
// hands every normal geometry it takes to the media-server settings, which the stand-alone server
// keeps in "mpstatus.dat".
#include "media/src/media_menu_actions.h"
#include "media/src/sm_control_dialog.h"
#include "media/src/stelmar_title.h"

#include <QIcon>
#include <QPointer>
#include <QRect>
#include <QWidget>

class Configuration;
class Player;
class QActionGroup;
class QKeyEvent;
class QKeySequence;
class QMenu;
class QMenuBar;
class QScreen;
class QWindow;

// Moves widget to x, y, kept on a screen by the player window's placement rule.
void move_widget_on_screen(QWidget* widget, int x, int y);
// The product's web address, shown at the stand-alone server's menu bar corner, and its opening
// as a web page in the system's browser.
constexpr const char* stelmar_web_host = "www.corvane.com";
void open_web_site();
// The pressed key with its Shift, Ctrl, Alt and Meta modifiers only: the keypad and layout-group
// flags a key event may carry never make a shortcut miss.
QKeySequence key_event_sequence(const QKeyEvent& event);

class StelmarWindow : public QWidget {
    Q_OBJECT
public:
    // startMode 0 goes full screen at the first show; any other value shows rect. screen is the
    // output screen the player chose.
    StelmarWindow(QWindow* output, Player* player, Configuration* configuration, QScreen* screen, int startMode,
                  const QRect& rect, QWidget* parent = nullptr);
    // Gives the cursor back if this window hid it.
    ~StelmarWindow() override;

    // The configured border and on-top state, applied without showing the window.
    void applyStartState();
    void toggleFullscreen();
    void toggleFullscreenIfTopLevel();
    // Enters or leaves full screen; a window with a parent never does.
    void fullScreen(bool on);
    void showBorderAndMenu(bool showBorder, bool onTop);
    // The title: the product name, followed by name in parentheses unless name is empty.
    void setServerName(const QString& name);
    QMenuBar* menuBar() const { return menu_bar_; }

    // The stand-alone server's control window, carrying the menus while it is shown.
    void showControlWindow(bool show);
    SmControlDialog* controlWindow() const { return control_window_; }
    // Status texts and DMX reads of the player, for the control window when there is one.
    void setControlStatus(const QString& text, bool error);
    void onDmxData(bool changed);
    // The "Window..." dialog, run modally.
    void openWindowDialog();
    // The stand-alone server's settings dialog, run modally.
    void openSettings();

signals:
    void closing();
    void fullScreenChanged(bool on);
    void controlWindowOpen(bool open);
    void visibleChanged(bool visible);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Fills bar, the window's own or the control window's, with actions owned by owner.
    void buildMenus(QWidget* owner, QMenuBar* bar);
    void buildFileMenu(QWidget* owner, QMenuBar* bar);
    void buildViewMenu(QWidget* owner, QMenuBar* bar);
    void buildMediaMenu(QWidget* owner, QMenuBar* bar);
    void buildAudioDevicesMenu(QMenu* media);
    void createControlWindow();
    void applyGeometry(const QRect& rect);
    void showAbout();
    void setBorderAndMenu(bool showBorder, bool onTop);
    void restoreNormalGeometry();
    void rememberScreenGeometry();
    void stateChange(Qt::WindowStates state);
    bool isTopLevelWindow() const { return parentWidget() == nullptr; }
    // A full-screen output shows no mouse cursor while the mouse is over it.
    void hideCursor();
    void restoreOverrideCursor();

    QWidget* container_ = nullptr;
    QWindow* outputWindow;
    QMenuBar* menu_bar_;
    QActionGroup* audio_device_group_ = nullptr;
    QPointer<SmControlDialog> control_window_;
    Player* player_;
    Configuration* configuration_;
    bool cursor_hidden_ = false;
    QRect normalGeometry, lastSavedGeometry, previousSavedGeometry;
    QScreen* screen_;
    bool mouse_inside_ = false;
    bool startFullScreen = false;
    int showingMenuKey = 0x1FFFFFF;
    bool menuShownByKey = false;
    QPoint drag_position_;
    bool dragging_ = false;
    bool firstShow = true;
    bool control_window_shown_ = false;
    QString server_name_;
};
