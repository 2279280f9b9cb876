/*
 * Holds the picker's colours, one per colour cell, and edits them as one colour, as a fan or as
 * offsets from a base. A load puts in the colours and the cells per head and then calls
 * calculateMode(), which picks the mode they already form. An edit goes through adjust(), which
 * spreads it over the points with setPoint() and ends with allColoursChanged, the signal the
 * programmer bridge writes on. The mode and the multi setting together decide which cells a point
 * stands for.
 */
#include "console/tools/colour_state.h"

#include <algorithm>
#include <numeric>

ColourState::ColourState(QObject* parent) : QObject(parent) { colours.reserve(100); }

// Index of a head's first colour: with 2, 3 and 1 cells, head 2 starts at 5. A head past the end
// gives the sum of all cells.
size_t ColourState::headStart(unsigned head) const {
    size_t at = 0;
    for (unsigned i = 0; i < head && i < multi_list.size(); ++i) at += multi_list[i];
    return at;
}

// The number of points that can be edited apart: in a fan, the cells of the longest head, all
// cells, or the heads. A symmetric fan counts only up to the middle, as setPoint() mirrors the
// rest: 5 become 3 and 4 become 2.
unsigned ColourState::pointCount() const {
    if (colours.size() <= 1) return unsigned(colours.size());
    if (mode == Single) return 1;
    if (mode == Relative) return unsigned(colours.size());
    if (multi_list.empty()) return 0;
    unsigned n = multi == MultiElement ? *std::max_element(multi_list.begin(), multi_list.end())
                 : multi == 3          ? std::accumulate(multi_list.begin(), multi_list.end(), 0u)
                                       : unsigned(multi_list.size());
    return mode == FanSymmetric ? (n + 1) / 2 : n;
}

Colour ColourState::pointColour(unsigned n) const {
    if (isFan() && multi == MultiHead) {
        if (n >= multi_list.size()) return Colour();
        // With one point per head, the head's first cell speaks for all its cells.
        return colourAt(headStart(n));
    }
    return colourAt(n);
}

// The colours must not be empty. A symmetric fan ends in the middle: index 2 of 5, or 1 of 4, the
// first of the two centre cells.
size_t ColourState::endIndex() const {
    const size_t k = colours.size();
    if (mode == FanLinear) return k - 1;
    return k % 2 ? k / 2 : k / 2 - 1;
}

Colour ColourState::selectedColour() const {
    // Relative mode edits offsets, so there is no single colour to show.
    if (mode == Relative || colours.empty()) return Colour();
    if (mode == Single || colours.size() == 1 || selected == Start) return colours[0];
    return colours[endIndex()];
}

Colour ColourState::otherColour() const {
    if (!isFan() || colours.size() < 2) return Colour();
    return selected == Start ? colours[endIndex()] : colours[0];
}

void ColourState::clear() {
    // The cell counts and the mode stay as they were until the next load sets them.
    colours.clear();
    emit colourSelectionChanged(0);
}

void ColourState::addColour(Colour col) {
    colours.push_back(col);
    emit colourSelectionChanged(uint(colours.size()));
}

void ColourState::addColourBulk(std::vector<Colour>* list) {
    colours = *list;
    emit colourSelectionChanged(uint(colours.size()));
}

// Sends no signal; calculateMode() has to follow before the counts affect the mode.
void ColourState::addMulti(std::vector<uint>* list) { multi_list.assign(list->begin(), list->end()); }

void ColourState::announceMulti(int m) {
    multi = m;
    emit multiChanged(m);
    emit colourSelectionChanged(0);
}

void ColourState::setMode(ColourState::Mode m) {
    const Mode old = mode;
    if (m != old) {
        mode = m;
        baseColours.clear();
        if (!colours.empty()) {
            baseColours.resize(colours.size());
            // Relative mode keeps the colours as they are now as the base that later offsets start
            // from.
            if (m == Relative) {
                baseColours = colours;
                offsets.reset();
            }
        } else if (m == Relative) {
            offsets.reset();
        }
        if (isFan()) {
            // When no head has more than one cell, a fan can only run from head to head.
            if (!multi_list.empty() && *std::max_element(multi_list.begin(), multi_list.end()) == 1) announceMulti(MultiHead);
            // Colours being loaded already form the fan, so they are not spread again. On a change
            // of mode with End selected, the old end colour becomes the new end: the last one
            // moves to the middle, or the middle one to the last.
            if (!calculating && !colours.empty()) {
                if (old == FanLinear && m == FanSymmetric) adjust(colours.back());
                else if (old == FanSymmetric && m == FanLinear) adjust(colours[colours.size() / 2]);
            }
        }
        calculating = false;
    }
    // Also reached when Relative is set again after the number of colours has changed: adjust()
    // reads baseColours by the colours' index, so both must have the same length.
    if (mode == Relative && baseColours.size() != colours.size()) {
        baseColours = colours;
        offsets.reset();
    }
    // Sent last, so listeners see the mode, base and offsets already settled.
    if (m != old) {
        emit modeChanged(m);
        emit colourSelectionChanged(0);
    }
}

void ColourState::setSelected(ColourState::Selected s) {
    selected = s;
    emit selectedColourChanged();
}

void ColourState::setMultiMode(int m) { announceMulti(m); }

// Writes one point to the cells it stands for, without signals; the caller sends them.
void ColourState::setPoint(unsigned k, const Colour& c) {
    if (k >= pointCount()) return;
    if (mode == Single) {
        std::fill(colours.begin(), colours.end(), c);
        return;
    }
    if (mode == Relative) {
        colours[k] = c;
        return;
    }
    const bool symmetric = mode == FanSymmetric;
    auto set = [&](size_t i) {
        // Guards against cell counts that add up to more than the colours held.
        if (i < colours.size()) colours[i] = c;
    };
    if (multi == MultiHead) {
        const unsigned heads = unsigned(multi_list.size());
        auto fill_head = [&](unsigned h) {
            const size_t from = headStart(h);
            for (unsigned j = 0; j < multi_list[h]; ++j) set(from + j);
        };
        fill_head(k);
        // Five heads mirror 0 with 4 and 1 with 3; head 2 is its own mirror and needs no second
        // fill.
        if (symmetric && k < heads / 2) fill_head(heads - 1 - k);
    } else if (multi == 3) {
        set(k);
        if (symmetric) set(colours.size() - 1 - k);
    } else {
        size_t from = 0;
        for (unsigned cells : multi_list) {
            // A head with too few cells skips the point: in a linear fan, a 2-cell head has no
            // cell for point 2 of a 4-cell one.
            if (cells > k) {
                set(from + k);
                if (symmetric) set(from + cells - 1 - k);
            }
            from += cells;
        }
    }
}

// Takes the new colour for the selected end and spreads the fan between it and the opposite end.
// Both ends are copied before any point is written, because setPoint() overwrites the cells they
// come from. Relative mode uses the other adjust().
void ColourState::adjust(Colour col) {
    if (colours.empty() || mode == Relative) return;
    if (mode == Single || colours.size() == 1) {
        std::fill(colours.begin(), colours.end(), col);
        emit colourChanged(0);
    } else {
        const unsigned n = pointCount();
        struct Hsi {
            float h, s, i;
        };
        auto triple = [](const Colour& c) { return Hsi{float(c.hueF()), float(c.saturationF()), float(c.intensityF())}; };
        Hsi start = selected == End ? triple(pointColour(0)) : triple(col);
        // Without points there is no end to take; nothing is written, the signals still go.
        Hsi end = selected == End ? triple(col) : n ? triple(pointColour(n - 1)) : Hsi{0, 0, 0};
        // A colour without saturation has no hue of its own, so it borrows the other end's and the
        // fan does not run through unrelated hues.
        if (end.s == 0) end.h = start.h;
        if (start.s == 0) start.h = end.h;
        float dh = end.h - start.h;
        // Takes the shorter way round the colour circle: from 0.9 to 0.1 the difference of -0.8
        // becomes 0.2, and three points get 0.9, 1.0 and 1.1.
        if (dh > 0.5f) dh -= 1;
        if (dh < -0.5f) dh += 1;
        // A fan of one point has no span to spread over: that point takes the edited colour.
        if (n == 1) {
            setPoint(0, col);
            emit colourChanged(0);
        }
        const float d = float(n - 1);
        for (unsigned k = 0; n > 1 && k < n; ++k) {
            // Multiplied before divided, in floats: the last step of a channel depends on it.
            const float j = float(k);
            setPoint(k, Colour(start.h + j * dh / d, start.s + j * (end.s - start.s) / d,
                                         start.i + j * (end.i - start.i) / d));
            emit colourChanged(k);
        }
    }
    emit selectedColourChanged();
    emit allColoursChanged();
}

void ColourState::adjust(Colour::Type type, float value) {
    if (colours.empty() || mode != Relative) return;
    offsets.set(type, value);
    // Each colour gets the full offsets together with its base, and baseColours is not reassigned,
    // so resetRelative() can bring the base back.
    for (size_t i = 0; i < colours.size(); ++i) colours[i].applyOffsets(offsets, baseColours[i]);
    for (unsigned k = 0; k < pointCount(); ++k) emit colourChanged(k);
    emit selectedColourChanged();
    emit allColoursChanged();
}

void ColourState::resetRelative() {
    if (mode != Relative) return;
    offsets.reset();
    colours = baseColours;
    for (unsigned k = 0; k < pointCount(); ++k) emit colourChanged(k);
    emit selectedColourChanged();
    // The restored colours are written to the heads too, like any other edit.
    emit allColoursChanged();
}

// Picks the mode for loaded colours, trying the whole list first, then a pattern repeated in each
// head, then one from head to head. The casts need Mode to use the same numbers as ColourPattern.
// The multi setting is announced before setMode(), so listeners to the new mode find it in place.
void ColourState::calculateMode() {
    calculating = true;
    ColourPattern p = detectPattern(colours);
    const bool fan = p == ColourPattern::FanLinear || p == ColourPattern::FanSymmetric;
    if (multi_list.empty()) {
        if (fan) announceMulti(MultiHead);
        setMode(Mode(p));
    } else {
        const unsigned c = *std::max_element(multi_list.begin(), multi_list.end());
        if (fan) {
            // A fan over the whole list runs from head to head if each has one cell, otherwise
            // through all cells in a row.
            announceMulti(c <= 1 ? MultiHead : 3);
            setMode(Mode(p));
        } else if (p == ColourPattern::Mixed && c > 1) {
            // Cells in each head alike across heads: a pattern inside each head?
            bool same_cells = true;
            for (size_t h = 0, from = 0; h < multi_list.size() && same_cells; from += multi_list[h], ++h) {
                same_cells = multi_list[h] == multi_list[0];
                for (unsigned j = 0; same_cells && j < multi_list[0]; ++j)
                    same_cells = colourAt(from + j).isSimilar(colourAt(j));
            }
            bool decided = false;
            if (same_cells) {
                const std::vector<Colour> first(colours.begin(), colours.begin() + std::min<size_t>(multi_list[0], colours.size()));
                const ColourPattern inner = detectPattern(first);
                if (inner == ColourPattern::FanLinear || inner == ColourPattern::FanSymmetric) {
                    announceMulti(MultiElement);
                    setMode(Mode(inner));
                    decided = true;
                } else if (inner == ColourPattern::Uniform) {
                    setMode(Single);
                    decided = true;
                }
            }
            if (!decided) {
                // No pattern inside the heads: if each head is of one colour, their first cells
                // are compared instead.
                bool heads_uniform = true;
                std::vector<Colour> firsts;
                for (size_t h = 0, from = 0; h < multi_list.size(); from += multi_list[h], ++h) {
                    firsts.push_back(colourAt(from));
                    for (unsigned j = 0; j < multi_list[h]; ++j)
                        heads_uniform = heads_uniform && colourAt(from + j).isSimilar(colourAt(from));
                }
                if (heads_uniform) {
                    const ColourPattern across = detectPattern(firsts);
                    if (across == ColourPattern::FanLinear || across == ColourPattern::FanSymmetric) announceMulti(MultiHead);
                    setMode(Mode(across));
                } else {
                    // Nothing regular was found, so each colour is kept and edited by offsets.
                    setMode(Relative);
                }
            }
        } else {
            setMode(Mode(p));
        }
    }
    // allColoursChanged is not sent here, since finding the mode changes no colour.
    emit selectedColourChanged();
}
