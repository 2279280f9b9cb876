// The started console as an operator meets it: the soft buttons and encoders of the window in
// front, the windows drawn (FILE MANAGER rows, PATCH on its first open, the CUE window's empty
// message, HELP without a manual and the splash, EXECUTE without a grid, the OUTPUTS chart and
// headings, each read back from a grab), the colour scheme and the touch calibrations across a
// restart, and NET MANAGER's REFRESH against OLA as an Art-Net node on a second host.
// Before any Qt header: the core records have members named like Qt keywords.
#include "core/engine/engine_state.h"
#include "core/files/settings_to_engine.h"
#include "core/files/status_file.h"
#include "core/input/command_line_messages.h"
#include "core/input/core_startup.h"
#include "core/engine/control_surface.h"
#include "core/input/input_events.h"
#include "core/input/touch_input.h"
#include "core/programmer/attribute_values.h"
#include "core/programmer/masters.h"
#include "core/programmer/playback_tables.h"
#include "core/input/key_codes.h"
#include "core/input/system_status.h"
#include "core/input/key_layouts.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/output/artnet.h"
#include "core/output/universe_settings.h"
#include "core/show/cue_table.h"
#include "core/show/engine_post_seam.h"
#include "core/show/page_table.h"
#include "core/programmer/programmer.h"
#include "core/show/programmer_seam.h"
#include "console/windows/boxs.h"
#include "core/programmer/programmer_services.h"
#include "core/show/cue_table.h"
#include "core/programmer/record_cues.h"
#include "core/programmer/clear_locate.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/palettes.h"
#include "core/programmer/record_palettes.h"
#include "core/files/icon_files.h"
#include "console/windows/icon_library.h"
#include "core/show/channel_slots.h"
#include "core/show/grid_store.h"
#include "core/show/head_lookup.h"
#include "console/shell/panel_input.h"
#include "console/shell/panel_modes.h"
#include "core/files/fx_records.h"
#include "core/files/head_type_exchange.h"
#include "core/files/personality_records.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/head_index.h"
#include "core/heads/personality_memory.h"
#include "core/heads/personality_registry.h"
#include "core/services/data_paths.h"
#include "core/show/fx_table.h"
#include "console/patch/patch_state.h"
#include "console/patch/cue_window.h"
#include "console/patch/fx_encoder_turns.h"
#include "core/engine/fx_layout.h"
#include "core/programmer/fx_waves.h"
#include "media/library/vzf_movie.h"
#include "media/src/player.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontMetrics>
#include <QStringList>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <map>
#include <cmath>
#include <set>
#include <string>
#include <thread>

#include "apps/corvane-console/tests/console_desk_child.h"
#include "apps/corvane-console/tests/console_process.h"
#include "apps/corvane-console/tests/show_folder_writer.h"
#include "console/setup/setup_window.h"
#include "core/platform/socket.h"
#include "core/net/console_list.h"
#include "console/setup/outputs_window.h"
#include "core/show/layout_items.h"
#include "core/show/patch_window.h"
#include "core/show/channel_slots.h"
#include "console/setup/file_manager.h"
#include "core/input/command_line_messages.h"
#include "core/files/head_library_jobs.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/command_button.h"
#include "console/cues/exec_grid_edit.h"
#include "console/cues/exec_users.h"
#include "console/windows/keyboard_dialog.h"
#include "console/media/convert_vzf_dialog.h"
#include "media/library/media_downloader.h"
#include "apps/corvane-console/tests/console_curve_steps.h"
#include "apps/corvane-console/tests/console_plot_steps.h"
#include "apps/corvane-console/tests/console_vis_steps.h"
#include "core/show/selection.h"
#include "hosted/vis_box.h"
#include "apps/corvane-console/tests/virtual_display.h"
#include "console/tools/curve_box.h"
#include "console/windows/confirm_dialog.h"
#include "console/windows/select_dialog.h"
#include "console/windows/cv_action.h"
#include "console/windows/dialog_answers.h"
#include "console/windows/window_messages.h"
#include "console/windows/soft_button.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_records.h"
#include "console/windows/window_keys.h"
#include "console/windows/popup_geometry.h"
#include "console/windows/window_redraw.h"
#include "core/input/command_keys.h"
#include "core/input/board_test.h"
#include "core/input/panel_devices.h"
#include "core/input/console_services.h"
#include "core/net/board_emulation.h"
#include "core/net/master_slave.h"
#include "core/net/sync_roles.h"
#include "console/patch/patch_view.h"
#include "console/patch/fx_view.h"
#include "console/patch/prog_info.h"
#include "console/shell/panel_input.h"
#include "console/windows/window_widgets.h"
#include "core/output/tests/ola_peer_network.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/output/artnet_codec.h"
#include "core/files/settings_record.h"

using namespace std::chrono_literals;

namespace {

// Console window ids.
constexpr int window_outputs = 1, window_patch = 3, window_cue = 12, window_file_manager = 18, window_help = 19,
              window_execute = 27;

std::string file_text(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// Every face of the main bank and the encoders as the desk shows it now, one line each:
// "<tag> <id> owner <window> <line1>|<line2>|<line3>" (encoders "<tag> enc <id> ...").
void print_page(const char* tag) {
    std::printf("%s front %d\n", tag, current_window_id());
    for (int id = 200; id < 220; ++id) {
        const SoftButtonTexts t = soft_button_normal_texts(id);
        std::printf("%s %d owner %d %s|%s|%s\n", tag, id, soft_button_owner(id, 0), t.lines[0], t.lines[1], t.lines[2]);
    }
    for (int id = 400; id < 408; ++id) {
        const EncoderLegendTexts t = encoder_legend_texts(id);
        std::printf("%s enc %d owner %d %s|%s|%s\n", tag, id, encoder_owner(id, 0), t.lines[0], t.lines[1], t.lines[2]);
    }
}

// The lines print_page wrote under the tag.
std::vector<std::string> page_lines(const std::string& said, const std::string& tag) {
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = said.find("\n" + tag + " ", at)) != std::string::npos) {
        const size_t end = said.find('\n', at + 1);
        lines.push_back(said.substr(at + 1, end - at - 1));
        at = end;
    }
    return lines;
}

// The size of the blue face in the window's lower half (the splash's "Continue Show" button) and
// the light and the dark pixels inside it, as "<tag> face <w>x<h> light <n> dark <m>".
void print_face_text(const char* tag, int id) {
    QWidget* w = window_widget(id);
    const QImage image = w ? w->grab().toImage() : QImage();
    QRect face;
    // The lower half, left of the scroll bar: the title strip and the bar are blue as well.
    for (int y = image.height() / 2; y < image.height(); ++y)
        for (int x = 0; x < image.width() - 20; ++x)
            if (image.pixel(x, y) == qRgb(0, 0, 0xFF)) face |= QRect(x, y, 1, 1);
    int light = 0, dark = 0;
    for (int y = face.top(); face.isValid() && y <= face.bottom(); ++y)
        for (int x = face.left(); x <= face.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200) ++light;
            if (c.red() < 80 && c.green() < 80 && c.blue() < 80) ++dark;
        }
    std::printf("%s face %dx%d light %d dark %d\n", tag, face.width(), face.height(), light, dark);
}

// The plain text of the window's text browser, on one line as "<tag> text <text>".
void print_browser_text(const char* tag, int id) {
    QWidget* w = window_widget(id);
    const QTextBrowser* browser = w ? w->findChild<QTextBrowser*>() : nullptr;
    QString text = browser ? browser->toPlainText() : QStringLiteral("<no browser>");
    std::printf("%s text %s\n", tag, text.replace('\n', ' ').toUtf8().constData());
    std::printf("%s source %s\n", tag, browser ? browser->source().toString().toUtf8().constData() : "");
}

// The size of a picture of the page the browser shows, as it loads it ("<tag> picture 0x0" when it cannot).
void print_browser_picture(const char* tag, int id, const char* picture) {
    QWidget* w = window_widget(id);
    QTextBrowser* browser = w ? w->findChild<QTextBrowser*>() : nullptr;
    const QVariant data = browser ? browser->loadResource(QTextDocument::ImageResource, QUrl(QString::fromLatin1(picture))) : QVariant();
    QImage image;
    if (data.canConvert<QImage>()) image = data.value<QImage>();
    if (image.isNull()) image.loadFromData(data.toByteArray());
    std::printf("%s picture %dx%d\n", tag, image.width(), image.height());
}

// What each of the first cells of a grid window's top row shows, as "<tag> cells <face> <text>
// ...": the pixels that differ from the window's background (the cell's face) and, of those, the
// ones that also differ from the face's own colour (its text). The cells start below the caption
// (22 pixels) and the header; the background is read right of the row's last cell.
void print_row_cells(const char* tag, int id, int cells) {
    QWidget* w = window_widget(id);
    const ConsoleWindow* r = console_window(id);
    const QImage image = w ? w->grab().toImage() : QImage();
    std::printf("%s cells", tag);
    if (!r || image.isNull()) return void(std::printf(" none\n"));
    const int top = 22 + r->title_height, width = r->column_widths[0];
    const QRgb background = image.pixel(2 + (cells + 1) * width, top + r->row_height / 2);
    for (int k = 0; k < cells; ++k) {
        const int left = 2 + k * width;
        std::map<QRgb, int> counts;
        for (int y = top; y < top + r->row_height && y < image.height(); ++y)
            for (int x = left; x < left + width && x < image.width(); ++x) ++counts[image.pixel(x, y)];
        counts.erase(background);
        int face = 0, text = 0;
        QRgb face_colour = 0;
        for (const auto& [colour, n] : counts)
            if (n > face) face = n, face_colour = colour;
        for (const auto& [colour, n] : counts)
            if (colour != face_colour) text += n;
        std::printf(" %d %d", face + text, text);
    }
    std::printf("\n");
}

// The text pixels of the window's message band (the 20 pixels below the caption), those that
// differ from the band's own colour, as "<tag> band <n>"; 0 when no band is drawn.
void print_band(const char* tag, int id) {
    QWidget* w = window_widget(id);
    const QImage image = w ? w->grab().toImage() : QImage();
    std::map<QRgb, int> counts;
    for (int y = 22; y < 42 && y < image.height(); ++y)
        for (int x = 2; x < 300 && x < image.width(); ++x) ++counts[image.pixel(x, y)];
    int most = 0, all = 0;
    for (const auto& [colour, n] : counts) {
        most = std::max(most, n);
        all += n;
    }
    std::printf("%s band %d\n", tag, all - most);
}

// The box around the text inside a one-cell window (the pixels, inside the cell's frame, that
// differ from the cell's face), as "<tag> text <w>x<h>".
void print_text_box(const char* tag, int id) {
    QWidget* w = window_widget(id);
    const QImage image = w ? w->grab().toImage() : QImage();
    const QRect inside(10, 32, image.width() - 40, image.height() - 42);
    std::map<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[image.pixel(x, y)];
    QRgb face = 0;
    int most = 0;
    for (const auto& [colour, n] : counts)
        if (n > most) most = n, face = colour;
    QRect text;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (image.pixel(x, y) != face) text |= QRect(x, y, 1, 1);
    std::printf("%s text %dx%d\n", tag, text.width(), text.height());
}

// The colours the OUTPUTS chart shows for the first two channels of universe 1, halfway up their
// bars, beside the window's text and background colours, as
// "<tag> ch1 <rgb> ch2 <rgb> text <rgb> background <rgb>". The chart is painted from 2, 22 in
// the widget; universe 1's bars stand on y 45, one pixel a channel from x 50, 21 pixels at full.
void print_chart_bars(const char* tag, int id) {
    QWidget* w = window_widget(id);
    const QImage image = w ? w->grab().toImage() : QImage();
    if (image.isNull()) return void(std::printf("%s none\n", tag));
    const int y = 22 + 45 - 10;
    std::printf("%s ch1 %06x ch2 %06x text %06x background %06x\n", tag, image.pixel(52, y) & 0xFFFFFF,
                image.pixel(53, y) & 0xFFFFFF, scheme_colour(SchemeRole::text).rgb() & 0xFFFFFF,
                scheme_colour(SchemeRole::background).rgb() & 0xFFFFFF);
}

// The desk's panel colour (left of the encoders, below the menu bar) and the colour scheme
// setting, as "<tag> panel <rgb> scheme <n>".
void print_desk_colours(const char* tag) {
    QWidget* w = window_widget(window_help);
    QWidget* desk = w ? w->window() : nullptr;
    const QImage image = desk ? desk->grab().toImage() : QImage();
    std::printf("%s panel %06x scheme %u\n", tag, image.isNull() ? 0u : image.pixel(4, 300) & 0xFFFFFF,
                setup_value(opt_colour_scheme));
}

// Each shown tab of the window as "<tag> tab <text> lines <n> whole <0|1> widths <w>...": the rows of the tab's
// dark text pixels (inactive tabs: dark text on a light face) grouped into lines, and whether every
// line is as wide as a run of the label's whole words at one pixel size of the widget's font.
// A word broken across lines ("Hardwar" / "e") matches no run.
void print_tab_lines(const char* tag, int id) {
    QWidget* widget = window_widget(id);
    const ConsoleWindow* r = console_window(id);
    const QImage image = widget ? widget->grab().toImage() : QImage();
    if (!r || image.isNull()) return void(std::printf("%s tabs none\n", tag));
    int visible = 0;
    for (int k = 0; k < r->tab_count; ++k) visible += !(r->tab_flags[k] & 1);
    if (visible == 0) return void(std::printf("%s tabs none\n", tag));
    const int w = std::min(r->client_width / visible, 100);
    int x = 2;
    for (int k = 0; k < r->tab_count; ++k) {
        if (r->tab_flags[k] & 1) continue;
        const QString text = QString::fromUtf8(r->tab_texts[k]);
        // The frames between the tabs: dark from the top of the face to its foot.
        auto frame_column = [&](int px) {
            int dark = 0;
            for (int y = 22 + 3; y < 22 + 44; ++y) dark += qGray(image.pixel(px, y)) < 100;
            return dark > 30;
        };
        std::vector<std::pair<int, int>> lines;   // left and right of each line's text pixels
        bool in_line = false;
        for (int y = 22 + 3; y < 22 + 44; ++y) {
            int left = -1, right = -1;
            for (int px = x + 2; px < x + w - 1; ++px)
                if (qGray(image.pixel(px, y)) < 100 && !frame_column(px)) {
                    if (left < 0) left = px;
                    right = px;
                }
            if (left < 0) {
                in_line = false;
                continue;
            }
            if (!in_line) lines.push_back({left, right});
            lines.back().first = std::min(lines.back().first, left);
            lines.back().second = std::max(lines.back().second, right);
            in_line = true;
        }
        const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool whole = false;
        for (int size = 6; size <= 30 && !whole && !r->tab_active[k]; ++size) {
            QFont font = widget->font();
            font.setPixelSize(size);
            const QFontMetrics metrics(font);
            whole = !lines.empty();
            for (const auto& [left, right] : lines) {
                bool matched = false;
                for (int a = 0; a < words.size() && !matched; ++a)
                    for (int b = a; b < words.size() && !matched; ++b) {
                        const QStringList run = words.mid(a, b - a + 1);
                        const int width = metrics.tightBoundingRect(run.join(QLatin1Char(' '))).width();
                        matched = std::abs(width - (right - left + 1)) <= 3;
                    }
                whole = whole && matched;
            }
        }
        std::printf("%s tab %s lines %d whole %d widths", tag, text.toUtf8().constData(), int(lines.size()), whole ? 1 : 0);
        for (const auto& [left, right] : lines) std::printf(" %d", right - left + 1);
        std::printf("\n");
        x += w;
    }
}

// The dark (text) pixels of a soft button's lower 20 rows that lie in its four outer columns on
// each side (the frame left out), where a centred line wider than the button is cut off, beside
// those further in, as
// "<tag> legend <id> edge <n> inside <m>".
void print_legend_edges(const char* tag, int id) {
    QWidget* w = soft_button_widget(id);
    const QImage image = w ? w->grab().toImage() : QImage();
    int edge = 0, inside = 0;
    const int top = std::max(0, image.height() - 20), bottom = image.height() - 2;
    for (int x = 0; x < image.width(); ++x) {
        int dark = 0;
        for (int y = top; y < bottom; ++y) dark += qGray(image.pixel(x, y)) < 100;
        if (dark == bottom - top) continue;   // the frame
        (x < 4 || x >= image.width() - 4 ? edge : inside) += dark;
    }
    std::printf("%s legend %d edge %d inside %d\n", tag, id, edge, inside);
}

// The splash's colour just below the caption and at the foot of window 19, beside the
// background colour 15 % lighter and as it is, as "<tag> top <rgb> foot <rgb> lighter <rgb> background <rgb>".
void print_splash_colours(const char* tag, int id) {
    QWidget* w = window_widget(id);
    const QImage image = w ? w->grab().toImage() : QImage();
    if (image.isNull()) return void(std::printf("%s splash none\n", tag));
    const QColor background = scheme_colour(SchemeRole::background);
    std::printf("%s top %06x foot %06x lighter %06x background %06x\n", tag, image.pixel(10, 23) & 0xFFFFFF,
                image.pixel(10, image.height() - 3) & 0xFFFFFF, background.lighter(115).rgb() & 0xFFFFFF,
                background.rgb() & 0xFFFFFF);
}

// The steps that bring the desk past the splash, as an operator clicks "Continue Show".
std::vector<DeskStep> past_the_splash() {
    return {[] {}, [] {}, [] { click_desk_widget(window_help); }, [] {}};
}

class ConsoleDesk : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(home + "/Documents")); }
    // A show with two spots in this home.
    void write_two_spots_show() {
        ShowFolderSpec spec;
        spec.home = home.toStdString();
        spec.spots = 2;
        std::string why;
        ASSERT_TRUE(write_show_folder(spec, why)) << why;
    }
    // A show of heads laid out on the stage in this home, for the tests of the plot and the 3D view.
    void write_layout_show(bool camera_head = false) {
        ShowFolderSpec spec;
        spec.home = home.toStdString();
        spec.layout_heads = true;
        spec.camera_head = camera_head;
        std::string why;
        ASSERT_TRUE(write_show_folder(spec, why)) << why;
    }
    // Where a display test's screenshots go: the folder asked for, else this home.
    std::string screenshot_folder() const {
        const QByteArray wanted = qgetenv("CORVANE_SCREENSHOT_DIR");
        return wanted.isEmpty() ? home.toStdString() : wanted.toStdString();
    }
    std::string run(std::vector<DeskStep> steps, std::chrono::seconds limit = 40s) {
        return run_console_desk(home.toStdString(), std::move(steps), std::chrono::milliseconds(300), limit);
    }
    QTemporaryDir root;
    const QString home = root.path() + "/home";
    const QString output = home + "/console-output.txt";
};

TEST_F(ConsoleDesk, TheSoftButtonsAndEncodersAreAlwaysThoseOfTheWindowInFront) {
    std::vector<DeskStep> steps = past_the_splash();
    // SETUP, PATCH and SETUP again; BEAM then FX; PAGE then PLAYBACKS.
    const struct {
        char key;
        const char* tag;
    } opened[] = {{'S', ""}, {'T', ""}, {'S', "setup"}, {'J', ""}, {'F', "fx"}, {'U', ""}, {'V', "playbacks"}};
    for (const auto& o : opened) {
        steps.push_back([o] { press_desk_shortcut(o.key); });
        steps.push_back([] {});
        if (o.tag[0]) steps.push_back([o] { print_page(o.tag); });
    }
    const std::string said = run(steps);
    const struct {
        const char* tag;
        int window;
        const char* foreign;   // a legend of the window opened before it
    } fronts[] = {{"setup", 4, "Head Test"}, {"fx", 24, "Shutter"}, {"playbacks", 17, "PRELOAD"}};
    for (const auto& f : fronts) {
        const std::vector<std::string> lines = page_lines(said, f.tag);
        ASSERT_EQ(lines.size(), 29u) << said;
        EXPECT_EQ(lines[0], std::string(f.tag) + " front " + std::to_string(f.window));
        for (size_t k = 1; k < lines.size(); ++k) {
            const std::string& line = lines[k];
            const size_t owner = line.find(" owner ") + 7;
            const int window = std::stoi(line.substr(owner));
            // A face with a legend belongs to the window in front; a blank one to nobody.
            const bool blank = line.find(" ||", owner) != std::string::npos &&
                               line.size() == line.find(" ||", owner) + 3;
            if (!blank) {
                EXPECT_EQ(window, f.window) << line;
            }
            EXPECT_EQ(line.find(f.foreign), std::string::npos) << line;
        }
    }
}

TEST_F(ConsoleDesk, TheSplashButtonReadsAndHelpShowsTheManualTheConsoleCarries) {
    std::vector<DeskStep> steps = {[] {}, [] {}, [] { print_face_text("splash", window_help); },
                                   [] { click_desk_widget(window_help); }, [] {}, [] { press_desk_shortcut('H'); },
                                   [] {}, [] { print_browser_text("help", window_help); }};
    const std::string said = run(steps);
    // White text on the blue face, no dark text.
    const size_t splash = said.find("splash face ");
    ASSERT_NE(splash, std::string::npos) << said;
    int width = 0, height = 0, light = 0, dark = 0;
    ASSERT_EQ(std::sscanf(said.c_str() + splash, "splash face %dx%d light %d dark %d", &width, &height, &light, &dark), 4);
    // The 100 by 50 button inside its frame.
    EXPECT_GE(width, 90);
    EXPECT_GE(height, 40);
    EXPECT_GT(light, 50) << said.substr(splash, 60);
    EXPECT_EQ(dark, 0) << said.substr(splash, 60);
    // No manual in the scratch folder: HELP shows the contents of the one the program carries.
    EXPECT_NE(said.find("help text Corvane operator's manual"), std::string::npos) << said;
    EXPECT_NE(said.find("help source qrc:/manual/corvane/index.html\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("was not found"), std::string::npos) << said;
}

// HELP with a window in front turns to that window's page of the manual; INSTALL MANUAL, the
// media server's manual and BUTTON HELP with a key open theirs.
TEST_F(ConsoleDesk, HelpOpensThePageOfTheWindowInFrontAndTheOtherManuals) {
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] { press_desk_shortcut('T'); }, [] {}, [] { press_desk_shortcut('H'); }, [] {},
             [] { print_browser_text("patch help", window_help); },
             [] { print_browser_picture("patch help", window_help, "pictures/patch.png"); },
             [] { post_window_message(window_help, message_command, command_soft_button, 207); }, [] {},
             [] { print_browser_text("install", window_help); },
             [] { post_window_message(window_help, message_command, command_soft_button, 205); }, [] {},
             [] { print_browser_text("stelmar", window_help); },
             // CORVANE MANUAL, BUTTON HELP, then PB1's GO: the page about the playbacks' keys.
             [] { post_window_message(window_help, message_command, command_soft_button, 204); }, [] {},
             [] { post_window_message(window_help, message_command, command_soft_button, 209); }, [] {},
             [] { post_panel_key(key_go_1, 1); }, [] { post_panel_key(key_go_1, 0); }, [] {},
             [] { print_browser_text("go key", window_help); }})
        steps.push_back(s);
    const std::string said = run(steps);
    for (const char* line : {"patch help source qrc:/manual/corvane/first-show.html#_patching_on_corvane\n",
                             "install source qrc:/manual/corvane/installing.html#_corvane_on_windows\n",
                             "stelmar source qrc:/manual/stelmar/index.html\n",
                             "go key source qrc:/manual/corvane/playbacks.html#buttongo\n"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
    EXPECT_NE(said.find("Patch: ten dimmers and a spot"), std::string::npos) << said;
    // The page's picture of the PATCH window comes with it.
    EXPECT_EQ(said.find("patch help picture 0x0"), std::string::npos) << said;
    EXPECT_NE(said.find("patch help picture "), std::string::npos) << said;
    EXPECT_NE(said.find("stelmar text Stelmar media server manual"), std::string::npos) << said;
}

// A manual installed in the folder the console starts from is shown in place of the carried one.
TEST_F(ConsoleDesk, HelpShowsAManualInstalledInTheWorkingFolder) {
    ASSERT_TRUE(QDir().mkpath(home + "/manual/corvane"));
    QFile page(home + "/manual/corvane/index.html");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body><h1>Site manual</h1></body></html>");
    page.close();
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{[] { press_desk_shortcut('H'); }, [] {},
                                            [] { print_browser_text("help", window_help); }})
        steps.push_back(s);
    const std::string said = run(steps);
    EXPECT_NE(said.find("help text Site manual"), std::string::npos) << said;
    const std::string source = "help source " + QUrl::fromLocalFile(home + "/manual/corvane/index.html").toString().toStdString();
    EXPECT_NE(said.find(source), std::string::npos) << said;
}

// At the default window size, under a real X server: the start's splash is the background's
// gradient (15 % lighter at the top, not white), SETUP's tabs read in whole words and its encoder
// legends are written.
TEST_F(ConsoleDesk, TheSplashIsTheBackgroundGradientAndSetupsTabsReadInWholeWordsOnARealDisplay) {
    if (!tool_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh test)";
    VirtualDisplay display;
    ASSERT_TRUE(display.start());
    std::vector<DeskStep> steps = {[] {}, [] {}, [] { print_splash_colours("splash", window_help); }};
    for (DeskStep s : past_the_splash()) steps.push_back(s);
    for (DeskStep s : std::vector<DeskStep>{[] { press_desk_shortcut('S'); }, [] {}, [] {},
                                            [] { print_tab_lines("setup", 4); }, [] { print_legend_edges("setup", 400); }})
        steps.push_back(s);
    set_desk_child_display(display.name);
    const std::string said = run(steps);
    set_desk_child_display("");
    unsigned top = 0, foot = 0, lighter = 0, background = 0;
    const size_t splash = said.find("splash top ");
    ASSERT_NE(splash, std::string::npos) << said;
    ASSERT_EQ(std::sscanf(said.c_str() + splash, "splash top %x foot %x lighter %x background %x", &top, &foot, &lighter,
                          &background),
              4);
    auto near = [](unsigned a, unsigned b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 6) return false;
        return true;
    };
    EXPECT_TRUE(near(top, lighter)) << said.substr(splash, 80);
    EXPECT_TRUE(near(foot, background)) << said.substr(splash, 80);
    EXPECT_FALSE(near(top, 0xFFFFFF)) << said.substr(splash, 80);
    // Encoder A's "Safe/Normal" is written at the button's own text size.
    int edge = -1, inside = -1;
    const size_t legend = said.find("setup legend 400 ");
    ASSERT_NE(legend, std::string::npos) << said;
    ASSERT_EQ(std::sscanf(said.c_str() + legend, "setup legend 400 edge %d inside %d", &edge, &inside), 2);
    EXPECT_GT(inside, 20) << said.substr(legend, 60);
    // Every inactive tab: its lines are runs of whole words ("Keypad" "Encoders", not "Keypad E" "ncoders").
    for (const char* label : {"Prog", "Keypad Encoders", "Windows", "Cue Storage", "Network", "Hardware"}) {
        const std::string line = std::string("setup tab ") + label + " lines ";
        const size_t at = said.find(line);
        ASSERT_NE(at, std::string::npos) << label << "\n" << said;
        EXPECT_NE(said.substr(at, said.find('\n', at) - at).find(" whole 1"), std::string::npos)
            << said.substr(at, said.find('\n', at) - at);
    }
}

TEST_F(ConsoleDesk, TheFileManagerDrawsEveryEntryOfTheShowFolder) {
    std::vector<DeskStep> steps = past_the_splash();
    // SETUP, its FILE MANAGER button: the show folder, whose first entries are ".." and the
    // folders the console made ("audio", "fx", "heads").
    for (DeskStep s : std::vector<DeskStep>{[] { press_desk_shortcut('S'); }, [] {}, [] { click_desk_widget(203); }, [] {},
                                            [] {}, [] { print_row_cells("fm", window_file_manager, 4); }})
        steps.push_back(s);
    // On a loaded machine the folder's entries may be drawn a pass or two later: the cells are
    // read again a few times and the last reading counts.
    for (int again = 0; again < 4; ++again) {
        steps.push_back([] {});
        steps.push_back([] { print_row_cells("fm", window_file_manager, 4); });
    }
    const std::string said = run(steps);
    const size_t at = said.rfind("fm cells ");
    ASSERT_NE(at, std::string::npos) << said;
    int drawn[4] = {}, text[4] = {};
    ASSERT_EQ(std::sscanf(said.c_str() + at, "fm cells %d %d %d %d %d %d %d %d", &drawn[0], &text[0], &drawn[1],
                          &text[1], &drawn[2], &text[2], &drawn[3], &text[3]),
              8)
        << said.substr(at, 80);
    // Each of the four cells (73 by 25 pixels) has its face and its name: ".." a few dots, the
    // folder names more.
    for (int k = 0; k < 4; ++k) EXPECT_GT(drawn[k], 1000) << "cell " << k << ": " << said.substr(at, 80);
    EXPECT_GT(text[0], 4) << said.substr(at, 80);
    for (int k = 1; k < 4; ++k) EXPECT_GT(text[k], 40) << "cell " << k << ": " << said.substr(at, 80);
}

namespace {

// GROUP's title as its record holds it and as its window shows it: "<tag> [<record>] [<shown>]".
void print_group_title(const char* tag) {
    const ConsoleWindow* w = console_window(5);
    const Boxs* box = window_box(5);
    std::printf("%s [%s] [%s]\n", tag, w ? w->title : "", box ? box->windowTitle().toUtf8().constData() : "");
    std::fflush(stdout);
}

}  // namespace

// The GROUP window's title follows the selection: a new selection shows in it at once.
TEST_F(ConsoleDesk, TheGroupTitleFollowsTheSelection) {
    ShowFolderSpec spec;   // the cue-cycle show: a dimmer and an RGB head patched
    spec.home = home.toStdString();
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] { press_desk_shortcut('G'); }, [] {}, [] {},
             [] { for (uint32_t k : {uint32_t(key_head), uint32_t('1'), uint32_t(key_enter)}) press_panel_key(k); },
             [] {}, [] {}, [] { print_group_title("first"); },
             [] { for (uint32_t k : {uint32_t(key_head), uint32_t('2'), uint32_t(key_enter)}) press_panel_key(k); },
             [] {}, [] {}, [] { print_group_title("second"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    auto line_of = [&](const std::string& tag) {
        const size_t at = said.find("\n" + tag + " [");
        return at == std::string::npos ? std::string() : said.substr(at + 1, said.find('\n', at + 1) - at - 1);
    };
    const std::string first = line_of("first"), second = line_of("second");
    ASSERT_FALSE(first.empty()) << said;
    ASSERT_FALSE(second.empty()) << said;
    auto record_of = [](const std::string& line) {
        const size_t open = line.find('[') + 1;
        return line.substr(open, line.find("] [") - open);
    };
    const std::string first_record = record_of(first), second_record = record_of(second);
    EXPECT_NE(first_record, second_record) << said;
    EXPECT_EQ(first, "first [" + first_record + "] [" + first_record + "]") << said;
    EXPECT_EQ(second, "second [" + second_record + "] [" + second_record + "]") << said;
}

// SETUP's System status tells when the show was last saved, auto-saved and archived: after the
// start-up's load the saved and archived lines say so; no autosave has been made yet.
TEST_F(ConsoleDesk, TheSystemStatusSaysTheShowWasLoaded) {
    ShowFolderSpec spec;
    spec.home = home.toStdString();
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    std::vector<DeskStep> steps = past_the_splash();
    steps.push_back([] {
        for (int item : {16, 17, 18}) {
            char label[256], value[256];
            format_system_status(item, 0, label);
            format_system_status(item, 1, value);
            std::printf("status %d %s [%s]\n", item, label, value);
        }
        std::fflush(stdout);
    });
    const std::string said = run(steps);
    EXPECT_NE(said.find("status 16 Last saved [Show loaded]"), std::string::npos) << said;
    EXPECT_NE(said.find("status 17 Last auto backup []"), std::string::npos) << said;
    EXPECT_NE(said.find("status 18 Last archived [Show loaded]"), std::string::npos) << said;
}

namespace {

// The channels the first two faders of wing 1 bring up, and how many heads are selected.
void print_wing_targets(const char* tag) {
    const engine::ControlSurface& c = engine::control_surface();
    std::printf("%s %u %u selected %u\n", tag, c.fader_table[10].target, c.fader_table[11].target,
                unsigned(count_selected_heads()));
    std::fflush(stdout);
}

}  // namespace

// A wing showing the selected heads' intensities takes the heads of a group typed on the keypad,
// a few passes later, and a second group replaces them.
TEST_F(ConsoleDesk, AWingOfSelectedIntensitiesFollowsAGroupSelectedOnTheKeypad) {
    ShowFolderSpec spec;   // the pixel show: group 1 holds the grid's heads, cell i on channel 1 + 3i
    spec.home = home.toStdString();
    spec.pixel_map_show = true;
    spec.pixel_map_fx = true;
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] {
                 engine::set_all_wing_modes(engine::wing_selected_intensities);
                 print_wing_targets("before");
             },
             [] { press_panel_key(key_group); }, [] {},
             [] { for (uint32_t k : {uint32_t('1'), uint32_t(key_enter)}) press_panel_key(k); },
             [] {}, [] {}, [] { print_wing_targets("after"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    unsigned first = 99, second = 99, selected = 0;
    const size_t before = said.find("\nbefore ");
    ASSERT_NE(before, std::string::npos) << said;
    ASSERT_EQ(std::sscanf(said.c_str() + before, "\nbefore %u %u selected %u", &first, &second, &selected), 3) << said;
    EXPECT_EQ(first, 0u) << said;
    EXPECT_EQ(selected, 0u) << said;
    const size_t after = said.find("\nafter ");
    ASSERT_NE(after, std::string::npos) << said;
    ASSERT_EQ(std::sscanf(said.c_str() + after, "\nafter %u %u selected %u", &first, &second, &selected), 3) << said;
    EXPECT_GT(selected, 1u) << "GROUP 1 ENTER selected no heads\n" << said;
    EXPECT_EQ(first, 1u) << said;
    EXPECT_EQ(second, 4u) << said;
}

namespace {

// The heads selected, as "<tag> <count> <first selected channel>".
void print_selection(const char* tag) {
    std::printf("%s %u %u\n", tag, count_selected_heads(), first_selected_channel());
    std::fflush(stdout);
}

}  // namespace

// A head fader of a "Heads" wing selects its head while nothing else is selected. After CLEAR a
// selection made on the keys is the operator's: raising that fader again sets its level and
// leaves the selection alone.
TEST_F(ConsoleDesk, AfterClearAHeadFaderLeavesASelectionMadeOnTheKeys) {
    ShowFolderSpec spec;   // the cue-cycle show: a dimmer at 1 and an RGB head at 10-12
    spec.home = home.toStdString();
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] { engine::set_all_wing_modes(engine::wing_heads); }, [] {},
             [] { post_wing_fader(0, 0, 200); }, [] {}, [] { print_selection("fader"); },
             [] { press_panel_key(key_clear); }, [] {}, [] {},
             [] { for (uint32_t k : {uint32_t(key_head), uint32_t('2'), uint32_t(key_enter)}) press_panel_key(k); },
             [] {}, [] {}, [] { print_selection("keys"); },
             [] { post_wing_fader(0, 0, 250); }, [] {}, [] { print_selection("again"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    EXPECT_NE(said.find("\nfader 1 1\n"), std::string::npos) << said;
    EXPECT_NE(said.find("\nkeys 1 10\n"), std::string::npos) << said;
    EXPECT_NE(said.find("\nagain 1 10\n"), std::string::npos) << said;
}

namespace {

// OUTPUTS' heads sheet: its column headers and what the cells of a row show, as
// "<tag> <header>=<cell> ..." for the attribute columns that have a header.
void print_outputs_row(const char* tag, uint32_t row) {
    const ConsoleWindow* w = console_window(1);
    std::printf("%s", tag);
    if (!w || !w->columns) return void(std::printf(" none\n"));
    for (uint32_t k = 3; k < w->columns && k < 20; ++k) {
        WindowCell cell{};
        outputs_cell_text(1, row * w->columns + k, &cell);
        std::printf(" %s=%s", w->column_titles[k], cell.text2);
    }
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

// An RGB head listed under a dimmer: once the LED is selected OUTPUTS heads its colour columns
// with the LED's own short names, Red, Gree(n) and Blue, not the generic Cyan, Mag and Yel.
TEST_F(ConsoleDesk, OutputsNamesAnLedsColourColumnsByItsChannels) {
    ShowFolderSpec spec;   // the cue-cycle show: a dimmer at 1 and an RGB head at 10-12
    spec.home = home.toStdString();
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{[] { select_head_and_update(10, false); }, [] { press_desk_shortcut('O'); },
                                            [] {}, [] {}, [] { print_outputs_row("led", 0); }})
        steps.push_back(s);
    const std::string said = run(steps);
    const size_t at = said.find("\nled ");
    ASSERT_NE(at, std::string::npos) << said;
    const std::string line = said.substr(at + 1, said.find('\n', at + 1) - at - 1);
    for (const char* own : {" Red=", " Gree=", " Blue="}) EXPECT_NE(line.find(own), std::string::npos) << line;
    for (const char* generic : {" Cyan=", " Mag=", " Yel="}) EXPECT_EQ(line.find(generic), std::string::npos) << line;
}

TEST_F(ConsoleDesk, ThePatchShowsItsHeadsOnItsFirstOpenAfterAStart) {
    // The cue-cycle show: a dimmer and an RGB head patched.
    ShowFolderSpec spec;
    spec.home = home.toStdString();
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{[] { press_desk_shortcut('T'); }, [] {}, [] {},
                                            [] { print_row_cells("patch", window_patch, 1); }})
        steps.push_back(s);
    const std::string said = run(steps);
    const size_t at = said.find("patch cells ");
    ASSERT_NE(at, std::string::npos) << said;
    int drawn = 0, text = 0;
    ASSERT_EQ(std::sscanf(said.c_str() + at, "patch cells %d %d", &drawn, &text), 2) << said.substr(at, 40);
    // The first row's "Head type" cell (160 by 18 pixels): its face and "Generic Dimmer".
    EXPECT_GT(drawn, 1500) << said.substr(at, 40);
    EXPECT_GT(text, 60) << said.substr(at, 40);
}

// A show saved with its auto-virtual-dimmer option brings it back: an RGB head patched from the
// command line after the start gets its virtual dimmer, in a show without the option it does not.
TEST_F(ConsoleDesk, AShowsAutoVirtualDimmerOptionGivesAPatchedColourHeadItsDimmer) {
    for (const bool option : {true, false}) {
        SCOPED_TRACE(option ? "with the option" : "without");
        ShowFolderSpec spec;   // the cue-cycle show
        spec.home = home.toStdString();
        spec.auto_virtual_dimmer = option;
        std::string why;
        ASSERT_TRUE(write_show_folder(spec, why)) << why;
        std::vector<DeskStep> steps = past_the_splash();
        steps.push_back([] {
            current_personality = generic_rgb();
            set_command_line_text("1@100");
            const uint32_t at = patch_heads_from_text(0, 1);
            const uint32_t v = at ? channel_slot_table[at].vdim_link : 0;
            std::printf("patched %u vdim %u vdim head %u\n", at, v, v ? channel_slot_table[v].head_number : 0);
        });
        const std::string said = run(steps);
        const size_t at = said.find("patched ");
        ASSERT_NE(at, std::string::npos) << said;
        unsigned patched = 0, vdim = 0, vdim_head = 0;
        ASSERT_EQ(std::sscanf(said.c_str() + at, "patched %u vdim %u vdim head %u", &patched, &vdim, &vdim_head), 3)
            << said.substr(at, 60);
        EXPECT_EQ(patched, 100u);
        EXPECT_EQ(vdim != 0, option) << said.substr(at, 60);
        if (option) {
            EXPECT_NE(vdim_head, 0u);
        }
    }
}

// The keyboard's Delete and Insert step the Heads view's filter bar of PATCH: All, then each
// head type in use.
TEST_F(ConsoleDesk, DeleteAndInsertOnTheKeyboardStepThePatchFilterBar) {
    ShowFolderSpec spec;   // the cue-cycle show: a dimmer and an RGB head patched
    spec.home = home.toStdString();
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    auto print_filter = [](const char* tag) {
        const ConsoleWindow* w = console_window(window_patch);
        std::printf("%s tabs %d filter %s\n", tag, w ? int(w->tab_count) : -1,
                    patch_state.personality_filter == 0 ? "all" : "type");
    };
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{[] { press_desk_shortcut('T'); }, [] {}, [] {},
                                            [print_filter] { print_filter("opened"); },
                                            [] { type_desk_key(Qt::Key_Delete); }, [] {},
                                            [print_filter] { print_filter("delete"); },
                                            [] { type_desk_key(Qt::Key_Insert); }, [] {},
                                            [print_filter] { print_filter("insert"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    EXPECT_NE(said.find("opened tabs 3 filter all"), std::string::npos) << said;
    EXPECT_NE(said.find("delete tabs 3 filter type"), std::string::npos) << said;
    EXPECT_NE(said.find("insert tabs 3 filter all"), std::string::npos) << said;
}

// PATCH's CHANS view: a universe number typed before the Universe encoder's push brings that
// universe's first channel to the cursor, with no SET first, and is used up.
TEST_F(ConsoleDesk, ATypedUniverseBeforeTheUniversePushMovesTheChannelsCursorThere) {
    ShowFolderSpec spec;   // the cue-cycle show
    spec.home = home.toStdString();
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    auto print_cursor = [](const char* tag) {
        const ConsoleWindow* w = console_window(window_patch);
        const uint32_t columns = w && w->columns ? w->columns : 1;
        std::printf("%s view %d universes %u cursor universe %u line [%s]\n", tag, w ? int(w->view & 0xff) : -1,
                    unsigned(w ? w->item_count / columns / 512 : 0), unsigned(w ? w->cursor / columns / 512 : 0),
                    command_line_text);
    };
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{[] { press_desk_shortcut('T'); }, [] {}, [] {},
                                            [] { click_desk_widget(201); }, [] {}, [] {},
                                            [print_cursor] { print_cursor("chans"); },
                                            [] {
                                                set_command_line_text("3");
                                                send_window_message(window_patch, message_command, command_soft_button, 400);
                                            },
                                            [] {}, [print_cursor] { print_cursor("typed"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    const size_t at = said.find("chans view 0 universes ");
    ASSERT_NE(at, std::string::npos) << said;
    ASSERT_GE(std::atoi(said.c_str() + at + 23), 3) << said.substr(at, 60);
    EXPECT_NE(said.find("typed view 0 universes"), std::string::npos) << said;
    EXPECT_NE(said.find("cursor universe 2 line []"), std::string::npos) << said;
}

TEST_F(ConsoleDesk, TheCueWindowSaysSoWhenThereIsNoCue) {
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{[] { press_desk_shortcut('Q'); }, [] {}, [] {},
                                            [] { print_band("cue", window_cue); }})
        steps.push_back(s);
    const std::string said = run(steps);
    const size_t at = said.find("cue band ");
    ASSERT_NE(at, std::string::npos) << said;
    // "No cue." written in the band.
    EXPECT_GT(std::atoi(said.c_str() + at + 9), 30) << said.substr(at, 20);
}

TEST_F(ConsoleDesk, ExecuteWithoutAGridSaysSoInWholeWordsAtTheCellsTextSize) {
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{[] { press_desk_shortcut('E'); }, [] {}, [] {},
                                            [] { print_text_box("exec", window_execute); }})
        steps.push_back(s);
    const std::string said = run(steps);
    const size_t at = said.find("exec text ");
    ASSERT_NE(at, std::string::npos) << said;
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(said.c_str() + at, "exec text %dx%d", &width, &height), 2) << said.substr(at, 30);
    // "No grid size defined" at a quarter of the cell's smaller side, wrapped only between its
    // words: at most three lines of that size.
    EXPECT_GT(width, 150) << said.substr(at, 30);
    EXPECT_LT(height, 200) << said.substr(at, 30);
}

// GROUP's VIEW GRID in the started console: the OUTPUTS window comes to the front on the
// automatic grid of the group under the cursor (group 3's is grid 103).
TEST_F(ConsoleDesk, TheGroupWindowsViewGridOpensTheOutputsGridOfTheCursorGroup) {
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] { send_window_message(5, message_command, command_open, 0); }, [] {}, [] {},
             [] { console_window(5)->cursor = 2; }, [] { click_desk_widget(208); }, [] {}, [] {},
             [] {
                 std::printf("view grid front %d grid %u\n", current_window_id(),
                             unsigned(outputs_window_state(window_outputs).grid_number));
             }})
        steps.push_back(s);
    const std::string said = run(steps);
    EXPECT_NE(said.find("view grid front 1 grid 103"), std::string::npos) << said;
}

// COPY with the RECORD OPTIONS button COPY UNLINKED turned on, from page 1 onto page 4 of the
// PAGE window in the started console: page 4 gets a stack of its own, not page 1's.
TEST_F(ConsoleDesk, ThePageCopyFollowsTheRecordOptionsUnlinkedButton) {
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] {
                 cue_stack_table[1] = new_cue_stack(1);
                 page_table[1].stacks[0] = cue_stack_table[1];
                 send_window_message(15, message_command, command_open, 0);
             },
             [] {}, [] { press_panel_key(key_copy); }, [] {},
             [] { send_window_message(22, message_command, command_open, 0); }, [] {}, [] {},
             [] { click_desk_widget(205); }, [] {},
             [] { std::printf("copy unlinked %u\n", unsigned(command_state.copy_unlinked)); },
             [] { send_window_message(15, message_command, command_open, 0); }, [] {}, [] {},
             [] { console_window(15)->cursor = 0; }, [] { type_desk_key(Qt::Key_Return); }, [] {},
             [] { console_window(15)->cursor = 3; }, [] { type_desk_key(Qt::Key_Return); }, [] {}, [] {},
             [] {
                 const CueStack* s = page_table[4].stacks[0];
                 std::printf("page 4 stack %s\n", !s ? "none" : s == cue_stack_table[1] ? "shared" : "own");
             }})
        steps.push_back(s);
    const std::string said = run(steps);
    EXPECT_NE(said.find("copy unlinked 1"), std::string::npos) << said;
    EXPECT_NE(said.find("page 4 stack own"), std::string::npos) << said;
}

TEST_F(ConsoleDesk, TheOutputsChartDrawsAFullChannelAndTheHeadsSheetTakesTheFirstRowsShortName) {
    // The cue-cycle show: the dimmer at channel 1 on universe 1, which outputs on Art-Net.
    ShowFolderSpec spec;
    spec.home = home.toStdString();
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             // What "1 FULL" leaves in the programmer: the dimmer at full.
             [] {
                 set_channel_programmer_value(1, 255, nullptr);
                 send_programmer_to_engine(0);
             },
             [] { press_desk_shortcut('O'); }, [] {},
             [] { std::printf("heading [%s]\n", console_window(window_outputs)->column_titles[3]); },
             [] { click_desk_widget(201); }, [] {}, [] { click_desk_widget(204); }, [] {},   // CHANS, DMX
             [] { click_desk_widget(207); }, [] {}, [] {},                                    // CHART
             [] { print_chart_bars("chart", window_outputs); }})
        steps.push_back(s);
    const std::string said = run(steps);
    // The HEADS view's intensity column of the first row's channel named "Intensity": the head's
    // own short name, four letters of it.
    EXPECT_NE(said.find("heading [Inte]"), std::string::npos) << said;
    const size_t at = said.find("chart ch1 ");
    ASSERT_NE(at, std::string::npos) << said;
    unsigned full = 0, empty = 0, text = 0, background = 0;
    ASSERT_EQ(std::sscanf(said.c_str() + at, "chart ch1 %x ch2 %x text %x background %x", &full, &empty, &text,
                          &background),
              4)
        << said.substr(at, 80);
    // Channel 1 at full: a bar in the text colour; channel 2 at 0 stays the grey above a level.
    EXPECT_EQ(full, text) << said.substr(at, 80);
    EXPECT_NE(full, background) << said.substr(at, 80);
    EXPECT_NE(empty, full) << said.substr(at, 80);
}

// The started console's key lamps reach its on-screen keys through the board the panel plays:
// SET lights its lamp in the core, the emulated board takes the lamp message on its stage and
// the on-screen SET key shows it.
// The board the on-screen panel plays answers the start-up's restart with its hello: the console
// takes it as its front panel, as it would a hardware one.
TEST_F(ConsoleDesk, TheOnScreenPanelsBoardSaysHelloAndIsTheFrontPanel) {
    std::vector<DeskStep> steps = past_the_splash();
    steps.push_back([] { std::printf("front panel flags %u\n", unsigned(panel_hardware.front.flags & 1)); });
    const std::string said = run(steps);
    EXPECT_NE(said.find("front panel flags 1"), std::string::npos) << said;
}

TEST_F(ConsoleDesk, TheSetKeysLampShowsOnTheOnScreenPanelThroughTheEmulatedBoard) {
    std::vector<DeskStep> steps = past_the_splash();
    steps.push_back([] { post_panel_key(key_set, 1); });
    steps.push_back([] { post_panel_key(key_set, 0); });
    steps.push_back([] {});
    steps.push_back([] {
        std::printf("lamp set core %u board %u panel %u\n", unsigned(panel_hardware.front.key_lamp[lamp_set]),
                    unsigned(emu_board.key_lamp[lamp_set]), unsigned(panel_state_table.key_lamps[lamp_set]));
    });
    const std::string said = run(steps);
    EXPECT_NE(said.find("lamp set core 1 board 1 panel 1"), std::string::npos) << said;
}

// BOARD TEST's LED TEST 1 shows the panel's lamp test pattern (its button lit) and RGB LED TEST
// colours the RGB LEDs; CLOSE ends both with the mode, and the lamps show their own states again.
TEST_F(ConsoleDesk, ClosingBoardTestPutsTheLampsBackFromTheLedTests) {
    std::vector<DeskStep> steps = past_the_splash();
    auto print_lamps = [](const char* tag) {
        const SoftButtonTexts led = soft_button_normal_texts(204);
        std::printf("%s pattern %u rgb %u led button %s %s %x\n", tag, unsigned(panel_hardware.lamp_test_pattern),
                    unsigned(board_test_rgb_step), led.lines[0], led.lines[1], unsigned(led.style));
    };
    steps.push_back([] { run_setup_action(0x40020, 0, 0); });   // BOARD TEST
    steps.push_back([] {});
    steps.push_back([] {});
    steps.push_back([] { click_desk_widget(204); });   // LED TEST 1
    steps.push_back([] { click_desk_widget(404); });   // RGB LED TEST: red
    steps.push_back([] {});
    steps.push_back([print_lamps] { print_lamps("testing"); });
    steps.push_back([] { click_desk_widget(211); });   // CLOSE
    steps.push_back([] {});
    steps.push_back([print_lamps] { print_lamps("closed"); });
    const std::string said = run(steps);
    EXPECT_NE(said.find("testing pattern 1 rgb 1 led button LED TEST 1 3"), std::string::npos) << said;
    EXPECT_NE(said.find("closed pattern 0 rgb 0"), std::string::npos) << said;
}

// A started slave with no master to follow may change its patch; once it follows a master the
// PATCH window says it may not, and refuses an edit.
TEST_F(ConsoleDesk, OnlyASlaveFollowingAMasterRefusesPatchChanges) {
    std::vector<DeskStep> steps = past_the_splash();
    auto print_patch = [](const char* tag) {
        char title[80];
        format_patch_title(title, sizeof title);
        std::printf("%s slave %d title %s\n", tag, sync_slave() ? 1 : 0, title);
    };
    steps.push_back([] {
        set_setup_value(opt_show_data_sync_type, 3);   // Slave Prog, no master address yet
        derive_sync_role();
        press_desk_shortcut('T');
    });
    steps.push_back([] {});
    steps.push_back([print_patch] { print_patch("alone"); });
    steps.push_back([] { set_setup_value(opt_show_data_sync_ip, make_ipv4(127, 10, 0, 9)); });
    steps.push_back([print_patch] { print_patch("following"); });
    const std::string said = run(steps);
    const size_t alone = said.find("alone slave 1 ");
    ASSERT_NE(alone, std::string::npos) << said;
    EXPECT_EQ(said.substr(alone, said.find('\n', alone) - alone).find("SLAVE MODE"), std::string::npos)
        << said.substr(alone, 80);
    EXPECT_NE(said.find("following slave 1 title PATCH (SLAVE MODE - NO CHANGES)"), std::string::npos) << said;
}

// The PATCH window's buttons follow the same rule as its title and labels: a slave with no master
// to follow may press AUTO GROUPS; once it follows one the press is refused.
TEST_F(ConsoleDesk, OnlyASlaveFollowingAMasterRefusesThePatchButtons) {
    std::vector<DeskStep> steps = past_the_splash();
    auto press = [](const char* tag) {
        return std::vector<DeskStep>{[] {
                                         patch_state.pending = 0;
                                         clear_command_line_message();
                                         click_desk_widget(208);
                                     },
                                     [] {},
                                     [tag] {
                                         std::printf("%s pending %d message [%s]\n", tag, int(patch_state.pending),
                                                     current_command_line_message().text.c_str());
                                     }};
    };
    steps.push_back([] {
        set_setup_value(opt_show_data_sync_type, 3);   // Slave Prog, no master address yet
        derive_sync_role();
        press_desk_shortcut('T');
    });
    // The start-up's head index job says it is done before the presses.
    steps.insert(steps.end(), 4, [] {});
    for (DeskStep s : press("alone")) steps.push_back(s);
    steps.push_back([] { set_setup_value(opt_show_data_sync_ip, make_ipv4(127, 10, 0, 9)); });
    for (DeskStep s : press("following")) steps.push_back(s);
    const std::string said = run(steps);
    // AUTO GROUPS asks its question: the select dialog's pending choice.
    EXPECT_NE(said.find("alone pending 8 message [Select method for generating auto groups]"), std::string::npos)
        << said;
    EXPECT_NE(said.find("following pending 0 message [Change of patch data not allowed in slave mode]"),
              std::string::npos)
        << said;
}

TEST_F(ConsoleDesk, TheColourSchemeStaysTheSameAfterARestart) {
    // First start on a fresh data folder, stopped with SIGTERM (which saves what Quit saves); then
    // started again, when it reads its status file and loads the show it saved.
    std::string seen[2];
    for (int start = 0; start < 2; ++start) {
        std::vector<DeskStep> steps = past_the_splash();
        // Three seconds more: the start-up has loaded the last show by then.
        steps.insert(steps.end(), 10, [] {});
        steps.push_back([] { print_desk_colours("desk"); });
        // SETUP's SAVE SHOW under a name, as the operator saves the first job.
        if (start == 0)
            steps.push_back([] {
                run_setup_action(0x40011, 1, 0);
                set_command_line_text("firstjob");
                continue_setup_step();
            });
        // The status file naming the show, as Quit writes it.
        if (start == 0) steps.push_back([] { std::printf("status %d\n", save_status_file(current_show_name, nullptr)); });
        steps.push_back([] {});
        const std::string said = run(steps);
        const size_t at = said.find("desk panel ");
        ASSERT_NE(at, std::string::npos) << said;
        seen[start] = said.substr(at, said.find('\n', at) - at);
    }
    // The light scheme 5 of a fresh console, its blue panel, both times.
    EXPECT_EQ(seen[0], "desk panel 183c90 scheme 5");
    EXPECT_EQ(seen[1], seen[0]);
    EXPECT_TRUE(QFile::exists(home + "/Documents/Corvane/show/firstjob.shw"));
}

// The five touch calibration records as "<tag> touch <l,b,r,t> ..." (main screen, monitors 1-3,
// default source).
void print_touch_calibrations(const char* tag) {
    std::printf("%s touch", tag);
    for (const TouchCalibration& c : touch_state.calibration)
        std::printf(" %u,%u,%u,%u", unsigned(c.left_x), unsigned(c.bottom_y), unsigned(c.right_x), unsigned(c.top_y));
    std::printf("\n");
}

void post_touch(uint16_t source, uint16_t x, uint16_t y, int32_t pressed) {
    InputEvent e{};
    e.type = input_touch;
    e.w[0] = source;
    e.w[1] = x;
    e.w[2] = y;
    e.value = pressed;
    post_input_event(e);
}

// SETUP's confirmed touch calibration, then a touch at (1000, 3000) and one at (3000, 1000) from
// the source.
std::vector<DeskStep> calibrate_touch_source(uint16_t source) {
    constexpr uint32_t calibrate_action = 0x4002B;
    return {[] { run_setup_action(calibrate_action, 0, 0); }, [] {}, [] { run_setup_action(calibrate_action, 0, 0); },
            [] {},
            [source] {
                post_touch(source, 1000, 3000, 1);
                post_touch(source, 1000, 3000, 0);
            },
            [] {}, [source] { post_touch(source, 3000, 1000, 1); }, [] {}};
}

// A touch monitor and the default source calibrated in SETUP come back after a restart with the
// main screen's record: all five are the console's memory, not only the main screen's.
TEST_F(ConsoleDesk, EveryTouchCalibrationComesBackAfterARestart) {
    std::string seen[2];
    for (int start = 0; start < 2; ++start) {
        std::vector<DeskStep> steps = past_the_splash();
        steps.insert(steps.end(), 10, [] {});
        if (start == 0) {
            constexpr uint16_t main_screen = 4, second_monitor = 2, other_source = 7;
            for (uint16_t source : {main_screen, second_monitor, other_source}) {
                const std::vector<DeskStep> calibrate = calibrate_touch_source(source);
                steps.insert(steps.end(), calibrate.begin(), calibrate.end());
            }
            steps.push_back([] { std::printf("status %d\n", save_status_file(current_show_name, nullptr)); });
        }
        steps.push_back([] { print_touch_calibrations("desk"); });
        const std::string said = run(steps);
        const size_t at = said.find("desk touch ");
        ASSERT_NE(at, std::string::npos) << said;
        seen[start] = said.substr(at, said.find('\n', at) - at);
        if (start == 0) {
            ASSERT_NE(said.find("status 1"), std::string::npos) << said;
        }
    }
    // Records 0 and 4 on their 800 x 600 screens, widened by the targets' margins; record 2 on its
    // monitor's screen, whatever size that has here; 1 and 3 never calibrated.
    const std::string& first = seen[0];
    EXPECT_EQ(first.rfind("desk touch 858,3200,3142,800 0,0,0,0 ", 0), 0u) << first;
    EXPECT_NE(first.find(" 0,0,0,0 858,3200,3142,800"), std::string::npos) << first;
    EXPECT_EQ(first.find(" 0,0,0,0 0,0,0,0 0,0,0,0 "), std::string::npos) << first;
    EXPECT_EQ(seen[1], first);
}

// What EXECUTE's lock shows the operator, as "<tag> only <0|1> confirm <0|1> [<question>] keyboard
// <0|1> [<prompt>]".
void print_execute_lock(const char* tag) {
    std::printf("%s only %d confirm %d [%s] keyboard %d [%s]\n", tag, execute_only() ? 1 : 0,
                int(confirm_dialog_state.open), confirm_dialog_state.question, int(keyboard_dialog_state.open),
                keyboard_dialog_state.prompt);
}

// Under "Run in Execute window": EXECUTE in its MAX view, then CLOSE and "N" to the shutdown
// question, then the typed text for the password when one is asked.
std::vector<DeskStep> try_leaving_execute(const char* typed) {
    std::vector<DeskStep> steps = {[] { press_panel_key(key_close); }, [] {}, [] { print_execute_lock("asked"); },
                                   [] { answer_dialog(window_execute, "N"); }, [] {}, [] { print_execute_lock("declined"); }};
    // Typed, then Enter on the keyboard dialog, which hands the text to EXECUTE and closes.
    steps.push_back([typed] {
        if (!keyboard_dialog_state.open) return;
        set_command_line_text(typed);
        post_window_message(108, message_command, command_key, dialog_enter_pressed);
    });
    steps.push_back([] {});
    steps.push_back([typed] {
        std::printf("typed %s ", typed);
        print_execute_lock("then");
    });
    return steps;
}

// The execute password set in EXECUTE survives a restart under "Run in Execute window" without its
// text written anywhere: a wrong one keeps the desk in execute-only mode, the right one in any
// letter case ends it. A status file whose password is damaged gives no password, said in the log.
TEST_F(ConsoleDesk, TheExecutePasswordStillGuardsExecuteOnlyModeAfterARestart) {
    std::vector<DeskStep> first = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] {
                 resize_exec_grid(1, 2, 2);
                 set_setup_value(opt_run_in_execute, 1);
                 trigger_desk_menu("Execute");
             },
             [] {}, [] { click_desk_widget(210); }, [] {}, [] { answer_dialog(window_execute, "3"); }, [] {},
             [] { answer_dialog(window_execute, "Secret"); }, [] {}, [] { answer_dialog(window_execute, "SECRET"); },
             [] {}, [] { std::printf("password [%s]\n", current_command_line_message().text.c_str()); }})
        first.push_back(s);
    const std::string set = run(first);
    ASSERT_NE(set.find("password [Changed password]"), std::string::npos) << set;
    // No file of the data folder, the log included, holds the password as typed.
    QDirIterator files(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        EXPECT_FALSE(QString::fromStdString(file_text(path)).contains("secret", Qt::CaseInsensitive)) << path.toStdString();
    }
    // The restarted desk: EXECUTE's MAX view puts it in execute-only mode.
    auto restart = [&](std::vector<DeskStep> tries) {
        std::vector<DeskStep> steps = past_the_splash();
        steps.insert(steps.end(), 10, [] {});
        for (DeskStep s : std::vector<DeskStep>{[] { trigger_desk_menu("Execute"); }, [] {}, [] { click_desk_widget(202); },
                                               [] {}, [] { print_execute_lock("max"); }})
            steps.push_back(s);
        steps.insert(steps.end(), tries.begin(), tries.end());
        return run(steps);
    };
    std::vector<DeskStep> tries = try_leaving_execute("wrong");
    const std::vector<DeskStep> right = try_leaving_execute("sEcReT");
    tries.insert(tries.end(), right.begin(), right.end());
    const std::string guarded = restart(tries);
    for (const char* seen : {"max only 1", "asked only 1 confirm 1 [Stop show and shutdown desk?]",
                             "declined only 1 confirm 0 [Stop show and shutdown desk?] keyboard 1 [Enter password]",
                             "typed wrong then only 1", "typed sEcReT then only 0"})
        EXPECT_NE(guarded.find(seen), std::string::npos) << seen << "\n" << guarded;
    // The hash in the status file damaged: no password at all, and the log says why.
    const QString status = home + "/Documents/Corvane/show/status.dat";
    std::string text = file_text(status);
    const size_t dollar = text.rfind('$');
    ASSERT_NE(dollar, std::string::npos) << text;
    text[dollar] = 'x';
    {
        QFile f(status);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.data(), qint64(text.size()));
    }
    const std::string open = restart(try_leaving_execute("anything"));
    EXPECT_NE(open.find("declined only 0 confirm 0"), std::string::npos) << open;
    EXPECT_NE(console_log_text(home.toStdString()).find("The status file's execute password is damaged: none is set"),
              std::string::npos);
}

// The NET MANAGER's Art-Net rows as the window lists them, as "<tag> node <address>" lines.
void print_artnet_nodes(const char* tag) {
    for (int k = 0; k < artnet_node_capacity; ++k)
        if (artnet_node_in_use(artnet_node_list[k])) {
            const uint32_t a = artnet_node_address(artnet_node_list[k]);
            std::printf("%s node %u.%u.%u.%u\n", tag, a & 0xFF, (a >> 8) & 0xFF, (a >> 16) & 0xFF, a >> 24);
        }
}

TEST_F(ConsoleDesk, AfterSetupGivesTheConsoleItsAddressNetManagersRefreshFindsTheArtNetNode) {
    // The console starts on 127.0.0.1/8 with Art-Net on universe 1; SETUP then gives it
    // 127.10.0.1/24, the network where OLA is an Art-Net node at 127.10.0.2 on a second host and
    // tshark reads the wire.
    if (!program_available("tshark")) GTEST_SKIP() << "tshark is not installed";
    OlaPeerNetwork net;
    std::string why;
    if (!net.start(why)) GTEST_SKIP() << why;
    ASSERT_TRUE(net.enter_console());
    ShowFolderSpec spec;
    spec.home = home.toStdString();
    spec.ip_address = "127.0.0.1";
    spec.subnet_mask = "255.0.0.0";
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    const std::string capture_folder = make_scratch_folder("cv-desk-poll");
    ASSERT_FALSE(capture_folder.empty());
    run_command("chmod 777 '" + capture_folder + "'");   // dumpcap writes as its own user
    const std::string pcap = capture_folder + "/wire.pcap";
    pid_t capture = spawn(net.in_peer_ns({"tshark", "-q", "-i", "any", "-f", "udp port 6454", "-w", pcap}),
                          net.folder + "/tshark.log");
    ASSERT_GT(capture, 0);
    ASSERT_TRUE(wait_for_capture_start(net.folder + "/tshark.log"));

    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{// What SETUP does with a typed address and mask.
                                            [] {
                                                set_setup_value(opt_ip_address, 0x01000A7F);   // 127.10.0.1
                                                set_setup_value(opt_subnet_mask, 0x00FFFFFF);
                                                post_settings_to_engine();
                                            },
                                            [] {}, [] { press_desk_shortcut('S'); }, [] {},
                                            [] { run_setup_action(0x4003E, 0, 0); }, [] {},   // NET MANAGER
                                            [] { click_desk_widget(201); }, [] {},            // VIEW ARTNET
                                            [] { click_desk_widget(206); }, [] {}, [] {}, [] {},   // REFRESH
                                            [] { print_artnet_nodes("net"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    kill(capture, SIGINT);
    wait_for_exit(capture, 3000ms);
    EXPECT_NE(said.find("Message: Refreshing Art-Net node table"), std::string::npos) << said;
    EXPECT_NE(said.find(std::string("net node ") + OlaPeerNetwork::peer_address), std::string::npos) << said;
    // The polls went out as the directed broadcast of the console's new network, and so did the
    // DMX of universe 1.
    const std::string polls = run_command("tshark -r '" + pcap + "' -Y 'artnet.header.opcode == 0x2000 && ip.src == " +
                                          OlaPeerNetwork::console_address + "' -T fields -e ip.dst 2>/dev/null");
    EXPECT_NE(polls.find("127.10.0.255\n"), std::string::npos) << polls << run_command("cat '" + net.folder + "/tshark.log'");
    EXPECT_EQ(polls.find_first_not_of("127.10.0.255\n"), std::string::npos) << polls;
    const std::string dmx = run_command("tshark -r '" + pcap + "' -Y 'artnet.header.opcode == 0x5000 && ip.src == " +
                                        OlaPeerNetwork::console_address + "' -T fields -e ip.dst 2>/dev/null");
    EXPECT_NE(dmx.find("127.10.0.255\n"), std::string::npos) << dmx;
    run_command("rm -rf '" + capture_folder + "'");
}

}  // namespace

TEST_F(ConsoleDesk, TheStagePlotSelectsHeadsAndKeepsItsViewInTheWindowRecord) {
    ASSERT_NO_FATAL_FAILURE(write_layout_show());
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] { send_window_message(38, message_command, command_open, 0); }, [] {}, [] {},
             [] { print_plot_box("opened"); }, [] { band_over_plot(); }, [] {}, [] { print_plot_box("banded"); },
             [] { choose_group_front(); }, [] {}, [] { print_plot_box("chosen"); },
             [] { reset_and_refocus_plot(); }, [] {}, [] { print_plot_box("refocused"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    EXPECT_NE(said.find("opened plot title STAGE PLOT : All Plan - "), std::string::npos) << said;
    EXPECT_NE(said.find("fixtures 2 "), std::string::npos) << said;
    EXPECT_NE(said.find("banded plot title STAGE PLOT : All Plan - "), std::string::npos) << said;
    EXPECT_NE(said.find(" selected 2\n"), std::string::npos) << said;
    EXPECT_NE(said.find("chosen plot title STAGE PLOT : Group: "), std::string::npos) << said;
    EXPECT_NE(said.find("param0 0105 filter 5 elevation 1"), std::string::npos) << said;
    EXPECT_NE(said.find("refocused plot title STAGE PLOT : Group: "), std::string::npos) << said;
}

// STAGE PLOT starts selecting whole fixtures: a click on one cell of an RGB bar selects all four
// cells, a second click lets go of them all.
TEST_F(ConsoleDesk, AClickOnTheStagePlotSelectsEveryCellOfTheFixture) {
    ShowFolderSpec spec;
    spec.home = home.toStdString();
    spec.layout_heads = true;
    spec.cell_head = true;
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{[] { send_window_message(38, message_command, command_open, 0); }, [] {}, [] {},
                                            [] { print_plot_box("opened"); }, [] { click_plot_cell(cell_head_channel); },
                                            [] {}, [] { print_plot_box("clicked"); },
                                            [] { click_plot_cell(cell_head_channel + 6); }, [] {},
                                            [] { print_plot_box("again"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    EXPECT_NE(said.find("opened plot title STAGE PLOT : All Plan - "), std::string::npos) << said;
    EXPECT_NE(said.find(" fixtures 3 "), std::string::npos) << said;
    // The window title names all four cells of the bar.
    EXPECT_NE(said.find("clicked plot title STAGE PLOT : All Plan - RGB Bar 9.1,10,11,12 fixtures 3 "), std::string::npos) << said;
    for (const auto& [tag, selected] : {std::pair{"clicked plot title", " selected 4"}, std::pair{"again plot title", " selected 0"}}) {
        const size_t at = said.find(tag);
        ASSERT_NE(at, std::string::npos) << tag << "\n" << said;
        const std::string line = said.substr(at, said.find('\n', at) - at);
        EXPECT_EQ(line.substr(line.rfind(" selected ")), selected) << line;
    }
}

// SHIFT with soft button 4 of STAGE PLOT follows the selection, SHIFT with it again ends that,
// and so does button 4 alone while following; rubber bands come back each time.
TEST_F(ConsoleDesk, TheStagePlotFollowsTheSelectionUntilButtonFourEndsIt) {
    ASSERT_NO_FATAL_FAILURE(write_layout_show());
    std::vector<DeskStep> steps = past_the_splash();
    auto shifted_four = [&steps] {
        steps.push_back([] { post_panel_key(key_shift, 1); });
        steps.push_back([] { click_desk_widget(204); });
        steps.push_back([] { post_panel_key(key_shift, 0); });
    };
    for (DeskStep s : std::vector<DeskStep>{[] { send_window_message(38, message_command, command_open, 0); }, [] {}, [] {},
                                            [] { band_over_plot(); }, [] {}, [] { print_plot_follow("start"); }})
        steps.push_back(s);
    shifted_four();
    steps.push_back([] { print_plot_follow("on"); });
    shifted_four();
    steps.push_back([] { print_plot_follow("off"); });
    shifted_four();
    steps.push_back([] { print_plot_follow("again"); });
    steps.push_back([] { click_desk_widget(204); });
    steps.push_back([] { print_plot_follow("pressed"); });
    const std::string said = run(steps);
    for (const char* line : {"start follow FIT TO checkable 0 checked 0 shifted 0 banding 1",
                             "on follow FOLLOW checkable 1 checked 1 shifted 1 banding 0",
                             "off follow FIT TO checkable 0 checked 0 shifted 0 banding 1",
                             "again follow FOLLOW checkable 1 checked 1 shifted 1 banding 0",
                             "pressed follow FIT TO checkable 0 checked 0 shifted 0 banding 1", "steps done"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
}

// STAGE PLOT's focus buttons do nothing without a selection and focus it once heads are selected;
// CREATE GRID makes grid 1 from the two plotted heads side by side and opens the outputs window on it.
TEST_F(ConsoleDesk, TheStagePlotFocusesASelectionAndMakesAGridOfItsHeads) {
    ASSERT_NO_FATAL_FAILURE(write_layout_show());
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{[] { send_window_message(38, message_command, command_open, 0); }, [] {}, [] {},
                                            [] { click_desk_widget(207); }, [] {}, [] { print_plot_state("unselected"); },
                                            [] { band_over_plot(); }, [] {}, [] { click_desk_widget(206); }, [] {},
                                            [] { print_plot_state("focus"); }, [] { click_desk_widget(200); }, [] {},
                                            [] { click_desk_widget(211); }, [] {}, [] { print_plot_state("grid"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    for (const char* line : {"unselected plot mode 2 heads 1 grid 0x0 outputs 1 hidden", "focus plot mode 6 heads 0 ",
                             "grid plot mode 2 heads 1 grid 2x1 outputs 1 shown message [Created Grid 1]"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
}

TEST_F(ConsoleDesk, ViewVisualiserOpensTheWindowInEachModeOnARealDisplay) {
    if (!tool_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh test)";
    VirtualDisplay display;
    ASSERT_TRUE(display.start());
    ASSERT_NO_FATAL_FAILURE(write_layout_show());
    static std::string shots;
    shots = screenshot_folder();
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] { trigger_desk_menu("View Visualiser"); }, [] {}, [] {}, [] { print_vis_window("console-vis-3d", shots.c_str()); },
             [] { choose_vis_mode("3D/Plot View"); }, [] {}, [] {}, [] { print_vis_window("console-vis-3d-plot", shots.c_str()); },
             [] { choose_vis_mode("Plot View"); }, [] {}, [] { print_vis_window("console-vis-plot", shots.c_str()); },
             [] { choose_vis_mode("Live/Preview View"); }, [] {}, [] {},
             [] { print_vis_window("console-vis-live-preview", shots.c_str()); },
             [] { trigger_desk_menu("View Visualiser"); }, [] {}, [] { print_vis_window("console-vis-closed", shots.c_str()); }})
        steps.push_back(s);
    set_desk_child_display(display.name);
    const std::string said = run(steps);
    set_desk_child_display("");
    for (const char* line : {"console-vis-3d vis open 1 mode 0 panes 1 views 1 plot 0",
                             "console-vis-3d-plot vis open 1 mode 2 panes 2 views 1 plot 1",
                             "console-vis-plot vis open 1 mode 7 panes 1 views 0 plot 1",
                             "console-vis-live-preview vis open 1 mode 1 panes 2 views 2 plot 0",
                             "console-vis-closed vis open 0 mode -1"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
    for (const char* shot : {"console-vis-3d", "console-vis-3d-plot", "console-vis-plot", "console-vis-live-preview"})
        EXPECT_FALSE(QImage(QString::fromStdString(shots) + "/" + shot + ".png").isNull()) << shot;
}

// Split into the preview and the live output, each 3D pane keeps the projection chosen on its own
// tool bar: the live pane turned to the top view leaves the preview in perspective, and the
// preview turned to the front view (which the shared settings take) leaves the live pane on top.
TEST_F(ConsoleDesk, TheLivePreviewsPanesEachKeepTheirOwnProjectionOnARealDisplay) {
    if (!tool_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh test)";
    VirtualDisplay display;
    ASSERT_TRUE(display.start());
    ASSERT_NO_FATAL_FAILURE(write_layout_show());
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] { trigger_desk_menu("View Visualiser"); }, [] {}, [] {}, [] { choose_vis_mode("Live/Preview View"); }, [] {},
             [] {}, [] { print_vis_slot_projections("split"); }, [] { press_vis_slot_button(4, "&Top View"); }, [] {},
             [] { print_vis_slot_projections("live-top"); }, [] { press_vis_slot_button(0, "&Front View"); }, [] {},
             [] { print_vis_slot_projections("preview-front"); }})
        steps.push_back(s);
    set_desk_child_display(display.name);
    const std::string said = run(steps);
    set_desk_child_display("");
    for (const char* line : {"split projections slot 0 view 0 button 0 slot 4 view 0 button 0 shared 0\n",
                             "live-top projections slot 0 view 0 button 0 slot 4 view 1 button 1 shared 0\n",
                             "preview-front projections slot 0 view 2 button 2 slot 4 view 1 button 1 shared 2\n"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
}

// With the marker file in the show folder the 3D pane offers Create Grid: nothing selected is
// refused with the reason, the two selected heads' focus becomes console grid 9; with its tool
// bar hidden the pane shows its source, projection and frame rate over the view; its camera
// survives a change of the window's mode.
TEST_F(ConsoleDesk, TheThreeDPanesCreateGridMakesAGridFromTheSelectedHeadsAndItsStatusBarShowsOnARealDisplay) {
    if (!tool_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh test)";
    VirtualDisplay display;
    ASSERT_TRUE(display.start());
    ASSERT_NO_FATAL_FAILURE(write_layout_show());
    QFile marker(QString::fromStdString(show_folder_data_path(home.toStdString()) + "/show/gridplane.txt"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] { trigger_desk_menu("View Visualiser"); }, [] {}, [] {}, [] { press_vis_pane_button("Create Grid"); }, [] {},
             [] { press_vis_grid_dialog_ok(9, 2, 1); },
             [] {
                 select_head_and_update(1, false);
                 select_head_and_update(10, true);
             },
             [] {}, [] {}, [] { press_vis_grid_dialog_ok(9, 2, 1); }, [] {}, [] { print_vis_status_bar("pane"); },
             // The pane's camera and mouse mode come back when the window builds its panes again.
             [] { set_vis_pane_camera(35, 20, -30, 12); }, [] { choose_vis_mode("Plot View"); }, [] {}, [] {},
             [] { choose_vis_mode("3D View"); }, [] {}, [] {}, [] { print_vis_pane_camera("rebuilt"); }})
        steps.push_back(s);
    set_desk_child_display(display.name);
    const std::string said = run(steps);
    set_desk_child_display("");
    EXPECT_NE(said.find("grid dialog open 1 warning Grid Error: There are no selected fixtures pointing at the stage. grid 9 0x0"),
              std::string::npos)
        << said;
    // The dimmer (head 1) and the colour mixer (head 2) hang at x 0 and x 1.
    EXPECT_NE(said.find("grid dialog open 0 warning - grid 9 2x1 heads 1,2\n"), std::string::npos) << said;
    EXPECT_NE(said.find("pane status bar 1 toolbar 0 source Output projection Pers fps FPS: "), std::string::npos) << said;
    EXPECT_NE(said.find("rebuilt camera azimuth 35 elevation 20 distance -30 zoom 12 mode 1\n"), std::string::npos) << said;
}

// A DMX camera head in the show: raised in the programmer it takes the 3D pane over (the
// projection choices wait, the rig is seen through its own wider lens); at 0 the pane has its
// camera back.
TEST_F(ConsoleDesk, ADMXCameraHeadDrivesTheThreeDPaneWhileItIsOnOnARealDisplay) {
    if (!tool_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh test)";
    VirtualDisplay display;
    ASSERT_TRUE(display.start());
    ASSERT_NO_FATAL_FAILURE(write_layout_show(true));
    static std::string shots;
    shots = screenshot_folder();
    // The camera's channels 30-49: place and angles in the middle, room brightness full, mode 1
    // (as decoded), zoom 0 (40 degrees), on.
    auto camera = [](uint8_t on) {
        return [on] {
            const uint8_t head[20] = {128, 0, 128, 0, 32, 0, 128, 0, 128, 0, 128, 0, 255, 255, 1, 0, 0, 128, 0, on};
            for (uint32_t k = 0; k < 20; ++k) set_channel_programmer_value(30 + k, head[k], nullptr);
            send_programmer_to_engine(0);
        };
    };
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] { trigger_desk_menu("View Visualiser"); }, [] {}, [] {}, [] { print_vis_pane_projection("fitted", shots.c_str()); },
             camera(255), [] {}, [] {}, [] {}, [] { print_vis_pane_projection("camera", shots.c_str()); },
             camera(0), [] {}, [] {}, [] {}, [] { print_vis_pane_projection("given-back", shots.c_str()); }})
        steps.push_back(s);
    set_desk_child_display(display.name);
    const std::string said = run(steps);
    set_desk_child_display("");
    auto span = [&](const char* tag) {
        const size_t at = said.find(std::string(tag) + " projection ");
        const size_t s = at == std::string::npos ? at : said.find(" span ", at);
        int pixels = -1;
        if (s != std::string::npos) std::sscanf(said.c_str() + s, " span %d", &pixels);
        return pixels;
    };
    EXPECT_NE(said.find("fitted projection 0 dmx camera 0 choices 1 label Pers span "), std::string::npos) << said;
    EXPECT_NE(said.find("camera projection 17 dmx camera 1 choices 0 label Pers span "), std::string::npos) << said;
    EXPECT_NE(said.find("given-back projection 0 dmx camera 0 choices 1 label Pers span "), std::string::npos) << said;
    EXPECT_GT(span("fitted"), 3 * span("camera")) << said;
    EXPECT_GT(span("camera"), 0) << said;
    EXPECT_EQ(span("given-back"), span("fitted")) << said;
}

TEST_F(ConsoleDesk, TheVisualiserBoxShowsTheStageLightsAFullHeadsBeamAndSelectsAClickedHeadOnARealDisplay) {
    if (!tool_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh test)";
    VirtualDisplay display;
    ASSERT_TRUE(display.start());
    // The dimmer at channel 1 hangs 5 m up over the stage, beside the colour mixer at 10.
    ASSERT_NO_FATAL_FAILURE(write_layout_show());
    static std::string shots;
    shots = screenshot_folder();
    auto level = [](uint8_t v) {
        return [v] {
            set_channel_programmer_value(1, v, nullptr);
            send_programmer_to_engine(0);
        };
    };
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] { send_window_message(vis_box_window_id, message_command, command_open, 0); }, [] {}, [] {}, [] {},
             [] { print_vis_box("box-dark", shots.c_str()); }, level(255), [] {}, [] {}, [] {},
             [] { print_vis_box("box-full", shots.c_str()); },
             // A cue recorded now takes its snapshot icon from the open 3D view.
             [] { std::printf("recorded cue %d\n", record_into_cue(900, 1)); }, [] {}, [] {}, [] {},
             [] {
                 // The snapshot comes from the view's next frame: wait for its file.
                 QElapsedTimer waited;
                 waited.start();
                 auto icon_of_cue = [] { return cue_table[900] ? cue_table[900]->icon_id : 0u; };
                 while (!(icon_of_cue() && QFileInfo::exists(icon_file_path(icon_of_cue()))) && waited.elapsed() < 30000)
                     QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                 const uint32_t icon = icon_of_cue();
                 IconEntry back;
                 back.id = icon;
                 IconLibrary::loadIcon(back, true);
                 const QImage picture = back.icon.isNull() ? QImage() : back.icon.pixmap(64, 64).toImage();
                 int bright = 0;
                 for (int y = 0; y < picture.height(); ++y)
                     for (int x = 0; x < picture.width(); ++x) bright += qGray(picture.pixel(x, y)) > 120;
                 std::printf("snapshot icon %08x file %d size %dx%d bright %d\n", icon, QFileInfo::exists(icon_file_path(icon)) ? 1 : 0,
                             picture.width(), picture.height(), bright);
             },
             level(0), [] {}, [] {}, [] {},
             [] { print_vis_box("box-out", shots.c_str()); },
             // SELECT FIXTURES and a click on the dimmer's body selects it in the console.
             [] { click_vis_box_head(0, 4.9f, 0); }, [] {},
             [] { std::printf("box-click selected %u\n", selected_head_list.first ? selected_head_list.first->channel : 0u); },
             // Use old renderer: the window opens on the fixed-function path and closes the box; the
             // box opened again follows the window's renderer.
             [] { trigger_desk_menu("Use old renderer"); }, [] {}, [] {}, level(255), [] {}, [] {}, [] {},
             [] { print_vis_window("old-window", shots.c_str()); }, [] { print_vis_box("box-gone", shots.c_str()); },
             [] { send_window_message(vis_box_window_id, message_command, command_open, 0); }, [] {}, [] {}, [] {},
             [] { print_vis_box("old-box", shots.c_str()); }})
        steps.push_back(s);
    set_desk_child_display(display.name);
    const std::string said = run(steps);
    set_desk_child_display("");
    int lit[3] = {-1, -1, -1};
    const char* tags[3] = {"box-dark", "box-full", "box-out"};
    for (int i = 0; i < 3; ++i) {
        const size_t at = said.find(std::string(tags[i]) + " box VisBox view 1 started 1 stage ");
        ASSERT_NE(at, std::string::npos) << tags[i] << "\n" << said;
        int stage = 0, all = 0;
        ASSERT_EQ(std::sscanf(said.c_str() + said.find(" stage ", at), " stage %d of %d lit %d", &stage, &all, &lit[i]), 3)
            << said.substr(at, 120);
        // The stage fills much of the picture: its rear wall and floor in the dim room light.
        EXPECT_GT(stage, all / 3) << said.substr(at, 120);
        EXPECT_NE(said.find(" title VISUALISER", at), std::string::npos) << said.substr(at, 120);
    }
    // The head at full throws a beam: many more lit pixels; back at 0 they go again.
    EXPECT_GT(lit[1], lit[0] + 100) << said;
    EXPECT_LT(lit[2], lit[1] - 100) << said;
    EXPECT_NE(said.find("box-click selected 1\n"), std::string::npos) << said;
    // The cue's snapshot: an icon of the generated range, its 64 x 64 file in the show's icons,
    // the lit beam bright in it.
    const size_t snap = said.find("snapshot icon 2a");
    ASSERT_NE(snap, std::string::npos) << said;
    int bright = 0;
    ASSERT_EQ(std::sscanf(said.c_str() + said.find(" bright ", snap), " bright %d", &bright), 1);
    EXPECT_NE(said.find(" file 1 size 64x64 ", snap), std::string::npos) << said.substr(snap, 80);
    EXPECT_GT(bright, 4) << said.substr(snap, 80);
    EXPECT_NE(said.find("old-window vis open 1 mode 0 panes 1 views 1 plot 0 old 1"), std::string::npos) << said;
    EXPECT_NE(said.find("box-gone box none"), std::string::npos) << said;
    const size_t old = said.find("old-box box VisBox view 1 started 1 stage ");
    ASSERT_NE(old, std::string::npos) << said;
    int stage = 0, all = 0, oldLit = 0;
    ASSERT_EQ(std::sscanf(said.c_str() + said.find(" stage ", old), " stage %d of %d lit %d", &stage, &all, &oldLit), 3);
    EXPECT_GT(stage, all / 3) << said.substr(old, 140);
    EXPECT_GT(oldLit, lit[0] + 100) << said.substr(old, 140);   // the beam on the old renderer too
    EXPECT_NE(said.find(" renderer old ", old), std::string::npos) << said.substr(old, 140);
}

// On the old renderer as on the new, the set piece colour-linked to the RGB head hanging on it
// wears the head's colour in VISUALISER's 3D view, and goes dark with the head.
TEST_F(ConsoleDesk, AColourLinkedSetPieceWearsItsHeadsColourOnEitherRendererOnARealDisplay) {
    if (!tool_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh test)";
    VirtualDisplay display;
    ASSERT_TRUE(display.start());
    ShowFolderSpec spec;
    spec.home = home.toStdString();
    spec.layout_heads = true;
    spec.colour_linked_form = true;
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    static std::string shots;
    shots = screenshot_folder();
    auto red = [](uint8_t v) {
        return [v] {
            set_channel_programmer_value(10, v, nullptr);
            set_channel_programmer_value(11, 0, nullptr);
            set_channel_programmer_value(12, 0, nullptr);
            send_programmer_to_engine(0);
        };
    };
    const auto open_box = [] { send_window_message(vis_box_window_id, message_command, command_open, 0); };
    // The middle of the piece's face (it stands 1.5 m up, 3 m high, below the heads).
    const auto look = [](const char* tag) { return [tag] { print_vis_box_pixel(tag, 1, 3, -0.85f); }; };
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{open_box, [] {}, [] {}, red(255), [] {}, [] {}, [] {}, look("new-red"), red(0),
                                            [] {}, [] {}, [] {}, look("new-dark"),
                                            // The window opens on the fixed-function path and closes the box.
                                            [] { trigger_desk_menu("Use old renderer"); }, [] {}, [] {}, open_box, [] {},
                                            [] {}, red(255), [] {}, [] {}, [] {}, look("old-red"), red(0), [] {}, [] {},
                                            [] {}, look("old-dark"),
                                            [] { print_vis_box("old-linked", shots.c_str()); }})
        steps.push_back(s);
    set_desk_child_display(display.name);
    const std::string said = run(steps);
    set_desk_child_display("");
    EXPECT_NE(said.find("old-linked box VisBox view 1 started 1 "), std::string::npos) << said;
    EXPECT_NE(said.find(" renderer old "), std::string::npos) << said;
    for (const char* renderer : {"new", "old"}) {
        SCOPED_TRACE(renderer);
        int lit[3] = {0, 0, 0}, dark[3] = {0, 0, 0};
        const std::string on = std::string(renderer) + "-red box pixel ", off = std::string(renderer) + "-dark box pixel ";
        const size_t at = said.find(on), back = said.find(off);
        ASSERT_NE(at, std::string::npos) << said;
        ASSERT_NE(back, std::string::npos) << said;
        ASSERT_EQ(std::sscanf(said.c_str() + at + on.size(), "%d %d %d", &lit[0], &lit[1], &lit[2]), 3) << said.substr(at, 60);
        ASSERT_EQ(std::sscanf(said.c_str() + back + off.size(), "%d %d %d", &dark[0], &dark[1], &dark[2]), 3)
            << said.substr(back, 60);
        EXPECT_GT(lit[0], lit[1] + 40) << said.substr(at, 60);
        EXPECT_GT(lit[0], lit[2] + 40) << said.substr(at, 60);
        EXPECT_LT(dark[0], lit[0] - 40) << said.substr(back, 60);
    }
}

TEST_F(ConsoleDesk, ACurveDrawnInTheEditorReachesTheEngineAndClosingUnsavedKeepsTheEdits) {
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] {
                 std::printf("built-in curves %d %d\n", int(engine::es.dimmer_curves[1][200]),
                             int(engine::es.dimmer_curves[2][64]));
             },
             [] { send_window_message(curve_window_id, message_command, command_open, 0); }, [] {},
             [] { print_curve_box("opened"); }, [] { drag_curve_middle_up(); }, [] { print_curve_box("dragged"); },
             [] {
                 if (auto* box = qobject_cast<CurveBox*>(window_widget(curve_window_id))) box->buttonAction(11)->trigger(false);
             },
             [] {}, [] { print_curve_box("saved"); },
             // A click that only selects a handle lights SAVE again.
             [] { click_curve_middle(); }, [] {}, [] { print_curve_box("clicked"); },
             // A show load or a patch change sends every user curve to the engine again.
             [] { send_patch_to_engine(); }, [] {},
             [] { std::printf("after the whole patch: full input gives %d\n", int(engine::es.dimmer_curves[4][255])); },
             [] {
                 if (auto* box = qobject_cast<CurveBox*>(window_widget(curve_window_id))) box->buttonAction(3)->trigger(false);
             },
             [] { close_window_by_key(curve_window_id); }, [] {}, [] { print_curve_box("closed"); },
             [] { send_window_message(curve_window_id, message_command, command_open, 0); }, [] {},
             [] { print_curve_box("reopened"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    // The start-up posts the built-in curves: curve 1 switches at half, curve 2 at 64 is 32768 x sin(pi/4).
    EXPECT_NE(said.find("built-in curves 65535 23170"), std::string::npos) << said;
    EXPECT_NE(said.find("opened curve 1 handles 0 unsaved 0 "), std::string::npos) << said;
    EXPECT_NE(said.find("dragged curve 1 handles 3 unsaved 1 "), std::string::npos) << said;
    EXPECT_NE(said.find("clicked curve 1 handles 3 unsaved 1 "), std::string::npos) << said;
    const size_t at = said.find("saved curve 1 handles 3 unsaved 0 dimmer ");
    ASSERT_NE(at, std::string::npos) << said;
    // Input 127 of 255 on the line through (127.5, 60000): the dimmer at 50% comes out near 60000.
    const int level = std::atoi(said.c_str() + at + std::strlen("saved curve 1 handles 3 unsaved 0 dimmer "));
    EXPECT_GT(level, 59000) << said.substr(at, 80);
    EXPECT_LT(level, 60000) << said.substr(at, 80);
    EXPECT_NE(said.find("after the whole patch: full input gives 65535"), std::string::npos) << said;
    // Closed with an added, unsaved handle: hidden, nothing asked; opened again, the same edits.
    EXPECT_NE(said.find("closed curve 1 handles 4 unsaved 1 dimmer "), std::string::npos) << said;
    EXPECT_EQ(said.find("question Save changes to curve?"), std::string::npos) << said;
    EXPECT_NE(said.find("reopened curve 1 handles 4 unsaved 1 "), std::string::npos) << said;
}

// Without a report server set, both update entries of the Tools menu reach the report server
// client through SETUP, which says that no server is set; the software update first says what it
// asks for.
TEST_F(ConsoleDesk, ToolsUpdateSoftwareAndUpdateHeadsAskTheReportServer) {
    std::vector<DeskStep> steps = past_the_splash();
    steps.push_back([] { trigger_desk_menu("Update Software"); });
    // Update Heads once the heads library has finished expanding after the start (until then it
    // rightly asks the operator to wait); a loaded machine may show the answer a few passes later.
    static bool asked_heads;
    asked_heads = false;
    for (int k = 0; k < 40; ++k)
        steps.push_back([] {
            if (!asked_heads && !head_library_job_busy()) {
                trigger_desk_menu("Update Heads");
                asked_heads = true;
            }
        });
    const std::string said = run(steps);
    const size_t asked = said.find("Message: Requesting latest stable version");
    ASSERT_NE(asked, std::string::npos) << said;
    const size_t first = said.find("Message: No report server is set", asked);
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_NE(said.find("Message: No report server is set", first + 1), std::string::npos) << "Update Heads: " << said;
}

std::vector<ConvertVZFDialog*> converters() {
    std::vector<ConvertVZFDialog*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<ConvertVZFDialog*>(w)) out.push_back(c);
    return out;
}

// Tools, VZF Converter in the started console: the movie typed into its file dialog becomes a
// 20 by 20 VZF movie of the data folder's movie folder, and the converter says so.
TEST_F(ConsoleDesk, TheVzfConverterMakesAMovieForThePixelMaps) {
    const QString clip = home + "/clip.mov";
    ASSERT_EQ(QProcess::execute("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25",
                                           "-t", "1", "-c:v", "mjpeg", clip}),
              0);
    std::vector<DeskStep> steps = past_the_splash();
    // Out of the step runner's own call, so its later steps run inside the file dialog's loop.
    steps.push_back([] { QTimer::singleShot(0, [] { trigger_desk_menu("VZF Converter"); }); });
    steps.push_back([] {});
    steps.push_back([clip] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        std::printf("vzf dialog %s\n", d->windowTitle().toUtf8().constData());
        if (auto* name = d->findChild<QLineEdit*>("fileNameEdit")) name->setText(clip);
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    });
    steps.push_back([] {});
    steps.push_back([] {
        for (ConvertVZFDialog* c : converters()) {
            std::printf("vzf converter %s\n", c->windowTitle().toUtf8().constData());
            for (QPushButton* b : c->findChildren<QPushButton*>())
                if (b->text() == "Convert") b->click();
        }
    });
    for (int again = 0; again < 12; ++again) {
        steps.push_back([] {});
        steps.push_back([] {
            for (ConvertVZFDialog* c : converters())
                if (auto* m = c->findChild<QLabel*>("messageBox"))
                    std::printf("vzf says [%s]\n", m->text().simplified().toUtf8().constData());
        });
    }
    const std::string said = run(steps, 60s);
    EXPECT_NE(said.find("vzf dialog Convert to VZF file"), std::string::npos) << said;
    EXPECT_NE(said.find("vzf converter Convert to VZF : " + clip.toStdString()), std::string::npos) << said;
    EXPECT_NE(said.find("VZF conversion complete"), std::string::npos) << said;
    QFile movie(home + "/Documents/Corvane/show/movies/movie001-001.vzf");
    ASSERT_TRUE(movie.open(QIODevice::ReadOnly)) << said;
    VZFLayout layout;
    ASSERT_TRUE(read_vzf_layout(movie.read(54), uint64_t(movie.size()), &layout));
    EXPECT_EQ(layout.width, 20);
    EXPECT_EQ(layout.height, 20);
    EXPECT_EQ(layout.framesPresent, 25u);
}

// The basic media package in the started console: with no media and the package host set,
// starting the player offers the download once its OpenGL check has passed; Yes fetches the five
// clips over HTTPS from a local server whose certificate only the test trusts, and installs each whole.
TEST_F(ConsoleDesk, TheBasicMediaPackageIsFetchedOverHttpsAndInstalledOnARealDisplay) {
    if (!tool_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh test)";
    VirtualDisplay display;
    ASSERT_TRUE(display.start());
    const QString served = home + "/served", data = home + "/Documents/Corvane";
    ASSERT_TRUE(QDir().mkpath(served + "/files") && QDir().mkpath(data));
    const QString cert = home + "/server.pem", key = home + "/server.key";
    ASSERT_EQ(QProcess::execute("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                                            "-subj", "/CN=127.0.0.1", "-days", "2", "-addext", "subjectAltName=IP:127.0.0.1"}),
              0);
    std::vector<QByteArray> clips;
    for (int i = 0; i < basic_media_entries; ++i) {
        clips.push_back(QByteArray(30000 + 100 * i, char('a' + i)));
        QFile f(served + "/files/" + basic_media_package[i].serverFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(qCompress(clips.back()).mid(4));   // past Qt's length prefix: one zlib stream
    }
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess server;
    server.start("python3", {"-c",
                             "import http.server, ssl, sys, os\n"
                             "os.chdir(sys.argv[1])\n"
                             "h = http.server.HTTPServer(('127.0.0.1', int(sys.argv[2])), http.server.SimpleHTTPRequestHandler)\n"
                             "c = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
                             "c.load_cert_chain(sys.argv[3], sys.argv[4])\n"
                             "h.socket = c.wrap_socket(h.socket, server_side=True)\n"
                             "h.serve_forever()\n",
                             served, QString::number(port), cert, key});
    ASSERT_TRUE(server.waitForStarted(5000));
    bool up = false;
    for (int i = 0; i < 200 && !up; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        up = s.waitForConnected(50);
        if (!up) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(up);
    {
        QFile ini(data + "/media_package.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[General]\nhost=127.0.0.1:%1\n").arg(port).toUtf8());
    }
    std::vector<DeskStep> steps = past_the_splash();
    steps.push_back([cert] {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(cert));
        QSslConfiguration::setDefaultConfiguration(tls);
        QTimer::singleShot(0, [] { trigger_desk_menu("&View Media Output"); });
    });
    steps.push_back([] {});
    steps.push_back([] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::printf("offer [%s]\n", box->text().toUtf8().constData());
            if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->click();
        }
    });
    for (int again = 0; again < 20; ++again) steps.push_back([] {});
    // The downloads' temporaries went to the working folder, and went again.
    steps.push_back([] { std::printf("temporaries %d\n", int(QDir::current().entryList({"download*.tmp"}, QDir::Files).size())); });
    set_desk_child_display(display.name);
    const std::string said = run(steps, 60s);
    set_desk_child_display("");
    server.terminate();
    server.waitForFinished(3000);
    EXPECT_NE(said.find("offer [<center><b>You do not have any media installed</b></center>]"), std::string::npos) << said;
    for (int i = 0; i < basic_media_entries; ++i) {
        QFile f(data + "/" + basic_media_package[i].installedAs);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << basic_media_package[i].installedAs << said;
        EXPECT_EQ(f.readAll(), clips[size_t(i)]) << basic_media_package[i].installedAs;
    }
    EXPECT_FALSE(QFile::exists(data + "/show/media/001/001_Test_card.png")) << "a clip took its place";
    EXPECT_NE(said.find("temporaries 0"), std::string::npos) << said;
}

// With no media and no package file the offer comes all the same; No installs the test card the
// console put into its data folder at the start (no word of a broken installation), and the
// player starts.
TEST_F(ConsoleDesk, WithNoMediaAndNoPackageFileNoInstallsTheShippedTestCardOnARealDisplay) {
    if (!tool_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh test)";
    VirtualDisplay display;
    ASSERT_TRUE(display.start());
    const QString data = home + "/Documents/Corvane";
    ASSERT_TRUE(QDir().mkpath(data));
    std::vector<DeskStep> steps = past_the_splash();
    steps.push_back([] { QTimer::singleShot(0, [] { trigger_desk_menu("&View Media Output"); }); });
    for (int i = 0; i < 30; ++i)
        steps.push_back([] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (QAbstractButton* no = box->button(QMessageBox::No)) {
                std::printf("offer [%s]\n", box->text().toUtf8().constData());
                no->click();
            } else if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                std::printf("problem [%s]\n", box->text().toUtf8().constData());
                ok->click();
            }
        });
    set_desk_child_display(display.name);
    const std::string said = run(steps, 60s);
    set_desk_child_display("");
    EXPECT_NE(said.find("offer [<center><b>You do not have any media installed</b></center>]"), std::string::npos) << said;
    EXPECT_EQ(said.find("problem ["), std::string::npos) << said;
    const QImage card(data + "/show/media/001/001_Test_card.png");
    EXPECT_EQ(card.size(), QSize(768, 576)) << "the shipped card in library 1";
}

// When the test card cannot be written in library 1 (a folder stands in its place), No tells the
// operator so, instead of starting the player with nothing to show and no word why; the player
// starts all the same.
TEST_F(ConsoleDesk, ATestCardThatCannotBeWrittenIsToldAfterNoOnARealDisplay) {
    if (!tool_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh test)";
    VirtualDisplay display;
    ASSERT_TRUE(display.start());
    const QString data = home + "/Documents/Corvane";
    ASSERT_TRUE(QDir().mkpath(data + "/show/media/001/001_Test_card.png/held"));
    std::vector<DeskStep> steps = past_the_splash();
    steps.push_back([] { QTimer::singleShot(0, [] { trigger_desk_menu("&View Media Output"); }); });
    for (int i = 0; i < 30; ++i)
        steps.push_back([] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (QAbstractButton* no = box->button(QMessageBox::No)) {
                std::printf("offer [%s]\n", box->text().toUtf8().constData());
                no->click();
            } else if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                std::printf("problem [%s]\n", box->text().toUtf8().constData());
                ok->click();
            }
        });
    steps.push_back([] {
        Player* p = Player::instance(false);
        std::printf("player set up %d\n", int(p && p->isSetUp()));
    });
    set_desk_child_display(display.name);
    const std::string said = run(steps, 60s);
    set_desk_child_display("");
    EXPECT_NE(said.find("offer [<center><b>You do not have any media installed</b></center>]"), std::string::npos) << said;
    EXPECT_NE(said.find("problem [The test picture could not be installed: " + data.toStdString() +
                        "/show/media/001/001_Test_card.png could not be written."),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("player set up 1"), std::string::npos) << said;
}

// The answer to the offer at a first start, and what the next start makes of it: No installs the
// test card, which the next start finds in library 1 and offers nothing; Skip installs nothing,
// so the next start offers again. Either way the player starts.
TEST_F(ConsoleDesk, TheBasicMediaOfferAfterNoOrSkipAtTheNextStartOnARealDisplay) {
    if (!tool_on_path("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh test)";
    struct Case {
        const char* answer;
        bool card_installed, offered_again;
    };
    for (const Case& c : {Case{"No", true, false}, Case{"Skip", false, true}}) {
        SCOPED_TRACE(c.answer);
        const QString data = home + "/Documents/Corvane";
        ASSERT_TRUE(QDir(data).removeRecursively() || !QDir(data).exists());
        ASSERT_TRUE(QDir().mkpath(data + "/show/media/003"));
        QImage card(64, 48, QImage::Format_RGB32);
        card.fill(Qt::darkCyan);
        ASSERT_TRUE(card.save(data + "/show/media/003/036_Philips_PM5544.png"));
        VirtualDisplay display;
        ASSERT_TRUE(display.start());
        const auto start = [&](const std::string& answer) {
            std::vector<DeskStep> steps = past_the_splash();
            steps.push_back([] { QTimer::singleShot(0, [] { trigger_desk_menu("&View Media Output"); }); });
            for (int i = 0; i < 25; ++i)
                steps.push_back([answer] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    if (!box) return;
                    std::printf("box [%s]\n", box->text().toUtf8().constData());
                    for (QAbstractButton* b : box->buttons())
                        if (b->text().remove('&') == QString::fromStdString(answer) || box->buttons().size() == 1)
                            return b->click();
                });
            steps.push_back([] {
                Player* p = Player::instance(false);
                std::printf("player set up %d\n", int(p && p->isSetUp()));
            });
            set_desk_child_display(display.name);
            const std::string said = run(steps, 60s);
            set_desk_child_display("");
            return said;
        };
        const std::string first = start(c.answer);
        EXPECT_NE(first.find("box [<center><b>You do not have any media installed</b></center>]"), std::string::npos)
            << first;
        EXPECT_EQ(first.find("The installation appears to be broken"), std::string::npos) << first;
        EXPECT_NE(first.find("player set up 1"), std::string::npos) << first;
        EXPECT_EQ(QFile::exists(data + "/show/media/001/001_Test_card.png"), c.card_installed);
        const std::string next = start("Skip");
        EXPECT_EQ(next.find("box [") != std::string::npos, c.offered_again) << next;
        EXPECT_NE(next.find("player set up 1"), std::string::npos) << next;
    }
}

namespace {

void print_pb1(const char* tag) {
    std::printf("%s confirm %d [%s] pb1 %s\n", tag, int(confirm_dialog_state.open), confirm_dialog_state.question,
                page_table[1].stacks[0] ? "loaded" : "empty");
}

}  // namespace

// REMOVE and PB1's select key ask first; YES in the confirmation takes the stack off PB1.
TEST_F(ConsoleDesk, RemoveOnAPlaybackAsksAndYesInTheConfirmationRemovesItsStack) {
    ShowFolderSpec spec;   // the cue-cycle show: one cue on PB1 of page 1
    spec.home = home.toStdString();
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] {
                 press_panel_key(key_remove);
                 press_panel_key(key_select_1);
             },
             [] {}, [] { print_pb1("asked"); },
             [] { post_window_message(confirm_dialog_id, message_command, command_key, dialog_key_pressed_bit | 'Y'); },
             [] {}, [] { print_pb1("answered"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    EXPECT_NE(said.find("asked confirm 1 [Remove Cue Stack?  Press playback select or YES] pb1 loaded"), std::string::npos)
        << said;
    EXPECT_NE(said.find("answered confirm 0 [Remove Cue Stack?  Press playback select or YES] pb1 empty"), std::string::npos)
        << said;
}

// With "Delete Cue Stacks on remove Playbacks" on, REMOVE on PB1 deletes the stack PB1 has loaded:
// the playback lets go of it first, so nothing reads the freed stack.
TEST_F(ConsoleDesk, RemoveOnALoadedPlaybackDeletesItsStackWhenStacksGoWithPlaybacks) {
    ShowFolderSpec spec;   // the cue-cycle show: one cue on PB1 of page 1
    spec.home = home.toStdString();
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    std::vector<DeskStep> steps = past_the_splash();
    auto print_stacks = [](const char* tag) {
        uint32_t stored = 0;
        for (uint32_t n = 1; n <= max_cue_stack_number; ++n) stored += cue_stack_table[n] != nullptr;
        std::printf("%s pb1 %s loaded %s stored %u\n", tag, page_table[1].stacks[0] ? "assigned" : "empty",
                    playback_state.stack[0] ? "yes" : "no", stored);
    };
    for (DeskStep s : std::vector<DeskStep>{
             [print_stacks] {
                 set_setup_value(60, 1);   // SETUP: Delete Cue Stacks on remove Playbacks
                 print_stacks("before");
                 press_panel_key(key_remove);
                 press_panel_key(key_select_1);
             },
             [] {},
             [] { post_window_message(confirm_dialog_id, message_command, command_key, dialog_key_pressed_bit | 'Y'); },
             [] {}, [print_stacks] { print_stacks("after"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    EXPECT_NE(said.find("before pb1 assigned loaded yes stored 1"), std::string::npos) << said;
    EXPECT_NE(said.find("after pb1 empty loaded no stored 0"), std::string::npos) << said;
}

// SET and PB1's select key with nothing typed ask for the name; the keyboard's Enter on the
// global window names PB1's stack.
TEST_F(ConsoleDesk, SetOnAPlaybackWithNothingTypedNamesItsStackFromTheKeyboard) {
    ShowFolderSpec spec;
    spec.home = home.toStdString();
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    std::vector<DeskStep> steps = past_the_splash();
    auto print_name = [](const char* tag) {
        const CueStack* s = page_table[1].stacks[0];
        std::printf("%s keyboard %d [%s] name [%s]\n", tag, int(keyboard_dialog_state.open), keyboard_dialog_state.prompt,
                    s ? s->name : "<none>");
    };
    for (DeskStep s : std::vector<DeskStep>{
             [] {
                 set_command_line_text("");
                 press_panel_key(key_set);
                 press_panel_key(key_select_1);
             },
             [] {}, [print_name] { print_name("asked"); },
             [] {
                 set_command_line_text("Finale");
                 post_window_message(109, message_command, command_key, int(key_press | key_enter));
             },
             [] {}, [print_name] { print_name("named"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    EXPECT_NE(said.find("asked keyboard 1 [Enter text for naming playback]"), std::string::npos) << said;
    EXPECT_NE(said.find("named keyboard 0 [") , std::string::npos) << said;
    EXPECT_NE(said.find("name [Finale]"), std::string::npos) << said;
}

// A thread that may not touch Qt leaves its error in the message record; the command line on the
// panel shows it by the next "check comment" stage, highlighted.
TEST_F(ConsoleDesk, AWorkersMessageReachesTheCommandLineAtTheCheckCommentStage) {
    std::vector<DeskStep> steps = past_the_splash();
    auto print_line = [](const char* tag) {
        auto* line = qobject_cast<CommandButton*>(window_widget(command_button_id));
        std::printf("%s line [%s] error %d\n", tag, line ? line->messageText().toUtf8().constData() : "<none>",
                    line && line->errorExpiry() != 0 ? 1 : 0);
    };
    for (DeskStep s : std::vector<DeskStep>{
             [] { std::thread([] { set_command_line_message("Copy to USB failed", true); }).join(); }, [] {}, [] {},
             [print_line] { print_line("shown"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    EXPECT_NE(said.find("shown line [Copy to USB failed] error 1"), std::string::npos) << said;
}

// SETUP's PROG MODE: the question, then the mode chosen from its list sets the options.
TEST_F(ConsoleDesk, ProgModeAsksThenTheChosenModeSetsTheOptions) {
    std::vector<DeskStep> steps = past_the_splash();
    auto print_mode = [](const char* tag) {
        std::printf("%s confirm %d select %d [%s] tracking %u fan %u message [%s]\n", tag, int(confirm_dialog_state.open),
                    int(select_dialog_state.open), select_dialog_state.prompt,
                    setup_value(setup_option_id("Programmer tracking")), setup_value(setup_option_id("Fan mode")),
                    current_command_line_message().text.c_str());
    };
    for (DeskStep s : std::vector<DeskStep>{
             [] { run_setup_action(0x40035, 0, 0); }, [] {},
             [] { post_window_message(confirm_dialog_id, message_command, command_key, dialog_key_pressed_bit | 'Y'); },
             [] {}, [print_mode] { print_mode("asked"); },
             [] {
                 set_command_line_text("3");   // Corvane II
                 post_window_message(setup_window_id, message_command, command_key, int(key_press | key_enter));
             },
             [] {}, [print_mode] { print_mode("chosen"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    EXPECT_NE(said.find("asked confirm 0 select 1 [Select console mode]"), std::string::npos) << said;
    EXPECT_NE(said.find("chosen confirm 0 select 0 [Select console mode] tracking 1 fan 1 message [Corvane II mode set.]"),
              std::string::npos)
        << said;
}

namespace {

// A cell of a console window as it is drawn now: its lines joined by "|".
std::string drawn_cell_text(int id, uint32_t row, uint32_t column) {
    ConsoleWindow* w = console_window(id);
    if (!w || w->columns == 0) return "<no window>";
    const uint32_t item = row * w->columns + column;
    window_scroll_to(id, item);
    redraw_window(id, true);
    if (!w->cells || item < w->first_item || item - w->first_item >= w->cell_count) return "<not drawn>";
    const WindowCell& c = w->cells[item - w->first_item];
    std::string text;
    for (const char* line : {c.text1, c.text2, c.text3}) {
        if (!line[0]) continue;
        if (!text.empty()) text += "|";
        text += line;
    }
    return text;
}

// SET on a cell of SETUP: the cursor on it, the text typed, Enter.
void set_setup_cell(uint32_t row, uint32_t column, const char* typed) {
    window_scroll_to(setup_window_id, row * console_window(setup_window_id)->columns + column);
    command_state.set_prompted = 0;
    command_mode = mode_set;
    set_command_line_text(typed);
    post_window_message(setup_window_id, message_command, command_key, int(key_press | key_enter));
}

void print_wing_one(const char* tag) {
    std::printf("%s type [%s] lower [%s] upper [%s] mode [%s]\n", tag, drawn_cell_text(setup_window_id, 1, 1).c_str(),
                drawn_cell_text(setup_window_id, 1, 3).c_str(), drawn_cell_text(setup_window_id, 2, 3).c_str(),
                drawn_cell_text(setup_window_id, 1, 6).c_str());
}

}  // namespace

// SETUP's Wings view sets a wing's type, and the started console's playbacks follow it: a Halvard
// wing's two halves hold fifteen playbacks each.
TEST_F(ConsoleDesk, TheWingTypeSetInSetupShapesTheWingsPlaybacks) {
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] { press_desk_shortcut('S'); }, [] {},
             [] { post_window_message(setup_window_id, message_command, command_layout_value, setup_view_wings); },
             [] {}, [] { print_wing_one("before"); },
             [] { set_setup_cell(1, 1, "7"); }, [] {}, [] { print_wing_one("halvard"); },
             [] { set_setup_cell(1, 1, "2"); }, [] {}, [] { print_wing_one("fendral"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    EXPECT_NE(said.find("before type [No Wing] lower [Lower PB11..PB22] upper [Upper PB23..PB34]"), std::string::npos)
        << said;
    EXPECT_NE(said.find("halvard type [Halvard Wing] lower [Lower PB11..PB25] upper [Upper PB26..PB40]"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("fendral type [Fendral/Caddon] lower [Lower PB11..PB22] upper [Upper PB23..PB34]"),
              std::string::npos)
        << said;
}

// A wing first made a DMX-input wing on a fresh console reads a whole wing's 24 channels, and the
// engine watches them.
TEST_F(ConsoleDesk, AWingMadeADmxInputWingReadsTwentyFourChannels) {
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] { press_desk_shortcut('S'); }, [] {},
             [] { post_window_message(setup_window_id, message_command, command_layout_value, setup_view_wings); },
             [] {}, [] { set_setup_cell(1, 1, "1"); }, [] {},
             [] {
                 std::printf("dmx in type [%s] chans [%s] watched %u\n", drawn_cell_text(setup_window_id, 1, 1).c_str(),
                             drawn_cell_text(setup_window_id, 1, 9).c_str(),
                             unsigned(engine::control_surface().wing_fader_count[0]));
             }})
        steps.push_back(s);
    const std::string said = run(steps);
    EXPECT_NE(said.find("dmx in type [DMX Input] chans [24] watched 24"), std::string::npos) << said;
}

namespace {

// Monitor 2's row of SETUP's Monitors view as drawn: status, resolution, touch slot and type, left,
// top, width and height.
void print_second_monitor(const char* tag) {
    std::string row;
    for (uint32_t column : {1u, 3u, 4u, 5u, 6u, 7u, 8u, 9u}) row += "[" + drawn_cell_text(setup_window_id, 1, column) + "]";
    std::printf("%s monitor %s\n", tag, row.c_str());
}

std::vector<DeskStep> in_setup_monitors(std::vector<DeskStep> actions) {
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] { press_desk_shortcut('S'); }, [] {},
             [] { post_window_message(setup_window_id, message_command, command_layout_value, setup_view_monitors); },
             [] {}})
        steps.push_back(s);
    for (DeskStep& a : actions) steps.push_back(std::move(a));
    return steps;
}

}  // namespace

// What the operator sets in SETUP's Monitors view is there again when the console starts next on
// the same data folder: the monitor's resolution, place and size, its status and its touch
// controller.
TEST_F(ConsoleDesk, TheMonitorsSetInSetupAreBackAfterARestart) {
    const std::string first = run(in_setup_monitors({
        [] { print_second_monitor("before"); },
        [] { set_setup_cell(1, 3, "15"); }, [] {},   // 1920x1080
        [] { set_setup_cell(1, 6, "-1930"); }, [] {}, [] { set_setup_cell(1, 7, "40"); }, [] {},
        [] { set_setup_cell(1, 9, "1050"); }, [] {}, [] { set_setup_cell(1, 1, "E"); }, [] {},
        [] { set_setup_cell(1, 4, "3"); }, [] {}, [] { set_setup_cell(1, 5, "32768"); }, [] {},
        [] { print_second_monitor("set"); }}));
    const std::string edited = "monitor [Enabled][1920x1080][Touch 3][Swap X/Y][-1930][40][1920][1050]";
    EXPECT_NE(first.find("set " + edited), std::string::npos) << first;
    EXPECT_EQ(first.find("before " + edited), std::string::npos) << first;
    const std::string second = run(in_setup_monitors({[] { print_second_monitor("again"); }}));
    EXPECT_NE(second.find("again " + edited), std::string::npos) << second;
}

namespace {

// SET with nothing typed on the value of a SETUP option in the "All" tab: the option's prompt
// opens (its list, or the keyboard with its text).
void ask_setup_option(const char* name) {
    const int row = setup_option_index(setup_option_id(name)) - setup_settings_tab_rows(11).first;
    window_scroll_to(setup_window_id, uint32_t(row) * console_window(setup_window_id)->columns + 1);
    command_state.set_prompted = 0;
    command_mode = mode_set;
    set_command_line_text("");
    post_window_message(setup_window_id, message_command, command_key, int(key_press | key_enter));
}

// What SETUP asks with and what the option holds now, as "<tag> select <open> [<prompt>] <count>
// keyboard <open> [<prompt>] value [<shown>]".
void print_setup_prompt(const char* tag, const char* name) {
    char shown[40];
    format_setup_option(setup_option_index(setup_option_id(name)), shown);
    std::printf("%s select %d [%s] %d keyboard %d [%s] value [%s]\n", tag, int(select_dialog_state.open),
                select_dialog_state.prompt, int(select_dialog_state.count), int(keyboard_dialog_state.open),
                keyboard_dialog_state.prompt, shown);
}

}  // namespace

// SETUP's options chosen on the screen, one of each kind, and what each then does: a text (the
// show folder a save goes to), a list (the scroll bars of the windows) and a 32-bit list (Simple
// mode, which SETUP's DMX view then refuses its buttons for).
TEST_F(ConsoleDesk, SetupOptionsChosenOnTheScreenTakeEffect) {
    std::vector<DeskStep> steps = past_the_splash();
    steps.push_back([] {
        QDir folder(QString::fromUtf8(show_dir_path()));
        folder.cdUp();
        std::printf("made %d\n", int(folder.mkpath("deskshows")));
    });
    steps.push_back([] { press_desk_shortcut('S'); });
    // The heads library may still be expanding after the start; SETUP's show steps wait for it.
    static bool ready;
    ready = false;
    for (int k = 0; k < 40; ++k)
        steps.push_back([] {
            if (ready || head_library_job_busy() || current_window_id() != setup_window_id) return;
            post_window_message(setup_window_id, message_command, command_column_header, 11);   // "All"
            ready = true;
        });
    auto select = [](int index) {
        return [index] { post_window_message(select_dialog_id, message_command, command_key, dialog_key_pressed_bit | ('0' + index)); };
    };
    for (DeskStep s : std::vector<DeskStep>{
             [] { ask_setup_option("Show file path"); }, [] {},
             [] { print_setup_prompt("path asked", "Show file path"); },
             [] {
                 set_command_line_text("deskshows");   // typed over the current text
                 post_window_message(keyboard_dialog_id, message_command, command_key, dialog_key_pressed_bit | dialog_key_enter);
             },
             [] {}, [] { print_setup_prompt("path chosen", "Show file path"); },
             [] { run_setup_action(0x40011, 1, 0); }, [] {},   // SAVE SHOW asks for the name
             [] {
                 set_command_line_text("deskjob");
                 post_window_message(keyboard_dialog_id, message_command, command_key, dialog_key_pressed_bit | dialog_key_enter);
             },
             [] {},
             [] { ask_setup_option("Scroll bars"); }, [] {},
             [] { print_setup_prompt("bars asked", "Scroll bars"); }, select(2), [] {},
             [] { redraw_window(setup_window_id, true); }, [] {},
             [] {
                 print_setup_prompt("bars chosen", "Scroll bars");
                 std::printf("bars width %d\n", int(console_window(setup_window_id)->scroll_bar_width));
             },
             [] { ask_setup_option("Console mode (advanced settings)"); }, [] {},
             [] { print_setup_prompt("mode asked", "Console mode (advanced settings)"); }, select(1), [] {},
             [] { print_setup_prompt("mode chosen", "Console mode (advanced settings)"); },
             [] { post_window_message(setup_window_id, message_command, command_layout_value, setup_view_dmx); }, [] {},
             [] {
                 clear_command_line_message();
                 click_desk_widget(204);
             },
             [] {}, [] { std::printf("dmx button [%s]\n", current_command_line_message().text.c_str()); }})
        steps.push_back(s);
    const std::string said = run(steps, 90s);
    EXPECT_NE(said.find("made 1"), std::string::npos) << said;
    EXPECT_NE(said.find("path asked select 0 [] 0 keyboard 1 [Set \"Show file path\"] value [show]"), std::string::npos) << said;
    EXPECT_NE(said.find("path chosen select 0 [] 0 keyboard 0"), std::string::npos) << said;
    EXPECT_NE(said.find("value [deskshows]"), std::string::npos) << said;
    EXPECT_TRUE(QFile::exists(home + "/Documents/Corvane/deskshows/deskjob.shw")) << said;
    EXPECT_NE(said.find("bars asked select 1 [Set \"Scroll bars\"] 3 keyboard 0"), std::string::npos) << said;
    EXPECT_NE(said.find("bars chosen select 0"), std::string::npos) << said;
    EXPECT_NE(said.find("value [Wide scroll bars]"), std::string::npos) << said;
    EXPECT_NE(said.find("bars width 20"), std::string::npos) << said;
    EXPECT_NE(said.find("mode asked select 1 [Set \"Console mode (advanced settings)\"] 3"), std::string::npos) << said;
    EXPECT_NE(said.find("value [Simple]"), std::string::npos) << said;
    EXPECT_NE(said.find("dmx button [Not supported in Simple Mode]"), std::string::npos) << said;
}

// The grand master pulled to 0, then given "No function" in SETUP: the stage comes up at once,
// with the fader still at 0.
TEST_F(ConsoleDesk, AGrandMasterGivenNoFunctionLetsTheStageUpAtOnce) {
    std::vector<DeskStep> steps = past_the_splash();
    auto print_master = [](const char* tag) {
        return [tag] { std::printf("%s grand master %d\n", tag, int(engine::control_surface().grand_master_level)); };
    };
    steps.push_back([] { post_main_fader(grand_master_fader, 0); });
    steps.push_back([] {});
    steps.push_back(print_master("pulled"));
    steps.push_back([] { press_desk_shortcut('S'); });
    static bool ready;
    ready = false;
    for (int k = 0; k < 40; ++k)
        steps.push_back([] {
            if (ready || head_library_job_busy() || current_window_id() != setup_window_id) return;
            post_window_message(setup_window_id, message_command, command_column_header, 11);   // "All"
            ready = true;
        });
    for (DeskStep s : std::vector<DeskStep>{
             [] { ask_setup_option("Grand master function"); }, [] {},
             [] { print_setup_prompt("function asked", "Grand master function"); },
             [] { post_window_message(select_dialog_id, message_command, command_key, dialog_key_pressed_bit | '4'); },
             [] {}, [] {}, [] { print_setup_prompt("function chosen", "Grand master function"); },
             print_master("no function")})
        steps.push_back(s);
    const std::string said = run(steps, 90s);
    EXPECT_NE(said.find("pulled grand master 0"), std::string::npos) << said;
    EXPECT_NE(said.find("value [No function]"), std::string::npos) << said;
    EXPECT_NE(said.find("no function grand master 256"), std::string::npos) << said;
}

namespace {

// The two spots' colour channels (heads 5 and 6).
constexpr uint32_t spot_colour[] = {spot_channel + 6, spot_channel + spot_channel_step + 6};

bool colour_palette_holds(uint16_t number, uint32_t channel) {
    Palette** slot = palette_slot(palette_id(3, number));
    for (uint32_t i = 0; slot && *slot && i < (*slot)->entry_count; ++i)
        if ((*slot)->entries[i].channel == channel) return true;
    return false;
}

// Colour palette `number` recorded with both spots' colours in the programmer and only the first
// spot selected.
void record_colour_from_first_spot(uint16_t number) {
    ::clear_programmer(0, true);
    for (uint32_t ch : spot_colour) {
        deselect_all_heads();
        select_head(ch);
        set_channel_programmer_value(ch, 40, nullptr);
    }
    deselect_all_heads();
    select_head(spot_colour[0]);
    record_palette_entry(palette_id(3, number), palette_type_attributes(3), false);
    ::clear_programmer(0, true);
}

void print_programming(const char* tag) {
    std::printf("%s col1 %d %d col2 %d %d tracking %d recalculate %d message [%s]\n", tag,
                int(colour_palette_holds(1, spot_colour[0])), int(colour_palette_holds(1, spot_colour[1])),
                int(colour_palette_holds(2, spot_colour[0])), int(colour_palette_holds(2, spot_colour[1])),
                int(setup_value(setup_option_id("Programmer tracking"))),
                int((stack_defaults.multi.option_a & 0x200000) != 0), current_command_line_message().text.c_str());
}

}  // namespace

// SETUP's programming options take hold as they are chosen: "Expand Palettes to same head type"
// spreads the palettes already recorded to the other heads of their type, "Recording to Palettes"
// decides the next record, and "Programmer tracking" sets the cue-stack defaults with its word.
TEST_F(ConsoleDesk, ProgrammingOptionsChosenInSetupTakeHoldAtOnce) {
    ShowFolderSpec spec;
    spec.home = home.toStdString();
    spec.spots = 2;
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    std::vector<DeskStep> steps = past_the_splash();
    steps.push_back([] { record_colour_from_first_spot(1); });
    steps.push_back([] { print_programming("recorded"); });
    steps.push_back([] { press_desk_shortcut('S'); });
    static bool ready;
    ready = false;
    for (int k = 0; k < 40; ++k)
        steps.push_back([] {
            if (ready || head_library_job_busy() || current_window_id() != setup_window_id) return;
            post_window_message(setup_window_id, message_command, command_column_header, 11);   // "All"
            ready = true;
        });
    auto choose = [](const char* option, int index) {
        return std::vector<DeskStep>{
            [option] { ask_setup_option(option); }, [] {},
            [index] { post_window_message(select_dialog_id, message_command, command_key, dialog_key_pressed_bit | ('0' + index)); },
            [] {}, [] {}};
    };
    for (DeskStep s : choose("Expand Palettes to same head type", 1)) steps.push_back(s);
    steps.push_back([] { print_programming("expanded"); });
    for (DeskStep s : choose("Recording to Palettes", 1)) steps.push_back(s);
    // A palette that spreads anyway would hide what the record took.
    steps.push_back([] { set_setup_value(setup_option_id("Expand Palettes to same head type"), 0); });
    steps.push_back([] {});
    steps.push_back([] { record_colour_from_first_spot(2); });
    for (DeskStep s : choose("Programmer tracking", 1)) steps.push_back(s);
    steps.push_back([] { print_programming("tracking"); });
    const std::string said = run(steps, 90s);
    EXPECT_NE(said.find("recorded col1 1 0 col2 0 0 tracking 0 recalculate 0"), std::string::npos) << said;
    EXPECT_NE(said.find("expanded col1 1 1"), std::string::npos) << said;
    EXPECT_NE(said.find("tracking col1 1 1 col2 1 1 tracking 1 recalculate 1 "
                        "message [Tracking on (cue stack default parameters modified)]"),
              std::string::npos)
        << said;
}

// On the Ostrel panel (the on-screen surface is wing 1) a Halvard wing may stay on wing 1 only as a
// Cv223: a console mode changed in SETUP takes it off at once, as entering the panel would.
TEST_F(ConsoleDesk, TheConsoleModeChosenInSetupReachesTheOstrelPanel) {
    constexpr uint32_t halvard_wing = 0x800;
    std::vector<DeskStep> steps = past_the_splash();
    steps.push_back([] {
        set_setup_value(opt_console_mode, 2);   // "Ostrel as Cv223"
        wing_setup_word[0] |= halvard_wing;
        select_ostrel_panel_mode(PANEL_FULL_OSTREL);
    });
    steps.push_back([] {});
    steps.push_back([] { std::printf("cv223 wing1 %x\n", unsigned(wing_setup_word[0] & halvard_wing)); });
    steps.push_back([] { press_desk_shortcut('S'); });
    static bool ready;
    ready = false;
    for (int k = 0; k < 40; ++k)
        steps.push_back([] {
            if (ready || head_library_job_busy() || current_window_id() != setup_window_id) return;
            post_window_message(setup_window_id, message_command, command_column_header, 11);   // "All"
            ready = true;
        });
    for (DeskStep s : std::vector<DeskStep>{
             [] { ask_setup_option("Console mode (advanced settings)"); }, [] {},
             [] { post_window_message(select_dialog_id, message_command, command_key, dialog_key_pressed_bit | '0'); },
             [] {}, [] {},
             [] {
                 std::printf("normal wing1 %x panel %d message [%s]\n", unsigned(wing_setup_word[0] & halvard_wing),
                             get_panel_mode(), current_command_line_message().text.c_str());
             }})
        steps.push_back(s);
    const std::string said = run(steps, 90s);
    EXPECT_NE(said.find("cv223 wing1 800"), std::string::npos) << said;
    EXPECT_NE(said.find("normal wing1 0 panel 16 message [Halvard wing cannot be used on wing 1 in Ostrel mode]"),
              std::string::npos)
        << said;
}

namespace {

// The choice dialog's question and the level of channel 1 in the cue of PB1's first step.
void print_choice(const char* tag) {
    const CueStack* s = page_table[1].stacks[0];
    const Cue* cue = s && s->step_count ? cue_table[s->steps[0].cue_number] : nullptr;
    int level = -1;
    for (uint32_t i = 0; cue && i < cue->entry_count; ++i)
        if (cue->entries[i].channel == 1) level = cue->entries[i].level;
    std::printf("%s choice %d [%s] steps %d ch1 %d message [%s]\n", tag, int(select_dialog_state.open), select_dialog_state.prompt,
                s ? int(s->step_count) : -1, level, current_command_line_message().text.c_str());
}

}  // namespace

// REC with the number of a step PB1 has asks how to record over it; choosing Merge merges.
TEST_F(ConsoleDesk, RecordOverAnExistingStepAsksReplaceOrMergeAndMergeMerges) {
    ShowFolderSpec spec;   // the cue-cycle show: one cue on PB1 of page 1
    spec.home = home.toStdString();
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] {
                 for (uint32_t k : {uint32_t('1'), uint32_t(key_full), uint32_t(key_enter)}) press_panel_key(k);
             },
             [] {},
             [] { press_panel_key(key_record); },
             [] {
                 press_panel_key('1');   // the step, typed once REC asks for its target
                 press_panel_key(key_select_1);
             },
             [] {}, [] { print_choice("asked"); },
             [] { post_window_message(select_dialog_id, message_command, command_key, dialog_key_pressed_bit | '1'); },
             [] {}, [] { print_choice("answered"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    EXPECT_NE(said.find("asked choice 1 [Replace(0) or Merge(1) into Cue 1.00] steps 1"), std::string::npos) << said;
    EXPECT_NE(said.find("answered choice 0 [Replace(0) or Merge(1) into Cue 1.00] steps 1 ch1 255 message [Merged programmer with Cue(s) on Playback 1 ]"),
              std::string::npos)
        << said;
}

// RECORD pressed with "-" held removes the programmer from the cue of the playback chosen next.
TEST_F(ConsoleDesk, RecordWithMinusHeldRemovesTheProgrammerFromThePlaybacksCue) {
    ShowFolderSpec spec;   // the cue-cycle show: one cue on PB1 of page 1, channel 1 in it
    spec.home = home.toStdString();
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] {
                 for (uint32_t k : {uint32_t('1'), uint32_t(key_full), uint32_t(key_enter)}) press_panel_key(k);
             },
             [] {}, [] { print_choice("before"); },
             [] {
                 post_panel_key('-', 1);
                 press_panel_key(key_record);
                 post_panel_key('-', 0);
             },
             [] {}, [] { print_choice("prompted"); },
             [] { press_panel_key(key_select_1); },
             [] {}, [] { print_choice("removed"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    EXPECT_NE(said.find("before choice 0 [] steps 1 ch1 "), std::string::npos) << said;
    EXPECT_EQ(said.find("before choice 0 [] steps 1 ch1 -1"), std::string::npos) << said;
    EXPECT_NE(said.find("prompted choice 0 [] steps 1"), std::string::npos) << said;
    EXPECT_NE(said.find("message [Record Remove - select playback or window item]"), std::string::npos) << said;
    EXPECT_NE(said.find("removed choice 0 [] steps 1 ch1 -1 message [Removed programmer from"), std::string::npos) << said;
}

namespace {

// The operator's steps on the removable drive: past the splash, the drive mounted at drive (as the
// FILE MANAGER's drive choice leaves it), SETUP opened and, once the console is ready for it (the
// heads library may still be expanding after the start), the SETUP button pressed; then answer
// runs on each later step, usb_desk_phase saying how far it has come (1 after the press).
int usb_desk_phase;
std::vector<DeskStep> usb_drive_desk(const std::string& drive, int setup_button, void (*answer)()) {
    static std::string chosen;
    static int button;
    static void (*then)();
    chosen = drive;
    button = setup_button;
    then = answer;
    usb_desk_phase = 0;
    std::vector<DeskStep> steps = past_the_splash();
    steps.push_back([] { std::snprintf(usb_drive_root, sizeof usb_drive_root, "%s", chosen.c_str()); });
    steps.push_back([] { press_desk_shortcut('S'); });
    for (int k = 0; k < 40; ++k)
        steps.push_back([] {
            if (usb_desk_phase > 0) return then();
            if (head_library_job_busy() || current_window_id() != 4) return;
            click_desk_widget(button);
            usb_desk_phase = 1;
        });
    return steps;
}

}  // namespace

// SETUP's LOAD SHOW of a show on the removable drive, as the operator picks it in the FILE
// MANAGER's USB view: the show loads and, under the name typed, is saved into the show folder.
TEST_F(ConsoleDesk, AShowLoadedFromTheDriveIsSavedToTheHardDiskUnderTheTypedName) {
    ShowFolderSpec spec;
    spec.home = (root.path() + "/elsewhere").toStdString();
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    const QString drive = root.path() + "/stick";
    ASSERT_TRUE(QDir().mkpath(drive));
    ASSERT_TRUE(QFile::copy(root.path() + "/elsewhere/Documents/Corvane/show/cycle.shw", drive + "/night.shw"));
    std::vector<DeskStep> steps = usb_drive_desk(drive.toStdString(), 208, [] {   // LOAD SHOW
        int& phase = usb_desk_phase;
        if (phase == 1 && confirm_dialog_state.open) {
            for (int key : {int(Qt::Key_Y), int(Qt::Key_Return)}) type_desk_key(key);
        } else if (phase == 1 && current_window_id() == FILE_MANAGER_WINDOW) {
            click_desk_widget(201);   // the USB drive
            phase = 2;
        } else if (phase == 2) {
            const FileManagerState& fm = file_manager_state();
            for (size_t i = 0; i < fm.entries.size(); ++i)
                if (std::strcmp(fm.entries[i].name, "night.shw") == 0) {
                    console_window(FILE_MANAGER_WINDOW)->cursor = uint32_t(i);
                    type_desk_key(int(Qt::Key_Return));
                    phase = 3;
                }
        } else if (phase == 3 && keyboard_dialog_state.open) {
            std::printf("asked %s\n", keyboard_dialog_state.prompt);
            for (int key : {int(Qt::Key_O), int(Qt::Key_N), int(Qt::Key_E), int(Qt::Key_Return)}) type_desk_key(key);
            phase = 4;
        } else if (phase == 4) {
            std::printf("current show %s\n", current_show_name);
            phase = 5;
        }
    });
    const std::string said = run(steps);
    EXPECT_NE(said.find("Message: Show loaded"), std::string::npos) << said;
    EXPECT_NE(said.find("asked Enter name to save show to hard disk?"), std::string::npos) << said;
    const QString saved = home + "/Documents/Corvane/show/one.shw";
    EXPECT_NE(said.find("Message: Show saved to hard drive "), std::string::npos) << said;
    EXPECT_TRUE(QFile::exists(saved)) << said;
    EXPECT_NE(said.find("current show " + saved.toStdString()), std::string::npos) << said;
}

// ARRANGE VIS on the started console's OUTPUTS PLAN view: with SHIFT held, button 211 asks for
// the plane and the spacing, and the grid's heads stand on the floor of the 3D layout.
TEST_F(ConsoleDesk, ArrangeVisPutsTheGridsHeadsOnTheFloorOfTheLayout) {
    ShowFolderSpec spec;
    spec.home = home.toStdString();
    spec.pixel_map_show = true;   // grid 7: 12 x 4 RGB heads, head i + 1 in cell i
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] { press_desk_shortcut('O'); }, [] {}, [] { click_desk_widget(202); }, [] {},   // PLAN
             // The plan shows grid 7 (as the grid encoder's button chooses it after "7").
             [] { outputs_window_state(window_outputs).grid_number = 7; }, [] {},
             [] { post_panel_key(key_shift, 1); },   // SHIFT held on the panel
             [] { click_desk_widget(211); }, [] { post_panel_key(key_shift, 0); },
             [] {
                 std::printf("asked %s\n", select_dialog_state.open ? select_dialog_state.prompt : "nothing");
                 type_desk_key(int(Qt::Key_4));   // Floor: a digit answers the list at once
             },
             [] {
                 std::printf("asked %s\n", keyboard_dialog_state.open ? keyboard_dialog_state.prompt : "nothing");
                 type_desk_key(int(Qt::Key_Return));   // the default spacing
             },
             [] {
                 const LayoutItem* h = find_head_layout_item_by_number(14);   // cell 13: column 1, row 1
                 if (h) std::printf("head 14 at %.2f %.2f %.2f\n", double(h->x), double(h->y), double(h->z));
             }})
        steps.push_back(s);
    const std::string said = run(steps);
    // Head 14: 20 / 12 m apart across, 10 / 4 m deep, centred: -10 + 1.67 across, 2.5 - 5 deep.
    for (const char* text : {"asked Choose positioning", "asked Enter spacing horiz/vert, ENTER for default",
                             "Message: Created Vis positions using grid", "head 14 at -8.33 0.00 -2.50"})
        EXPECT_NE(said.find(text), std::string::npos) << text << "\n" << said;
}

// SETUP's GRAB SHOW with SHIFT on the started console: the erase confirmed, the console heard is
// chosen, then the status options; DONE grabs, and a console the trust registry does not know
// gives nothing.
TEST_F(ConsoleDesk, GrabShowAndConsoleAsksForTheStatusOptionsAfterTheConsole) {
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] {
                 // As a hello from it lists it.
                 ConsoleListEntry& e = console_list[2];
                 e.heard_tick = 5;
                 e.ip = make_ipv4(127, 10, 0, 7);
                 std::snprintf(e.name, sizeof e.name, "Desk B");
                 std::snprintf(e.show_name, sizeof e.show_name, "show/b.shw");
             },
             [] { press_desk_shortcut('S'); }, [] {}, [] { click_desk_widget(202); }, [] {},   // VIEW DMX I/O
             [] { post_panel_key(key_shift, 1); }, [] { click_desk_widget(209); }, [] { post_panel_key(key_shift, 0); },
             [] {
                 std::printf("asked %s\n", confirm_dialog_state.open ? confirm_dialog_state.question : "nothing");
                 type_desk_key(int(Qt::Key_Y));
             },
             [] {
                 std::printf("asked %s\n", select_dialog_state.open ? select_dialog_state.prompt : "nothing");
                 type_desk_key(int(Qt::Key_Return));   // Desk B, the only one
             },
             [] {
                 std::printf("asked %s flags %x\n", select_dialog_state.open ? select_dialog_state.prompt : "nothing",
                             setup_state.status_load_flags);
                 type_desk_key(int(Qt::Key_Y));   // DONE: the options as ticked
             },
             [] {}})
        steps.push_back(s);
    const std::string said = run(steps);
    for (const char* text : {"asked Grab show and console.  Erase current show from memory?",
                             "asked Select console to grab show from", "asked Select status options, then press DONE flags ef",
                             "Error: Grab show failed"})
        EXPECT_NE(said.find(text), std::string::npos) << text << "\n" << said;
}

// The Halvard Ostrel panel's wing page (status button 2) in the dark scheme the wing modes take:
// black faces, as the scheme has them, with the grey grid, the page's header in white and each
// empty cell's label in the scheme's dark grey cell text; "grid <rgb> face <rgb> header <n> label
// <n>" (the white pixels of the header, the lit ones of the first cell's label).
namespace {
void print_wing_page(const char* tag) {
    QWidget* w = window_widget(110);
    const QImage image = w && w->isVisible() ? w->grab().toImage() : QImage();
    if (image.isNull()) return void(std::printf("%s none\n", tag));
    auto lit = [&](const QRect& r, int above) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += qGray(image.pixel(x, y)) > above;
        return n;
    };
    const int W = image.width(), H = image.height(), row = (H - 20) / 3;
    std::printf("%s grid %06x face %06x header %d label %d\n", tag, image.pixel(W / 4, 20 + row / 2) & 0xFFFFFF,
                image.pixel(W / 8, 20 + row - 4) & 0xFFFFFF, lit(QRect(0, 0, W, 19), 160),
                lit(QRect(2, 22, W / 4 - 6, 14), 40));
}
}  // namespace

TEST_F(ConsoleDesk, TheHalvardOstrelWingPageShowsItsGridHeaderAndLabelsOnTheDarkScheme) {
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{[] { trigger_desk_menu("Halvard Ostrel"); }, [] {}, [] {},
                                            [] { print_wing_page("wing page"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    const size_t at = said.find("wing page ");
    ASSERT_NE(at, std::string::npos) << said;
    unsigned grid = 0, face = 0;
    int header = 0, label = 0;
    ASSERT_EQ(std::sscanf(said.c_str() + at, "wing page grid %x face %x header %d label %d", &grid, &face, &header, &label), 4)
        << said.substr(at, 80);
    EXPECT_EQ(grid, 0xA0A0A0u);
    EXPECT_EQ(face, 0x000000u);   // an empty cell in the dark scheme
    EXPECT_GT(header, 20) << "Exec Page 1";
    EXPECT_GT(label, 5) << "E1";
}

// SETUP's SAVE TO USB on the started console: the drive chosen in the FILE MANAGER gets the show
// under the typed name, with its extras archive, and the show folder keeps no temporary copy.
TEST_F(ConsoleDesk, SaveToUsbCopiesTheShowToTheChosenDrive) {
    const QString drive = root.path() + "/stick";
    ASSERT_TRUE(QDir().mkpath(drive));
    std::vector<DeskStep> steps = usb_drive_desk(drive.toStdString(), 205, [] {   // SAVE TO USB
        int& phase = usb_desk_phase;
        if (phase == 1 && keyboard_dialog_state.open) {
            for (int key : {int(Qt::Key_G), int(Qt::Key_I), int(Qt::Key_G), int(Qt::Key_Return)}) type_desk_key(key);
            phase = 2;
        } else if (phase == 2 && confirm_dialog_state.open) {
            type_desk_key(int(Qt::Key_N));   // not the reduced format
            phase = 3;
        } else if (phase == 3 && confirm_dialog_state.open) {
            type_desk_key(int(Qt::Key_Return));   // a confirm dialog that waits for Enter after the letter
        }
    });
    const std::string said = run(steps);
    EXPECT_NE(said.find("Message: Show saved to USB"), std::string::npos) << said;
    EXPECT_TRUE(QFile::exists(drive + "/gig.shw")) << said;
    EXPECT_TRUE(QFile::exists(drive + "/gig.xhw")) << said;
    EXPECT_TRUE(QDir(home + "/Documents/Corvane/show").entryList({"tmp_*"}, QDir::Files).isEmpty());
}

// MAKE FX on PB1's stack in the CUE STACK window: SHIFT with the soft button asks for the name,
// the stack's attributes are offered, the first ticked, and the answer to "any attribute" writes
// the wave to the show's FX folder; "<tag> keyboard <n> [prompt] choice <n> [prompt] confirm <n>
// message [text] wave <heads>x<attributes>x<steps> attribute <n>".
namespace {
void print_make_fx(const char* tag) {
    const std::string path = show_dir_path() + std::string("/fx/deskwave.wve");
    FxWave* w = QFile::exists(QString::fromStdString(path)) ? load_wave_file(path.c_str(), false) : nullptr;
    if (w) unlink_wave(w);
    std::printf("%s keyboard %d [%s] choice %d [%s] confirm %d message [%s] wave %dx%dx%d attribute %d\n", tag,
                int(keyboard_dialog_state.open), keyboard_dialog_state.prompt, int(select_dialog_state.open),
                select_dialog_state.prompt, int(confirm_dialog_state.open), current_command_line_message().text.c_str(),
                w ? w->heads : 0, w ? w->attribs : 0, w ? w->steps : 0, w && w->attribs ? int(w->attributes[0]) : -1);
    if (w) free_fx_wave(w);
}
}  // namespace

TEST_F(ConsoleDesk, MakeFxWritesAWaveOfTheStacksStepsForTheTickedAttribute) {
    ShowFolderSpec spec;   // the cue-cycle show: one cue on PB1 of page 1
    spec.home = home.toStdString();
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    std::vector<DeskStep> steps = past_the_splash();
    constexpr int cue_stack = 14;
    for (DeskStep s : std::vector<DeskStep>{
             [] { send_window_message(cue_stack, message_command, command_open, 0); },
             [] {},
             [] {
                 set_key_down(key_shift, 1);
                 click_desk_widget(210);
             },
             [] {}, [] { set_key_down(key_shift, 0); }, [] { print_make_fx("named"); },
             [] {
                 set_command_line_text("deskwave");
                 post_window_message(cue_stack, message_command, command_key, window_key_press | 13);
             },
             [] {}, [] { print_make_fx("offered"); },
             [] {
                 if (select_dialog_state.open && select_dialog_state.bitmap) select_dialog_state.bitmap[0] |= 1u;
                 post_window_message(select_dialog_id, message_command, command_key, dialog_key_pressed_bit | '1');
             },
             [] {}, [] { print_make_fx("ticked"); },
             [] { post_window_message(confirm_dialog_id, message_command, command_key, dialog_key_pressed_bit | 'Y'); },
             [] {}, [] { print_make_fx("made"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    EXPECT_NE(said.find("named keyboard 1 [Make FX from Cue Stack. Enter name, e.g. mycircle]"), std::string::npos) << said;
    EXPECT_NE(said.find("offered keyboard 0 [Make FX from Cue Stack. Enter name, e.g. mycircle] choice 1 [Select attributes]"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("ticked keyboard 0"), std::string::npos) << said;
    EXPECT_NE(said.find("confirm 1 message"), std::string::npos) << said;
    // Int on the dimmer (head 1) alone: one head, one attribute, the stack's one step.
    EXPECT_NE(said.find("made keyboard 0 [Make FX from Cue Stack. Enter name, e.g. mycircle] choice 0 [Select attributes] "
                        "confirm 0 message [Generated FX] wave 1x1x1 attribute 0"),
              std::string::npos)
        << said;
}

// ADD FX in the FX window with two spots selected: the chooser lists the show's FX waves, the
// circle chosen from it goes into the programmer, and the spots' pan and tilt go round in the
// engine's output; "<tag> front <window> folder <path> entries <names,...>", "<tag> message [text]
// fx <programmer FX>", "<tag> head <n> quarters <one bit per quarter of the range reached>".
namespace {
void print_fx_chooser(const char* tag) {
    const FileManagerState& fm = file_manager_state();
    std::printf("%s front %d folder %s entries", tag, current_window_id(), fm.folder);
    for (const FileEntry& e : fm.entries) std::printf(" %s,", e.name);
    std::printf("\n");
}

void choose_file(const char* name) {
    const FileManagerState& fm = file_manager_state();
    for (size_t i = 0; i < fm.entries.size(); ++i)
        if (std::strcmp(fm.entries[i].name, name) == 0) {
            console_window(FILE_MANAGER_WINDOW)->cursor = uint32_t(i);
            type_desk_key(int(Qt::Key_Return));
        }
}

// True for an aim on the circle about the centre that fills the range.
bool on_full_circle(int pan, int tilt) { return std::abs(std::hypot(pan - 127.5, tilt - 127.5) - 127.5) <= 5.0; }

// The quarters of the range (left or right of the centre, above or below) an aim on the full circle
// has reached, one bit each.
int quarters_reached(const std::set<std::pair<int, int>>& aims) {
    int bits = 0;
    for (const auto& [pan, tilt] : aims)
        if (on_full_circle(pan, tilt)) bits |= 1 << ((pan > 127 ? 1 : 0) + (tilt > 127 ? 2 : 0));
    return bits;
}

// The spots' coarse pan and tilt as the engine sends them, read until each has been on the full
// circle in all four quarters (or forty seconds passed; the circle's 32 steps take 0.6 s each);
// the FX may still be fading in at first.
void print_spot_aim(const char* tag) {
    std::set<std::pair<int, int>> aims[2];
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < start + 40s &&
           (quarters_reached(aims[0]) != 15 || quarters_reached(aims[1]) != 15)) {
        for (uint32_t k = 0; k < 2; ++k) {
            const uint32_t head = spot_channel + k * spot_channel_step;
            aims[k].insert({int(channel_readback_values(head + 2) >> 8), int(channel_readback_values(head + 4) >> 8)});
        }
        std::this_thread::sleep_for(5ms);
    }
    for (int k = 0; k < 2; ++k) std::printf("%s head %d quarters %d\n", tag, k, quarters_reached(aims[k]));
}

// The first step of giving the two spots an FX: both selected, the FX window opened.
void select_spots_and_open_fx() {
    select_head(spot_channel);
    select_head(spot_channel + spot_channel_step);
    press_desk_shortcut('F');
}
}  // namespace

TEST_F(ConsoleDesk, AddFxListsTheWavesAndTheCircleTurnsTheSpots) {
    ASSERT_NO_FATAL_FAILURE(write_two_spots_show());
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             select_spots_and_open_fx,
             [] {}, [] { click_desk_widget(206); }, [] {}, [] {}, [] { print_fx_chooser("chooser"); },
             [] { choose_file("Position"); }, [] {}, [] { print_fx_chooser("position"); },
             [] { choose_file("circle.wve"); }, [] {}, [] {},
             [] {
                 std::printf("added message [%s] fx %u\n", current_command_line_message().text.c_str(),
                             programmer_cue ? programmer_cue->fx_count : 0u);
             },
             [] { print_spot_aim("after"); }})
        steps.push_back(s);
    const std::string said = run(steps, 90s);
    const std::string fx = home.toStdString() + "/Documents/Corvane/show/fx";
    // The chooser's simple view gives the FX classes; Position holds the position waves alone.
    EXPECT_NE(said.find("chooser front 18 folder " + fx + " entries User, Intensity, Position, Colour, Beam, "),
              std::string::npos)
        << said;
    const size_t at = said.find("position front 18 folder " + fx + " entries ");
    ASSERT_NE(at, std::string::npos) << said;
    const std::string position = said.substr(at, said.find('\n', at) - at);
    for (const char* wave : {" circle.wve,", " pan.wve,", " tilt.wve,", " figof8.wve,", " 4pos.wve,"})
        EXPECT_NE(position.find(wave), std::string::npos) << wave << " in " << position;
    for (const char* wave : {" rgb.wve,", " dim chase.wve,", " sine.wve,"})
        EXPECT_EQ(position.find(wave), std::string::npos) << wave << " in " << position;
    EXPECT_NE(said.find("added message [Added FX] fx 1"), std::string::npos) << said;
    // Each spot goes round the circle about the centre that fills the range: a pan and tilt in
    // step would draw a line across it instead, meeting it in two of its quarters only.
    EXPECT_NE(said.find("after head 0 quarters 15\nafter head 1 quarters 15\n"), std::string::npos) << said;
}

// The circle on the two spots, then FX pressed with REMOVE held: the spots leave the FX, the
// command line says so; "removed fx <count>".
TEST_F(ConsoleDesk, FxPressedWithRemoveHeldTakesTheSelectedHeadsOutOfTheirFx) {
    ASSERT_NO_FATAL_FAILURE(write_two_spots_show());
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             select_spots_and_open_fx,
             [] {}, [] { click_desk_widget(206); }, [] {}, [] {}, [] { choose_file("Position"); }, [] {},
             [] { choose_file("circle.wve"); }, [] {}, [] {},
             [] {
                 post_panel_key(key_remove, 1);
                 press_panel_key(key_fx);
                 post_panel_key(key_remove, 0);
             },
             [] {}, [] {},
             [] { std::printf("removed fx %u\n", programmer_cue ? programmer_cue->fx_count : 99u); }})
        steps.push_back(s);
    const std::string said = run(steps, 60s);
    EXPECT_NE(said.find("Message: Removed FX for selected channels from programmer\n"), std::string::npos) << said;
    EXPECT_NE(said.find("removed fx 0\n"), std::string::npos) << said;
}

// The circle applied to two spots, then PROG (key 208): the speed legend of encoder 407 says what
// a cycle of the circle takes (its steps times the step time the engine runs each member at), not
// the step time; "<tag> fx steps <n> step <ms> legend <line1>|<line2>|<line3>".
TEST_F(ConsoleDesk, TheFxSpeedLegendSaysWhatACycleTakes) {
    ASSERT_NO_FATAL_FAILURE(write_two_spots_show());
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             select_spots_and_open_fx,
             [] {}, [] { click_desk_widget(206); }, [] {}, [] {}, [] { choose_file("Position"); }, [] {},
             [] { choose_file("circle.wve"); }, [] {}, [] {}, [] { press_panel_key(208); }, [] {}, [] {},
             [] {
                 const FxInstance* f = programmer_cue ? programmer_cue->fx_list : nullptr;
                 const EncoderLegendTexts t = encoder_legend_texts(407);
                 std::printf("prog fx steps %d step %d legend %s|%s|%s\n", f && f->wave ? int(f->wave->steps) : -1,
                             f && f->channel_count ? int(f->channels[0].period_ms) : -1, t.lines[0], t.lines[1],
                             t.lines[2]);
             }})
        steps.push_back(s);
    const std::string said = run(steps, 60s);
    const size_t at = said.find("prog fx steps ");
    ASSERT_NE(at, std::string::npos) << said;
    int wave_steps = 0, step_ms = 0;
    char legend[200] = "";
    ASSERT_EQ(std::sscanf(said.c_str() + at, "prog fx steps %d step %d legend %199[^\n]", &wave_steps, &step_ms, legend), 3)
        << said.substr(at, 120);
    ASSERT_GT(wave_steps, 1);
    ASSERT_GT(step_ms, 0);
    char cycle[40];
    std::snprintf(cycle, sizeof cycle, "FX|Speed|%.2fs", wave_steps * step_ms / 1000.0);
    EXPECT_EQ(std::string(legend), cycle) << said.substr(at, 120);
}

// COPY ... ALL MODES in the HEAD EDITOR: two modes of one head type in the show's heads folder,
// the first chosen with CHOOSE HEAD, and encoder button 406 (its legend "Copy Phys All Modes") in
// GENERAL writes its physical data
// into the other mode's file; "<tag> [title] message [text] weight <kg of the other mode>".
namespace {
constexpr int head_editor = 11;

std::string mode_file(int mode) { return heads_folder_path() + "/Acme_Spot_Mode " + std::to_string(mode) + ".hed"; }

// Mode n of the Acme Spot: dimmer, pan, tilt (mode 1 in the other order), saved and indexed.
void write_spot_mode(int mode, float weight) {
    char name[40];
    std::snprintf(name, sizeof name, "Acme_Spot_Mode %d", mode);
    uint16_t id = 0;
    Personality* p = nullptr;
    register_personality(name, &id, 3, false, &p);
    if (!p) return;
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "Acme");
    std::snprintf(p->short_name, sizeof p->short_name, "Spot");
    std::snprintf(p->mode, sizeof p->mode, "Mode %d", mode);
    const int order[2][3] = {{0, 4, 5}, {5, 4, 0}};
    for (int k = 0; k < 3; ++k) {
        p->channels[k].attribute = order[mode % 2][k];
        p->channels[k].type = order[mode % 2][k] == 0 ? channel_htp : channel_ltp;
    }
    finalise_personality_channels(p);
    p->weight = weight;
    QDir().mkpath(QString::fromStdString(heads_folder_path()));
    save_personality_file(mode_file(mode).c_str(), p);
    refresh_head_index_for_file(mode_file(mode).c_str());
    release_unused_personality(p, false);
}

void print_copy(const char* tag) {
    Personality* other = read_personality_file_detached(mode_file(1).c_str());
    const char* slash = std::strrchr(current_head_file_path, '/');
    std::printf("%s front %d [%s] message [%s] weight %.1f\n", tag, current_window_id(), slash ? slash + 1 : "",
                current_command_line_message().text.c_str(), other ? double(other->weight) : -1.0);
    if (other) free_personality(other);
}
}  // namespace

TEST_F(ConsoleDesk, CopyToAllModesWritesThePhysicalDataIntoTheHeadTypesOtherMode) {
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] {
                 write_spot_mode(0, 9.5f);
                 write_spot_mode(1, 2.0f);
             },
             [] { send_window_message(head_editor, message_command, command_open, 0); }, [] {},
             [] { click_desk_widget(208); },   // CHOOSE HEAD: the file chooser
             [] {},
             [] {
                 set_command_line_text(mode_file(0).c_str());
                 post_window_message(head_editor, message_command, command_key, window_key_press | 13);
             },
             [] {}, [] { print_copy("chosen"); },
             [] { click_desk_widget(head_editor); },   // back in front of the chooser
             // The push of encoder 406, as its face sends it (a click in the middle of the face is the
             // encoder's middle command).
             [] {}, [] {
                 print_page("faces");
                 send_window_message(head_editor, message_command, command_soft_button, 406);
             },
             [] {},
             [] { print_copy("copied"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    EXPECT_NE(said.find("[Acme_Spot_Mode 0.hed] message [Chose "), std::string::npos) << said;
    EXPECT_NE(said.find("weight 2.0"), std::string::npos) << said;
    EXPECT_NE(said.find("faces enc 406 owner 11 Copy|Phys|All Modes"), std::string::npos) << said;
    EXPECT_NE(said.find("copied front 11 [Acme_Spot_Mode 1.hed] message [Copied data to 1 other modes] weight 9.5"),
              std::string::npos)
        << said;
}

// SAVE AS in the HEAD EDITOR with a point in the mode name ("Mode 2.5"), then SAVE HEAD: both
// write "Acme_Spot_Mode 2.5.hed", and no other mode's file appears;
// "<tag> files <the Acme head files> message [text] title [title]". Then in CHANS encoder 405,
// whose SHIFT press exports the head type, is the window's.
namespace {
void print_heads(const char* tag) {
    const ConsoleWindow* w = console_window(head_editor);
    const QStringList files =
        QDir(QString::fromStdString(heads_folder_path())).entryList({"Acme_*.hed"}, QDir::Files, QDir::Name);
    std::printf("%s files %s message [%s] title [%s]\n", tag, files.join("|").toStdString().c_str(),
                current_command_line_message().text.c_str(), w ? w->title : "");
}
}  // namespace

TEST_F(ConsoleDesk, SaveAsKeepsAPointInTheModeNameAndSaveHeadWritesTheSameFile) {
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] { write_spot_mode(0, 9.5f); },
             [] { send_window_message(head_editor, message_command, command_open, 0); }, [] {},
             [] { click_desk_widget(208); },   // CHOOSE HEAD: the file chooser
             [] {},
             [] {
                 set_command_line_text(mode_file(0).c_str());
                 post_window_message(head_editor, message_command, command_key, window_key_press | 13);
             },
             [] {}, [] { click_desk_widget(head_editor); }, [] {},
             [] { click_desk_widget(211); },   // SAVE AS: the keyboard
             [] {},
             [] {
                 set_command_line_text("Acme_Spot_Mode 2.5");
                 post_window_message(head_editor, message_command, command_key, window_key_press | 13);
             },
             [] {}, [] { print_heads("saved-as"); }, [] { click_desk_widget(head_editor); }, [] {},
             [] { click_desk_widget(210); },   // SAVE HEAD
             [] {}, [] { print_heads("saved"); },
             // CHANS: encoder 405 (SHIFT: export the head type) belongs to the window, so its press
             // reaches it.
             [] { click_desk_widget(201); }, [] {}, [] { print_page("chans"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    EXPECT_NE(said.find("saved-as files Acme_Spot_Mode 0.hed|Acme_Spot_Mode 2.5.hed message ["), std::string::npos)
        << said;
    EXPECT_NE(said.find("saved files Acme_Spot_Mode 0.hed|Acme_Spot_Mode 2.5.hed message [Saved head]"),
              std::string::npos)
        << said;
    for (const char* tag : {"\nsaved-as ", "\nsaved "}) {
        const size_t at = said.find(tag);
        ASSERT_NE(at, std::string::npos) << tag;
        const std::string line = said.substr(at + 1, said.find('\n', at + 1) - at - 1);
        EXPECT_NE(line.find("title [HEAD EDITOR (Acme_Spot_Mode 2.5.hed) "), std::string::npos) << line;
    }
    EXPECT_NE(said.find("chans enc 405 owner 11 Export|GTDF|"), std::string::npos) << said;
}

// IMPORT CUE in the CUE STORE: PB1's cue, changed since the show was saved, takes its namesake of
// the saved show file again; "<tag> choice <n> [prompt] message [text] ch1 <level>".
namespace {
constexpr int cue_store = 16;

Cue* pb1_cue() {
    const CueStack* s = page_table[1].stacks[0];
    return s && s->step_count ? cue_table[s->steps[0].cue_number] : nullptr;
}

void print_import(const char* tag) {
    const Cue* cue = pb1_cue();
    int level = -1;
    for (uint32_t i = 0; cue && i < cue->entry_count; ++i)
        if (cue->entries[i].channel == 1) level = cue->entries[i].level;
    std::printf("%s choice %d [%s] message [%s] ch1 %d\n", tag, int(select_dialog_state.open), select_dialog_state.prompt,
                current_command_line_message().text.c_str(), level);
}
}  // namespace

TEST_F(ConsoleDesk, ImportCueGivesTheChosenCueItsLevelsFromTheSavedShowAgain) {
    ShowFolderSpec spec;   // the cue-cycle show: one cue on PB1 of page 1
    spec.home = home.toStdString();
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] {
                 if (Cue* cue = pb1_cue())
                     for (uint32_t i = 0; i < cue->entry_count; ++i)
                         if (cue->entries[i].channel == 1) cue->entries[i].level = 10;
                 send_window_message(cue_store, message_command, command_open, 0);
             },
             [] {},
             [] {
                 if (Cue* cue = pb1_cue()) console_window(cue_store)->cursor = uint32_t(cue->number - 1);
                 click_desk_widget(203);
             },
             [] {}, [] { print_import("asked"); },
             [] {   // DONE answers "Y"; the '1' key would hand over the ticks without a yes
                 select_dialog_state.cursor = select_dialog_state.count;
                 post_window_message(select_dialog_id, message_command, command_key, dialog_key_pressed_bit | dialog_key_enter);
             },
             [] {},
             [] {
                 set_command_line_text("cycle.shw");
                 post_window_message(cue_store, message_command, command_key, window_key_press | 13);
             },
             [] {}, [] { print_import("imported"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    EXPECT_NE(said.find("asked choice 1 [Import Cue]"), std::string::npos) << said;
    EXPECT_NE(said.find("ch1 10"), std::string::npos) << said;
    EXPECT_NE(said.find("imported choice 0 [Import Cue] message [Loaded Cue(s) from show] ch1 255"), std::string::npos)
        << said;
}

// A fresh data folder's head library in the PATCH window: CHOOSE HEAD lists the library's heads
// and picks the 16-bit moving spot through manufacturer, head and mode; CHOOSE DIM/MEDIA gives the
// own media server and lists the generic LEDs. "<tag> ..." lines as the helpers below print them.
namespace {

// Waits (at most a minute) until the start-up expansion has indexed the library.
void wait_for_head_library(const char* tag) {
    const auto end = std::chrono::steady_clock::now() + 60s;
    while ((head_library_job_busy() || head_index()->entries.empty()) && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(10ms);
    }
    std::printf("%s entries %zu\n", tag, head_index()->entries.size());
}

// The chooser's entries: "<tag> [info line] <manufacturer>/<head>/<mode>/<file>;...".
void print_chooser(const char* tag) {
    const ConsoleWindow* w = console_window(window_file_manager);
    std::printf("%s [%s]", tag, w ? w->message : "<no window>");
    for (const FileEntry& e : file_manager_state().entries)
        std::printf(" %s/%s/%s/%s;", e.manufacturer, e.head_name, e.mode, e.name);
    std::printf("\n");
}

// Enter on the chooser entry whose shown name is text.
void enter_on_chooser_entry(const char* text) {
    const FileManagerState& st = file_manager_state();
    ConsoleWindow* w = console_window(window_file_manager);
    for (size_t k = 0; w && k < st.entries.size(); ++k) {
        const FileEntry& e = st.entries[k];
        const char* shown = st.view == fm_view_manufacturers ? e.manufacturer : st.view == fm_view_heads ? e.head_name : e.name;
        if (std::strcmp(shown, text) != 0) continue;
        w->cursor = uint32_t(k);
        post_window_message(window_file_manager, message_command, command_key, window_key_press | 13);
        return;
    }
}

// The mode select of the chooser, answered with the mode of that text.
void answer_mode(const char* mode) {
    const std::vector<ModeChoice>& choices = file_manager_state().mode_choices;
    for (size_t k = 0; k < choices.size(); ++k)
        if (std::strstr(choices[k].text, mode)) return answer_dialog(window_file_manager, std::to_string(k).c_str());
}

void print_message(const char* tag) { std::printf("%s [%s]\n", tag, current_command_line_message().text.c_str()); }

// "<tag> <channel>:<head type file>/<head number>/<offset>/<text> ..." ("-" for an unpatched one).
void print_patched(const char* tag) {
    std::printf("%s", tag);
    for (uint32_t ch : {1u, 3u, 4u, 14u, 15u, 513u, 563u, 613u, 1012u, 1013u}) {
        const ChannelSlot* s = slot_of(ch);
        if (!s || !s->personality) std::printf(" %u:-", ch);
        else std::printf(" %u:%s/%u/%u/%s", ch, s->personality->file_name, s->head_number, s->head_offset, s->text);
    }
    std::printf("\n");
}

}  // namespace

namespace {

// The panel numbers its encoders X, Y, F, E, D, C, B, A from 0.
constexpr uint16_t encoder_x = 0, encoder_b = 6;

// An encoder of the front panel turned by so many steps, as the panel poll queues it.
void turn_panel_encoder(uint16_t encoder, int32_t steps) {
    InputEvent e{};
    e.type = input_encoder;
    e.w[0] = encoder;
    e.value = steps;
    post_input_event(e);
}

// "<tag> ch<n> <in programmer> <level> ..." for the spot's channels.
void print_spot_channels(const char* tag, std::initializer_list<uint32_t> channels) {
    std::printf("%s", tag);
    for (uint32_t ch : channels) {
        const ProgrammerEntry e = programmer_entry(ch);
        std::printf(" ch%u %d %u", ch, bool(e.in_use) ? 1 : 0, unsigned(uint8_t(e.level)));
    }
    std::printf("\n");
}

}  // namespace

// The sixteen-bit spot's colour wheel and gobo wheel are on the COLOUR and BEAM encoders (colour 7,
// gobo 8 of the spot at 1). The spot has no Cyan, so COLOUR has no current head and lays its
// encoders out from its own table: Cyan first, which the spot lacks, and Col1 on the last; BEAM
// takes the spot's own table, the gobo wheel on its second encoder.
TEST_F(ConsoleDesk, TheSixteenBitSpotsWheelsTurnOnTheColourAndBeamEncoders) {
    std::vector<DeskStep> steps = past_the_splash();
    constexpr int choose_head = 204, patch_it = 206;
    for (DeskStep s : std::vector<DeskStep>{
             [] { wait_for_head_library("library"); },
             [] { press_desk_shortcut('T'); }, [] {},
             [] { click_desk_widget(choose_head); }, [] {}, [] {},
             [] { enter_on_chooser_entry("Generic"); }, [] {},
             [] { enter_on_chooser_entry("Moving Spot"); }, [] {},
             [] { answer_mode("16 bit"); }, [] {}, [] {},
             [] { click_desk_widget(patch_it); }, [] {},
             [] { answer_dialog(window_patch, "1@1-1"); }, [] {},
             [] { answer_dialog(window_patch, "N"); }, [] {},
             [] { post_window_message(window_patch, message_close, 0, 0); }, [] {},
             [] { for (uint32_t k : {uint32_t('1'), uint32_t(key_full), uint32_t(key_enter)}) press_panel_key(k); }, [] {},
             [] { press_panel_key(key_colour); }, [] {}, [] {},
             [] { print_page("colour"); },
             [] { turn_panel_encoder(encoder_x, 20); }, [] {}, [] {},
             [] { print_spot_channels("turned colour", {7u, 8u}); }, [] { print_page("colour turned"); },
             [] { press_panel_key(key_beam); }, [] {}, [] {},
             [] { print_page("beam"); },
             [] { turn_panel_encoder(encoder_b, 16); }, [] {}, [] {},
             [] { print_spot_channels("turned beam", {7u, 8u}); }})
        steps.push_back(s);
    const std::string said = run(steps, 120s);
    EXPECT_NE(said.find("colour enc 400 owner 9 Cyan||\n"), std::string::npos) << said;
    // Without a current head the legends give the attributes' long names only.
    EXPECT_NE(said.find("colour enc 407 owner 9 Col1||\n"), std::string::npos) << said;
    EXPECT_NE(said.find("turned colour ch7 1 20 ch8 0 0"), std::string::npos) << said;
    EXPECT_NE(said.find("colour turned enc 407 owner 9 Col1||\n"), std::string::npos) << said;
    EXPECT_NE(said.find("beam enc 401 owner 8 Gobo|--|"), std::string::npos) << said;
    EXPECT_NE(said.find("turned beam ch7 1 20 ch8 1 16"), std::string::npos) << said;
}

// With "Encoder mode" keeping position, colour and beam on the encoders, OUTPUTS and then EXECUTE
// come to the front over POSITION: they take the soft buttons, the encoders keep POSITION's faces,
// the window a turn is sent to included.
TEST_F(ConsoleDesk, TheEncoderModeKeepsPositionsEncodersUnderOutputsAndExecute) {
    ASSERT_NO_FATAL_FAILURE(write_two_spots_show());
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] {
                 set_setup_value(opt_encoder_mode, 1);   // "Maintain Pos, Colour, Beam"
                 // The first spot, head 5, at full from the keypad.
                 for (uint32_t k : {uint32_t('5'), uint32_t(key_full), uint32_t(key_enter)}) press_panel_key(k);
             },
             [] {}, [] { press_panel_key(key_position); }, [] {}, [] {}, [] { print_page("position"); },
             [] { trigger_desk_menu("Outputs"); }, [] {}, [] {}, [] { print_page("outputs"); },
             [] { trigger_desk_menu("Execute"); }, [] {}, [] {}, [] { print_page("execute"); }})
        steps.push_back(s);
    const std::string said = run(steps, 60s);
    const std::vector<std::string> position = page_lines(said, "position");
    ASSERT_EQ(position.size(), 29u) << said;
    ASSERT_EQ(position[21].substr(0, 25), "position enc 400 owner 10") << said;
    ASSERT_EQ(position[28], "position enc 407 owner 10 Pan||") << said;
    for (const auto& [tag, front] : {std::pair{"outputs", 1}, std::pair{"execute", 27}}) {
        SCOPED_TRACE(tag);
        const std::vector<std::string> lines = page_lines(said, tag);
        ASSERT_EQ(lines.size(), 29u) << said;
        EXPECT_EQ(lines[0], std::string(tag) + " front " + std::to_string(front));
        // The soft buttons are the front window's; the encoders word for word POSITION's.
        EXPECT_NE(lines[1].find(" owner " + std::to_string(front) + " "), std::string::npos) << lines[1];
        for (size_t k = 21; k < lines.size(); ++k)
            EXPECT_EQ(lines[k].substr(std::strlen(tag)), position[k].substr(std::strlen("position")));
    }
}

TEST_F(ConsoleDesk, AFreshLibraryPatchesTheSixteenBitSpotAndTheOwnMediaServer) {
    std::vector<DeskStep> steps = past_the_splash();
    constexpr int choose_head = 204, choose_dim_media = 205, patch_it = 206;
    for (DeskStep s : std::vector<DeskStep>{
             [] { wait_for_head_library("library"); },
             [] { press_desk_shortcut('T'); }, [] {},
             [] { click_desk_widget(choose_head); }, [] {}, [] {},
             [] { print_chooser("makers"); },
             [] { enter_on_chooser_entry("Generic"); }, [] {},
             [] { print_chooser("heads"); },
             [] { enter_on_chooser_entry("Moving Spot"); }, [] {},
             [] { answer_mode("16 bit"); }, [] {}, [] {},
             [] { print_message("spot"); },
             [] { click_desk_widget(patch_it); }, [] {},
             [] { answer_dialog(window_patch, "1@1-1"); }, [] {},
             [] { answer_dialog(window_patch, "N"); }, [] {},
             [] { click_desk_widget(choose_dim_media); }, [] {},
             [] { answer_dialog(window_patch, "3"); }, [] {},
             [] { print_message("server"); },
             [] { click_desk_widget(patch_it); }, [] {},
             [] { answer_dialog(window_patch, "1@2-1"); }, [] {}, [] {},
             [] { print_patched("patched"); },
             [] { std::printf("legends %s|%s|%s\n", panel_legend_table[13], panel_legend_table[14], panel_legend_table[15]); },
             [] { click_desk_widget(choose_dim_media); }, [] {},
             [] { answer_dialog(window_patch, "1"); }, [] {}, [] {},
             [] { print_chooser("leds"); }})
        steps.push_back(s);
    const std::string said = run(steps, 120s);
    EXPECT_NE(said.find("library entries 18"), std::string::npos) << said;
    // The manufacturers of the library, each once.
    EXPECT_NE(said.find("makers [Generic] Generic/"), std::string::npos) << said;
    EXPECT_NE(said.find(" Media Server/Stelmar//media server_stelmar.hed;"), std::string::npos) << said;
    // Generic's heads, each once.
    const size_t heads_at = said.find("\nheads [");
    ASSERT_NE(heads_at, std::string::npos) << said;
    const std::string heads = said.substr(heads_at + 1, said.find('\n', heads_at + 1) - heads_at - 1);
    for (const char* head : {"Generic/Moving Spot/", "Generic/Moving Wash/", "Generic/LED3ch/", "Generic/Pixel Bar/"})
        EXPECT_NE(heads.find(head), std::string::npos) << head << "\n" << heads;
    EXPECT_NE(said.find("spot [Chose Generic_Moving Spot_16 bit.hed]"), std::string::npos) << said;
    EXPECT_NE(said.find("server [Chose Stelmar]"), std::string::npos) << said;
    // The spot's 14 channels on 1 to 14 as head 1 (pan coarse and fine on 3 and 4); the server's
    // ten layers on universe 2: its output layer first (head 2 + 9), the text layer (+ 8), media
    // layer 1 (head 2) and, last, media layer 8 (head 9).
    EXPECT_NE(said.find("patched 1:Generic_Moving Spot_16 bit/1/0/Moving Spot 3:Generic_Moving Spot_16 bit/1/2/Moving Spot "
                        "4:Generic_Moving Spot_16 bit/1/3/Moving Spot 14:Generic_Moving Spot_16 bit/1/13/Moving Spot 15:- "
                        "513:Stelmar_Stelmar_Output Layer/11/0/Output Layer 563:Stelmar_Stelmar_Text Layer/10/0/Text Layer "
                        "613:Stelmar_Stelmar_Media Layer/2/0/Layer 1 1012:Stelmar_Stelmar_Media Layer/9/49/Layer 8 1013:-"),
              std::string::npos)
        << said;
    // The panel's programmer buttons name the spot's first channels (legends of six letters).
    EXPECT_NE(said.find("legends Dimmer|Shutte|Pan\n"), std::string::npos) << said;
    // Generic LED: the modes of the library's LED3ch.
    EXPECT_NE(said.find("Generic/LED3ch/RGB/Generic_LED3ch_RGB.hed;"), std::string::npos) << said;
    EXPECT_NE(said.find("Generic/LED3ch/CMY/Generic_LED3ch_CMY.hed;"), std::string::npos) << said;
}

// RENUMBER (SHIFT and 208) in PATCH, by DMX: the grid's heads take their channels for numbers and
// stay in their cells, which show the new numbers once the command ends (CLEAR).
TEST_F(ConsoleDesk, RenumberingByDmxKeepsTheGridsHeadsInTheirCells) {
    ShowFolderSpec spec;
    spec.home = home.toStdString();
    spec.pixel_map_show = true;   // grid 7: head i + 1 in cell i, on channels 1 + 3i ..
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    auto print_cells = [](const char* tag) {
        const Grid* g = grid_table[7];
        std::printf("%s", tag);
        for (uint32_t i : {0u, 1u, 13u})
            if (g && i < uint32_t(g->width) * g->height) std::printf(" %u:%u/%u", i, g->cells[i].head, g->cells[i].colour[0]);
        std::printf("\n");
    };
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] { press_desk_shortcut('T'); }, [] {},
             [=] { print_cells("before"); },
             [] { post_panel_key(key_shift, 1); },
             [] { click_desk_widget(208); }, [] { post_panel_key(key_shift, 0); },
             [] {
                 std::printf("asked %s\n", select_dialog_state.open ? select_dialog_state.prompt : "nothing");
                 answer_dialog(window_patch, "0");   // By DMX
             },
             [] {}, [] {},
             [] { press_panel_key(key_clear); }, [] {}, [] {},   // the command ends
             [=] { print_cells("after"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    for (const char* text : {"before 0:1/1 1:2/4 13:14/40", "asked Select method for renumbering head numbers",
                             "Message: Renumbered head numbers to dmx chans", "after 0:1/1 1:4/4 13:40/40"})
        EXPECT_NE(said.find(text), std::string::npos) << text << "\n" << said;
}

// PATCH PIXMAP on grid 7 of the OUTPUTS plan: the engine asked for, one layer typed; the pixel-map
// head comes from the shipped library and is named after grid 7, which ties its map to that grid.
TEST_F(ConsoleDesk, PatchPixmapOnAGridNamesThePixelMapHeadAfterThatGrid) {
    ShowFolderSpec spec;
    spec.home = home.toStdString();
    spec.pixel_map_show = true;   // grid 7
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] { wait_for_head_library("library"); },
             [] { press_desk_shortcut('O'); }, [] {}, [] { click_desk_widget(202); }, [] {},   // PLAN
             [] { outputs_window_state(window_outputs).grid_number = 7; }, [] {},
             [] { click_desk_widget(211); }, [] {},
             [] {
                 std::printf("asked %s\n", confirm_dialog_state.open ? confirm_dialog_state.question : "nothing");
                 answer_dialog(window_outputs, "Y");
             },
             [] {},
             [] {
                 std::printf("asked %s\n", keyboard_dialog_state.open ? keyboard_dialog_state.prompt : "nothing");
                 answer_dialog(window_outputs, "1");
             },
             [] {}, [] {},
             [] {
                 for (const ChannelSlot* c = patched_head_list; c; c = c->next_patched)
                     if (c->head_offset == 0 && (c->patch_flags & patch_pixmap_fx))
                         std::printf("pixel-map head %u [%s]\n", c->head_number, c->text);
             }})
        steps.push_back(s);
    const std::string said = run(steps, 120s);
    for (const char* text : {"asked Patch a Pixelmap Engine to use on this grid?", "asked Enter number of layers",
                             "Message: Patched Pixelmap (v3)", "[PixMap7]"})
        EXPECT_NE(said.find(text), std::string::npos) << text << "\n" << said;
}

// Encoder 404 of the OUTPUTS plan says whether the media feed drives the grid, and its button
// switches it after a Yes: the legend follows.
TEST_F(ConsoleDesk, TheOutputsPlanShowsAndSwitchesTheMediaFeedOfItsGrid) {
    ShowFolderSpec spec;
    spec.home = home.toStdString();
    spec.pixel_map_show = true;   // grid 7
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    const auto legend = [](const char* tag) {
        const EncoderLegendTexts t = encoder_legend_texts(404);
        std::printf("%s enc 404 %s|%s|%s\n", tag, t.lines[0], t.lines[1], t.lines[2]);
    };
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] { press_desk_shortcut('O'); }, [] {}, [] { click_desk_widget(202); }, [] {},   // PLAN
             [] { outputs_window_state(window_outputs).grid_number = 7; },
             [] { outputs_set_soft_buttons(window_outputs); }, [] {},
             [=] { legend("before"); },
             [] { send_window_message(window_outputs, message_command, command_soft_button, 404); }, [] {},
             [] {
                 std::printf("asked %s\n", confirm_dialog_state.open ? confirm_dialog_state.question : "nothing");
                 answer_dialog(window_outputs, "Y");
             },
             [] {}, [] {},
             [=] { legend("after"); }})
        steps.push_back(s);
    const std::string said = run(steps, 120s);
    for (const char* text : {"before enc 404 Stelmar|Pixmap|Off", "asked Set Stelmar to control grid - are you sure?",
                             "Message: Stelmar on", "after enc 404 Stelmar|Pixmap|On"})
        EXPECT_NE(said.find(text), std::string::npos) << text << "\n" << said;
}

// The first hour's moving light: the 16-bit moving spot and the media server patched from the
// library through PATCH, a circle from the shipped waves added to the spot in the FX window, and
// its pan and tilt going round in the ArtDmx the console sends (a private network's loopback,
// universe 1 broadcast to 127.255.255.255). "<tag> ..." lines as the helpers above print them.
namespace {

// Art-Net on universe 1 from 127.0.0.1/8, as SETUP would give it.
void send_artnet_on_universe_one() {
    set_setup_value(opt_ip_address, 0x0100007F);   // 127.0.0.1, first octet in the low byte
    set_setup_value(opt_subnet_mask, 0x000000FF);  // 255.0.0.0
    settings_record_state.universes.flags[0] |= universe_output_enabled | universe_artnet_output;
    post_settings_to_engine();
    std::printf("artnet set\n");
}

// The quarters (left or right of the centre, above or below) the wire's aims reached well away
// from the centre, one bit each.
int wire_quarters(const std::set<std::pair<int, int>>& aims) {
    int bits = 0;
    for (const auto& [pan, tilt] : aims)
        if (std::hypot(pan - 127.5, tilt - 127.5) > 40) bits |= 1 << ((pan > 127 ? 1 : 0) + (tilt > 127 ? 2 : 0));
    return bits;
}

}  // namespace

TEST_F(ConsoleDesk, TheLibrarysSpotAndMediaServerPatchedAndACircleOnTheSpotTurnsItOnTheWire) {
    std::string why;
    if (!enter_private_network(why)) GTEST_SKIP() << why;
    Listener wire("127.255.255.255", artnet_port);
    ASSERT_GT(wire.socket, 0);
    constexpr int choose_head = 204, choose_dim_media = 205, patch_it = 206, add_fx = 206;
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] { wait_for_head_library("library"); }, [] { send_artnet_on_universe_one(); },
             [] { press_desk_shortcut('T'); }, [] {},
             [] { click_desk_widget(choose_head); }, [] {}, [] {},
             [] { enter_on_chooser_entry("Generic"); }, [] {},
             [] { enter_on_chooser_entry("Moving Spot"); }, [] {},
             [] { answer_mode("16 bit"); }, [] {}, [] {},
             [] { click_desk_widget(patch_it); }, [] {},
             [] { answer_dialog(window_patch, "1@1-1"); }, [] {},
             [] { answer_dialog(window_patch, "N"); }, [] {},
             [] { click_desk_widget(choose_dim_media); }, [] {},
             [] { answer_dialog(window_patch, "3"); }, [] {},
             [] { click_desk_widget(patch_it); }, [] {},
             [] { answer_dialog(window_patch, "1@2-1"); }, [] {}, [] {},
             [] { print_patched("patched"); },
             [] {
                 select_head(1);
                 press_desk_shortcut('F');
             },
             [] {}, [] { click_desk_widget(add_fx); }, [] {}, [] {},
             [] { choose_file("Position"); }, [] {},
             [] { choose_file("circle.wve"); }, [] {}, [] {},
             [] {
                 std::printf("added message [%s] fx %u\n", current_command_line_message().text.c_str(),
                             programmer_cue ? programmer_cue->fx_count : 0u);
             }})
        steps.push_back(s);
    QFile::remove(output);
    pid_t console = start_console_desk_child(home.toStdString(), output.toStdString(), std::move(steps));
    ASSERT_GT(console, 0);
    // The spot's coarse pan and tilt (channels 3 and 5) in the ArtDmx of universe 1, from the
    // last step on, until the aim has gone round all four quarters (the circle's 32 steps take
    // 0.6 s each) or the limit passed.
    std::set<std::pair<int, int>> aims;
    const auto end = std::chrono::steady_clock::now() + 150s;
    bool added = false;
    while (std::chrono::steady_clock::now() < end && wire_quarters(aims) != 15) {
        const auto p = wire.take(200);
        if (!added) added = file_text(output).find("steps done") != std::string::npos;
        ArtnetDmxView dmx;
        // The slots follow the 18-byte header (their field's name is one of Qt's keywords).
        constexpr size_t header = 18;
        if (added && p && parse_artnet_dmx(p->data(), p->size(), dmx) && dmx.slot_count >= 5 && p->size() >= header + 5)
            aims.insert({(*p)[header + 2], (*p)[header + 4]});
    }
    stop_console_program(console);
    const std::string said = file_text(output);
    EXPECT_NE(said.find("library entries 18"), std::string::npos) << said;
    EXPECT_NE(said.find("patched 1:Generic_Moving Spot_16 bit/1/0/Moving Spot 3:Generic_Moving Spot_16 bit/1/2/Moving Spot "),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("513:Stelmar_Stelmar_Output Layer/11/0/Output Layer 563:Stelmar_Stelmar_Text Layer/10/0/Text Layer "
                        "613:Stelmar_Stelmar_Media Layer/2/0/Layer 1"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("added message [Added FX] fx 1"), std::string::npos) << said;
    ASSERT_TRUE(added) << said;
    // Round the centre: a pan or tilt alone, or the two in step, would reach two quarters at most.
    EXPECT_EQ(wire_quarters(aims), 15) << aims.size() << " aims seen\n" << said;
}

// An inbuilt pixel-map wave added in the FX window to the grid's group plays its effect untinted
// on the wire (a white bar on every cell's red, green and blue); a spread typed onto encoder 400
// then tints it with that hue (50: half a turn, cyan). Art-Net of universe 1 on a private
// network's loopback, read from the "untinted" line the child prints on.
namespace {

enum class CellColours { dark, white, cyan, other };

// The colour of every lit cell of the pixel show's grid (head i at channels 3i + 1 to 3i + 3).
CellColours grid_colours(const std::vector<uint8_t>& packet) {
    ArtnetDmxView dmx;
    constexpr size_t header = 18;   // the slots follow the header (their field's name is a Qt keyword)
    const size_t cells = size_t(pixel_grid_width) * pixel_grid_height;
    if (!parse_artnet_dmx(packet.data(), packet.size(), dmx) || dmx.port_address != 1 || dmx.slot_count < 3 * cells)
        return CellColours::dark;
    CellColours seen = CellColours::dark;
    for (size_t c = 0; c < cells; ++c) {
        const uint8_t r = packet[header + 3 * c], g = packet[header + 3 * c + 1], b = packet[header + 3 * c + 2];
        if (r == 0 && g == 0 && b == 0) continue;
        const CellColours k = r == g && g == b ? CellColours::white : r == 0 && g > 0 && b > 0 ? CellColours::cyan : CellColours::other;
        if (seen != CellColours::dark && seen != k) return CellColours::other;
        seen = k;
    }
    return seen;
}

// Encoder 400's legend: "<tag> front <window> legend <line 1>|<line 2>|<line 3> class <style> colour <image>".
void print_spread_legend(const char* tag) {
    const EncoderLegendTexts t = encoder_legend_texts(400);
    std::printf("%s front %d legend %s|%s|%s class %x colour %06x\n", tag, current_window_id(), t.lines[0], t.lines[1],
                t.lines[2], unsigned(t.style), unsigned(t.image));
}

// The first lit cell's colour, for a failure's message.
std::string first_lit_cell(const std::vector<uint8_t>& packet) {
    constexpr size_t header = 18;
    for (size_t i = header; i + 2 < packet.size(); i += 3)
        if (packet[i] || packet[i + 1] || packet[i + 2])
            return " cell " + std::to_string((i - header) / 3 + 1) + " at " + std::to_string(packet[i]) + " " +
                   std::to_string(packet[i + 1]) + " " + std::to_string(packet[i + 2]);
    return " none lit";
}

}  // namespace

TEST_F(ConsoleDesk, AnInbuiltPixelMapWavePlaysUntintedAndATypedSpreadTintsIt) {
    std::string why;
    if (!enter_private_network(why)) GTEST_SKIP() << why;
    ShowFolderSpec spec;   // the pixel show with its grid's group; PB1 stays off
    spec.home = home.toStdString();
    spec.ip_address = "127.0.0.1";
    spec.subnet_mask = "255.0.0.0";
    spec.pixel_map_show = true;
    spec.pixel_map_fx = true;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    Listener wire("127.255.255.255", artnet_port);
    ASSERT_GT(wire.socket, 0);
    constexpr int add_fx = 206, spread = 400;
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] {
                 select_group(pixel_fx_group);
                 press_desk_shortcut('F');
             },
             [] {}, [] { click_desk_widget(add_fx); }, [] {}, [] {},
             [] { choose_file("Pixel map"); }, [] {},
             [] { choose_file("pixlinevert.wve"); }, [] {}, [] {},
             // A pixel-map FX asks for the colour system it drives when the heads have several.
             [] {
                 if (select_dialog_state.open)
                     post_window_message(select_dialog_id, message_command, command_key, dialog_key_pressed_bit | '0');
             },
             [] {}, [] {},
             [] {
                 const FxInstance* fx = programmer_cue ? programmer_cue->fx_list : nullptr;
                 std::printf("added message [%s] fx %u spread %u effect %u\nuntinted\n",
                             current_command_line_message().text.c_str(), programmer_cue ? programmer_cue->fx_count : 0u,
                             fx ? fx->spread : 9999u, fx && fx->wave ? fx->wave->pixel_map_fx : 9999u);
                 print_spread_legend("added");
             }})
        steps.push_back(s);
    for (int i = 0; i < 12; ++i) steps.push_back([] {});   // a few seconds of the untinted bar
    steps.push_back([] {
        command_mode = mode_set;
        set_command_line_text("50");
        click_desk_widget(spread);
        const FxInstance* fx = programmer_cue ? programmer_cue->fx_list : nullptr;
        std::printf("typed spread %u\n", fx ? fx->spread : 9999u);
        print_spread_legend("typed");
    });
    QFile::remove(output);
    pid_t console = start_console_desk_child(home.toStdString(), output.toStdString(), std::move(steps));
    ASSERT_GT(console, 0);
    // Before the typed spread every lit frame is white; after it, once the first cyan frame is out,
    // every lit frame is cyan.
    int white = 0, cyan = 0;
    bool untinted = false, typed = false;
    std::string bad;
    const auto end = std::chrono::steady_clock::now() + 150s;
    while (std::chrono::steady_clock::now() < end && cyan < 10 && bad.empty()) {
        const auto p = wire.take(200);
        if (!typed) {
            const std::string said = file_text(output);
            untinted = said.find("untinted\n") != std::string::npos;
            typed = said.find("typed spread") != std::string::npos;
        }
        if (!p || !untinted) continue;
        const CellColours k = grid_colours(*p);
        if (k == CellColours::dark) continue;
        if (!typed) {
            if (k == CellColours::white) ++white;
            else bad = "a tinted frame before the spread was typed";
        } else if (k == CellColours::cyan) {
            ++cyan;
        } else if (k != CellColours::white || cyan > 0) {
            bad = "a frame neither white nor cyan after the spread was typed:" + first_lit_cell(*p);
        }
    }
    stop_console_program(console);
    const std::string said = file_text(output);
    EXPECT_NE(said.find("added message [Added FX] fx 1 spread 0 effect 1"), std::string::npos) << said;
    EXPECT_NE(said.find("typed spread 500"), std::string::npos) << said;
    // PROG INFO's encoder 400 shows the hue as a swatch: white for none, then cyan.
    EXPECT_NE(said.find("added front 2 legend FX|Colour| class 802 colour ffffff"), std::string::npos) << said;
    EXPECT_NE(said.find("typed front 2 legend FX|Colour| class 802 colour 00feff"), std::string::npos) << said;
    EXPECT_TRUE(bad.empty()) << bad << "\n" << said;
    EXPECT_GE(white, 10) << said;
    EXPECT_GE(cyan, 10) << said;
}

// The CUE STACK window's encoders in the started console: pressing 401 turns "Display Current
// Cue" on, and the legends of the front window's encoders say so.
TEST_F(ConsoleDesk, TheCueStacksDisplayCurrentCueEncoderSaysOnOncePressed) {
    ShowFolderSpec spec;   // the cue-cycle show: one cue on PB1 of page 1
    spec.home = home.toStdString();
    std::string why;
    ASSERT_TRUE(write_show_folder(spec, why)) << why;
    std::vector<DeskStep> steps = past_the_splash();
    constexpr int cue_stack = 14;
    for (DeskStep s : std::vector<DeskStep>{[] { send_window_message(cue_stack, message_command, command_open, 0); },
                                            [] {}, [] { print_page("before"); }, [] { click_desk_widget(401); }, [] {},
                                            [] { print_page("after"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    EXPECT_NE(said.find("before front 14"), std::string::npos) << said;
    EXPECT_NE(said.find("before enc 400 owner 14 View|Mode|Default"), std::string::npos) << said;
    EXPECT_NE(said.find("before enc 401 owner 14 Display|Current Cue|Off"), std::string::npos) << said;
    EXPECT_NE(said.find("before enc 405 owner 14 Scroll|Window|"), std::string::npos) << said;
    EXPECT_NE(said.find("after enc 401 owner 14 Display|Current Cue|On"), std::string::npos) << said;
}

namespace {

// Which of the two spots the head test has in the programmer, as "<tag> up <1|0> <1|0>".
void print_tested_spots(const char* tag) {
    std::printf("%s up", tag);
    for (uint32_t head : {1u, 2u}) {
        const uint32_t ch = find_head_channel_by_number(head);
        std::printf(" %d", ch && (channel_slot_table[ch].selection_flags & SEL_IN_PROGRAMMER) ? 1 : 0);
    }
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

// OUTPUTS' PLAN view in the started console: the head test follows the cursor from spot to spot,
// and with SHIFT held (no head selected) the spots it brought up stay, so they gather.
TEST_F(ConsoleDesk, ThePlanHeadTestGathersTheSpotsTheCursorPassesWithShiftHeld) {
    ASSERT_NO_FATAL_FAILURE(write_two_spots_show());
    std::vector<DeskStep> steps = past_the_splash();
    const auto move_to = [](uint32_t cell) {
        return [cell] {
            console_window(window_outputs)->cursor = cell;
            send_window_message(window_outputs, message_command, command_cursor_moved, 0);
        };
    };
    for (DeskStep s : std::vector<DeskStep>{
             [] {
                 resize_grid(1, 2, 1);
                 for (uint32_t head : {1u, 2u}) set_grid_cell(grid_table[1], head - 1, head, 0, 0, 0, cell_used);
                 deselect_all_heads();
             },
             [] { press_desk_shortcut('O'); }, [] {}, [] {}, [] { click_desk_widget(202); }, [] {},
             [] { console_window(window_outputs)->cursor = 0; }, [] { click_desk_widget(402); }, [] {},
             [] { print_tested_spots("first"); }, move_to(1), [] {}, [] { print_tested_spots("moved"); },
             move_to(0), [] {}, [] { post_panel_key(key_shift, 1); }, [] {}, move_to(1), [] {},
             [] { print_tested_spots("shifted"); }, [] { post_panel_key(key_shift, 0); }})
        steps.push_back(s);
    const std::string said = run(steps);
    for (const char* line : {"first up 1 0", "moved up 0 1", "shifted up 1 1", "steps done"})
        EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
}

// A click on an encoder's face in the started console reaches the window in front: the HEAD
// EDITOR's 402 turns its attribute test on, and the POSITION window relabels a pressed encoder
// with the selected spot's level. "<tag> legend <lines of the encoder's legend> pan <programmer level>".
namespace {
constexpr int window_position_palettes = 10;

void print_encoder_press(const char* tag, int encoder) {
    const EncoderLegendTexts t = encoder_legend_texts(encoder);
    std::printf("%s legend %s|%s pan %u\n", tag, t.lines[0], t.lines[1],
                unsigned(get_channel_programmer_level(spot_channel + 2)));
}
}  // namespace

TEST_F(ConsoleDesk, AClickOnAnEncoderFaceReachesTheWindowInFront) {
    ASSERT_NO_FATAL_FAILURE(write_two_spots_show());
    const struct {
        int window;
        int encoder;
        const char* before;
        const char* after;
    } cases[] = {
        {head_editor, 402, "legend Attr Test|Off", "legend Attr Test|On"},
        {window_position_palettes, 406, "legend Spare|-- ", "legend Spare|128 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        std::vector<DeskStep> steps = past_the_splash();
        for (DeskStep s : std::vector<DeskStep>{
                 [] { select_head(spot_channel); }, [] {},
                 [c] { send_window_message(c.window, message_command, command_open, 0); }, [] {}, [] {},
                 [c] {
                     print_page("page");
                     print_encoder_press("before", c.encoder);
                 },
                 [c] { click_desk_widget(c.encoder); }, [] {}, [c] { print_encoder_press("after", c.encoder); }})
            steps.push_back(s);
        const std::string said = run(steps);
        EXPECT_NE(said.find(std::string("before ") + c.before), std::string::npos) << said;
        EXPECT_NE(said.find(std::string("after ") + c.after), std::string::npos) << said;
    }
}

// OUTPUTS' encoder faces name what their presses do: in PLAN 407 the intensity steps, in HEADS
// and CHANS 401 the filter, in DMX 400 the universe paging (with SHIFT back);
// "<tag> <id> <line 1 of the face the modifiers pick>".
namespace {
void print_encoder_faces(const char* tag) {
    for (int id = 400; id < 408; ++id) std::printf("%s %d [%s]\n", tag, id, soft_button_face_texts(id).lines[0]);
}
}  // namespace

TEST_F(ConsoleDesk, OutputsEncoderFacesNameTheirPresses) {
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] { press_desk_shortcut('O'); }, [] {}, [] {},
             [] { click_desk_widget(202); }, [] {}, [] { print_encoder_faces("plan"); },
             [] { click_desk_widget(200); }, [] {}, [] { print_encoder_faces("heads"); },
             [] { click_desk_widget(201); }, [] {}, [] { print_encoder_faces("chans"); },
             [] { click_desk_widget(204); }, [] {}, [] { print_encoder_faces("dmx"); },
             [] { post_panel_key(key_shift, 1); }, [] {}, [] { print_encoder_faces("shifted"); },
             [] { post_panel_key(key_shift, 0); }})
        steps.push_back(s);
    const std::string said = run(steps);
    for (const char* line : {"plan 407 [100-50-0%]", "plan 401 []", "heads 401 [All/Sel]", "heads 403 []",
                             "chans 401 [All/Sel]", "dmx 400 [Next Uni]", "shifted 400 [Prev Uni]"})
        EXPECT_NE(said.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n" << said;
}

// The CUE window's encoder buttons, clicked on the desk, reach the cue's FX: 400 spread, 401 parts,
// 402 direction, 403 zero size, 405 segments, 406 a tap, 407 speed doubled and, with the upper
// half (SHIFT), halved; "<tag> spread <> parts <> turned <direction steps> zero <> seg <> speed <ms>".
namespace {
constexpr uint16_t fx_cue = 7;
int direction_before = 0;

FxInstance* cue_fx() { return cue_table[fx_cue] ? cue_table[fx_cue]->fx_list : nullptr; }

void show_cue_with_fx() {
    static FxWave wave{};
    std::snprintf(wave.name, sizeof wave.name, "%s", "Circle");
    wave.attribs = 1;
    Cue* cue = new_cue(fx_cue, 1, 0);
    cue->entries[0] = {spot_channel, 255, 0, 0};
    FxInstance* fx = new_fx_instance(1, 0, 0, 0);
    fx->wave = &wave;
    fx->channels[0] = FxChannelEntry{spot_channel, 1000, 0, 100, 0, 0};
    fx->period_ms = 1000;
    cue->fx_list = fx;
    cue->fx_count = 1;
    cue_table[fx_cue] = cue;
    direction_before = fx_direction_id(fx);
    cue_window_show_cue(fx_cue, nullptr, 0, 0);
    send_window_message(12, message_command, command_open, 0);
}

// The lower (or right) half is a plain press; the other half presses with SHIFT.
void click_encoder_button(int id, bool shifted) {
    QWidget* w = window_widget(id);
    if (!w) return;
    const bool tall = w->height() + 30 > w->width();
    const int x = tall ? w->width() / 2 : shifted ? w->width() / 4 : w->width() * 3 / 4;
    const int y = !tall ? w->height() / 2 : shifted ? w->height() / 4 : w->height() * 3 / 4;
    click_desk_widget_at(id, x, y);
}

void print_cue_fx(const char* tag) {
    const FxInstance* f = cue_fx();
    if (!f) return void(std::printf("%s no fx\n", tag));
    std::printf("%s spread %u parts %u turned %d zero %d seg %u speed %u\n", tag, unsigned(f->spread),
                unsigned((f->options >> 9) & 0x7f), fx_direction_id(f) - direction_before,
                (f->options & fx_flag_zero_size) ? 1 : 0, unsigned(f->segments), unsigned(f->period_ms));
    std::printf("%s faces [%s] [%s]\n", tag, soft_button_face_texts(406).lines[0], soft_button_face_texts(407).lines[0]);
}
}  // namespace

TEST_F(ConsoleDesk, TheCueWindowsEncoderButtonsReachTheCuesFx) {
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{show_cue_with_fx, [] {}, [] { click_desk_widget(202); }, [] {},
                                            [] { print_cue_fx("before"); }})
        steps.push_back(s);
    for (int id = 400; id < 408; ++id) {
        steps.push_back([id] { click_encoder_button(id, false); });
        steps.push_back([] {});
    }
    for (DeskStep s : std::vector<DeskStep>{[] { print_cue_fx("pressed"); },
                                            [] { click_encoder_button(407, true); }, [] {},
                                            [] { print_cue_fx("halved"); }})
        steps.push_back(s);
    const std::string said = run(steps, 60s);
    for (const char* line : {"before spread 0 parts 0 turned 0 zero 0 seg 0 speed 1000",
                             "pressed spread 1000 parts 1 turned 1 zero 1 seg 1 speed 2000",
                             "pressed faces [tap again] [dbl/half]", "halved spread 1000 parts 1 turned 1 zero 1 seg 1 speed 1000"})
        EXPECT_NE(said.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << said;
}

// PATCH's 206 with SHIFT in Simple console mode, as in the Heads view: CREATE TEST SHOW while the
// patch is next to empty, blank once two heads are patched; "<tag> [<line 1>] [<line 2>]".
namespace {
void print_shifted_206(const char* tag) {
    const SoftButtonTexts t = soft_button_face_texts(206);
    std::printf("%s [%s] [%s]\n", tag, t.lines[0], t.lines[1]);
}
}  // namespace

TEST_F(ConsoleDesk, InSimpleConsoleModeShifted206OffersTheTestShowOnlyToANextToEmptyPatch) {
    ASSERT_NO_FATAL_FAILURE(write_two_spots_show());
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] { set_setup_value(setup_option_id("Console mode (advanced settings)"), 1); },
             [] { press_desk_shortcut('T'); }, [] {}, [] {}, [] { post_panel_key(key_shift, 1); }, [] {},
             [] { print_shifted_206("two heads"); }, [] { post_panel_key(key_shift, 0); }, [] {},
             [] { print_shifted_206("unshifted"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    EXPECT_NE(said.find("two heads [] []\n"), std::string::npos) << said;
    EXPECT_NE(said.find("unshifted [PATCH] [IT]\n"), std::string::npos) << said;
}

// Texts at the console's own size, read back from a grab: the message line's text pixels, as
// "<tag> line width <w> text <left>-<right>" (pixels darker than the line's face, in its top 16
// rows), and the columns of a table window whose heading runs into its last 3 pixels, next to the
// next column's heading, as "<tag> headings <n> touching <column>...".
namespace {
void print_message_line(const char* tag) {
    QWidget* w = window_widget(command_button_id);
    const QImage image = w ? w->grab().toImage() : QImage();
    int left = -1, right = -1;
    for (int y = 0; y < 16 && y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100) {
                if (left < 0 || x < left) left = x;
                right = std::max(right, x);
            }
    std::printf("%s line width %d text %d-%d\n", tag, image.width(), left, right);
}

void print_heading_gaps(const char* tag, int id) {
    QWidget* w = window_widget(id);
    const ConsoleWindow* r = console_window(id);
    const QImage image = w ? w->grab().toImage() : QImage();
    if (!r || image.isNull()) return void(std::printf("%s headings none\n", tag));
    std::printf("%s headings %d touching", tag, int(r->visible_columns));
    int x = 2;   // the frame's left edge
    const int top = 22 + r->title_height - 18, bottom = 22 + r->title_height - 2;
    for (int i = 0; i < r->visible_columns && i < window_max_columns; ++i) {
        const int width = r->column_widths[i + r->first_column];
        int dark = 0;
        for (int px = x + width - 3; px < x + width && px < image.width(); ++px)
            for (int y = top; y < bottom; ++y) dark += qGray(image.pixel(px, y)) < 100;
        if (dark > 0) std::printf(" %s", r->column_titles[i + r->first_column]);
        x += width;
    }
    std::printf("\n");
}

// This child prints the messages; the program on a display hands each to the line this way.
void show_message_on_line() { to_command_line_widget(current_command_line_message()); }

// The PROG window's cursor on the name row of the FX of that wave.
void prog_cursor_on_fx(const char* wave) {
    const ConsoleWindow* w = console_window(prog_window_id);
    for (uint32_t row = 0; w && row < w->rows; ++row) {
        const FxViewRow* r = prog_info_fx_row(prog_window_id, row);
        if (r && r->kind == fx_row_name && r->fx && r->fx->wave && std::strcmp(r->fx->wave->name, wave) == 0) {
            window_scroll_to(prog_window_id, row * w->columns);
            return;
        }
    }
    std::printf("no %s row in PROG\n", wave);
}
}  // namespace

// A message is written at the line's size from its left edge, and a saved show's message names the
// file before its folder.
TEST_F(ConsoleDesk, TheMessageLineShowsALongMessageToItsEndAndTheSavedFilesName) {
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             [] { show_message("Update aborted - Q011 does not hold channel 2; UPDATE changes only what a cue holds", false); },
             show_message_on_line, [] {}, [] { print_message_line("update"); },
             [] {
                 run_setup_action(0x40011, 1, 0);
                 set_command_line_text("firstjob");
                 continue_setup_step();
             },
             show_message_on_line, [] {}, [] { print_message_line("saved"); }})
        steps.push_back(s);
    const std::string said = run(steps);
    for (const char* tag : {"update", "saved"}) {
        const size_t at = said.find(std::string(tag) + " line width ");
        ASSERT_NE(at, std::string::npos) << said;
        int width = 0, left = 0, right = 0;
        ASSERT_EQ(std::sscanf(said.c_str() + at + std::strlen(tag), " line width %d text %d-%d", &width, &left, &right), 3) << said;
        EXPECT_GE(left, 0) << tag << ": no text\n" << said;
        // Written at the line's own size from its left edge.
        EXPECT_LE(left, 4) << tag << said.substr(at, 60);
        EXPECT_GT(right, width / 2) << tag << said.substr(at, 60);
    }
    EXPECT_NE(said.find("Message: Show saved firstjob.shw in " + home.toStdString() + "/Documents/Corvane/show\n"),
              std::string::npos)
        << said;
}

// Two FX on the two spots: PROG's FX view writes each heading short of the next column's (at the
// default widths "Hd No" and "Spd type" are wider than their columns), and an encoder legend of
// the cursor's FX names it by the first seven letters of its wave.
TEST_F(ConsoleDesk, ProgsFxViewHeadingsStandApartAndItsLegendsNameTheWave) {
    ASSERT_NO_FATAL_FAILURE(write_two_spots_show());
    std::vector<DeskStep> steps = past_the_splash();
    for (DeskStep s : std::vector<DeskStep>{
             select_spots_and_open_fx,
             [] {}, [] { click_desk_widget(206); }, [] {}, [] {}, [] { choose_file("Position"); }, [] {},
             [] { choose_file("circle.wve"); }, [] {}, [] {},
             [] { click_desk_widget(206); }, [] {}, [] {}, [] { choose_file("Intensity"); }, [] {},
             [] { choose_file("dim chase.wve"); }, [] {}, [] {},
             [] {
                 std::printf("added fx %u\n", programmer_cue ? programmer_cue->fx_count : 0u);
                 send_window_message(prog_window_id, message_command, command_open, 0);
             },
             [] {}, [] { click_desk_widget(202); }, [] {}, [] {},
             [] { prog_cursor_on_fx("dim chase"); }, [] {}, [] {},
             [] {
                 std::printf("view %u\n", unsigned(prog_info_state_of(prog_window_id).view));
                 print_heading_gaps("prog", prog_window_id);
                 print_page("legends");
             }})
        steps.push_back(s);
    const std::string said = run(steps, 60s);
    ASSERT_NE(said.find("added fx 2\n"), std::string::npos) << said;
    ASSERT_NE(said.find("view 2\n"), std::string::npos) << said;
    const size_t at = said.find("prog headings ");
    ASSERT_NE(at, std::string::npos) << said;
    const std::string headings = said.substr(at, said.find('\n', at) - at);
    EXPECT_NE(headings.find(" touching"), std::string::npos) << headings;
    EXPECT_EQ(headings.substr(headings.find(" touching")), " touching") << headings;
    EXPECT_NE(said.find("legends enc 400 owner 2 dim cha FX|"), std::string::npos) << said;
}
