// The media server's engine, layers and output window exactly as stelmar-server starts them, with
// a line-based control on standard input for the end-to-end test: "window" prints the output
// window's X id, "snapshot PATH" saves the next composed frame, "no-control" hides the control
// window (which a fresh server opens over the middle of the screen), "hud N" prints the HUD's
// information line N, "quit" ends.
#include "apps/stelmar-server/server_wiring.h"
#include "core/platform/thread_name.h"
#include "core/services/data_folder_check.h"
#include "media/src/media_log.h"
#include "media/src/player.h"
#include "media/src/stelmar_window.h"
#include "media/src/video_window.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    platform::set_current_thread_name("GUI");
    if (!startup_data_folder_check(false)) return 1;
    start_server_log();
    QString error;
    if (!start_media_engine(&error)) {
        std::fprintf(stderr, "%s\n", error.toUtf8().constData());
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char line[1024];
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        line[n] = 0;
        for (const QString& command : QString::fromUtf8(line).split('\n', Qt::SkipEmptyParts)) {
            if (command == "window") {
                std::printf("0x%llx\n", (unsigned long long)server_output_window()->winId());
            } else if (command.startsWith("snapshot ")) {
                server_output_window()->saveOutput(command.mid(9), QString());
                std::printf("ok\n");
            } else if (command == "no-control") {
                // Hidden as a window only: the player window keeps its layout, menu bar hidden.
                if (SmControlDialog* control = Player::instance(false)->mainWindow()->controlWindow()) control->hide();
                std::printf("ok\n");
            } else if (command.startsWith("hud ")) {
                std::printf("%s\n", Player::instance(false)->hudInfoLine(command.mid(4).toInt()).toUtf8().constData());
            } else if (command == "quit") {
                QCoreApplication::quit();
            }
            std::fflush(stdout);
        }
    });
    const int result = app.exec();
    stop_media_engine();
    stop_media_logger();
    return result;
}
