#pragma once
// The masters beside the encoder strip of the Halvard layout (window id 116): the grand master,
// the selected playback's chase time and tempo, and the level of the selected heads.
#include <QPushButton>
#include <QStringList>

inline constexpr int master_status_button_id = 116;

class StatusButton5 : public QPushButton {
public:
    explicit StatusButton5(QWidget* panel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

// The lines shown, top to bottom; an empty line keeps its place.
QStringList master_status_lines();
