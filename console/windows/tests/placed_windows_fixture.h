#pragma once
// Windows placed on a 1024x768 panel for the geometry and placement tests: open records, widgets
// of their own in the panel, and everything back to empty afterwards.
#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"

class PlacedWindowsTest : public ::testing::Test {
protected:
    ConsoleWindow& open(int id, int position, int screen = 0) {
        ConsoleWindow& w = console_window_table[id];
        w.id = uint16_t(id);
        w.state = window_shown | window_placed;
        w.position = uint16_t(position);
        w.screen = uint16_t(screen);
        w.nominal_columns = 10;
        return w;
    }
    QWidget* give_widget(int id) {
        widgets_.push_back(std::make_unique<QWidget>(&panel_));
        set_window_widget(id, widgets_.back().get());
        return widgets_.back().get();
    }
    // Every record cleared and every widget gone.
    void clear_placed_windows() {
        for (int id = 1; id <= last_console_window_id; ++id) {
            set_window_widget(id, nullptr);
            clear_window_record(id);
        }
        widgets_.clear();
    }
    QApplication& application_ = widget_test_application();  // before any widget
    QWidget panel_;
    std::vector<std::unique_ptr<QWidget>> widgets_;
};
