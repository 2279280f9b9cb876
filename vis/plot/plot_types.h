#pragma once
// The stage plot's settings, carried as bytes between the plot pane, the plot box, the parameter
// store, the scene and its items; filter and elevation travel together, filter in the low byte.
#include <cstdint>

#include <QString>

namespace Plot {

enum ViewType : uint8_t {
    ViewPlan, ViewFlownPlan, ViewFloorPlan, ViewFront, ViewFlownRiggingPlan, ViewFloorRiggingPlan,
    ViewRiggingFront, ViewRiggingSide, ViewPosition
};
enum Elevation : uint8_t { ElevationPlan, ElevationFront, ElevationSide, ElevationCustom };
enum Filter : uint8_t { FilterAll, FilterFlown, FilterFloor, FilterSelected, FilterAttachObject, FilterGroup };
enum SelectMode : uint8_t {
    SelectNone, SelectElementsAndFixtures, SelectWholeFixtures, SelectItems, SubSelectFixtures,
    FocusSelectionHold, FocusSelection, FocusSelectionOnLineHold
};
enum DisplayMode : uint8_t {
    DisplayHeadNumbers, DisplayDmxAddresses, DisplayHeadNumbersAndOrder, DisplaySelectionOrder, DisplayGels
};
enum TextOption : uint8_t { TextOptionTrim = 1 };
enum ThemeType : uint8_t { ThemePrint, ThemeScreen };

// Graphics item types of the plot, from QGraphicsItem::UserType.
constexpr int PlotObjectItemType = 65536;
constexpr int PlotHeadItemType = 65537;
constexpr int PlotItemType = 65538;
constexpr int PlotLabelItemType = 65540;

const char* elevationName(int elevation);
const char* filterName(int filter);
QString viewTypeName(int view);
QString displayModeName(int mode);

}  // namespace Plot
