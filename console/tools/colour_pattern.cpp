/*
 * Decides which pattern a list of colours forms by comparing the ends, working out an expected
 * step and walking the neighbours against it.
 */
#include "console/tools/colour_state.h"

#include <cstdlib>

ColourPattern ColourState::detectPattern(const std::vector<Colour>& colours) {
    const size_t k = colours.size();
    if (k <= 1) return ColourPattern::Uniform;
    bool uniform = true;
    for (const Colour& c : colours) uniform = uniform && c.isSimilar(colours[0]);
    if (uniform) return ColourPattern::Uniform;
    const Colour& first = colours.front();
    const Colour& last = colours.back();
    const size_t mid = (k - 1) / 2;
    const bool symmetric = first.isSimilar(last);
    int hs, ss;
    // Five colours put mid at 2, so the step is the rise from first to middle divided by 2; four
    // put it at 1, the first of the two centre colours.
    if (symmetric) {
        // k >= 2 and first similar to last but not all alike, so k >= 3 and mid >= 1.
        hs = colours[mid].hueDifference(first) / int(mid);
        ss = (int(colours[mid].saturation) - int(first.saturation)) / int(mid);
    } else {
        hs = last.hueDifference(first) / int(k - 1);
        ss = (int(last.saturation) - int(first.saturation)) / int(k - 1);
    }
    if (first.isGrey() || last.isGrey()) hs = 0;
    for (size_t j = 1; j < k; ++j) {
        const int ds = int(colours[j].saturation) - int(colours[j - 1].saturation);
        // An even count has two centre colours, which must be alike; the expected step turns
        // downward after them. An odd count turns at its single middle colour.
        if (symmetric && k % 2 == 0 && j == mid + 1) {
            if (!colours[j].isSimilar(colours[j - 1])) return ColourPattern::Mixed;
            hs = -hs, ss = -ss;
            continue;
        }
        if (std::abs(ds - ss) > 1024 && j != k - 1 && hs != 0) return ColourPattern::Mixed;
        if (symmetric && k % 2 == 1 && j == mid) hs = -hs, ss = -ss;
    }
    return symmetric ? ColourPattern::FanSymmetric : ColourPattern::FanLinear;
}
