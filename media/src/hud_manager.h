#pragma once
// Turns the output layer's HUD control byte into the grid, the panel's place, the selected
// layer and the pixel-map outlines, and refreshes the panel.
#include <QObject>
#include <vector>

class Enableable;
class HUDGrid;
class HUDLayer;
class LayerPersonality;

class HUDManager : public QObject {
    Q_OBJECT
public:
    // pixmapView: the output window's switch that shows the pixel-map areas at their fixtures'
    // resolution (bit 6 with the outlines); null for none.
    HUDManager(HUDLayer* layer, HUDGrid* grid, Enableable* pixmapView = nullptr);
    void addPersonality(LayerPersonality* personality) { personalities_.push_back(personality); }
    // 255 the grid alone; else bits 4-5 the panel (0 none, 1 left, 2 centre, 3 right), bit 6 the
    // pixel-map outlines, bits 0-3 the selected layer (above 9 none).
    void setHudValue(unsigned value);
    // Every 100 ms: the selected layer's parameters and a repaint, while the panel is on.
    void update();
    int selectedIndex() const { return selected_index_; }

private:
    HUDLayer* layer_;
    HUDGrid* grid_;
    Enableable* pixmap_view_;
    std::vector<LayerPersonality*> personalities_;
    LayerPersonality* selected_ = nullptr;
    int selected_index_;
};
