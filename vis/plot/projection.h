#pragma once
// Room coordinates (metres, y up) to the plot's 2D coordinates for an elevation, the page's
// landscape turn, an attach object's frame, and the colour theme every plot item draws with.
#include <memory>

#include <QColor>
#include <QFont>
#include <QMatrix4x4>
#include <QPen>

#include "vis/plot/plot_types.h"

namespace Plot {

class Theme {
public:
    virtual ~Theme() = default;
    virtual QColor background() const = 0;
    virtual QColor datumColour() const = 0;
    virtual QPen framePen() const = 0;
    virtual QFont scaleFont(const QFont& base) const = 0;
    virtual QColor elementColour(uint32_t flags, bool hovered, bool marked, bool selected) const = 0;
    virtual QColor frameColour() const = 0;
    virtual QColor datumMarkColour() const = 0;
    virtual QColor objectColour(bool marked, bool selected, bool hovered) const = 0;
    virtual QColor labelColour(uint32_t flags, DisplayMode mode) const = 0;
};

// White ground for paper: every element dark grey, objects mid grey, labels nearly black.
class PrintTheme : public Theme {
public:
    QColor background() const override { return {255, 255, 255}; }
    QColor datumColour() const override { return {150, 150, 150}; }
    QPen framePen() const override;
    QFont scaleFont(const QFont& base) const override;
    QColor elementColour(uint32_t, bool, bool, bool) const override { return {40, 40, 40}; }
    QColor frameColour() const override { return {140, 140, 140}; }
    QColor datumMarkColour() const override { return {0, 0, 0}; }
    QColor objectColour(bool, bool, bool) const override { return {140, 140, 140}; }
    QColor labelColour(uint32_t, DisplayMode) const override { return {20, 20, 20}; }
};

// Black ground for the screen: selected heads red, excluded orange, design picks cyan.
class ScreenTheme : public Theme {
public:
    QColor background() const override { return {0, 0, 0}; }
    QColor datumColour() const override { return {100, 100, 100}; }
    QPen framePen() const override;
    QFont scaleFont(const QFont& base) const override;
    QColor elementColour(uint32_t flags, bool hovered, bool marked, bool selected) const override;
    QColor frameColour() const override { return {40, 40, 40}; }
    QColor datumMarkColour() const override { return {80, 80, 80}; }
    QColor objectColour(bool marked, bool selected, bool hovered) const override;
    QColor labelColour(uint32_t flags, DisplayMode mode) const override;
};

struct Projection {
    Projection();

    void setKind(int kind);
    void setLandscape(bool on);
    void setAttachRotation(const QMatrix4x4& m);
    void setAttachTranslation(const QMatrix4x4& m);
    void setTheme(int type);

    bool landscape = false;
    std::unique_ptr<Theme> theme;
    int kind = 1;
    QMatrix4x4 attachTranslation;
    QMatrix4x4 attachRotation;
    QMatrix4x4 viewMatrix;
    QMatrix4x4 inverseViewMatrix;
    QMatrix4x4 viewAttachMatrix;
    QMatrix4x4 fullMatrix;

private:
    void recomputeAttach();
};

}  // namespace Plot
