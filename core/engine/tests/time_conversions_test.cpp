/*
 * Checks the conversions between milliseconds, engine ticks, thousandths and fractions, first at
 * fixed values, then by converting there and back and expecting the start values again.
 */
#include "core/engine/time_conversions.h"

#include <gtest/gtest.h>

TEST(TimeConversions, TicksAndMilliseconds) {
    EXPECT_EQ(engine_ms_to_ticks(1000), 33);
    EXPECT_EQ(engine_ms_to_ticks(30), 0);
    // 3000 s would be about 100000 ticks; the answer is -1 and no count.
    EXPECT_EQ(engine_ms_to_ticks(3000000), -1);
    EXPECT_EQ(engine_ticks_to_ms(33), 991u);
    EXPECT_EQ(engine_ticks_to_ms(0), 0u);
    EXPECT_EQ(engine_ms_to_sixteenth_ticks(1000), 533u);
    EXPECT_EQ(engine_sixteenth_ticks_to_ms(0), 0u);
}

TEST(TimeConversions, FractionsRoundTrip) {
    // A count of 0 gives 0 in place of a division by zero.
    EXPECT_EQ(fraction_to_permille(1, 0, 0, 4), 0);
    EXPECT_EQ(span_to_remaining_permille(0, 10), 1000);
    EXPECT_EQ(span_to_remaining_permille(10, 10), 0);
    for (uint16_t count : {1, 3, 7, 16})
        for (uint16_t parts : {1, 4, 10})
            for (uint16_t whole = 0; whole < count; ++whole)
                for (uint16_t part = 0; part < parts; ++part) {
                    uint16_t permille = fraction_to_permille(whole, part, count, parts);
                    uint16_t w, p;
                    permille_to_fraction(&w, &p, count, parts, permille);
                    EXPECT_EQ(w, whole) << count << "/" << parts;
                    EXPECT_EQ(p, part) << count << "/" << parts;
                }
    // Steps of 1/256 lie about 4 thousandths apart, so a fraction survives the coarser scale
    // exactly.
    for (uint16_t whole : {0, 1, 2})
        for (uint16_t fraction : {0, 1, 77, 128, 255}) {
            uint16_t w, f;
            thousandths_to_fixed(&w, &f, uint16_t(fixed_to_thousandths(whole, fraction)));
            EXPECT_EQ(w, whole);
            EXPECT_EQ(f, fraction);
        }
    // The remainder runs backwards, from 1000 at offset 0, and the way back returns the offset,
    // not what is left.
    for (uint16_t span : {3, 10, 333})
        for (uint16_t offset = 1; offset < span; ++offset)
            EXPECT_EQ(remaining_permille_to_span(span_to_remaining_permille(offset, span), span), offset) << span;
}
