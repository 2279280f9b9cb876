// The console's embedded player as the wiring leaves it, without starting a player: the automatic
// start's guard file, and the player's media-server entry across a show load.
#include "apps/corvane-console/player_wiring.h"
#include "core/files/settings_record.h"
#include "core/files/small_status_files.h"
#include "core/input/console_log.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/services/data_paths.h"
#include "core/engine/engine_tick.h"
#include "core/engine/tests/engine_fixture.h"
#include "console/media/media_servers.h"
#include "console/shell/main_window.h"
#include "console/windows/tests/widget_test_application.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/setup/setup_views.h"
#include "media/library/msex_service.h"
#include "media/src/dmx_decoder.h"
#include "media/src/player.h"

namespace {

std::vector<std::string> lines;

void keep_line(bool, const char* format, va_list args) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    lines.emplace_back(text);
}

constexpr uint32_t started_flag = 0x2;

class PlayerWiring : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString guard;
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        set_data_folder(dir.path());
        guard = QDir(dir.path()).filePath(".smr_starting");
        lines.clear();
        // No embedded entry but those a test makes.
        for (SettingsMediaServer& m : settings_record_state.media_servers) m.words[0] = 0;
        set_console_log_mirror(&keep_line);
        connect_embedded_player_to_console();
    }
    void TearDown() override {
        set_console_log_mirror(nullptr);
        small_status_state = SmallStatusState{};
        for (SettingsMediaServer& m : settings_record_state.media_servers) m.words[0] = 0;
        MSEXServer::clearPlayerServerId();
        set_data_folder(QString());
    }
    void writeGuard() {
        QFile f(guard);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("hung");
    }
    // The main window's one-second timer runs the check; the window here starts no core.
    CvMainWindow& window() {
        if (!main) {
            widget_test_application();   // the window is a widget
            static char name[] = "corvane-console";
            static char* argv[] = {name, nullptr};
            main = std::make_unique<CvMainWindow>(1, argv, nullptr, nullptr);
        }
        return *main;
    }
    std::unique_ptr<CvMainWindow> main;
    std::string guardText() {
        QFile f(guard);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("(none)");
    }
};

TEST_F(PlayerWiring, AGuardLeftByAStartThatNeverCompletedKeepsThePlayerOff) {
    for (bool started : {true, false}) {
        small_status_state.media_server_words[0] = started ? started_flag : 0;
        writeGuard();
        lines.clear();
        window().checkForImmediateMpStartup();
        EXPECT_EQ(lines, (std::vector<std::string>{"SMR lock file exists, not autostarting."})) << started;
        EXPECT_EQ(guardText(), "hung");
        EXPECT_EQ(Player::instance(false), nullptr);
    }
}

TEST_F(PlayerWiring, WithoutTheStartedFlagNothingStartsAndNoGuardIsMade) {
    small_status_state.media_server_words[0] = 0x1;   // full screen only
    window().checkForImmediateMpStartup();
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(QFile::exists(guard));
    EXPECT_EQ(Player::instance(false), nullptr);
}

TEST_F(PlayerWiring, AShowLoadStartsFromNoEntryThenTakesTheShowsEmbeddedEntry) {
    settings_record_state.media_servers[4].words[0] = embedded_player_entry_type;
    MSEXServer::setPlayerServerId(4);
    call_hook(SubsystemHook::reset_media_players);
    EXPECT_EQ(MSEXServer::playerServerId(), no_player_server_id);
    small_status_state.media_server_words[7] = 49;   // the show's number: not an embedded entry
    call_hook(SubsystemHook::update_player_server_id);
    EXPECT_EQ(MSEXServer::playerServerId(), 4u);
    settings_record_state.media_servers[4].words[0] = 0;
    call_hook(SubsystemHook::update_player_server_id);
    EXPECT_EQ(MSEXServer::playerServerId(), no_player_server_id);
}

TEST_F(PlayerWiring, ASetupEditOfTheServersKeepsThePlayersEntryOnOneOfItsType) {
    struct Step {
        uint32_t row;
        const char* typed;   // the type typed into the row's type cell
        unsigned entry;      // the player's entry after the edit
    };
    const Step steps[] = {
        {6, "12", 6},                    // the first entry of the player's type becomes its own
        {2, "12", 6},                    // a second one leaves it where it is
        {6, "5", 2},                     // its entry turned to another type: the other one
        {2, "0", no_player_server_id},   // none left
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "row " << s.row << " type " << s.typed);
        std::snprintf(command_line_text, sizeof command_line_text, "%s", s.typed);
        ASSERT_EQ(media_set_item(s.row, 2), 1);
        EXPECT_EQ(MSEXServer::playerServerId(), s.entry);
    }
    command_line_text[0] = 0;
    // Removing the row of the player's entry takes the entry away too.
    std::snprintf(command_line_text, sizeof command_line_text, "12");
    ASSERT_EQ(media_set_item(9, 2), 1);
    command_line_text[0] = 0;
    EXPECT_EQ(MSEXServer::playerServerId(), 9u);
    media_remove_item(9, 0);
    EXPECT_EQ(MSEXServer::playerServerId(), no_player_server_id);
}

// The player's control channels come from the console's output where the console patched its heads
// (head 8 of its own media-server entry, of type 12, starts them); without such a head, or for an
// entry of another type, or with no entry of its own, there is no source (the player reads zeros).
class PlayerInput : public engine_test::EngineTest {};

TEST_F(PlayerInput, ThePlayerReadsWhereItsHeadsArePatchedOnItsOwnEntryOnly) {
    configure_universes(3);
    const uint32_t patched_start = 2 * 512 + 101;   // universe 3, channel 101
    for (uint32_t ch : {1u, 2u, patched_start, patched_start + 1}) patch(ch, 0);
    hold(1, 1, 11u << 16);
    hold(2, 1, 22u << 16);
    hold(patched_start, 1, 33u << 16);
    hold(patched_start + 1, 1, 44u << 16);
    engine::run_engine_step();

    DmxInput& input = embedded_player_dmx_input();
    struct Case {
        unsigned own;        // the player's own entry
        uint32_t type;       // of entry 4
        uint32_t head;       // head 8 of entry 4
        bool source;
    } cases[] = {
        {4, media_stelmar, 0, false},               // no heads patched for it
        {4, media_stelmar, patched_start, true},
        {4, media_citp_msex, patched_start, false},   // not an embedded server's entry
        {no_player_server_id, media_stelmar, patched_start, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "own " << c.own << " type " << c.type << " head " << c.head);
        settings_record_state.media_servers[4].words[0] = c.type;
        MSEXServer::setPlayerServerId(c.own);
        media_server_table[4].layer_heads[8] = c.head;
        uint8_t universe[512] = {};
        ASSERT_EQ(input.read(universe), c.source);
        if (c.source) {
            EXPECT_EQ(universe[0], 33);
            EXPECT_EQ(universe[1], 44);
            EXPECT_EQ(universe[511], 0);   // past the console's last channel
        }
    }
    media_server_table[4].layer_heads[8] = 0;
    settings_record_state.media_servers[4] = SettingsMediaServer{};
    MSEXServer::clearPlayerServerId();
}

}  // namespace
