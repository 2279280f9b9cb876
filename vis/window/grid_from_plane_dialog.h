#pragma once
// Turns where the selected fixtures are focused into a console pixel-map grid: the live room meets
// their beams with a level plane at the chosen height and writes the hit points, as the cells of a
// grid of the chosen size, into the chosen console grid. A failure is shown and the values stay,
// so the operator can change them and press OK again.
#include <QDialog>
#include <memory>

class QDoubleSpinBox;
class QLabel;
class QSpinBox;

namespace Vis {

class Room;

// The file in the show folder whose presence offers "Create Grid" in the 3D panes.
constexpr const char* grid_plane_marker = "gridplane.txt";
// Whether the marker was there when a 3D pane was last built (each pane looks again).
extern bool grid_plane_enabled;
void check_grid_plane_marker();

class GridFromPlaneDialog : public QDialog {
    Q_OBJECT
public:
    explicit GridFromPlaneDialog(QWidget* parent = nullptr);
    ~GridFromPlaneDialog() override;

    QSpinBox* gridNumber() const { return gridSpinBox; }
    QDoubleSpinBox* planeHeight() const { return yPosSpinBox; }
    QSpinBox* columns() const { return colSpinBox; }
    QSpinBox* rows() const { return rowSpinBox; }

public Q_SLOTS:
    void accept() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    QLabel* gridNoLabel = nullptr;
    QLabel* yPosLabel = nullptr;
    QLabel* colLabel = nullptr;
    QLabel* rowLabel = nullptr;
    QLabel* xLabel = nullptr;
    QSpinBox* gridSpinBox = nullptr;
    QDoubleSpinBox* yPosSpinBox = nullptr;
    QSpinBox* colSpinBox = nullptr;
    QSpinBox* rowSpinBox = nullptr;
    std::shared_ptr<Room> room;
};

}  // namespace Vis
