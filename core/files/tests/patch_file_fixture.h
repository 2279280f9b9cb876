#pragma once
// The patch-file tests' start: an empty patch of a given number of universes, no head types, no
// show tables, no messages, and a scratch folder for the files they write and read.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "core/files/show_load.h"
#include "core/files/tests/engine_queue_drain.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"

inline void write_text(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
}

class PatchFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        console_settings = ConsoleSettings{};
        clear_personality_list();
        clear_show_file_tables();
        universes(2);
        clear_recent_command_line_messages();
    }
    void TearDown() override {
        drain_engine_queue();  // what the patch and group changes posted
        reset_channel_slots();
        clear_personality_list();
        clear_show_file_tables();
    }
    static void universes(uint16_t n) {
        console_settings.universe_count = n;
        ASSERT_TRUE(allocate_channel_slots());
    }
    std::string file(const char* name) const { return dir.path().toStdString() + "/" + name; }
    QTemporaryDir dir;
};
