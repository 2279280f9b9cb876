#include "media/src/composition_gate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each step: 'c' a change then a frame, 'l' a live frame, '.' a still frame; the frames that
// compose, as '1' and '0'.
std::string composed(const std::string& steps) {
    CompositionGate gate;
    std::string out;
    for (char s : steps) {
        if (s == 'c') gate.markChanged();
        out += gate.due(s == 'l') ? '1' : '0';
    }
    return out;
}

TEST(CompositionGate, ComposesOnlyWhileSomethingMayHaveChanged) {
    const struct {
        const char* steps;
        const char* composed;
    } cases[] = {
        {"......", "111000"},          // the first frame and its settling, then nothing
        {"....c....", "111011100"},    // a change composes, then settles for three frames
        {"...lll....", "1111111110"},  // live frames compose, then three to clear what they drew
        {"...l.c....", "1111111100"},  // a change while settling starts the settling again
        {"...ccc....", "1111111100"},
    };
    for (const auto& c : cases) EXPECT_EQ(composed(c.steps), c.composed) << c.steps;
}

}  // namespace
