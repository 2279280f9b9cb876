/*
 * Runs the HELP window from one shared HelpState: while its splash flag is set the window paints a
 * picture and waits for the operator, afterwards it shows a text browser. Keys, encoder steps and
 * soft buttons arrive through help_window_proc, which hands them to the splash or to the browser
 * actions. A topic goes through the index in open_help_key and on to show_help_page, which loads
 * the file. The browser is made on first need by create_help_browser, which also fills the index,
 * so that has to happen before a key can be found.
 */
#include "console/setup/help_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>
#include <cstdio>
#include <cstring>

#include "console/setup/help_index.h"
#include "console/windows/boxs.h"
#include "console/windows/button_painting.h"
#include "console/windows/encoder_order.h"
#include "console/windows/keyboard_dialog.h"
#include "console/windows/panel_layout.h"
#include "console/windows/soft_button_faces.h"
#include "console/windows/window_geometry.h"
#include "console/windows/window_colour_roles.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_widgets.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/input/engine_tick_source.h"
#include "core/input/key_codes.h"
#include "core/input/setup_options.h"
#include "core/input/status_line.h"
#include "core/input/subsystem_hooks.h"
#include "core/services/data_paths.h"

namespace {

HelpState state;
// The window's widget owns the browser as its parent. When the widget is destroyed this pointer
// turns null by itself, and create_help_browser can then make a new one.
QPointer<QTextBrowser> browser;

void update(int id) { mark_window_dirty(id); }

// Does nothing while the window keeps the size of the last layout, so it can be called on each
// paint. Zeroing the cached size forces a new layout.
void place_help_browser() {
    const ConsoleWindow* w = console_window(help_window_id);
    if (!browser || !w) return;
    if (w->width == state.cached_width && w->height == state.cached_height) return;
    state.cached_width = w->width;
    state.cached_height = w->height;
    browser->setGeometry(1, 22, std::max(0, int(w->client_width) - 4), std::max(0, int(w->height) - 1));
}

void paint_splash(int id, QPainter& p) {
    const ConsoleWindow* w = console_window(id);
    const int W = w->width, H = w->height;
    QString picture;
    // The first file that exists is taken, the operator's own picture before the supplied ones. If
    // it exists but cannot be decoded, the later names are not tried and the gradient is painted
    // instead.
    for (const QString& candidate : {data_path(QStringLiteral("usersplash.bmp")), QStringLiteral("usersplash.bmp"),
                                     QStringLiteral("splash.jpg"), QStringLiteral("splash.bmp")})
        if (QFile::exists(candidate)) {
            picture = candidate;
            break;
        }
    const QImage image = picture.isEmpty() ? QImage() : QImage(picture);
    if (!image.isNull()) {
        p.drawImage(QRect(0, 0, W, H), image);
    } else {
        const QRect all(0, 0, W, H);
        p.fillRect(all, button_gradient(scheme_colour(SchemeRole::background), all));
    }
    // Centred across the window, two thirds down: in a window of 800 by 600 the button starts at
    // (350, 400) and measures 100 by 50.
    QRect button(W / 2 - 50, 2 * H / 3, 100, 50);
    draw_soft_button(p, button, 1, 3);
    p.fillRect(button, scheme_colour(SchemeRole::accent_face));
    // The text colour that goes with the accent face, so the label reads on it in every scheme.
    p.setPen(scheme_colour(SchemeRole::accent_text));
    p.drawText(button, Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("Continue Show"));
}

// Enter and a pointer release anywhere in the window, not just on the painted button, both
// continue the show. Other key presses only repaint.
int splash_window_proc(int id, int message, uint16_t code, int parameter) {
    if (message == message_command && code == command_key && (parameter & window_key_press)) {
        if ((parameter & 0xffff) == 13) continue_show(id);
        update(id);
    } else if (message == message_pointer_release) {
        continue_show(id);
    } else if (message == message_focus && current_engine_tick() > 500 && pass_count >= 26) {
        // Focus ends the splash only after engine tick 500 and at least 26 passes; an earlier
        // focus message leaves it standing. Unlike continue_show, this way recalls no window
        // layout.
        state.splash = false;
        help_set_soft_buttons(id);
        update(id);
    }
    return 1;
}

// A negative count moves up or left. No range check is needed, because QScrollBar::setValue keeps
// the value between the bar's minimum and maximum.
void scroll(QScrollBar* bar, int count, bool pages) {
    if (!bar) return;
    bar->setValue(bar->value() + count * (pages ? bar->pageStep() : bar->singleStep()));
}

void scroll_help_pages(int count) {
    if (browser) scroll(browser->verticalScrollBar(), count, true);
}

void scroll_help_lines(int count) {
    if (browser) scroll(browser->verticalScrollBar(), count, false);
}

void scroll_help_columns(int count) {
    if (browser) scroll(browser->horizontalScrollBar(), count, false);
}

// Encoder 405 turned: single steps of the page.
void help_encoder_turned(int id) {
    uint32_t param = 0;
    scroll_help_lines(take_encoder_steps(405, param, id));
}

// Encoder 405 scrolls the window, once the splash is gone and the encoder is the window's.
void help_set_encoders(int id) {
    if (!state.splash && encoder_owner(405, id) == id) set_encoder_legend(405, "Scroll", "Window", "", id, 405, 2, 0);
}

// The window has no cells: every one is empty.
void help_cell_text(int, uint32_t, WindowCell*) {}

// The manual of a button: current, with its contents opened.
void choose_manual(int id, const char* manual, const char* key) {
    // The manual has to be set before the key is opened, since open_help_key_current looks the key
    // up under current_manual. If the index lacks the key, the manual still changes while the old
    // page stays on view.
    state.current_manual = QString::fromLatin1(manual);
    open_help_key_current(QString::fromLatin1(key));
    help_set_soft_buttons(id);
    update(id);
}

// Tutorial sizes: HELP above, every other window below it; off, all full size.
void set_tutorial(bool on) {
    state.tutorial = on;
    split_for_help(on ? 1 : 0);
    show_message(on ? "Windows set to tutorial sizes" : "Windows set back to full size", false);
}

void show_log_file() {
    // An empty log name gives an empty path, which is reported like a file that cannot be opened.
    const QString path = log_file_name()[0] ? data_path(QString::fromUtf8(log_file_name())) : QString();
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        show_message("Unable to read log file", true);
        return;
    }
    QByteArray text = f.readAll();
    // The text ends at the first null byte, so anything the file holds behind it is not shown.
    const int nul = text.indexOf('\0');
    if (nul >= 0) text.truncate(nul);
    if (browser) browser->setPlainText(QString::fromUtf8(text));
}

}  // namespace

HelpState& help_state() { return state; }

// The index is emptied together with the browser because create_help_browser loads all three
// manuals again when it next makes one.
void reset_help_state() {
    state = HelpState{};
    delete browser.data();
    browser = nullptr;
    clear_help_index();
}

QString help_browser_source() { return browser ? browser->source().toString() : QString(); }

// Hooks the window up and starts it on the splash. No browser is made here, and skip_focus and
// current_manual keep their values.
void help_window_init(int id) {
    ConsoleWindow* w = console_window(id);
    if (!w) return;
    std::snprintf(w->type_name, sizeof w->type_name, "%s", "HELP");
    w->kind = 2;
    w->item_count = 0;
    w->title_height = panel_metrics.window_area_height;
    w->paintTitle = &help_paint_hook;
    w->callbacks.refreshItems = &help_draw_title;
    w->callbacks.itemText = &help_cell_text;
    w->callbacks.windowProc = &help_window_proc;
    state.splash = true;
    state.search_text[0] = 0;
    state.button_help = false;
    state.tutorial = false;
    clear_message();
}

void help_draw_title(int id) {
    if (!state.splash) set_window_title(id, "HELP");
}

int help_paint_hook(int id, QPainter* painter) {
    ConsoleWindow* w = console_window(id);
    if (!w || !painter) return 0;
    if (state.splash) {
        // During the splash the title area takes the whole window height, and afterwards none. A
        // negative height counts as 0, since the field is unsigned.
        w->title_height = uint16_t(std::max<int16_t>(w->height, 0));
        paint_splash(id, *painter);
        return 1;
    }
    w->title_height = 0;
    create_help_browser();
    place_help_browser();
    return 1;
}

// Gives 1 only when it has just made the browser; 0 means that one exists already or that the
// window has no widget yet. Callers can therefore call it freely before they use the browser.
int create_help_browser() {
    QWidget* widget = window_widget(help_window_id);
    if (!widget || browser) return 0;
    browser = new QTextBrowser(widget);
    browser->setOpenLinks(true);
    // The indexes have to be loaded before the contents page is opened below, or the lookup would
    // find nothing.
    for (const char* manual : {"corvane", "quillon", "stelmar"}) load_help_index(QString::fromLatin1(manual));
    state.current_manual = QStringLiteral("corvane");
    open_help_key_current(QStringLiteral("_contents"));
    browser->show();
    // A new browser has no geometry yet. Without this, a window still at its earlier size, say 800
    // by 600, would match the cache and place_help_browser would return early.
    state.cached_width = state.cached_height = 0;
    place_help_browser();
    return 1;
}

void show_help_page(const QString& value) {
    if (!browser) return;
    // For "corvane/index.html#intro" the file is "corvane/index.html", its first section "corvane"
    // picks the manual's folder, and "intro" becomes the URL's fragment. The fragment is split off
    // first because the file check needs a plain path.
    const int hash = value.indexOf(QLatin1Char('#'));
    const QString file = hash < 0 ? value : value.left(hash);
    const QString page = manual_folder(file.section(QLatin1Char('/'), 0, 0)) + "/" + file;
    if (!QFileInfo(page).isFile()) {
        // A white page would look like a fault of the window: say what is missing instead.
        browser->setPlainText(QStringLiteral("This page of the manual is missing.\n\n%1 was not found.")
                                  .arg(QDir::toNativeSeparators(page)));
        return;
    }
    // The carried manual is read from the resources, whose relative links resolve among themselves.
    QUrl url = page.startsWith(QLatin1Char(':')) ? QUrl(QStringLiteral("qrc") + page) : QUrl::fromLocalFile(page);
    if (hash >= 0) url.setFragment(value.mid(hash + 1));
    browser->setSource(url);
}

// Text on the command line starts a new search and is remembered; with an empty command line the
// remembered text is searched again. The search runs from the cursor to the end of the page and
// then once more from the top. Gives 1 when the text was found.
int search_help() {
    if (command_line_text[0]) {
        // At most 159 bytes are kept, which leaves room for the closing null in the 160 of
        // search_text.
        std::snprintf(state.search_text, sizeof state.search_text, "%.159s", command_line_text);
        clear_message();
    } else if (!state.search_text[0]) {
        show_message("No search string", true);
        return 0;
    }
    if (!browser) return 0;
    const QString text = QString::fromUtf8(state.search_text);
    if (browser->find(text)) return 1;
    // Saved before the second search moves the cursor to the top, so that a failed search leaves
    // the reader at the same place with the same selection.
    const int v = browser->verticalScrollBar()->value(), h = browser->horizontalScrollBar()->value();
    const QTextCursor kept = browser->textCursor();
    QTextCursor start = kept;
    start.movePosition(QTextCursor::Start);
    browser->setTextCursor(start);
    if (browser->find(text)) return 1;
    browser->setTextCursor(kept);
    browser->verticalScrollBar()->setValue(v);
    browser->horizontalScrollBar()->setValue(h);
    show_message("Search text not found", false);
    return 0;
}

// The splash flag is cleared last, after the layout is recalled and both messages are sent. The
// key press sent to this window is 186, not Enter, so splash_window_proc does not call this
// function a second time.
void continue_show(int id) {
    call_hook(SubsystemHook::recall_window_layout, 0);
    send_window_message(current_window_id(), message_focus);
    send_window_message(id, message_command, command_key, int(window_key_press | 186));
    state.splash = false;
}

int help_window_proc(int id, int message, uint16_t code, int parameter) {
    if (state.splash) {
        // With a start mode other than 0 there is no waiting on the splash: the first message of
        // whatever kind ends it and is used up by doing so.
        if (setup_value(opt_start_mode) != 0) {
            state.splash = false;
            update(id);
            return 1;
        }
        return splash_window_proc(id, message, code, parameter);
    }
    if (message == message_focus) {
        // Swallows one focus message after the splash, so that one does not put up the HELP soft
        // buttons. The flag is set again only by reset_help_state.
        if (state.skip_focus) state.skip_focus = false;
        else help_set_soft_buttons(id);
        return 1;
    }
    if (message != message_command) return 1;
    if (code == command_encoder) {
        help_encoder_turned(id);
        return 1;
    }
    if (code == command_soft_button || code == command_held_released) return help_button_action(id, parameter);
    if (code == command_key && (parameter & window_key_press)) {
        if (browser) {
            // The low 16 bits are the key code. The codes 16 to 19 move by single steps, 24 and 25
            // by whole pages, and 22 and 23 go to the home page and to the end of the text.
            switch (parameter & 0xffff) {
            case 13:
                // Enter on an empty command line does nothing here; repeating the last search is
                // left to SEARCH AGAIN.
                if (command_line_text[0]) search_help();
                break;
            case 16: scroll_help_lines(-1); break;
            case 17: scroll_help_lines(1); break;
            case 18: scroll_help_columns(-1); break;
            case 19: scroll_help_columns(1); break;
            case 22: browser->home(); break;
            case 23: browser->moveCursor(QTextCursor::End); break;
            case 24: scroll_help_pages(-1); break;
            case 25: scroll_help_pages(1); break;
            default: break;
            }
        }
        update(id);
    }
    return 1;
}

// Only the current window may set the faces, otherwise a message to HELP in the background would
// overwrite another window's buttons. The manual on view and a running tutorial mode raise their
// button's last argument by one, for example from 0x202 to 0x203.
void help_set_soft_buttons(int id) {
    if (current_window_id() != id) return;
    const bool back = browser && browser->isBackwardAvailable(), forward = browser && browser->isForwardAvailable();
    const QString& m = state.current_manual;
    set_soft_button(200, "BACK", "", "", id, 200, back ? 2 : 0);
    set_soft_button(201, "FORWARD", "", "", id, 201, forward ? 0x102 : 0x100);
    set_soft_button(202, "CONTENTS", "", "", id, 202, 0x202);
    set_soft_button(203, "QUICK", "START", "", id, 203, m == "quillon" ? 0x100 : 0x102);
    set_soft_button(204, "CORVANE", "MANUAL", "", id, 204, m == "corvane" ? 0x203 : 0x202);
    set_soft_button(205, "STELMAR", "MANUAL", "", id, 205, m == "stelmar" ? 3 : 2);
    set_soft_button(206, "QUILLON", "MANUAL", "", id, 206, m == "quillon" ? 0x103 : 0x102);
    set_soft_button(207, "INSTALL", "MANUAL", "", id, 207, 0x102);
    set_soft_button(208, "TUTORIAL", "MODE", "", id, 208, state.tutorial ? 0x303 : 0x302);
    set_soft_button(209, "BUTTON", "HELP", "", id, 209, 0x302);
    set_soft_button(210, "SEARCH", "", "", id, 210, 0x202);
    set_soft_button(211, "SEARCH", "AGAIN", "", id, 211, 2);
    for (int b = 212; b < 220; ++b) set_soft_button(b, "", "", "", id, b, 0);
    reset_encoder_order();
    // All encoders from 400 to 419 are blanked first and 405 is attached afterwards; the other way
    // round its Scroll legend would be wiped.
    for (int e = 400; e < 420; ++e) {
        set_soft_button(e, "", "", "", id, e, 0);
        set_encoder_legend(e, "", "", "", id, e, 0, 0);
    }
    attach_encoder(405, id, 405);
    help_set_encoders(id);
    soft_button_owner_window = id;
}

// Gives 0 while the splash is up, so buttons have no effect there. The browser is made here too,
// because a button can arrive before the window's first paint without the splash.
int help_button_action(int id, int button) {
    if (state.splash) return 0;
    create_help_browser();
    switch (button) {
    case 200:
        if (browser) browser->backward();
        break;
    case 201:
        if (browser) browser->forward();
        break;
    // toLatin1 makes a separate copy that lives until the call returns, so choose_manual can
    // assign current_manual while it reads this text. These cases return at once because
    // choose_manual has already refreshed the buttons and the window.
    case 202: choose_manual(id, state.current_manual.toLatin1().constData(), "_contents"); return 1;
    case 203: choose_manual(id, state.current_manual.toLatin1().constData(), "_quick_start"); return 1;
    case 204: choose_manual(id, "corvane", "_contents"); return 1;
    case 205: choose_manual(id, "stelmar", "_contents"); return 1;
    case 206: choose_manual(id, "quillon", "_contents"); return 1;
    case 207:
        // With shift held the log file takes the place of the manual's page in the browser.
        if (shift_held()) show_log_file();
        else choose_manual(id, "corvane", "_corvane_on_windows");
        break;
    case 208:
        set_tutorial(!state.tutorial);
        help_set_soft_buttons(id);
        break;
    case 209:
        show_message("Press a button to get help on", false);
        // The flag stays set until show_help_for_key clears it.
        state.button_help = true;
        break;
    case 210:
        if (command_line_text[0]) {
            search_help();
        } else {
            show_message("Enter word(s) to search for", false);
            open_keyboard_dialog(id, "Enter word(s) to search for", "");
        }
        break;
    case 211: search_help(); break;
    case 405:
        // Pages down with shift and up without it.
        scroll_help_pages(shift_held() ? 1 : -1);
        break;
    default: break;
    }
    update(id);
    return 1;
}

// True means that the index knows the key. It is also true when there is no browser or when the
// page's file is missing, in which case show_help_page puts a notice in the browser.
bool open_help_key(const QString& topic, const QString& manual) {
    const QString value = help_page_of(manual + "/" + topic);
    if (value.isEmpty()) return false;
    show_help_page(value);
    return true;
}

bool open_help_key_current(const QString& topic) { return open_help_key(topic, state.current_manual); }

void show_help_for_key(int window, uint32_t code) {
    // A code above 536 counts as having no topic. The page then stays as it is, but the flag below
    // is still cleared.
    const char* topic = code <= 536 ? key_help_topic(code) : "";
    if (topic[0]) {
        open_help_key_current(QString::fromLatin1(topic));
        update(window);
    }
    state.button_help = false;
}

int open_help_topic(const char* topic, int open_window) {
    if (!topic || !topic[0]) return 0;
    // Has to come before the lookup, since making the browser is what loads the index.
    create_help_browser();
    const QString key = help_topic_key(topic);
    if (!open_help_key(key, QStringLiteral("corvane"))) {
        const std::string text = "Unable to find help for " + key.toStdString();
        show_message(text.c_str(), true);
        return 0;
    }
    // The key becomes the remembered search text, so SEARCH AGAIN looks for it until another
    // search replaces it.
    std::snprintf(state.search_text, sizeof state.search_text, "%.159s", key.toUtf8().constData());
    clear_message();
    if (open_window) {
        close_all_windows();
        if (ConsoleWindow* w = console_window(help_window_id)) {
            w->screen = 0;
            set_window_position(help_window_id, 0);
            refresh_window_geometry(help_window_id);
        }
        post_window_message(help_window_id, message_command, command_open);
        post_window_message(help_window_id, message_command, command_open);
    }
    return 1;
}
