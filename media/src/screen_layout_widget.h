#pragma once
// A scaled picture of a screen (or of the whole desktop) with the player window drawn on it as a
// rectangle that shows a live picture of the output. The rectangle is dragged with the mouse and
// scaled with the wheel; anchors keep it at an edge or the centre of the boundary.
#include <QImage>
#include <QRect>
#include <QWidget>

// The centre of [low, high] as Qt computes it: the sum in 64 bits, halved towards zero.
inline int qt_centre_of(int low, int high) { return int((static_cast<long long>(low) + high) / 2); }

// A rectangle's debug line: its width, height, left and top in that order.
void log_rect(const char* format, const QRect& r);

class ScreenLayoutWidget : public QWidget {
    Q_OBJECT
public:
    // Anchors: left, centre, right horizontally; top, middle, bottom vertically. The "none" of
    // each axis is the other axis' last value.
    enum Anchor { left = 0, centre = 1, right = 2, top = 3, middle = 4, bottom = 5 };
    static constexpr int no_horizontal_anchor = bottom;
    static constexpr int no_vertical_anchor = right;

    explicit ScreenLayoutWidget(QWidget* parent = nullptr);

    void setBoundary(const QRect& boundary);
    // Takes the window rectangle and applies the anchors; a change they make is sent back.
    void windowRect(const QRect& rect);
    void horizontalAnchor(int anchor);
    void verticalAnchor(int anchor);
    void clearAnchors();
    QRect windowRectangle() const { return window_; }
    int currentHorizontalAnchor() const { return horizontal_; }
    // The window rectangle in widget pixels as last painted.
    QRect drawnRect() const { return drawn_; }

    QSize sizeHint() const override { return {200, 150}; }
    QSize minimumSizeHint() const override { return {100, 75}; }

    // The picture drawn into the window rectangle; the dialog's timer writes it.
    QImage preview;

signals:
    void windowRectChanged(QRect rect);
    void windowRectMoved(QRect rect);

public slots:
    void noHorizontalAnchor() { horizontal_ = no_horizontal_anchor; }
    void noVerticalAnchor() { vertical_ = no_vertical_anchor; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool applyHorizontalAnchor();
    bool applyVerticalAnchor();
    bool keepInsideBoundary();
    void updateScale();
    void updateDrawnRect();
    void emitMoved(const char* where);

    QRect boundary_;
    float horizontal_scale_ = 1.0f;
    float vertical_scale_ = 1.0f;
    QRect window_;
    QRect drawn_;
    int horizontal_ = no_horizontal_anchor;
    int vertical_ = no_vertical_anchor;
    bool dragging_ = false;
    QPoint press_position_;
    QPoint press_corner_;
};
