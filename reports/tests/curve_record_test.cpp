// The dimmer-curve record from the curve editor: handles cut to whole numbers, the sampled output
// clamped to 16 bits, the record cleared first and the name cut to its field.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "core/show/show_records.h"
#include "reports/curve_record.h"

namespace {

TEST(CurveRecord, HandlesAreFlooredAndValuesClamped) {
    Curve curve;
    std::memset(&curve, 0xAB, sizeof curve);
    curve.id = 7;
    CurveEditorContents editor;
    editor.handles = {{12.7, -0.5, 1}, {254.2, 70000.9, 0}};
    editor.name = QString::fromUtf8("A curve name longer than fifteen bytes");
    editor.value_at = [](double i) {
        if (i == 3) return std::numeric_limits<double>::quiet_NaN();
        if (i < 10) return -5.0;
        if (i > 250) return 1e9;
        return i * 100.5;
    };
    fill_curve_from_editor(curve, editor);
    EXPECT_EQ(curve.id, 0) << "every byte is cleared; the curve box gives the slot's id";
    EXPECT_EQ(curve.point_count, 255);
    EXPECT_EQ(curve.handle_count, 2);
    EXPECT_EQ(curve.handle_x[0], 12);
    EXPECT_EQ(curve.handle_value[0], 0) << "below the bottom is the bottom";
    EXPECT_EQ(curve.handle_value[1], 65535) << "a handle at the top keeps its full output";
    EXPECT_EQ(curve.handle_bytes[0], 1);
    EXPECT_EQ(curve.handle_bytes[2], 0) << "the rest is cleared";
    EXPECT_EQ(curve.points[3], 0) << "not a number gives 0";
    EXPECT_EQ(curve.points[5], 0);
    EXPECT_EQ(curve.points[11], 1106) << "1105.5 rounds away from zero";
    EXPECT_EQ(curve.points[254], 65535);
    EXPECT_EQ(curve.points[255], 0);
    EXPECT_EQ(std::strlen(curve.name), 15u);
    EXPECT_STREQ(curve.name, "A curve name lo");
    EXPECT_EQ(curve.words[0], 0u);
}

// The editor's curve is rebuilt from its handles before it is sampled: the record holds the curve
// the handles give, not one drawn before the last handle change.
TEST(CurveRecord, TheEditorsCurveIsRebuiltBeforeItIsSampled) {
    Curve curve{};
    CurveEditorContents editor;
    editor.handles = {{0, 0, 0}, {255, 65535, 0}};
    double level = 100;   // the curve as drawn before the rebuild
    int rebuilds = 0;
    editor.rebuild_curve = [&] { ++rebuilds, level = 200; };
    editor.value_at = [&](double) { return level; };
    fill_curve_from_editor(curve, editor);
    EXPECT_EQ(rebuilds, 1);
    EXPECT_EQ(curve.points[0], 200);
    EXPECT_EQ(curve.points[254], 200);
}

TEST(CurveRecord, AnEmptyEditorAndTooManyHandles) {
    Curve curve{};
    CurveEditorContents editor;
    fill_curve_from_editor(curve, editor);
    EXPECT_EQ(curve.handle_count, 0);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(curve.points[i], 0);

    editor.handles.resize(300);
    editor.name = QString::fromUtf8("Cour\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");   // 4 + 12 bytes
    fill_curve_from_editor(curve, editor);
    EXPECT_EQ(curve.handle_count, curve_handle_capacity);
    EXPECT_STREQ(curve.name, "Cour\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9") << "a cut never splits a character";
}

}  // namespace
