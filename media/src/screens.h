#pragma once
// The media player's view of the displays: the screen for the output, where the player window
// goes, and the log lines of every change of the displays. The placement rules work on plain
// rectangles so they hold for any arrangement of screens.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QVector>
#include <QWidget>

class QScreen;

// The index of the output screen among count screens with the primary one at primary: the first
// that is not the primary when there are two or more, else the primary; -1 with no screen.
int output_screen_index(int count, int primary);
// The player window's rectangle for rect: unchanged when a screen's available area holds its top
// left corner, else moved to 100,100 inside the nearest available area (the earlier on a tie).
QRect window_rect_on_screens(const QRect& rect, const QVector<QRect>& available);
// The top-left corner that centres rect's size on screen.
QPoint centred_position_on(const QRect& screen, const QRect& rect);
// The index of the screen whose geometry holds rect's centre; the first when none or only one.
int screen_index_at(const QRect& rect, const QVector<QRect>& geometries);

class Screens : public QObject {
    Q_OBJECT
public:
    Screens();
    // The player window kept covering the primary screen when its geometry changes; null for none.
    void attach(QWidget* window) { window_ = window; }
    void setWidgetSize();

    static QScreen* outputScreen();
    // With onOutputScreen: 600 x 440 at 20,30 on the output screen; otherwise window_rect_on_screens.
    static QRect windowRect(const QRect& rect, bool onOutputScreen = false);
    static QScreen* screenAt(const QRect& rect);
    static QPoint centredPosition(QScreen* screen, const QRect& rect);

private:
    void onScreenCountChanged(int count);
    QPointer<QWidget> window_;
};
