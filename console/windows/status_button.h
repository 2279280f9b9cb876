#pragma once
// The status line beside the command line (window id 103): date, time and the console's state
// over the programmer summary and the level text; on a console that controls another, that
// console's two lines instead. A click opens the quick macro menu or closes an open fast menu.
#include <QByteArray>
#include <QPushButton>
#include <QString>

#include "console/windows/window_widgets.h"

inline constexpr int status_button_id = 103;
inline constexpr int status_line_length = 159;

class StatusButton : public QPushButton, public ChangeCheckedWidget {
public:
    explicit StatusButton(QWidget* panel);

    // The lines last painted, or while remote-controlling, the lines the other console sent.
    QString line1() const { return line1_; }
    QString line2() const { return line2_; }
    // The other console's status lines (each cut to 159 characters).
    void setRemoteLines(const QString& line1, const QString& line2);
    // What a paint now would show (texts, colours, layout) differs from the last paint.
    bool shownStateChanged() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QByteArray shownState() const;
    QString line1_, line2_;
    QByteArray paintedState_;
};

// The first line shown while remote-controlling: "NETW " for remote-control mode 2, else "REM ",
// then the other console's line with its line breaks as blanks.
QString remote_status_line(int remote_mode, const QString& line1);
