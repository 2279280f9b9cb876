/*
 * Gives the shell tests a known starting state and helpers to ask what happened. SetUp puts the
 * manual clock in place and resets the global state, a test then acts on it, and the helpers
 * search the recorded hook calls, panel messages and command line messages. A derived fixture
 * calls this SetUp first and installs its own hooks afterwards.
 */
#pragma once
// A console shell on an injected clock, with every hook recording and nothing installed.
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_state.h"
#include "core/input/panel_devices.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/input/tests/hook_recorder.h"
#include "core/platform/clock.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class ShellFixture : public ::testing::Test {
protected:
    platform::ManualClock clock;

    void SetUp() override {
        clock.wall_base_s = 1796634302;   // December 2026
        platform::set_clock(&clock);
        reset_engine_tick();
        reset_subsystem_hooks();
        reset_base_stage_functions();
        reset_base_task_state();
        reset_core_startup_state();
        reset_setup_values();
        reset_input_state();
        clear_panel_hardware();
        install_command_line_message_hooks();
        command_line_text[0] = 0;
        clear_recent_command_line_messages();
        // Comes last, so calls recorded during the resets above do not count for the test.
        clear_recent_hook_calls();
    }
    void TearDown() override {
        set_show_message_hooks(nullptr, nullptr);
        reset_subsystem_hooks();
        reset_base_stage_functions();
        clear_panel_hardware();
        // The clock is a member of the fixture and dies with it, so the platform must let go of
        // the pointer here.
        platform::set_clock(nullptr);
        reset_engine_tick();
    }
    // Moves the injected clock on by whole engine ticks (30 ms each).
    void advance_ticks(uint32_t ticks) { clock.advance_ms(uint64_t(ticks) * 30); }
    // Matches the whole recorded text of a call, not a part of it.
    static bool called(const std::string& call) {
        auto calls = recent_hook_calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    // The front panel says hello and its link records what it is sent.
    static void attach_front_panel() {
        panel_hardware.front.flags = 1;
        record_front_panel_link();
    }
    static bool sent_to_front_panel(const std::vector<uint8_t>& message) {
        const auto& sent = front_panel_link_messages();
        return std::find(sent.begin(), sent.end(), message) != sent.end();
    }
    // Errors get an "E:" prefix, so one comparison checks both the kind and the text.
    static std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (auto& m : recent_command_line_messages()) out.push_back((m.error ? "E:" : "") + m.text);
        return out;
    }
};
