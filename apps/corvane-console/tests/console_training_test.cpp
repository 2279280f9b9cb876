// The started console set up as a training console through SETUP's command: its show, patched
// over three universes, goes out on its own Art-Net universes from its new address 2.0.0.n. The
// program keeps what it set up in the status file it writes at its shut-down, which this test
// reads back (the training addresses lie outside the loopback network the tests may send on).
#include "core/files/tests/engine_queue_drain.h"
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <sys/wait.h>

#include "apps/corvane-console/tests/console_child.h"
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "console/setup/setup_window.h"
#include "core/files/settings_record.h"
#include "core/files/status_file.h"
#include "core/input/core_startup.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/output/universe_settings.h"
#include "core/platform/socket.h"

using namespace std::chrono_literals;

namespace {

// The training console number the next started child answers with.
int training_number = 2;

// The operator's SETUP command "training console", answered with training_number; then the
// console is shut down as its Quit does (reason 1), which writes the status file.
void training_action() {
    char typed[8];
    std::snprintf(typed, sizeof typed, "%i", training_number);
    set_command_line_text(typed);
    run_setup_action(0x40041, 0, 0);
    std::printf("training action done\n");
    std::fflush(stdout);
    QTimer::singleShot(500, [] { shutdown_console(1, 0); });
}

std::string file_text(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

uint16_t output_number(int u) { return table_output_address(settings_record_state.universes, u); }

// Training console n (1-4) sends a show of u universes on output numbers u (n - 1) and on; from 16
// on the number has a sub-net, which must land where the protocols read it.
struct TrainingCase {
    int n;
    int universes;
    uint16_t first_output;
};

struct ConsoleTraining : ::testing::TestWithParam<TrainingCase> {};

TEST_P(ConsoleTraining, TrainingConsoleSendsItsThreeUniversesFromItsOwnOutputNumber) {
    training_number = GetParam().n;
    QTemporaryDir root;
    ShowFolderSpec spec;
    spec.home = root.path().toStdString() + "/home";
    spec.show_name = "class";
    const int used = GetParam().universes;
    spec.dimmer_universes = used;   // dimmers on every slot of the universes used
    spec.artnet_universes = used;
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    const std::string output = spec.home + "/console-output.txt";
    pid_t console = start_console_child(spec.home, output, {}, 1s, &training_action);
    ASSERT_GT(console, 0);
    const auto end = std::chrono::steady_clock::now() + 30s;
    int status = 0;
    while (waitpid(console, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);
    if (waitpid(console, &status, WNOHANG) == 0) stop_console_program(console);
    const std::string said = file_text(output);
    ASSERT_NE(said.find("Message: Set up console as Training " + std::to_string(GetParam().n)), std::string::npos) << said;

    char show[160] = "";
    ASSERT_EQ(load_status_settings((show_folder_data_path(spec.home) + "/show/status.dat").c_str(), show), 1) << said;
    EXPECT_EQ(setup_value(opt_ip_address), make_ipv4(2, 0, 0, uint8_t(GetParam().n)));
    EXPECT_EQ(setup_value(opt_subnet_mask), make_ipv4(255, 0, 0, 0));
    for (int u = 0; u < used; ++u) {
        SCOPED_TRACE(u);
        EXPECT_EQ(output_number(u), GetParam().first_output + u);
        EXPECT_TRUE(settings_record_state.universes.flags[u] & universe_output_enabled);
        EXPECT_TRUE(settings_record_state.universes.flags[u] & universe_artnet_output);
    }
    // The universes the show does not use send nothing.
    EXPECT_FALSE(settings_record_state.universes.flags[used] & universe_output_enabled);
    drain_engine_queue();   // reading the status file posted its settings to an engine that is not running
}

INSTANTIATE_TEST_SUITE_P(Numbers, ConsoleTraining, ::testing::Values(TrainingCase{2, 3, 3}, TrainingCase{4, 6, 18}),
                         [](const auto& info) { return "Training" + std::to_string(info.param.n); });

}  // namespace
