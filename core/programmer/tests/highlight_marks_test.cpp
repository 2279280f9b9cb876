#include <string>

#include "core/input/shell_state.h"
#include "core/programmer/highlight.h"
#include "core/programmer/level_commands.h"
#include "core/programmer/programmer.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/show/selection.h"

namespace {

// Two selected heads of intensity and pan, stepped through head by head: head 1 (channels 1-2)
// is the current step, head 2 (channels 3-4) is outside it.
class HighlightMarks : public ProgrammerTest {
protected:
    void SetUp() override {
        ProgrammerTest::SetUp();
        Personality* type = make_type("Wash", {0, 4});
        patch(1, 1, type);
        patch(3, 2, type);
        for (uint32_t ch = 1; ch <= 4; ++ch) set_channel_programmer_value(ch, 100, nullptr);
        select({1, 3});
        at(3).selection_flags |= prog_out_of_step;
        at(4).selection_flags |= prog_out_of_step;
    }
    void TearDown() override {
        selection_state.highlight_state = 0;
        selection_state.stepping_active = 0;
        console_settings.highlight_mode = 0;
        compute_highlight_marks();
        ProgrammerTest::TearDown();
    }
    // 'H' highlight, 'L' lowlight, '-' none, for channels 1 to 4.
    static std::string marks() {
        std::string out;
        for (uint32_t ch = 1; ch <= 4; ++ch) {
            const uint32_t f = at(ch).selection_flags;
            out += (f & prog_highlight_mark) ? ((f & prog_lowlight_mark) ? '*' : 'H') : (f & prog_lowlight_mark) ? 'L' : '-';
        }
        return out;
    }
};

TEST_F(HighlightMarks, EachModeAndStateMarksTheStepsHeads) {
    struct Case {
        uint16_t mode, state, stepping;
        const char* expected;
    };
    const Case cases[] = {
        {1, 1, 1, "H-L-"},   // the step highlighted, the others lowlit; pan never marked
        {2, 1, 1, "H---"},   // no lowlight: the others keep their programmer output
        {1, 2, 1, "L---"},   // state 2: only the step, and only while stepping
        {1, 2, 0, "----"},
        {1, 3, 1, "L-L-"},   // any other state: every head lowlit
        {0, 1, 1, "--H-"},   // normal: the intensities outside the step are darkened
        {0, 2, 1, "H---"},   // normal, state 2: the step's intensity
        {0, 1, 0, "----"},   // normal without stepping: nothing
    };
    for (const Case& c : cases) {
        console_settings.highlight_mode = c.mode;
        selection_state.stepping_active = c.stepping;
        selection_state.highlight_state = c.state;
        compute_highlight_marks();
        EXPECT_EQ(marks(), c.expected) << "mode " << c.mode << " state " << c.state << " stepping " << c.stepping;
    }
    // Switching HIGHLIGHT off takes every mark away once.
    selection_state.highlight_state = 0;
    compute_highlight_marks();
    EXPECT_EQ(marks(), "----");
}

}  // namespace
