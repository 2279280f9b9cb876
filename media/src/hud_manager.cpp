/*
 * Splits the HUD control value into switches for the grid, the panel and the outlines, and
 * remembers which layer it selects. The selection is only stored at that point; update() later
 * hands it to the panel, so a new choice shows its parameters at the next refresh.
 */
#include "media/src/hud_manager.h"

#include "media/src/dmx_personality.h"

#include "media/src/hud_grid.h"
#include "media/src/hud_layer.h"
#include "media/src/render_target.h"

HUDManager::HUDManager(HUDLayer* layer, HUDGrid* grid, Enableable* pixmapView)
    : layer_(layer), grid_(grid), pixmap_view_(pixmapView), selected_index_(HUDLayer::no_layer_selected) {}

// For example, 0x52 puts the panel at the left (bits 4-5 are 1), turns the outlines on and selects
// layer 2.
void HUDManager::setHudValue(unsigned v) {
    grid_->setEnabled(v == 255);
    if (v == 255) {
        layer_->setPosition(0);
        layer_->updateEnabled();
        return;
    }
    layer_->setPosition(int((v >> 4) & 3));
    layer_->updateEnabled();
    layer_->setPixelMapView((v & 0x40) != 0);
    layer_->updateEnabled();
    if (pixmap_view_) pixmap_view_->setEnabled((v & 0x40) != 0);
    const unsigned index = v & 15;
    if (index > 9) {
        selected_ = nullptr;
        selected_index_ = HUDLayer::no_layer_selected;
    } else {
        selected_index_ = int(index);
        // A layer without a registered personality keeps its index but has no parameters, so
        // update() selects it and clears the rows.
        selected_ = index < personalities_.size() ? personalities_[index] : nullptr;
    }
}

void HUDManager::update() {
    if (!layer_->isEnabled()) return;
    if (layer_->selectLayer(selected_index_) && selected_) {
        // Held while the panel reads the personality's values.
        std::lock_guard lock(selected_->access());
        layer_->showParameters(selected_);
    } else
        layer_->clearParameters();
    layer_->redraw();
}
