#pragma once
// The description of the selected heads (window id 114, shown in the Halvard layout).
#include <QPushButton>
#include <QString>

inline constexpr int selection_status_button_id = 114;

class StatusButton4 : public QPushButton {
public:
    explicit StatusButton4(QWidget* panel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
};

// The selection title while heads are selected, else "No heads selected".
QString selected_heads_description();
