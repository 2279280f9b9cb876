#pragma once
// The palettes page of the colour picker: the show's 1024 colour palettes, each shown in the
// colour it gives the selected heads (or, with none selected, its own heads).
#include "console/tools/colour_gels.h"

class ColourPaletteList : public ColourListModel {
public:
    unsigned count() override { return 1024; }
    QString name(unsigned i) override;
    Colour colour(unsigned i) override;
};
