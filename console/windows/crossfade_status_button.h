#pragma once
// The crossfade and tempo display (window id 111): what the crossfade master does, the split
// crossfade's levels or the level text and the tapped tempo, in the Halvard layout the sub master's
// function in the right half, and the audio meters. A click is the quick SET.
#include <QPushButton>
#include <QString>

inline constexpr int crossfade_status_button_id = 111;

class StatusButton3 : public QPushButton {
public:
    explicit StatusButton3(QWidget* panel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

struct CrossfadeStatusTexts {
    QString label;        // the crossfade master's function
    QString second;       // "Split Xfade", or the level text
    QString third;        // the split levels, or the tempo or crossfade state
    QString sub_master;   // the right half of the Halvard layout; empty when not split in two
};
CrossfadeStatusTexts crossfade_status_texts();
