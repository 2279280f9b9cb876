#pragma once
// The stage plots of the paperwork, drawn from the show's 3D layout: heads as circles labelled
// with head numbers or DMX addresses, trusses and pipes as bars. Views: 1 flown heads (plan),
// 2 floor heads (plan), 3 front elevation, 4 rigging plan, 7 rigging side elevation, 8 the heads
// on one lighting position.
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>

class QPainter;

class LayoutPlot {
public:
    LayoutPlot();

    void setView(quint16 view);
    void setDisplayMode(int mode) { displayMode = mode; }
    void setFrameWidth(float width) { frameWidth = width; }
    void setLocusSize(int size) { locusSize = size; }
    // A lighting position (a layout object); 0 or an id no object has: the first one.
    void setAttachObject(uint32_t id);
    // The layout objects heads can hang on, in layout order.
    QVector<uint32_t> attachObjectIds() const;

    bool isPlotEmpty() const { return heads.isEmpty(); }
    bool hasAttachedItems() const { return view == 8 && heads.size() >= 2; }
    QString title() const { return titleText; }
    QRectF sceneRect() const { return rect; }
    float heightForWidth(float width) const;
    // The largest rectangle with the plot's proportions at the top left of area.
    QRectF printRect(const QRectF& area) const;
    void drawFrame(QPainter* painter, const QRectF& target) const;
    void render(QPainter* painter, const QRectF& target) const;
    void drawDatum(QPainter* painter, const QRectF& target) const;

private:
    struct Head {
        QPointF at;
        QString label;
    };
    struct Bar {
        QRectF rect;
    };
    void rebuild();
    QPointF toTarget(const QPointF& p, const QRectF& target) const;

    quint16 view = 1;
    int displayMode = 0;
    float frameWidth = 0;
    int locusSize = 4;
    uint32_t attachObject = 0;
    QString titleText;
    QVector<Head> heads;
    QVector<Bar> bars;
    QRectF rect;
};
