// STAGE PLOT: its title follows the plot and the selection, its settings live in the window
// record and come back on the next focus, CREATE GRID makes the smallest grid that keeps the
// plotted heads apart, and the focus buttons need a selection.
// The head type record first: it has a field named like Qt's "slots" keyword.
#include "core/heads/personality.h"
#include "vis/tests/vis_test_support.h"
#include "core/programmer/palette_table.h"
#include "core/show/grid_store.h"
#include "core/show/layout_items.h"
#include "core/show/selection.h"
#include "hosted/plot_box.h"
#include "hosted/paperwork_dialog.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "console/windows/cv_action.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "core/input/command_line_messages.h"
#include "vis/focus_line.h"
#include "vis/plot/plot_view.h"
#include "vis/plot/scene.h"
#include "vis/room.h"
#include "vis/room_slots.h"
#include "vis/room_update.h"
#include "vis/settings.h"

namespace {

// Several rounds, because handling one event can queue another that a single round might leave
// waiting.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Gives an empty string when there is no message yet, so a comparison fails cleanly instead of
// reading the back of an empty list.
std::string last_line() {
    const auto m = recent_command_line_messages();
    return m.empty() ? std::string() : m.back().text;
}

class PlotBoxTest : public VisShowTest {
protected:
    std::shared_ptr<Vis::Room> live;
    PlotBox* box = nullptr;
    std::unique_ptr<QWidget> host;
    void SetUp() override {
        // Qt needs its application object before the first widget is made.
        widget_test_application();
        VisShowTest::SetUp();
        live = vis_get_room(0);
        clear_recent_command_line_messages();
        // The window record outlives the box, so settings left by an earlier test would otherwise
        // be read by this one.
        clear_window_record(plot_window_id);
        init_qtbox_window(console_window_table[plot_window_id]);
        host = std::make_unique<QWidget>();
        host->resize(600, 400);
    }
    void TearDown() override {
        // The box goes before its host. As the host's child it would be deleted along with it, and
        // the pointer here would then be deleted a second time.
        delete box;
        host.reset();
        settle();
        deselect_all_and_update();
        clear_window_record(plot_window_id);
        // Covers every user grid, since one test fills them all.
        for (uint32_t g = 1; g <= max_user_grids; ++g) delete_grid(g);
        live.reset();
        VisShowTest::TearDown();
    }
    // Dimmers patched at 1.., hanging at the given plan points.
    void hang(std::initializer_list<QPointF> points) {
        Personality* dimmer = make_type("Dim", {0});
        uint32_t ch = 1;
        for (const QPointF& p : points) {
            patch(ch, ch, dimmer);
            // The plan point's y goes in as the last coordinate, while the middle one is 5 for
            // every head. Channel and patch number are the same, counting from 1, so a second call
            // in one test would start at 1 again.
            set_layout_item_parent(find_layout_item(place_head(ch, float(p.x()), 5, float(p.y()))), 0);
            ++ch;
        }
        // The rooms are brought up to date here, so a box opened afterwards finds the heads.
        vis_update_rooms();
    }
    // As the console opens window 38: the box is made, then given the focus.
    void open() {
        box = new PlotBox(host.get(), plot_window_id);
        set_window_widget(plot_window_id, box);
        box->resize(600, 400);
        box->focusRefresh();
        settle();
    }
    std::string title() const { return console_window_table[plot_window_id].title; }
};

TEST_F(PlotBoxTest, TheTitleShowsThePlotAndTheSelection) {
    hang({{0, 0}, {1, 0}});
    select_head_and_update(2, false);
    open();
    box->titleRefresh();
    char selection[200] = {};
    format_selection_title(selection, sizeof selection);
    EXPECT_EQ(title(), std::string("STAGE PLOT : All Plan - ") + selection);
    // Guards the comparison above: with an empty selection text it would prove nothing about the
    // selection.
    EXPECT_NE(std::string(selection), "");
    box->scene()->setFilter(Plot::FilterFlown);
    box->titleRefresh();
    // A search backwards that may only start at 0 is a test of the prefix, so the selection part
    // is left open.
    EXPECT_EQ(title().rfind("STAGE PLOT : Flown Plan - ", 0), 0u) << title();
}

TEST_F(PlotBoxTest, FilterAndElevationLiveInTheWindowRecordAndComeBackOnFocus) {
    hang({{0, 0}, {1, 0}});
    open();
    box->scene()->setFilter(Plot::FilterGroup);
    box->scene()->setElevation(Plot::ElevationFront);
    // One parameter holds both settings, so this value is right only if the filter and the
    // elevation were both stored.
    EXPECT_EQ(console_window_table[plot_window_id].layout_params[0], 0x0105);
    box->scene()->setFilter(Plot::FilterAll);
    box->scene()->setElevation(Plot::ElevationPlan);
    // Setting the scene back has changed the record too. The earlier value is put in by hand, so
    // that focusRefresh has something to restore that differs from the scene.
    console_window_table[plot_window_id].layout_params[0] = 0x0105;
    box->focusRefresh();
    EXPECT_EQ(box->scene()->filter, Plot::FilterGroup);
    EXPECT_EQ(box->scene()->elevation, Plot::ElevationFront);
}

// Closing STAGE PLOT and opening it again brings back the plot the operator left: the new box's
// own start (its first group, zoom 1) must not overwrite the window record before it is read.
TEST_F(PlotBoxTest, AReopenedBoxShowsThePlotTheLastOneLeft) {
    hang({{0, 0}, {1, 0}, {2, 1}});
    live->updateGroup(1, QStringLiteral("Front"));
    open();
    box->scene()->setFilter(Plot::FilterGroup);
    box->scene()->setElevation(Plot::ElevationFront);
    box->scene()->setDisplayMode(Plot::DisplayGels);
    box->view()->setScaleFactor(1.5f);
    // Checked before the box is deleted, so a failure further down points at the reopening and not
    // at the storing.
    ASSERT_EQ(console_window_table[plot_window_id].layout_params[0], 0x0105);
    delete box;
    // Cleared so that TearDown cannot delete the old box again if the test stops before open makes
    // a new one.
    box = nullptr;
    open();
    EXPECT_EQ(box->scene()->filter, Plot::FilterGroup);
    EXPECT_EQ(box->scene()->elevation, Plot::ElevationFront);
    EXPECT_EQ(box->scene()->group, 1u);
    EXPECT_EQ(box->scene()->displayMode, Plot::DisplayGels);
    EXPECT_FLOAT_EQ(box->view()->requestedScaleFactor, 1.5f);
    EXPECT_EQ(console_window_table[plot_window_id].layout_params[0], 0x0105);
}

// Reset View brings back the plain plan at zoom 1; it does not end following the selection.
TEST_F(PlotBoxTest, ResetViewKeepsFollowingTheSelection) {
    hang({{0, 0}, {1, 0}, {2, 1}});
    select_head_and_update(1, false);
    open();
    box->titleRefresh();
    box->scene()->setFilter(Plot::FilterFlown);
    box->scene()->setElevation(Plot::ElevationFront);
    box->shiftButtonAction(4)->trigger(true);
    // The label is the visible proof that following is on. Without it the checks after the reset
    // would say nothing.
    ASSERT_EQ(box->buttonAction(4)->buttonLine(0), QStringLiteral("FOLLOW"));
    box->view()->setScaleFactor(1.5f);
    CvAction* reset = box->encoderAction(3);
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(reset->encoderLine(0), QStringLiteral("Reset"));
    // Three things must go back to their plain state, filter, elevation and zoom, while the label
    // and the tick of following stay.
    reset->trigger(false);
    EXPECT_EQ(box->scene()->filter, Plot::FilterAll);
    EXPECT_EQ(box->scene()->elevation, Plot::ElevationPlan);
    EXPECT_FLOAT_EQ(box->view()->requestedScaleFactor, 1.0f);
    EXPECT_EQ(box->buttonAction(4)->buttonLine(0), QStringLiteral("FOLLOW"));
    EXPECT_TRUE(box->shiftButtonAction(4)->isChecked());
}

// The press that ends following only ends it; the next press fits the view to the selection.
TEST_F(PlotBoxTest, AfterFollowingEndsTheNextPressFitsToTheSelection) {
    hang({{0, 0}, {1, 0}, {2, 1}});
    select_head_and_update(1, false);
    open();
    box->titleRefresh();
    box->shiftButtonAction(4)->trigger(true);
    ASSERT_EQ(box->buttonAction(4)->buttonLine(0), QStringLiteral("FOLLOW"));
    box->buttonAction(4)->trigger(false);
    ASSERT_EQ(box->buttonAction(4)->buttonLine(0), QStringLiteral("FIT TO"));
    box->view()->setScaleFactor(1.0f, false);
    // The scale is noted after the zoom is set to 1, so the next press has to move it away from
    // this value to pass.
    const float whole = box->view()->scaleFactor;
    box->buttonAction(4)->trigger(false);
    EXPECT_NE(box->view()->scaleFactor, whole);
}

TEST_F(PlotBoxTest, TheFilterEncoderStepsOncePerFifteenCounts) {
    hang({{0, 0}});
    open();
    CvAction* filter = box->encoderAction(0);
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->encoderLine(0), QStringLiteral("All"));
    // Fourteen counts are one short of a step but are not lost: the single count that follows
    // completes the fifteen.
    filter->turn(14);
    EXPECT_EQ(box->scene()->filter, Plot::FilterAll);
    filter->turn(1);
    EXPECT_EQ(box->scene()->filter, Plot::FilterFlown);
    box->scene()->setFilter(Plot::FilterSelected);
    // Starting from the selected filter, the presses go on to group and attached object and then
    // wrap round to all.
    for (Plot::Filter expected : {Plot::FilterGroup, Plot::FilterAttachObject, Plot::FilterAll}) {
        filter->trigger(true);
        EXPECT_EQ(box->scene()->filter, expected);
    }
}

TEST_F(PlotBoxTest, CreateGridFitsTheHeadsIntoTheSmallestGrid) {
    hang({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    open();
    // The rectangle is fixed so that the result can be worked out. Four columns are 0.9 wide, and
    // the heads at 0.3, 1.3, 2.3 and 3.3 from the left edge fall in columns 0 to 3. Three columns
    // would be 1.2 wide, and the second and third heads would both land in column 1. All heads
    // share one height on the plan, so a single row is enough.
    box->scene()->setSceneRect(-0.3, -0.3, 3.6, 0.6);
    box->createGrid();
    ASSERT_NE(grid_table[1], nullptr);
    EXPECT_EQ(grid_table[1]->width, 4);
    EXPECT_EQ(grid_table[1]->height, 1);
    EXPECT_EQ(last_line(), "Created Grid 1");
}

TEST_F(PlotBoxTest, CreateGridRefusesSharedCellsAndFullGrids) {
    // Two heads on the same point share a cell at any grid size, so the search fails at its very
    // first try.
    hang({{1, 1}, {1, 1}});
    open();
    box->createGrid();
    EXPECT_EQ(last_line(), "Could not fit into grid");
    // A free number had been found by then, but no grid may be made under it.
    EXPECT_EQ(grid_table[1], nullptr);
    for (uint32_t g = 1; g <= max_user_grids; ++g) resize_grid(g, 1, 1);
    // The heads still cannot be kept apart, yet the message is about the grids, because createGrid
    // looks for a free number before it tries the fit.
    box->createGrid();
    EXPECT_EQ(last_line(), "No free grids");
}

// CREATE GRID needs two labelled fixtures in the plot: trusses carry their names as labels too,
// and one head with two trusses would give an empty grid.
TEST_F(PlotBoxTest, CreateGridCountsOnlyLabelledFixtures) {
    for (const char* name : {"Truss A", "Truss B"}) {
        LayoutItem* t = find_layout_item(create_layout_object(kind_truss, 0x10002, name));
        ASSERT_NE(t, nullptr);
        t->length = 4, t->width = 0.3f, t->height = 0.3f;
        // The seventh character tells the two names apart and sets the trusses two units from each
        // other.
        set_layout_item_position(t, name[6] == 'A' ? 0.f : 2.f, 5.3f, 3, 0, 0, 0);
    }
    hang({{0, 0}});
    open();
    ASSERT_EQ(box->scene()->fixtureItemCount(), 1);
    // Three labelled objects are in the plot but just one is a fixture, so the button has to stay
    // off.
    EXPECT_FALSE(box->buttonAction(11)->isEnabled());
    delete box;
    box = nullptr;
    // The second head is patched by hand, because hang would begin at channel 1 again. The box is
    // opened anew to count it.
    patch(2, 2, make_type("Dim2", {0}));
    set_layout_item_parent(find_layout_item(place_head(2, 1, 5, 0)), 0);
    vis_update_rooms();
    open();
    ASSERT_EQ(box->scene()->fixtureItemCount(), 2);
    EXPECT_TRUE(box->buttonAction(11)->isEnabled());
}

TEST(PlotGridFit, EdgesAndLinesKeepCellsInsideTheGrid) {
    const QRectF r(0, 0, 1, 1);
    struct Case {
        std::vector<PlotGridPoint> points;
        QRectF rect;
        int columns, rows;
    };
    // Without points nothing can collide, so both sides shrink to 1. In the next two cases the
    // third point lies on the far edge, comes out as 3 and is held in the last cell, 2. In the
    // last case the rectangle has no size, so both points fall in cell 0 and the fit reports 0 by
    // 0.
    for (const Case& c : {Case{{}, r, 1, 1},
                          Case{{{1, 0, 0.5f}, {2, 0.5f, 0.5f}, {3, 1.0f, 0.5f}}, r, 3, 1},   // the far edge stays inside
                          Case{{{1, 0.5f, 0}, {2, 0.5f, 0.5f}, {3, 0.5f, 1.0f}}, r, 1, 3},
                          Case{{{1, 0, 0}, {2, 1, 1}}, QRectF(0, 0, 0, 0), 0, 0}}) {        // a zero-size rectangle
        const PlotGridFit fit = fit_plot_grid(c.points, c.rect);
        EXPECT_EQ(fit.columns, c.columns);
        EXPECT_EQ(fit.rows, c.rows);
        // The lower bound of 1 keeps the limit from being 0 when the fit failed, though the list
        // of cells is then empty.
        for (uint32_t cell : fit.cells) EXPECT_LT(cell, uint32_t(std::max(1, fit.columns * fit.rows)));
    }
}

TEST_F(PlotBoxTest, FocusButtonsNeedASelection) {
    hang({{0, 0}, {1, 0}});
    open();
    CvAction* hold = box->buttonAction(7);
    ASSERT_NE(hold, nullptr);
    // Nothing is selected yet, so this press has to be refused: the message is shown, the scene
    // keeps its mode and the first button has its tick.
    hold->trigger(false);
    settle();
    EXPECT_EQ(last_line(), "No heads selected");
    EXPECT_EQ(box->scene()->selectMode, Plot::SelectWholeFixtures);
    EXPECT_TRUE(box->buttonAction(0)->isChecked());
    select_head_and_update(1, false);
    vis_update_rooms();
    box->buttonAction(6)->trigger(false);
    settle();
    EXPECT_EQ(box->scene()->selectMode, Plot::FocusSelection);
    // The target mode has just the base encoder, in place 0. The focus line's encoders appear only
    // in the line mode.
    EXPECT_EQ(box->encoderAction(1), nullptr);
    EXPECT_EQ(box->encoderAction(0)->buttonLine(0), QStringLiteral("Base"));
    box->buttonAction(8)->trigger(false);
    settle();
    EXPECT_EQ(box->scene()->selectMode, Plot::FocusSelectionOnLineHold);
    // In the line mode place 9 holds the reset of the line, and leaving the mode brings PAPER back
    // there.
    EXPECT_EQ(box->buttonAction(9)->buttonLine(0), QStringLiteral("RESET"));
    box->buttonAction(0)->trigger(false);
    settle();
    EXPECT_EQ(box->buttonAction(9)->buttonLine(0), QStringLiteral("PAPER"));
}

// PAPER WORK opens the paperwork dialog as the plot box's own window: it closes with the box.
TEST_F(PlotBoxTest, PaperWorkOpensItsDialogOwnedByThePlotBox) {
    hang({{0, 0}});
    open();
    // Makes sure the dialog found later was opened by the press and did not come with the box.
    EXPECT_TRUE(box->findChildren<PaperWorkDialog*>().isEmpty());
    ASSERT_EQ(box->buttonAction(9)->buttonLine(0), QStringLiteral("PAPER"));
    box->buttonAction(9)->trigger(false);
    settle();
    const QList<PaperWorkDialog*> dialogs = box->findChildren<PaperWorkDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    // Qt deletes children with their parent, so this is what ties the dialog's life to the box.
    EXPECT_EQ(dialogs.front()->parentWidget(), box);
}

// The focus line's encoders show its values from the moment the box opens, before the line
// is changed.
TEST_F(PlotBoxTest, TheFocusLineEncodersShowTheLinesValuesOnOpening) {
    hang({{0, 0}});
    Vis::FocusLineData* line = vis_get_focus_line_data();
    // Set before the box exists, so no change signal can reach its encoders later. The values can
    // only come from the box asking for them all when it is built.
    line->setAll(QVector3D(1.5f, 0, -2), 30, 0, 4, false);
    open();
    select_head_and_update(1, false);
    vis_update_rooms();
    box->buttonAction(8)->trigger(false);
    settle();
    ASSERT_EQ(box->scene()->selectMode, Plot::FocusSelectionOnLineHold);
    struct Shown {
        uint encoder;
        const char* name;
        QString value;
    };
    // The angles carry a degree sign and the lengths a metre sign, so the list also checks that
    // each encoder is joined to the right kind of display.
    for (const Shown& s : {Shown{1, "Rot Z", QStringLiteral("   0\u00B0")}, Shown{2, "Rot Y", QStringLiteral("  30\u00B0")},
                           Shown{3, "Length", QStringLiteral("   4m")}, Shown{7, "Pos X", QStringLiteral(" 1.5m")},
                           Shown{5, "Pos Z", QStringLiteral("  -2m")}}) {
        CvAction* a = box->encoderAction(s.encoder);
        ASSERT_NE(a, nullptr) << s.name;
        EXPECT_EQ(a->encoderLine(0), QString::fromLatin1(s.name));
        EXPECT_EQ(a->encoderLine(2), s.value) << s.name;
    }
    // The focus line is shared by all tests in the process, so its values are put back.
    line->resetData();
    box->buttonAction(0)->trigger(false);
    settle();
}

TEST_F(PlotBoxTest, PaletteBasesShowAndStoreTheirNumberOnce) {
    hang({{0, 0}});
    open();
    auto settings = vis_get_settings();
    Palette* p = new_palette(0);
    p->id = uint16_t(0x2000 | 5);
    std::snprintf(p->name, sizeof p->name, "%s", "Stage");
    // The table counts from 0, so palette 5 sits at index 4, and 4 is also the number the settings
    // store.
    palette_tables[1][4] = p;   // position palette 5
    box->encoderAction(0);      // built with the box
    // Number before type, as in applyFocusBase: under type 3 an empty slot would switch the base
    // back to the locate position.
    settings->setFocusBasePalette(4);
    settings->setFocusBaseType(3);
    select_head_and_update(1, false);
    vis_update_rooms();
    box->buttonAction(6)->trigger(false);
    settle();
    EXPECT_EQ(box->encoderAction(0)->encoderLine(0), QStringLiteral("5:Stage"));
    // Holding the encoder opens the base list, and that is when the choices are built.
    box->encoderAction(0)->hold();
    const auto& choices = box->focusBaseChoices;
    ASSERT_EQ(choices.size(), 4u);
    // Three fixed entries come first, so the palette is the fourth, with its stored 4 plus 3 as
    // the value. The number must be raised by one only for the text, which reads 5.
    EXPECT_EQ(choices[3].value, 7);
    EXPECT_STREQ(choices[3].text, "5: Stage");
    // Taken out of the table before it is freed, so that no lookup can meet a dead pointer.
    palette_tables[1][4] = nullptr;
    free_palette(p);
    // The settings are shared, and type 3 would go on naming a palette that no longer exists.
    settings->setFocusBaseType(0);
}

}  // namespace
