/*
 * Checks the inbuilt FX waves from three sides: a loop over the whole name table tests kind, flags
 * and sample range, single waves are sampled at steps whose values are known, and waves written to
 * a folder are loaded back and compared. A built wave belongs to the caller, so the tests hold it
 * in a WavePtr, and sample() does the index arithmetic for the value checks.
 */
#include "core/programmer/fx_inbuilt_waves.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QDir>
#include <QString>
#include <cstring>
#include <memory>
#include <string>

#include "core/files/fx_records.h"
#include "core/show/fx_table.h"
#include "core/programmer/fx_waves.h"

namespace {

struct WaveDeleter {
    void operator()(FxWave* w) const { free_fx_wave(w); }
};
using WavePtr = std::unique_ptr<FxWave, WaveDeleter>;

// Samples lie in one flat array with the step running fastest, then the attribute, then the head.
// With 3 attributes and 3 steps, head 0, attribute 1, step 2 is at (0 * 3 + 1) * 3 + 2 = 5.
uint16_t sample(const FxWave* w, uint32_t head, uint32_t attribute, uint32_t step) {
    return w->samples[(head * w->attribs + attribute) * w->steps + step];
}

TEST(InbuiltWaves, EveryWaveBuildsWithItsKindAndValidSamples) {
    for (int i = 0; i < inbuilt_fx_wave_count(); ++i) {
        const char* name = inbuilt_fx_wave_name(i);
        SCOPED_TRACE(name);
        EXPECT_EQ(inbuilt_fx_kind(name), inbuilt_fx_wave_kind(i)) << "names and kinds agree with the file lookup";
        WavePtr w(build_inbuilt_fx_wave(name));
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->name, name);
        EXPECT_TRUE(w->flags & wave_not_saved);
        const size_t n = size_t(w->heads) * w->attribs * w->steps;
        ASSERT_GT(n, 0u);
        // Samples are 16 bits wide, so the type does not hold them to their range: a palette wave
        // may go up to 9, a level wave up to 255.
        const uint16_t top = (w->flags & wave_palette) ? 9 : 255;
        for (size_t s = 0; s < n; ++s) ASSERT_LE(w->samples[s], top);
        EXPECT_EQ(w->flags2 == wave_pixel_map, inbuilt_fx_wave_kind(i) == 7);
    }
    EXPECT_EQ(build_inbuilt_fx_wave("no such wave"), nullptr);
}

TEST(InbuiltWaves, ShapeValuesAtKnownPoints) {
    WavePtr sine(build_inbuilt_fx_wave("Sine"));
    ASSERT_EQ(sine->steps, 32);
    EXPECT_TRUE(sine->flags & wave_single_attribute);
    EXPECT_EQ(sample(sine.get(), 0, 0, 0), 128);
    EXPECT_EQ(sample(sine.get(), 0, 0, 8), 255);
    EXPECT_EQ(sample(sine.get(), 0, 0, 16), 128);
    EXPECT_EQ(sample(sine.get(), 0, 0, 24), 0);

    // Tilt runs a quarter turn ahead of pan: at step 0 pan is at its middle, 128, while tilt is
    // already at its peak, 255.
    WavePtr circle(build_inbuilt_fx_wave("circle"));
    EXPECT_EQ(circle->attributes[0], 4u);   // Pan
    EXPECT_EQ(circle->attributes[1], 5u);   // Tilt
    EXPECT_EQ(sample(circle.get(), 0, 0, 0), 128);
    EXPECT_EQ(sample(circle.get(), 0, 1, 0), 255);
    EXPECT_EQ(sample(circle.get(), 0, 1, 16), 0);

    WavePtr up(build_inbuilt_fx_wave("rampup"));
    EXPECT_EQ(sample(up.get(), 0, 0, 0), 0);
    EXPECT_EQ(sample(up.get(), 0, 0, 15), 255);
    WavePtr tri(build_inbuilt_fx_wave("bounce 4steps"));
    EXPECT_EQ(sample(tri.get(), 0, 0, 0), 0);
    EXPECT_EQ(sample(tri.get(), 0, 0, 1), 128);
    EXPECT_EQ(sample(tri.get(), 0, 0, 2), 255);
    EXPECT_EQ(sample(tri.get(), 0, 0, 3), 128);
}

TEST(InbuiltWaves, ChasesAndPhasesStepThroughHeadsAndAttributes) {
    WavePtr chase(build_inbuilt_fx_wave("dim chase"));
    ASSERT_EQ(chase->heads, 4);
    for (uint32_t h = 0; h < 4; ++h)
        for (uint32_t s = 0; s < 4; ++s) EXPECT_EQ(sample(chase.get(), h, 0, s), h == s ? 255 : 0) << h << "," << s;
    WavePtr rgb(build_inbuilt_fx_wave("rgbsnap"));
    EXPECT_TRUE(rgb->flags & wave_no_crossfade);
    for (uint32_t a = 0; a < 3; ++a)
        for (uint32_t s = 0; s < 3; ++s) EXPECT_EQ(sample(rgb.get(), 0, a, s), a == s ? 255 : 0);
    // Comparing two attributes of one wave tests the shift between them without fixing the curve
    // itself.
    WavePtr cmy(build_inbuilt_fx_wave("cmy"));
    EXPECT_EQ(sample(cmy.get(), 0, 1, 10), sample(cmy.get(), 0, 0, 0)) << "magenta a third behind cyan";
}

TEST(InbuiltWaves, PaletteWavesHoldSlots) {
    WavePtr w(build_inbuilt_fx_wave("3col"));
    // The mask 0xB0 keeps the bits 0x80, 0x20 and 0x10, so the check also fails when a bit of the
    // mask is set that is not expected.
    EXPECT_EQ(w->flags & 0xB0, wave_palette | 0x20);
    EXPECT_EQ(fx_wave_part_count(w.get()), 3);
    EXPECT_EQ(sample(w.get(), 0, 0, 2), 2);
}

TEST(InbuiltWaves, WrittenFilesLoadBackUnchanged) {
    // mkdtemp writes the folder's real name over the X characters, so the pattern has to be a
    // writable array and not a string literal.
    char pattern[] = "/tmp/corvane_inbuilt_XXXXXX";
    const std::string folder = mkdtemp(pattern);
    EXPECT_EQ(write_inbuilt_fx_waves(folder.c_str()), inbuilt_fx_wave_count());
    for (const char* name : {"circle", "dim chase", "4col"}) {
        SCOPED_TRACE(name);
        WavePtr built(build_inbuilt_fx_wave(name));
        FxWave* loaded = load_wave_file((folder + "/" + name + ".wve").c_str(), true);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->steps, built->steps);
        EXPECT_EQ(loaded->heads, built->heads);
        ASSERT_EQ(loaded->attribs, built->attribs);
        EXPECT_EQ(std::memcmp(loaded->samples, built->samples,
                              size_t(built->heads) * built->attribs * built->steps * sizeof(uint16_t)), 0);
        EXPECT_EQ(loaded->flags, built->flags);
    }
    clear_fx_tables();
    QDir(QString::fromStdString(folder)).removeRecursively();
}

}  // namespace
