// The controls each panel mode builds: on the panel, clear of the console windows and of each
// other, every control once, the mode's own groups present; and clicks on the built panel reach
// the console's key, fader and encoder handlers as the hardware panel's would.
#include <gtest/gtest.h>

#include <QTest>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/shell/main_window.h"
#include "console/shell/panel_input.h"
#include "console/shell/panel_items.h"
#include "console/shell/panel_layouts.h"
#include "console/shell/panel_modes.h"
#include "console/shell/tests/shell_test_application.h"
#include "console/windows/panel_layout.h"
#include "core/input/core_startup.h"
#include "core/input/key_state.h"
#include "core/input/panel_link.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"

namespace {

// The panel's items, mode, hooks and input state are globals shared by the whole test program, so
// they are reset both before and after each test. A hook left behind by the click test would
// otherwise still be called in a later one.
struct PanelLayoutsTest : ::testing::Test {
    void SetUp() override { reset_all(); }
    void TearDown() override { reset_all(); }
    static void reset_all() {
        reset_core_startup_state();
        reset_panel();
        reset_panel_link();
        reset_panel_layout();
        reset_subsystem_hooks();
        reset_input_state();
    }
};

// Clears the state left by the previous layout, then sets the mode before the size: a resize lays
// out the current mode again, so the final item table belongs to this mode at this size. Pointers
// taken from the table earlier must not be used after this call.
void lay_out(int mode, int width, int height) {
    reset_panel();
    reset_panel_layout();
    set_panel_mode(mode);
    resize_panel(width, height);
}

// Frames may enclose other items, so the overlap check leaves them out.
bool painted_kind(uint16_t kind) { return kind != PANEL_FRAME; }
// The kinds whose numbers must be unique. Each one needs its own case in number_space: a kind
// without one would fall into space 0 and could clash there with unrelated numbers.
bool control_kind(uint16_t kind) {
    return kind == PANEL_BUTTON || kind == PANEL_KEY || kind == PANEL_ENCODER || kind == PANEL_FADER ||
           kind == PANEL_MODE_BUTTON || kind == PANEL_EXTRA_KEY || kind == PANEL_WING_KEY || kind == PANEL_WING_FADER ||
           kind == PANEL_LEVEL_CELL || kind == PANEL_LEGEND;
}
// Layer 1 is the playback window, layer 0 the main panel. Each has its own coordinates, so
// positions are only comparable within one layer.
int layer_of(const PanelItem& it) { return (it.style & panel_style_playback_window) ? 1 : 0; }
// The comparisons are strict, so items that merely touch do not overlap: with a at x 0, width 10,
// and b at x 10, the test 10 < 10 fails.
bool overlap(const PanelItem& a, const PanelItem& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
std::string describe(const PanelItem& it) {
    return "kind " + std::to_string(it.kind) + " number " + std::to_string(it.number) + " '" + it.text + "' at " +
           std::to_string(it.x) + "," + std::to_string(it.y) + " " + std::to_string(it.width) + "x" +
           std::to_string(it.height);
}
// Keys and extra keys have numbers of their own; buttons share the key numbers.
int number_space(uint16_t kind) {
    switch (kind) {
        // Button 53 and key 53 both become {1, 53}, so a layout carrying both counts as a repeat,
        // and either one satisfies has(1, 53).
        case PANEL_BUTTON:
        case PANEL_KEY: return 1;
        case PANEL_EXTRA_KEY: return 2;
        case PANEL_WING_KEY: return 3;
        case PANEL_FADER: return 4;
        case PANEL_WING_FADER: return 5;
        case PANEL_ENCODER: return 6;
        case PANEL_MODE_BUTTON: return 7;
        case PANEL_LEVEL_CELL: return 8;
        case PANEL_LEGEND: return 9;
        default: return 0;
    }
}
bool has(int space, int number) {
    for (int i = 0; i < panel_item_table.count; ++i) {
        const PanelItem& it = panel_item_table.items[i];
        if (number_space(it.kind) == space && it.number == number) return true;
    }
    return false;
}
// Both ends are included: range(0, 29) gives 30 numbers.
std::vector<int> range(int from, int to) {
    std::vector<int> r;
    for (int n = from; n <= to; ++n) r.push_back(n);
    return r;
}
std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Unlike has, this tells a button from a key of the same number. The result points into the live
// table, and is null when the layout has no such item.
const PanelItem* item_of(uint16_t kind, int number) {
    for (int i = 0; i < panel_item_table.count; ++i) {
        const PanelItem& it = panel_item_table.items[i];
        if (it.kind == kind && it.number == number) return &it;
    }
    return nullptr;
}

}  // namespace

TEST_F(PanelLayoutsTest, EveryModeKeepsItsControlsOnThePanelClearOfTheWindowsAndOfEachOther) {
    // These twelve modes build controls; the other eight from 0 to 19 are checked to build none in
    // ModesWithoutControlsAndTheSimpleModesRows.
    const int modes[] = {0, 1, 2, 3, 7, 8, 10, 11, 12, 15, 16, 18};
    const std::pair<int, int> sizes[] = {{1024, 746}, {1920, 1080}, {1280, 733}, {800, 600}, {450, 743}};
    for (int mode : modes) {
        for (auto [w, h] : sizes) {
            // The wing modes run on 1920 pixels, the wand role in its fixed window of 450.
            if ((mode == 16 || mode == 18) && w < 1920) continue;
            // Skips unless both sides agree: mode 11 at 1024 and mode 0 at 450 are both left out,
            // mode 11 at 450 stays. With the rule above, modes 16 and 18 run at one size, mode 11
            // at one and the other nine at four each.
            if ((mode == 11) != (w == 450)) continue;
            SCOPED_TRACE("mode " + std::to_string(mode) + " at " + std::to_string(w) + "x" + std::to_string(h));
            lay_out(mode, w, h);
            // Read back instead of using h, because a mode can set its own height: entering
            // compact mode 1 makes it 270.
            const int H = panel_state.height;
            const PanelMetrics& m = panel_metrics;
            ASSERT_GT(panel_item_table.count, 0);
            // A completely full table could not show whether more items had been wanted, so the
            // count must stay below the limit.
            ASSERT_LT(panel_item_table.count, panel_item_limit);
            // Made anew for each layout but shared by both layers, so a number may not appear once
            // on the panel and again in the playback window.
            std::set<std::pair<int, int>> numbers;
            for (int i = 0; i < panel_item_table.count; ++i) {
                const PanelItem& a = panel_item_table.items[i];
                const bool layer0 = layer_of(a) == 0;
                const int right = layer0 ? w : 1920, bottom = layer0 ? H : 1080;
                EXPECT_LE(a.x + a.width, right) << describe(a);
                EXPECT_LE(a.y + a.height, bottom) << describe(a);
                // Mode 3 is exempt because its window area takes nearly the whole panel: at 1024
                // by 746 it is 1020 by 717 starting at 0,25. Layer 1 is exempt because the metrics
                // describe the main panel.
                if (layer0 && mode != 3) {
                    const bool inside = a.x < m.origin_x + m.panel_width && m.origin_x < a.x + a.width &&
                                        a.y < m.origin_y + m.panel_height && m.origin_y < a.y + a.height;
                    EXPECT_FALSE(inside) << describe(a);
                }
                if (control_kind(a.kind)) {
                    EXPECT_TRUE(numbers.insert({number_space(a.kind), a.number}).second) << "twice: " << describe(a);
                }
                if (!painted_kind(a.kind)) continue;
                // Starting at i + 1 compares each pair once and never an item with itself.
                for (int j = i + 1; j < panel_item_table.count; ++j) {
                    const PanelItem& b = panel_item_table.items[j];
                    if (painted_kind(b.kind) && layer_of(a) == layer_of(b)) {
                        EXPECT_FALSE(overlap(a, b)) << describe(a) << " and " << describe(b);
                    }
                }
            }
        }
    }
}

TEST_F(PanelLayoutsTest, EachModeCarriesItsOwnGroups) {
    const std::vector<int> playback_keys = range(0, 29), selects = range(39, 48), programming = range(49, 62);
    // Number 133 is left out of the shared keypad group; only mode 16 asks for it.
    const std::vector<int> keypad = join({range(115, 132), {134}});
    const std::vector<int> windows = join({range(73, 78), range(99, 114), {135, 136}});
    // The keys and faders are a minimum: extra ones do not fail the test, and an empty fader list
    // checks nothing. The encoder count is exact.
    const struct {
        int mode;
        std::vector<int> keys, faders;
        int encoders;
    } cases[] = {
        {12, join({playback_keys, selects, programming, keypad, windows, range(63, 70), {30, 31, 32, 33, 35, 37, 38}}),
         range(0, 12), 8},
        {0, join({playback_keys, selects, programming, range(63, 72), range(79, 88), windows, {30, 31, 32, 33, 35, 37, 38}}),
         range(0, 12), 8},
        {10, join({playback_keys, selects, programming, keypad, range(79, 82), {111, 112, 76, 99, 100, 101, 102, 103, 104}}),
         range(0, 9), 8},
        {2, join({programming, keypad, range(79, 98), windows}), {}, 8},
        {15, join({programming, keypad, range(63, 70), range(73, 78), range(89, 98), range(99, 114)}), {}, 8},
        {1, join({playback_keys, selects, programming, range(63, 72), range(99, 104), {30, 31, 32, 33, 35, 37, 38}}),
         range(0, 12), 8},
        {7, {99, 100, 101, 102, 103, 104, 112, 106, 77, 78}, {}, 8},
        {11, {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23, 39, 40, 41, 42}, range(0, 3), 0},
        {8, {53, 49, 56, 57, 62, 301, 302, 303, 32, 33, 36, 34, 72, 71}, join({range(0, 11), range(13, 60)}), 0},
        {16, join({programming, keypad, {30, 31, 35, 37, 38, 32, 34, 36, 71, 72, 133, 157, 158, 159, 160, 161}}), {10, 11, 12},
         4},
        {18, join({programming, keypad, range(141, 152)}), {10, 11, 12}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        lay_out(c.mode, 1920, 1080);
        for (int k : c.keys) EXPECT_TRUE(has(1, k)) << "key " << k;
        for (int f : c.faders) EXPECT_TRUE(has(4, f)) << "fader " << f;
        int encoders = 0;
        // has gives 0 or 1, so the sum is how many of the encoder numbers 0 to 7 are present.
        for (int e = 0; e < 8; ++e) encoders += has(6, e);
        EXPECT_EQ(encoders, c.encoders);
    }
    lay_out(16, 1920, 1080);
    // Each of the 15 wing columns has a fader w and two keys, w and 60 + w, so the second row of
    // keys runs from 60 to 74.
    for (int w = 0; w < 15; ++w) EXPECT_TRUE(has(5, w) && has(3, w) && has(3, 60 + w)) << "wing column " << w;
    EXPECT_TRUE(has(2, 80) && has(2, 83));
    lay_out(18, 1920, 1080);
    EXPECT_TRUE(has(3, 75) && has(3, 79));
    const PanelItem* wing_fader = item_of(PANEL_WING_FADER, 0);
    // The same point is looked up on both layers. Two pixels in from the corner lies inside the
    // fader, so only the layer argument decides whether it is found.
    EXPECT_NE(find_panel_item(wing_fader->x + 2, wing_fader->y + 2, 0), wing_fader)
        << "mode 18's wing lives in the playback window";
    EXPECT_EQ(find_panel_item(wing_fader->x + 2, wing_fader->y + 2, 1), wing_fader);
}

TEST_F(PanelLayoutsTest, ModesWithoutControlsAndTheSimpleModesRows) {
    for (int mode : {4, 5, 6, 9, 13, 14, 17, 19}) {
        // Fills the table with mode 12's items first, so a count of 0 proves that
        // build_panel_items drops the previous mode's items.
        lay_out(12, 1024, 746);
        build_panel_items(mode);
        EXPECT_EQ(panel_item_table.count, 0) << "mode " << mode;
    }
    // Mode 8 shows one row of programmer faders up to a panel height of 700, two from 701.
    lay_out(8, 1024, 700);
    EXPECT_TRUE(has(4, 36));
    EXPECT_FALSE(has(4, 37));
    // The second row adds faders 37 to 60 and raises the frame from 160 to 330. Those 170 pixels
    // are also how far the mode's window area moves down, from 220 to 390.
    EXPECT_EQ(item_of(PANEL_FRAME, 0)->height, 160);
    lay_out(8, 1024, 701);
    EXPECT_TRUE(has(4, 60));
    EXPECT_EQ(item_of(PANEL_FRAME, 0)->height, 330);
    // Mode 0's buttons read short below 32 pixels.
    lay_out(0, 1024, 746);
    EXPECT_STREQ(item_of(PANEL_BUTTON, 85)->text, "clse");
    lay_out(0, 1920, 1080);
    EXPECT_STREQ(item_of(PANEL_BUTTON, 85)->text, "close");
    EXPECT_STREQ(item_of(PANEL_KEY, 53)->text, "clear");
    EXPECT_TRUE(item_of(PANEL_FADER, 0)->style & panel_style_large);
    // Touch2's nine window buttons bring their window to full size.
    lay_out(10, 1024, 746);
    EXPECT_TRUE(item_of(PANEL_BUTTON, 111)->style & panel_style_large);
}

TEST_F(PanelLayoutsTest, ClicksOnTheBuiltPanelReachTheConsolesHandlers) {
    // Qt needs the application object before the first widget is created.
    shell_test_application();
    static char name[] = "corvane-console";
    static char* argv[] = {name, nullptr};
    CvMainWindow window(1, argv, nullptr, nullptr);
    window.show();
    // Lays the items out at the widget's real size, so that item coordinates can serve directly as
    // click positions in the widget.
    resize_panel(window.panel()->width(), window.panel()->height());
    ASSERT_EQ(get_panel_mode(), 12);
    // Static, so the hook lambdas can reach them without a capture. They outlive the test body,
    // hence the clearing, which matters when the test is repeated in one process.
    static std::vector<std::pair<int, int>> turns, masters;
    turns.clear();
    masters.clear();
    set_subsystem_hook(SubsystemHook::add_soft_button_turn, [](const HookArgs& a) {
        turns.push_back({a.a, a.b});
        return 0;
    });
    set_subsystem_hook(SubsystemHook::master_fader_moved, [](const HookArgs& a) {
        masters.push_back({a.a, a.b});
        return 0;
    });
    auto centre = [](const PanelItem* it) { return QPoint(it->x + it->width / 2, it->y + it->height / 2); };

    // CLEAR, pressed on the panel, is held in the console as front-panel key 53.
    const PanelItem* clear = item_of(PANEL_KEY, 53);
    ASSERT_NE(clear, nullptr);
    QTest::mousePress(window.panel(), Qt::LeftButton, {}, centre(clear));
    // The panel's messages are read after the press and again after the release, so that the held
    // key can be seen between the two.
    read_panel_messages();
    EXPECT_EQ(input_state.held_key_last, (HeldKey{1, 53}));
    QTest::mouseRelease(window.panel(), Qt::LeftButton, {}, centre(clear));
    read_panel_messages();
    EXPECT_EQ(input_state.held_key_last, HeldKey{});

    // Encoder A clicked in its upper half turns the window's first encoder button one step up.
    const PanelItem* a = item_of(PANEL_ENCODER, 0);
    ASSERT_NE(a, nullptr);
    QTest::mouseClick(window.panel(), Qt::LeftButton, {}, QPoint(a->x + a->width / 2, a->y + 5));
    read_panel_messages();
    // Comparing the whole list also proves that a press and release together make one step, not
    // two.
    EXPECT_EQ(turns, (std::vector<std::pair<int, int>>{{400, 1}}));

    // The grand master pulled from its knob to below its bottom reaches the core at 0.
    const PanelItem* grand = item_of(PANEL_FADER, 10);
    ASSERT_NE(grand, nullptr);
    // The grand master starts full, with its knob at the top, so 5 pixels down grabs the knob. The
    // end point lies 5 pixels past the fader, so the level has to stop at 0.
    const QPoint knob(grand->x + grand->width / 2, grand->y + 5), below(knob.x(), grand->y + grand->height + 5);
    QTest::mousePress(window.panel(), Qt::LeftButton, {}, knob);
    // A Qt move event names no button of its own, and the held one goes in the buttons argument;
    // without it this would be plain hovering, not a drag. sendEvent delivers at once and does not
    // take ownership, so the event can live on the stack.
    QMouseEvent drag(QEvent::MouseMove, below, window.panel()->mapToGlobal(below), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(window.panel(), &drag);
    QTest::mouseRelease(window.panel(), Qt::LeftButton, {}, below);
    read_panel_messages();
    ASSERT_FALSE(masters.empty());
    // Only the last report counts, since the drag may send levels on its way down: fader 10 at
    // level 0.
    EXPECT_EQ(masters.back(), (std::pair<int, int>{10, 0}));
}
