#pragma once
// The 2D stage plot of one visualiser room: its settings (elevation, filter, group, attach
// object, labels, datum, select mode), the items rebuilt from the room whenever the choice of what
// to show changes, the index from room objects to items, the title and the fitted scene rectangle.
// One scene unit is one metre.
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include <QGraphicsScene>
#include <QPointer>

#include "vis/plot/plot_types.h"
#include "vis/plot/projection.h"

namespace Vis {
class Element;
class Room;
class RoomObject;
}

namespace Plot {

class FocusLine;
class Item;
class ObjectItem;

struct HeadPlotPosition {
    int channel;
    float x, y;
};

// A design-mode drag: the layout items it moved and the room-space offset.
struct MoveCommand {
    virtual ~MoveCommand() = default;
    virtual int id() const { return 0; }
    virtual std::unique_ptr<MoveCommand> clone() const { return std::make_unique<MoveCommand>(*this); }
    // The moves go to the console's layout items; the room follows them by itself.
    virtual void undo(Vis::Room* room);
    virtual void redo(Vis::Room* room);
    std::vector<int> ids;
    float dx = 0, dy = 0, dz = 0;
};

class Scene : public QGraphicsScene {
    Q_OBJECT
public:
    Scene(std::shared_ptr<Vis::Room> room, QObject* parent = nullptr);
    ~Scene() override;

    void rebuild();
    QString composeTitle() const;
    void registerItem(uint32_t objectId, uint32_t elementIndex, Item* item);
    void unregisterItem(uint32_t objectId, uint32_t elementIndex, Item* item);
    void captureViewMapping();
    std::vector<HeadPlotPosition> headPositions() const;
    int fixtureItemCount() const;
    int labelledFixtureCount() const;
    ObjectItem* itemForObject(uint32_t id) const;
    Item* itemFor(uint32_t objectId, uint32_t elementIndex) const;
    QRectF rubberBandRect() const { return QRectF(bandStart, bandEnd).normalized(); }
    float heightForWidth(float width) const;
    QRectF drawingBounds() const;
    QRectF fitToPage(const QRectF& area);
    // Plot points to room points and plot directions to room directions, through the inverses of
    // the full and attach matrices (so right in landscape and in the custom elevation).
    QVector3D planeToRoomPoint(const QPointF& p) const;
    QVector3D planeToRoomDirection(const QVector3D& d) const;
    bool anySelected(Vis::RoomObject& object) const;
    void toggleExclusion(Vis::Element& e);
    void drawFrame(QPainter* painter, const QRectF& target, const QRectF& sceneRect, QPointF scale);
    void drawDatum(QPainter* painter, const QRectF& target, const QRectF& sceneRect, QPointF scale);
    bool isPlotEmpty() const { return isEmpty; }
    // True when the view shows at least one fixture: paperwork gives a plot without one no page.
    bool showsFixtures() const { return fixturesShown; }
    bool hasAttachedItems() const { return attachedItems; }
    bool undoAvailable() const { return undoIndex >= 0; }
    bool redoAvailable() const { return undoIndex + 1 < int(undoStack.size()); }

    std::shared_ptr<Vis::Room> room;
    std::unordered_map<uint32_t, ObjectItem*> itemById;
    std::map<std::pair<uint32_t, uint32_t>, Item*> itemIndex;
    Elevation elevation = ElevationPlan;
    uint8_t savedElevation = 3;
    Filter filter = FilterAll;
    Projection projection;
    bool isEmpty = true;
    bool fixturesShown = false;
    bool attachedItems = false;
    bool transformText = true;
    float frameWidth = 0;
    int locusSize = 10;
    uint32_t attachObject = 0;
    QMatrix4x4 attachRotationInverse, attachTranslationInverse;
    uint32_t group = 0;
    QString title;
    bool showDatum = true, includeDatumInRect = true;
    SelectMode selectMode = SelectNone, savedSelectMode = SelectNone;
    bool rubberBandingEnabled = true, rubberBandActive = false;
    QPointF bandStart, bandEnd;
    std::set<Item*> bandItems;
    DisplayMode displayMode = DisplayHeadNumbers;
    int textOptions = 0;
    QPointF viewOrigin;
    float viewScale = 1;
    MoveCommand pendingMove;
    std::vector<std::unique_ptr<MoveCommand>> undoStack;
    int undoIndex = -1;
    QPointer<FocusLine> focusLine;   // only in FocusSelectionOnLineHold

Q_SIGNALS:
    void viewChanged();
    void elevationChanged(Plot::Elevation);
    void filterChanged(Plot::Filter);
    void groupChanged(uint16_t group);
    void attachObjectChanged(uint attachObject);
    void attachObjectNameChanged(QString attachObjectName);
    void transformTextChanged(bool);
    void titleChanged(QString title);
    void selectModeChanged(Plot::SelectMode);
    void displayModeChanged(Plot::DisplayMode);
    void undoAvailableChanged(bool);
    void redoAvailableChanged(bool);

public Q_SLOTS:
    void roomHasBeenCreated();
    void resetSceneRect();
    QRectF sceneRectSelected();
    void undo();
    void redo();
    void clearUndo();
    void centreTextLabels();
    void updateTextLabels();
    void setTransformText(bool on);
    void setView(int view);
    void setElevation(int elevation);
    void setFilter(int filter);
    void setFilterAndElevation(uint16_t v);
    void setAttachObject(uint id);
    void setAttachObjectToFirst();
    void setGroup(uint group);
    void setGroupToFirst();
    void updateGroup(uint groupId);
    void setFrameWidth(float width);
    void setTheme(int theme);
    void setLandscape(bool on);
    void setLocusSize(int size);
    void setIncludeDatumInRect(bool on);
    void setShowDatum(bool on);
    void setSelectMode(int mode);
    void setDisplayMode(int mode);
    void setTextOption(int option, bool on = true);
    void deselectAll();
    void stopRubberBanding();
    void setEnableRubberBanding(bool on);
    void setTitle(const QString& t);
    void updateHasCvSelection(bool hasSelection);
    void removeItemFromMap(uint itemId);
    void objectHasMoved(uint itemId);
    void itemMoved();
    void attributeTargetsStateChanged();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void drawBackground(QPainter*, const QRectF&) override {}
    void drawForeground(QPainter*, const QRectF&) override {}

private:
    void applyElevation(uint8_t e);
    void applyFilter(uint8_t f);
    void announceRect();
    void refreshDisplayMode();
    std::vector<Item*> plotItems() const;
    bool handlePress(QGraphicsSceneMouseEvent* event);
    // The first item a picker takes from the items around a click, searched ever wider up to 29 pixels.
    Item* itemNear(QGraphicsSceneMouseEvent* event, Item* (*picker)(const QList<QGraphicsItem*>& items)) const;
    // A head wins over an object nearer the top: the click goes to its fixture even where another
    // body covers it.
    static Item* pickPreferringHeads(const QList<QGraphicsItem*>& items);
    void focusAt(const QPointF& scenePos);
    void pushUndo(const MoveCommand& command);
    void createFocusLine();
};

bool is_plot_item(const QGraphicsItem* item);

}  // namespace Plot
