// The inbuilt FX waves the program ships: a fresh data folder gets them in show/fx, each loads with
// the wave loader as the wave its name promises, and the start-up and clear_fx_folder leave them.
#include "core/files/fx_records.h"
#include "core/programmer/fx_inbuilt_waves.h"
#include "core/programmer/fx_waves.h"
#include "core/services/data_folder_check.h"
#include "core/show/fx_table.h"
#include "core/services/tests/data_folder_fixture.h"
#include "resources/console_resources.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

constexpr uint32_t int_attribute = 0, pan = 4, tilt = 5, red = 16, green = 17, blue = 18;

struct WaveDeleter {
    void operator()(FxWave* w) const { free_fx_wave(w); }
};
using WavePtr = std::unique_ptr<FxWave, WaveDeleter>;

int sample(const FxWave& w, uint32_t head, uint32_t attribute, uint32_t step) {
    return w.samples[(head * w.attribs + attribute) * w.steps + step % w.steps] & 0xFF;
}

// The wave attribute that drives attribute a, or -1.
int slot_of(const FxWave& w, uint32_t a) {
    for (uint32_t i = 0; i < w.attribs; ++i)
        if (w.attributes[i] == a) return int(i);
    return -1;
}

// True when curve b runs shift steps ahead of curve a (of head 0), give or take one level.
bool runs_ahead(const FxWave& w, int a, int b, uint32_t shift) {
    for (uint32_t s = 0; s < w.steps; ++s)
        if (std::abs(sample(w, 0, uint32_t(b), s) - sample(w, 0, uint32_t(a), s + shift)) > 1) return false;
    return true;
}

int lowest(const FxWave& w, int a) {
    int v = 255;
    for (uint32_t s = 0; s < w.steps; ++s) v = std::min(v, sample(w, 0, uint32_t(a), s));
    return v;
}
int highest(const FxWave& w, int a) {
    int v = 0;
    for (uint32_t s = 0; s < w.steps; ++s) v = std::max(v, sample(w, 0, uint32_t(a), s));
    return v;
}
bool full_swing(const FxWave& w, int a) { return a >= 0 && lowest(w, a) == 0 && highest(w, a) == 255; }

class ShippedFxWaves : public DataFolderFixture {
protected:
    QString fx;
    void SetUp() override {
        DataFolderFixture::SetUp();
        load_console_resources();
        ASSERT_TRUE(startup_data_folder_check());   // a first start: the documents folder is filled
        fx = data_path("show/fx");
        ASSERT_EQ(QString::fromUtf8(show_dir_path()) + "/fx", fx);
    }
    void TearDown() override {
        clear_fx_tables();
        DataFolderFixture::TearDown();
    }
    std::string path_of(const char* name) const { return (fx + "/" + name + ".wve").toStdString(); }
    WavePtr load(const char* name) {
        FxWave* w = load_wave_file(path_of(name).c_str(), false);
        if (w) unlink_wave(w);
        return WavePtr(w);
    }
};

TEST_F(ShippedFxWaves, EveryInbuiltWaveLoadsFromTheFreshShowFolder) {
    EXPECT_EQ(QDir(fx).entryList({"*.wve"}, QDir::Files).size(), inbuilt_fx_wave_count());
    for (int i = 0; i < inbuilt_fx_wave_count(); ++i) {
        const char* name = inbuilt_fx_wave_name(i);
        SCOPED_TRACE(name);
        EXPECT_TRUE(QFileInfo(QString::fromStdString(path_of(name))).permissions() & QFileDevice::WriteOwner);
        WavePtr w = load(name);
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(w->name, name);
        EXPECT_EQ(inbuilt_fx_kind(path_of(name).c_str()), inbuilt_fx_wave_kind(i));
        EXPECT_TRUE(w->flags & wave_not_saved) << "an inbuilt wave is never written back";
        EXPECT_GT(w->default_period, 0);
        EXPECT_GT(w->heads * w->attribs * w->steps, 0);
    }
}

// The shipped files are what the tool writes today: a changed shape or record needs them written
// again (corvane-write-fx-waves resources/fx).
TEST_F(ShippedFxWaves, TheShippedFilesAreWhatTheToolWrites) {
    const QString written = root.path() + "/written";
    ASSERT_TRUE(QDir().mkpath(written));
    ASSERT_EQ(write_inbuilt_fx_waves(written.toUtf8().constData()), inbuilt_fx_wave_count());
    for (int i = 0; i < inbuilt_fx_wave_count(); ++i) {
        const QString file = QString::fromUtf8(inbuilt_fx_wave_name(i)) + ".wve";
        EXPECT_EQ(DataFolderFixture::read_file(QString(built_in_user_files) + "/show/fx/" + file),
                  DataFolderFixture::read_file(written + "/" + file))
            << file.toStdString();
    }
}

// Each shape as an operator knows it by its name.
TEST_F(ShippedFxWaves, TheShapesAreWhatTheirNamesSay) {
    struct Case {
        const char* name;
        std::function<bool(const FxWave&)> holds;
    };
    const Case cases[] = {
        {"circle",   // pan a sine, tilt the same a quarter period ahead
         [](const FxWave& w) {
             const int p = slot_of(w, pan), t = slot_of(w, tilt);
             return w.attribs == 2 && full_swing(w, p) && full_swing(w, t) && runs_ahead(w, p, t, w.steps / 4);
         }},
        {"figof8",   // tilt twice round while pan goes once
         [](const FxWave& w) {
             const int p = slot_of(w, pan), t = slot_of(w, tilt);
             return full_swing(w, p) && runs_ahead(w, t, t, w.steps / 2) && !runs_ahead(w, p, p, w.steps / 2);
         }},
        {"pan", [](const FxWave& w) { return w.attribs == 1 && full_swing(w, slot_of(w, pan)); }},
        {"tilt", [](const FxWave& w) { return w.attribs == 1 && full_swing(w, slot_of(w, tilt)); }},
        {"square",   // four corners: pan and tilt snap, tilt a step behind pan
         [](const FxWave& w) {
             const int p = slot_of(w, pan), t = slot_of(w, tilt);
             return w.steps == 4 && (w.flags & wave_no_crossfade) && runs_ahead(w, t, p, 1) && full_swing(w, p);
         }},
        {"dim chase",   // intensity steps along the heads: head h alone at full on step h
         [](const FxWave& w) {
             if (w.heads < 2 || w.heads != w.steps || slot_of(w, int_attribute) != 0) return false;
             for (uint32_t h = 0; h < w.heads; ++h)
                 for (uint32_t s = 0; s < w.steps; ++s)
                     if (sample(w, h, 0, s) != (h == s ? 255 : 0)) return false;
             return true;
         }},
        {"rgb",   // red, green, blue in turn
         [](const FxWave& w) {
             const int r = slot_of(w, red), g = slot_of(w, green), b = slot_of(w, blue);
             return w.steps == 3 && r >= 0 && g >= 0 && b >= 0 && sample(w, 0, uint32_t(r), 0) == 255 &&
                    sample(w, 0, uint32_t(g), 1) == 255 && sample(w, 0, uint32_t(b), 2) == 255 &&
                    sample(w, 0, uint32_t(g), 0) == 0;
         }},
        {"sine",   // any attribute, chosen when applied
         [](const FxWave& w) { return (w.flags & wave_single_attribute) && w.attribs == 1 && full_swing(w, 0); }},
        {"rampup",
         [](const FxWave& w) {
             for (uint32_t s = 1; s < w.steps; ++s)
                 if (sample(w, 0, 0, s) <= sample(w, 0, 0, s - 1)) return false;
             return full_swing(w, 0);
         }},
        {"rampdown",
         [](const FxWave& w) {
             for (uint32_t s = 1; s < w.steps; ++s)
                 if (sample(w, 0, 0, s) >= sample(w, 0, 0, s - 1)) return false;
             return full_swing(w, 0);
         }},
        {"3col",   // three colour palettes in turn
         [](const FxWave& w) { return (w.flags & wave_palette) && (w.flags & 0x30) == 0x20 && fx_wave_part_count(&w) == 3; }},
        {"flicker", [](const FxWave& w) { return (w.flags & wave_no_crossfade) && lowest(w, 0) < highest(w, 0); }},
        // A pixel-map wave plays its effect on the grid, untinted: its spread is the tint's hue.
        {"pixcircle",
         [](const FxWave& w) { return w.flags2 == wave_pixel_map && w.pixel_map_fx == 36 && w.default_spread == 0; }},
        {"pixlinevert",
         [](const FxWave& w) { return w.flags2 == wave_pixel_map && w.pixel_map_fx == 1 && w.default_spread == 0; }},
        {"pixrainbowhoriz",
         [](const FxWave& w) { return w.flags2 == wave_pixel_map && w.pixel_map_fx == 7 && w.default_spread == 0; }},
        // Any other wave spreads over the heads by one whole cycle.
        {"cosine", [](const FxWave& w) { return w.flags2 == 0 && w.pixel_map_fx == 0 && w.default_spread == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WavePtr w = load(c.name);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(c.holds(*w));
    }
}

// Later starts bring back a wave the folder lost and keep the operator's own edit of another;
// clearing the FX folder takes only the operator's waves.
TEST_F(ShippedFxWaves, StartsAndClearingTheFxFolderKeepTheInbuiltWaves) {
    ASSERT_TRUE(QFile::remove(fx + "/circle.wve"));
    DataFolderFixture::write_file(fx + "/sine.wve", "edited");
    DataFolderFixture::write_file(fx + "/mine.wve", "mine");
    set_data_folder(QString());
    ASSERT_TRUE(startup_data_folder_check());   // the next start, on the same documents folder
    EXPECT_TRUE(QFile::exists(fx + "/circle.wve"));
    EXPECT_EQ(DataFolderFixture::read_file(fx + "/sine.wve"), "edited");

    EXPECT_EQ(clear_fx_folder(), 1);
    EXPECT_FALSE(QFile::exists(fx + "/mine.wve"));
    for (int i = 0; i < inbuilt_fx_wave_count(); ++i)
        EXPECT_TRUE(QFile::exists(QString::fromStdString(path_of(inbuilt_fx_wave_name(i))))) << inbuilt_fx_wave_name(i);
}

}  // namespace
