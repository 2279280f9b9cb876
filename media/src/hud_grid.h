#pragma once
// The HUD's white alignment grid for lining up projectors, drawn over the output. Painted only
// when its image is made.
#include "media/src/output_mask.h"

class HUDGrid : public Overlay {
    Q_OBJECT
public:
    explicit HUDGrid(const LayerContext& context) : Overlay(context, true) {}
    void allocate() override;

protected:
    void paint(QPainter& painter) override;
};

// The grid's lines on an image of its size (the painting itself, without GL).
void paint_hud_grid(QPainter& painter, int w, int h);
