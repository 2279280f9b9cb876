#pragma once
// Stands in for the main window's panel in the tests: a top-level widget that holds the boxes of
// console windows and records the rectangles Qt asks each box to repaint.
#include <QEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QVector>
#include <QWidget>

class PanelHost : public QWidget {
public:
    explicit PanelHost(int width = 800, int height = 600) {
        resize(width, height);
    }

    // Starts recording the paint requests of a child box.
    void watch(QWidget* box) { box->installEventFilter(this); }
    void clear_paints() { paints.clear(); }

    QVector<QRegion> paints;   // one entry per paint event a watched box received

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) paints.push_back(static_cast<QPaintEvent*>(event)->region());
        return QWidget::eventFilter(watched, event);
    }
};
