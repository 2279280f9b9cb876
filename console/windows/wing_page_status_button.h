#pragma once
// The touch panel of the Halvard wing page (window id 110): twelve cells mirroring the page the
// wing shows (execute items, macros, the playbacks of wing 2, groups, palettes, FX or window
// layouts), which press and release the wing's keys. Outside the Halvard layout it shows the
// current playback page, the next page, the add or swap mode and the panel meter.
#include <QPushButton>
#include <QString>
#include <cstdint>

inline constexpr int wing_page_status_button_id = 110;
inline constexpr int wing_page_cell_count = 12;

class StatusButton2 : public QPushButton {
public:
    explicit StatusButton2(QWidget* panel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void sendCellKey(const QMouseEvent* event, bool pressed);
};

// Page kinds of the wing.
enum WingPageKind : int {
    wing_page_execute = 0, wing_page_macros, wing_page_wing2_playbacks, wing_page_groups, wing_page_positions,
    wing_page_colours, wing_page_beams, wing_page_fx, wing_page_layouts,
};

// The header over the cells for page p of the kind; empty for unknown kinds.
QString wing_page_header(int kind, int page);

struct WingPageCell {
    QString label;   // "G13"
    QString name;
    int state = 0;   // 0 empty, 2 an item, 1 active, 3 tested, 7 running (the colour states)
    uint32_t icon = 0;
    bool selected_playback = false;
};
WingPageCell wing_page_cell(int kind, int page, int cell);

// The cell under a point of a width by height panel, -1 outside the twelve.
int wing_page_cell_at(int x, int y, int width, int height);

struct WingCellColours {
    uint32_t face, text;
};
// The face and text colours of a colour state.
WingCellColours wing_cell_colours(int state);
