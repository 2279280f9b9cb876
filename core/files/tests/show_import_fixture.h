#pragma once
// The show-import tests' base: the head and patch records registered as the program registers
// them, imported heads placed from channel 1, and the import options cleared afterwards.
#include <string>

#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/files/show_import.h"
#include "core/files/show_load.h"
#include "core/files/tests/file_hook_recorder.h"
#include "core/files/tests/patch_file_fixture.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/show/channel_slots.h"

class ShowImportTest : public PatchFileTest {
protected:
    void SetUp() override {
        PatchFileTest::SetUp();
        reset_file_hook_recorder();
        register_personality_records();
        register_patch_records();
        import_placement_start = 1;
    }
    void TearDown() override {
        import_options = 0;
        palette_load_options = 0;
        PatchFileTest::TearDown();
    }
    // Nothing patched, no head type, no show item, no message.
    static void empty_show() {
        reset_channel_slots();
        clear_personality_list();
        clear_show_file_tables();
        clear_recent_command_line_messages();
    }
    static bool posted_containing(const char* part) {
        for (const auto& m : recent_command_line_messages())
            if (m.text.find(part) != std::string::npos) return true;
        return false;
    }
};
