#pragma once
// The gel page of the colour picker: the fixture library's gels of one maker as a grid of named
// swatches, optionally only those near the colour being edited, or the one gel whose number the
// operator typed.
#include <QFrame>
#include <QString>
#include <vector>

#include "console/tools/colour.h"

struct ColourListModel {
    virtual ~ColourListModel() = default;
    virtual unsigned count() = 0;
    virtual QString name(unsigned i) = 0;
    virtual Colour colour(unsigned i) = 0;
    // A cell with an end colour is drawn as a gradient from colour to end colour.
    virtual Colour endColour(unsigned) { return Colour(); }
};

class ColourGelList : public ColourListModel {
public:
    enum Maker { None = 0, Lee = 1, Rosco = 2, Gam = 3, Apollo = 4 };
    // One gel of the list; nested, as the fixture library's gel table has a GelEntry of its own.
    struct GelEntry {
        int number;  // within its maker, 0..998
        Colour colour;
    };

    ColourGelList() { buildAll(); setType(Lee); }
    static std::vector<GelEntry> build(int type);
    void buildAll();
    void setType(int type);
    int type() const { return gelType; }
    void setRequested(int number) { requested = number; }
    unsigned count() override;
    QString name(unsigned i) override;
    Colour colour(unsigned i) override;

private:
    const GelEntry* entry(unsigned i);
    int gelType = Lee;
    QString format = "L%1";
    int requested = 0;
    std::vector<GelEntry> lists[5];
};

// Only the gels within ten degrees of hue of a reference colour, while switched on and the
// reference is a colour with a hue (not grey).
class ColourGelFilter : public ColourListModel {
public:
    explicit ColourGelFilter(ColourGelList* list) : list(list) {}
    void setEnabled(bool on);
    void setReference(const Colour& c);
    void rebuild();
    unsigned count() override;
    QString name(unsigned i) override { return list->name(map(i)); }
    Colour colour(unsigned i) override { return list->colour(map(i)); }
    Colour endColour(unsigned i) override { return list->endColour(map(i)); }

private:
    bool filtering() const { return enabled && !reference.isNull && !reference.isGrey(); }
    unsigned map(unsigned i) const { return filtering() ? (i < kept.size() ? kept[i] : ~0u) : i; }
    ColourGelList* list;
    bool enabled = false;
    Colour reference;
    std::vector<unsigned> kept;
};

class ColourGels : public QFrame {
    Q_OBJECT
public:
    ColourGels(ColourListModel* model, QWidget* parent);
    void scrollToTop() { firstRow = 0; update(); }

signals:
    void gelClicked(uint index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    // n rows up (positive) or down, as that many arrow-key presses.
    void stepRows(int n);
    ColourListModel* model;
    int cellHeight, cellWidth;
    unsigned current = 0, columns = 0, visibleRows = 0, firstRow = 0;
    std::vector<std::pair<QRect, unsigned>> cells;
};

QColor screen_colour(const Colour& c);
