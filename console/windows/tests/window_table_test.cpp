#include "console/windows/window_records.h"

#include <gtest/gtest.h>

TEST(WindowTable, RecordZeroIsNeverAWindow) {
    EXPECT_EQ(console_window_table[0].id, 0);
}
