#pragma once
// The playback screen of the Halvard layouts: a top-level window on monitor 1 with a mirror of
// the soft buttons at the top, monitor 1's console windows in the middle, and thirty playback
// buttons, two page buttons and a status display at the bottom; in panel mode 18 the band above
// the bottom holds the panel's wing controls.
#include <QRect>

#include "console/shell/root_window.h"

class HalvardPlaybackWindow : public RootWindow {
    Q_OBJECT
public:
    explicit HalvardPlaybackWindow(QWidget* parent = nullptr);

    // Places the strip, the buttons, the status display and the box container for the window's
    // size, then lays the panel's items out again.
    void layoutContents();
    QWidget* strip() const { return strip_; }

public slots:
    void setMainWindowMenubarHeight(int height);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* strip_ = nullptr;
    int menubar_height = 0;
};

// Where the layout puts a window of width by height: the rectangles with inclusive edges.
struct HalvardPlaybackGeometry {
    QRect strip;
    QRect top_buttons[15];      // 315 to 329
    QRect bottom_buttons[15];   // 300 to 314
    QRect button_page, fader_page;   // 601 and 600
    QRect status;
    QRect container;
};
HalvardPlaybackGeometry halvard_playback_geometry(int width, int height, int menubar_height, int row_height,
                                                  int bottom_height, bool panel_band);
