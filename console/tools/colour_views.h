#pragma once
// The colour picker's direct editors: the hue and saturation wheel (or square) with one dot per
// edit point, the preview strip of the edited colour (both ends of a fan), and one vertical fader
// per way of looking at a colour. They read the state and call its edit slots only.
#include <QFrame>
#include <QGraphicsItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <vector>

#include "console/tools/colour_state.h"

// One edit point on the wheel: a small ring, thicker while selected, of constant pixel size. Its
// position is its top-left corner, so a dot centred on (x, y) sits at (x - 5, y - 5).
class ColourWheelPoint : public QGraphicsItem {
public:
    explicit ColourWheelPoint(QGraphicsItem* parent);
    QRectF boundingRect() const override { return QRectF(0, 0, 10, 10); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

class ColourWheel : public QGraphicsView {
    Q_OBJECT
public:
    enum WheelType { Wheel = 0, Square = 1 };
    ColourWheel(ColourState* state, QWidget* parent);
    // Centre of a colour's dot, and the colour at a point, in the background picture's own
    // coordinates (a 5-pixel margin round the hue and saturation field).
    QPointF colourToPoint(const Colour& c) const;
    Colour pointToColour(double x, double y) const;
    // Where the background picture sits in the view.
    QRect pictureRect() const;
    WheelType wheelType() const { return type; }
    // The edit points that have a dot now, and the dots themselves (null where none is shown).
    std::vector<unsigned> dotIndexes() const;
    const std::vector<ColourWheelPoint*>& dots() const { return points; }

public slots:
    void setType(ColourWheel::WheelType t);
    void toggleType();
    void changePoints(uint number);
    void movePoint(uint index);
    void recalculate();
    void setSelected();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QGraphicsPixmapItem* background() const { return shown; }
    QPointF toPicture(const QPoint& view_point) const;
    void fitPicture();
    void editAt(QPointF picture_point);
    void addShown(const Colour& c);
    bool nearShown(const Colour& c) const;
    void dropPoint(uint index);

    ColourState* state;
    QGraphicsScene scene;
    QGraphicsPixmapItem* wheelItem = nullptr;
    QGraphicsPixmapItem* squareItem = nullptr;
    QGraphicsPixmapItem* shown = nullptr;
    WheelType type = Wheel;
    std::vector<ColourWheelPoint*> points;
    std::vector<std::pair<int, int>> shownPoints;   // (hue, saturation) of the dots of this pass
    double pressX = 0, pressY = 0;
};

class ColourPreview : public QFrame {
    Q_OBJECT
public:
    ColourPreview(ColourState* state, QWidget* parent);
    QSize sizeHint() const override { return QSize(200, 10); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ColourState* state;
};

class ColourFader : public QFrame {
    Q_OBJECT
public:
    static constexpr int margin = 5, labelHeight = 30;
    ColourFader(ColourState* state, Colour::Type type, QWidget* parent);
    QSize sizeHint() const override { return QSize(50, 100); }
    Colour::Type faderType() const { return type; }
    void setValueAt(int x, int y, bool dragging);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ColourState* state;
    Colour::Type type;
    QString label;
    QRect handleRect, labelRect;
    QImage hueImage;   // the hue scale, one pixel wide, rebuilt when the track height changes
};
