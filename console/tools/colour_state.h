#pragma once
// The model behind the colour picker: the selected heads' colour cells, how an edit applies to
// them (one colour, relative offsets from a snapshot, or a linear or symmetric fan across heads,
// elements or all cells) and the signals the views repaint from. GUI thread only.
#include <QObject>
#include <vector>

#include "console/tools/colour.h"
#include "console/tools/colour_pattern.h"

class ColourState : public QObject {
    Q_OBJECT
public:
    enum Mode { Single = 0, Relative = 1, FanLinear = 2, FanSymmetric = 3 };
    enum Selected { Start = 0, End = 1 };
    enum Multi { MultiHead = 1, MultiElement = 2 };

    explicit ColourState(QObject* parent = nullptr);

    unsigned pointCount() const;
    Colour colourAt(size_t i) const { return i < colours.size() ? colours[i] : Colour(); }
    Colour pointColour(unsigned n) const;
    Colour selectedColour() const;
    Colour otherColour() const;
    float offset(Colour::Type type) const { return offsets.get(type); }
    Mode currentMode() const { return mode; }
    Selected selectedEnd() const { return selected; }
    int multiMode() const { return multi; }
    size_t colourCount() const { return colours.size(); }
    bool isFan() const { return mode == FanLinear || mode == FanSymmetric; }
    // What a list of colours already forms: all alike, a mix, or a linear or symmetric fan.
    static ColourPattern detectPattern(const std::vector<Colour>& colours);

signals:
    void colourSelectionChanged(uint number);
    void colourChanged(uint index);
    void allColoursChanged();
    void selectedColourChanged();
    void modeChanged(ColourState::Mode m);
    void multiChanged(int multi);

public slots:
    void clear();
    void addColour(Colour col);
    void addColourBulk(std::vector<Colour>* list);
    void addMulti(std::vector<uint>* list);
    void calculateMode();
    void adjust(Colour col);
    void adjust(Colour::Type type, float value);
    void setMode(ColourState::Mode m);
    void setSelected(ColourState::Selected s);
    void setMultiMode(int m);
    void resetRelative();

private:
    void setPoint(unsigned k, const Colour& c);
    size_t endIndex() const;
    size_t headStart(unsigned head) const;
    void announceMulti(int m);

    std::vector<Colour> colours, baseColours;
    std::vector<unsigned> multi_list;
    ColourOffsets offsets;
    Mode mode = Single;
    Selected selected = End;
    int multi = MultiHead;
    bool calculating = false;
};
