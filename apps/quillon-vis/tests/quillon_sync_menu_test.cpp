// The File menu's sync actions: stopping leads to the show-from-file state, whose title names the
// show; starting again leaves the multi-console layouts and mode, and only one of the two is
// offered at a time.
#include <gtest/gtest.h>

// The head type headers name a field "slots": read before Qt makes that a keyword.
#include "core/files/show_load.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/show/channel_slots.h"
#include "core/show/patching.h"
#include "core/show/unused_head_types.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QFrame>
#include <QGridLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "apps/quillon-vis/quillon_connection.h"
#include "apps/quillon-vis/quillon_sync_menu.h"
#include "apps/quillon-vis/quillon_wiring.h"
#include "core/files/settings_record.h"
#include "core/files/record_writer.h"
#include "core/files/show_record_table.h"
#include "core/files/show_save.h"
#include "core/output/universe_settings.h"
#include "core/input/core_startup.h"
#include "core/input/shell_state.h"
#include "core/services/data_paths.h"
#include "core/net/comms_links.h"
#include "core/net/console_follow.h"
#include "core/net/peer_trust.h"
#include "vis/settings.h"
#include "vis/vis_hooks.h"
#include "vis/window/vis_widget.h"
#include "vis/window/vis_window.h"
#include "vis/zovr_receiver.h"
#include "reports/report_options.h"

namespace {

QAction* file_action(VisWindow& w, const char* text) {
    for (QAction* a : w.fileMenu()->actions())
        if (a->text() == QLatin1String(text)) return a;
    return nullptr;
}


// What the window's modal boxes met while a load ran: where its file dialog started, and the text
// of a warning that followed. The dialog is answered with `file` (empty: cancelled).
struct ModalAnswers {
    QString file;
    QString startFolder, startFile, warning;
    int dialogs = 0;
};

// Answers every modal box the next action opens, for as long as the timer returned lives.
std::unique_ptr<QTimer> answer_modals(ModalAnswers& answers) {
    auto poll = std::make_unique<QTimer>();
    poll->setInterval(10);
    QObject::connect(poll.get(), &QTimer::timeout, [&answers] {
        QWidget* box = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(box)) {
            ++answers.dialogs;
            answers.startFolder = dialog->directory().absolutePath();
            answers.startFile = dialog->selectedFiles().value(0);
            if (answers.file.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(answers.file);
                static_cast<QDialog*>(dialog)->accept();
            }
        } else if (auto* message = qobject_cast<QMessageBox*>(box)) {
            answers.warning = message->windowTitle() + ": " + message->text();
            message->close();
        }
    });
    poll->start();
    return poll;
}

// The File menu's three show loads are the window's own loadShow, loadShowQuad and loadShowMC
// (the tri layout): each picks its show file, a cancelled pick loads nothing, the four-view loads
// refuse a show of more than 50 universes with their warning, and the program then loads the file
// picked for the views asked.
TEST(QuillonSyncMenu, TheShowLoadsAreTheWindowsOwn) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "quillon_sync_menu_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString small = folder.path() + "/gala.shw", big = folder.path() + "/arena.shw";
    for (const auto& [path, universe] : {std::pair{small, "0031"}, std::pair{big, "0032"}}) {
        QFile f(path);   // the version record's highest universe, 0-based: 50 and 51 universes
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\\ Corvane Show File.\nV,0055,\"Corvane 1\",01080005,") + universe + ",0000,;\n");
    }
    std::shared_ptr<Vis::Settings> settings = vis_get_settings();
    auto* window = new VisWindow(nullptr);
    add_quillon_sync_actions(*window, *settings);
    EXPECT_EQ(vis_hooks().load_show, &quillon_load_picked_show);
    static std::vector<std::pair<std::string, int>> loads;
    vis_hooks().load_show = [](VisWindow&, const QString& path, int views) { loads.emplace_back(path.toStdString(), views); };
    const std::string quad_refusal =
        "Quillon: Unable to load show for Quad View.  Only show files with less than 51 DMX universes can be used in Quad View.";
    const std::string mc_refusal = "Quillon: Unable to load show for Multi Console View.  Only show files with less than 51 DMX "
                                   "universes can be used in Multi Console View.";
    const struct {
        const char* entry;
        QString file;
        int views;   // -1: nothing loaded
        std::string warning;
    } cases[] = {{"&Load Show", small, vis_show_for_one_view, ""},
                 {"&Load Show", big, vis_show_for_one_view, ""},
                 {"&Load Show", "", -1, ""},
                 {"Load Show Quad Training", small, vis_show_for_quad_training, ""},
                 {"Load Show Quad Training", big, -1, quad_refusal},
                 {"Load Show Quad Training", "", -1, ""},
                 {"Load Show Multi Console", small, vis_show_for_tri_mc, ""},
                 {"Load Show Multi Console", big, -1, mc_refusal},
                 {"Load Show Multi Console", "", -1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " " + c.file.toStdString());
        QAction* a = file_action(*window, c.entry);
        ASSERT_NE(a, nullptr);
        loads.clear();
        ModalAnswers answers;
        answers.file = c.file;
        const std::unique_ptr<QTimer> poll = answer_modals(answers);
        a->trigger();
        EXPECT_EQ(answers.dialogs, 1);
        EXPECT_EQ(answers.warning.toStdString(), c.warning);
        if (c.views < 0) {
            EXPECT_TRUE(loads.empty());
        } else {
            EXPECT_EQ(loads, (std::vector<std::pair<std::string, int>>{{c.file.toStdString(), c.views}}));
        }
    }
    loads.clear();
    ModalAnswers answers;
    answers.file = small;
    const std::unique_ptr<QTimer> poll = answer_modals(answers);
    window->loadShowMC(false);
    EXPECT_EQ(loads, (std::vector<std::pair<std::string, int>>{{small.toStdString(), int(vis_show_for_quad_mc)}}));
    vis_hooks().load_show = nullptr;
    delete window;
    settings.reset();
}

TEST(QuillonSyncMenu, StopShowsTheShowFromFileAndStartLeavesTheMultiConsoleMode) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "quillon_sync_menu_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    qRegisterMetaType<int32_t>("int32_t");
    connect_quillon_program();   // the program's sync reset ends the multi-console mode
    std::shared_ptr<Vis::Settings> settings = vis_get_settings();
    auto* window = new VisWindow(nullptr);
    window->followConnectionState();
    add_quillon_sync_actions(*window, *settings);
    QAction* start = file_action(*window, "Start network sync");
    QAction* stop = file_action(*window, "Stop network sync");
    ASSERT_TRUE(start && stop);
    const QList<QAction*> entries = window->fileMenu()->actions();
    const char* const order[] = {"&Load Show", "Load Show Quad Training", "Load Show Multi Console", "Start network sync",
                                 "Stop network sync", "&Paperwork"};
    ASSERT_GE(entries.size(), int(std::size(order)));
    for (int i = 0; i < int(std::size(order)); ++i) EXPECT_EQ(entries[i]->text().toStdString(), order[i]);

    QuillonLinkView v;
    quillon_check_connection_state(*settings, v);
    EXPECT_EQ(window->windowTitle().toStdString(), "Keldwyn Quillon: Searching for consoles");
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(stop->isEnabled());

    stop->trigger();
    ASSERT_TRUE(quillon_sync_off());
    v.sync_off = quillon_sync_off();
    v.show_path = "/shows/gala.cvs";
    quillon_check_connection_state(*settings, v);
    EXPECT_EQ(window->windowTitle().toStdString(), "Keldwyn Quillon: (/shows/gala.cvs)");
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());

    set_vis_mc(8, 1, 1);
    window->setMode(Vis::WinModeSplitMC);
    start->trigger();
    EXPECT_FALSE(quillon_sync_off());
    EXPECT_EQ(mc_universes_per_console(), 0u);
    EXPECT_EQ(window->mode(), Vis::WinMode3D);
    v.sync_off = quillon_sync_off();
    quillon_check_connection_state(*settings, v);
    EXPECT_EQ(window->windowTitle().toStdString(), "Keldwyn Quillon: Searching for consoles");
    EXPECT_FALSE(start->isEnabled());
    delete window;
    settings.reset();
}

// The live and preview views side by side show the followed console's live output: offered, and
// taken, only while synced to it; in every other state the request gives the 3D view.
TEST(QuillonSyncMenu, LiveAndPreviewViewOnlyWhileSyncedToAConsole) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "quillon_live_preview_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    qRegisterMetaType<int32_t>("int32_t");
    connect_quillon_program();
    std::shared_ptr<Vis::Settings> settings = vis_get_settings();
    auto* window = new VisWindow(nullptr);
    window->followConnectionState();
    QAction* live_preview = window->modeAction(Vis::WinModeLivePreview);
    ASSERT_NE(live_preview, nullptr);
    const struct {
        const char* state;
        bool linked, synced;
        bool offered;
    } cases[] = {
        {"no console", false, false, false}, {"connecting", false, false, false},
        {"grabbing the show", true, false, false}, {"synced", true, true, true},
        {"grabbing again", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        QuillonLinkView v;
        v.requested_ip = std::string(c.state) == "no console" ? 0 : inet_addr("10.0.0.7");
        v.console_linked = c.linked;
        v.show_synced = c.synced;
        v.linked_ip = c.linked ? inet_addr("10.0.0.7") : 0;
        v.linked_name = "FOH";
        v.linked_text = "FOH 10.0.0.7";
        quillon_check_connection_state(*settings, v);
        settings->checkLivePreview();   // as the announcement's check 2 s later
        EXPECT_EQ(live_preview->isEnabled(), c.offered);
        window->setMode(Vis::WinModeLivePreview);
        EXPECT_EQ(window->mode(), c.offered ? Vis::WinModeLivePreview : Vis::WinMode3D);
        window->setMode(Vis::WinMode3D);
    }
    delete window;
    settings.reset();
}

// A show loaded from a file ends the following of a console and the multi-console mode, and the
// title names the file; a file that is no show changes nothing.
TEST(QuillonLoadShow, AShowFromAFileStopsTheSyncAndTheTitleNamesIt) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "quillon_load_show_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    qRegisterMetaType<int32_t>("int32_t");
    connect_quillon_program();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString show = folder.path() + "/gala.shw", junk = folder.path() + "/notes.shw";
    ASSERT_EQ(save_show_file(show.toUtf8().constData(), 0), 1);
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no show in here\n");
    }
    std::shared_ptr<Vis::Settings> settings = vis_get_settings();
    // Dressed as the program dresses each window, also the training windows it opens.
    set_vis_window_dressing(quillon_dress_window);
    auto* window = new VisWindow(nullptr);
    quillon_check_connection_state(*settings, quillon_link_view());
    const std::string searching = "Keldwyn Quillon: Searching for consoles";
    EXPECT_EQ(window->windowTitle().toStdString(), searching);

    EXPECT_FALSE(quillon_load_show(junk, *settings));
    EXPECT_FALSE(sync_off);
    EXPECT_EQ(window->windowTitle().toStdString(), searching);

    set_vis_mc(8, 1, 1);
    ASSERT_TRUE(quillon_load_show(show, *settings));
    EXPECT_TRUE(sync_off);
    EXPECT_TRUE(comms_closed);
    EXPECT_EQ(mc_universes_per_console(), 0u);
    EXPECT_EQ(window->windowTitle().toStdString(), "Keldwyn Quillon: (" + show.toStdString() + ")");
    // The next show from a file is named in its turn.
    const QString next = folder.path() + "/matinee.shw";
    ASSERT_EQ(save_show_file(next.toUtf8().constData(), 0), 1);
    ASSERT_TRUE(quillon_load_show(next, *settings));
    EXPECT_EQ(window->windowTitle().toStdString(), "Keldwyn Quillon: (" + next.toStdString() + ")");
    ASSERT_TRUE(quillon_load_show(show, *settings));
    EXPECT_EQ(window->windowTitle().toStdString(), "Keldwyn Quillon: (" + show.toStdString() + ")");

    // With the show from the file, training windows open for consoles 2 to 4, each on its room and
    // its console's block of universes; following a console again offers no more of them.
    QAction* training = nullptr;
    for (QAction* a : window->findChildren<QAction*>())
        if (a->text() == "Open Training Window") training = a;
    ASSERT_NE(training, nullptr);
    EXPECT_TRUE(training->isEnabled());
    training->trigger();
    training->trigger();
    std::vector<std::string> titles;
    std::vector<int> rooms;
    for (VisWindow* w : window->findChildren<VisWindow*>()) {
        titles.push_back(w->windowTitle().toStdString());
        for (Vis::Widget* p : w->findChildren<Vis::Widget*>()) rooms.push_back(p->slot());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Keldwyn Quillon: Console 2", "Keldwyn Quillon: Console 3"}));
    EXPECT_EQ(rooms, (std::vector<int>{1, 2}));
    EXPECT_EQ(settings->quadNumChans, 512u);
    // The fourth training window takes the first console's room again.
    training->trigger();
    training->trigger();
    rooms.clear();
    for (VisWindow* w : window->findChildren<VisWindow*>())
        for (Vis::Widget* p : w->findChildren<Vis::Widget*>()) rooms.push_back(p->slot());
    EXPECT_EQ(rooms, (std::vector<int>{1, 2, 3, 1}));
    sync_off = false;
    quillon_check_connection_state(*settings, quillon_link_view());
    EXPECT_FALSE(training->isEnabled());
    for (VisWindow* w : window->findChildren<VisWindow*>()) delete w;
    delete window;
    set_vis_window_dressing(nullptr);
    settings.reset();
    reset_console_follow();
    reset_comms_links();
}

// A file that is refused leaves the program as it was: a file that is no show, and a show that
// fails part way, keep the console link, the sync and the show held before (read back), so the
// title goes on naming where the show comes from.
TEST(QuillonLoadShow, ARefusedShowKeepsTheLinkAndTheShowHeld) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "quillon_refused_show_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    qRegisterMetaType<int32_t>("int32_t");
    connect_quillon_program();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString held = folder.path() + "/held.shw";
    ASSERT_EQ(save_show_file(held.toUtf8().constData(), 0), 1);
    const struct {
        const char* file;
        const char* text;
    } refused[] = {
        {"notes.shw", "no show in here\n"},
        // A show by its version record whose cue record is damaged.
        {"broken.shw", "\\ Corvane Show File.\nV,0055,\"Corvane 1\",01080005,0000,0000,;\nS,1389,\"bad\",0,0,0,;\n"},
    };
    std::shared_ptr<Vis::Settings> settings = vis_get_settings();
    auto* window = new VisWindow(nullptr);
    window->followConnectionState();
    add_quillon_sync_actions(*window, *settings);
    for (const auto& r : refused) {
        SCOPED_TRACE(r.file);
        const QString path = folder.path() + "/" + r.file;
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(r.text);
        }
        std::snprintf(current_show_name, sizeof current_show_name, "%s", held.toUtf8().constData());
        sync_off = false;
        reopen_comms_links();
        quillon_check_connection_state(*settings, quillon_link_view());
        const std::string title = window->windowTitle().toStdString();
        ASSERT_EQ(title.rfind("Keldwyn Quillon: ", 0), 0u);
        ASSERT_EQ(title.find("()"), std::string::npos);
        set_vis_mc(8, 1, 1);

        EXPECT_FALSE(quillon_load_show(path, *settings));
        EXPECT_FALSE(sync_off);
        EXPECT_FALSE(comms_closed);
        EXPECT_EQ(mc_universes_per_console(), 8u);
        EXPECT_STREQ(current_show_name, held.toUtf8().constData());
        quillon_check_connection_state(*settings, quillon_link_view());
        EXPECT_EQ(window->windowTitle().toStdString(), title);
        EXPECT_FALSE(quillon_load_show_for_views(path, *settings, *window, QuillonShowViews::multi_console));
        EXPECT_FALSE(sync_off);
        EXPECT_FALSE(comms_closed);
        EXPECT_STREQ(current_show_name, held.toUtf8().constData());
    }
    delete window;
    settings.reset();
    set_vis_mc(0, 0, 0);
    reset_console_follow();
    reset_comms_links();
}

// Shows the followed console sent one after the other: the second prescribes for its own head
// type the id the first show's type had. Each loads with its own head types (the first show's
// type of that id was no longer in the way), and a show refused afterwards leaves the second
// show's heads patched as they were.
TEST(QuillonLoadShow, EachShowLoadsItsOwnHeadTypesWhateverTheIdsOfTheShowBefore) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "quillon_head_ids_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    connect_quillon_program();
    allocate_channel_slots();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto make_show = [&](const char* type, uint16_t channels, const QString& path) {
        clear_show_file_tables();
        free_unused_personalities(false);
        uint16_t id = 0;
        Personality* p = nullptr;
        ASSERT_EQ(register_personality(type, &id, channels, false, &p), 1);
        ASSERT_EQ(id, 2);   // both shows give their one head type the same id
        std::snprintf(p->short_name, sizeof p->short_name, "%s", type);
        std::snprintf(p->manufacturer, sizeof p->manufacturer, "Test");
        for (uint16_t c = 0; c < channels; ++c) p->channels[c].attribute = c < 3 ? 16 + c : 0;
        finalise_personality_channels(p);
        ASSERT_EQ(patch_personality_at(1, 1, p, ""), 1);
        rebuild_patch_indexes();
        ASSERT_EQ(save_show_file(path.toUtf8().constData(), 0), 1);
    };
    const QString wash = folder.path() + "/wash.shw", led = folder.path() + "/led.shw", broken = folder.path() + "/broken.shw";
    make_show("Test Wash", 15, wash);
    make_show("Test LED", 3, led);
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\\ Corvane Show File.\nV,0055,\"Corvane 1\",01080005,0000,0000,;\nS,1389,\"bad\",0,0,0,;\n");
    }
    std::shared_ptr<Vis::Settings> settings = vis_get_settings();
    const struct {
        const QString& file;
        bool loads;
        const char* patched;   // the head type at channel 1 afterwards
        uint16_t channels;
    } steps[] = {{led, true, "Test LED", 3}, {wash, true, "Test Wash", 15}, {broken, false, "Test Wash", 15}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.file.toStdString());
        EXPECT_EQ(quillon_load_show(step.file, *settings), step.loads);
        const Personality* p = channel_slot_table[1].personality;
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->file_name, step.patched);
        EXPECT_EQ(p->channel_count, step.channels);
        EXPECT_EQ(channel_slot_table[step.channels].personality, p);   // every channel of the head patched
    }
    settings.reset();
    clear_show_file_tables();
    free_unused_personalities(false);
    reset_console_follow();
    reset_comms_links();
}

// A show loaded for the quad training views gives each console a block of the universes its
// patch reaches, up to the last channel of its last head: a head that runs on past the end of a
// universe takes the next one into every block, else its last channels would be read from the
// next console's block.
// The settings groups the show loads run under, seen where a show's settings record is read.
uint16_t settings_groups_loaded = 0;
int record_settings_groups(RecordReader&, const char*) {
    settings_groups_loaded = show_load_state.settings_load_mask;
    return 1;
}
void write_settings_line(RecordWriter& w) { show_record_printf(w, "T,\n"); }

// A show for one view is loaded with its DMX I/O and media-server settings, one for the four-view
// layouts with its media-server settings only; ordinary loads take the media-server group after.
TEST(QuillonLoadShow, AShowForOneViewTakesItsDmxSetupAndOneForFourViewsOnlyItsMediaServers) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "quillon_show_settings_groups_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    qRegisterMetaType<int32_t>("int32_t");
    connect_quillon_program();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A show as a console saves it, with its settings record.
    set_show_section_writer(ShowSection::settings, write_settings_line);
    set_show_record_loader('T', record_settings_groups);
    const QString show = folder.path() + "/touring.shw";
    ASSERT_EQ(save_show_file(show.toUtf8().constData(), 0), 1);
    std::shared_ptr<Vis::Settings> settings = vis_get_settings();
    auto* window = new VisWindow(nullptr);

    ASSERT_TRUE(quillon_load_show(show, *settings, window));
    EXPECT_EQ(settings_groups_loaded, 0x21);
    EXPECT_EQ(show_load_state.settings_load_mask, settings_mask_show_load);
    settings_groups_loaded = 0;
    ASSERT_TRUE(quillon_load_show_for_views(show, *settings, *window, QuillonShowViews::quad_training));
    EXPECT_EQ(settings_groups_loaded, 0x20);
    EXPECT_EQ(show_load_state.settings_load_mask, settings_mask_show_load);

    delete window;
    settings.reset();
    set_show_record_loader('T', nullptr);
    set_show_section_writer(ShowSection::settings, nullptr);
    clear_show_file_tables();
    reset_console_follow();
    reset_comms_links();
}

TEST(QuillonShowViews, EachConsoleBlockHoldsEveryChannelOfTheLastHead) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "quillon_view_blocks_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    qRegisterMetaType<int32_t>("int32_t");
    connect_quillon_program();
    const uint16_t universes = console_settings.universe_count;
    console_settings.universe_count = 4;
    allocate_channel_slots();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::shared_ptr<Vis::Settings> settings = vis_get_settings();
    auto* window = new VisWindow(nullptr);
    add_quillon_sync_actions(*window, *settings);
    const struct {
        uint32_t start;   // a 12-channel head, the show's last
        uint32_t universes;
    } cases[] = {{1, 1}, {501, 1}, {505, 2}, {1020, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        clear_show_file_tables();
        reset_channel_slots();
        free_unused_personalities(false);
        uint16_t id = 0;
        Personality* p = nullptr;
        ASSERT_EQ(register_personality("Test Bar", &id, 12, false, &p), 1);
        std::snprintf(p->short_name, sizeof p->short_name, "%s", "Test Bar");
        std::snprintf(p->manufacturer, sizeof p->manufacturer, "Test");
        for (uint16_t k = 0; k < 12; ++k) p->channels[k].attribute = k < 3 ? 16 + k : 0;
        finalise_personality_channels(p);
        ASSERT_EQ(patch_personality_at(c.start, 1, p, ""), 1);
        rebuild_patch_indexes();
        const QString show = folder.path() + QString("/bar%1.shw").arg(c.start);
        ASSERT_EQ(save_show_file(show.toUtf8().constData(), 0), 1);
        ASSERT_TRUE(quillon_load_show_for_views(show, *settings, *window, QuillonShowViews::quad_training));
        EXPECT_EQ(settings->quadNumChans, c.universes * 512);
        // The four consoles' blocks listen on Art-Net, each universe from its own port address.
        const UniverseTable& t = settings_record_state.universes;
        for (uint32_t u = 0; u < 4 * c.universes; ++u) {
            EXPECT_TRUE(t.flags[u] & universe_artnet_input) << "universe " << u;
            EXPECT_EQ(table_input_address(t, int(u)), u) << "universe " << u;
        }
    }
    delete window;
    settings.reset();
    clear_show_file_tables();
    free_unused_personalities(false);
    console_settings.universe_count = universes;
    allocate_channel_slots();
    reset_console_follow();
    reset_comms_links();
}

// The File menu ends with "E&xit", whose Quit shortcut closes the window; its paperwork dialog
// saves PDF and CSV but offers no printing.
TEST(QuillonFileMenu, ExitClosesTheWindowAndThePaperworkHasNoPrint) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "quillon_file_menu_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    qRegisterMetaType<int32_t>("int32_t");
    connect_quillon_program();
    std::shared_ptr<Vis::Settings> settings = vis_get_settings();
    QPointer<VisWindow> window = new VisWindow(nullptr);
    window->followConnectionState();
    add_quillon_sync_actions(*window, *settings);
    const QList<QAction*> entries = window->fileMenu()->actions();
    ASSERT_GE(entries.size(), 2);
    EXPECT_TRUE(entries[entries.size() - 2]->isSeparator());
    QAction* exit = entries.back();
    EXPECT_EQ(exit->text().toStdString(), "E&xit");
    EXPECT_EQ(exit->statusTip().toStdString(), "Quit Quillon");
    // The platform's Quit key, or Ctrl+Q where the platform (as this offscreen one) names none.
    const QKeySequence quit = QKeySequence(QKeySequence::Quit).isEmpty() ? QKeySequence(QStringLiteral("Ctrl+Q"))
                                                                         : QKeySequence(QKeySequence::Quit);
    EXPECT_EQ(exit->shortcut(), quit);
    EXPECT_EQ(exit->menuRole(), QAction::QuitRole);

    QStringList buttons;
    QTimer::singleShot(0, [&buttons] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>()) buttons << b->text();
        dialog->reject();
    });
    QAction* paperwork = file_action(*window, "&Paperwork");
    ASSERT_NE(paperwork, nullptr);
    paperwork->trigger();
    EXPECT_TRUE(buttons.contains("Create PDF...")) << buttons.join(", ").toStdString();
    EXPECT_FALSE(buttons.contains("Print...")) << buttons.join(", ").toStdString();

    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keySequence(window, quit);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window || !window->isVisible(); }, 5000));
    delete window.data();
    settings.reset();
    reports_in_visualiser = false;
    reset_console_follow();
    reset_comms_links();
}

// Hovering a File entry tells what it does: each entry of the program's window carries its tip.
TEST(QuillonFileMenu, EveryEntryShowsItsTipOnHover) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "quillon_file_tips_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    qRegisterMetaType<int32_t>("int32_t");
    connect_quillon_program();
    set_vis_window_dressing(quillon_dress_window);
    auto* window = new VisWindow(nullptr);
    const struct {
        const char* text;
        const char* tip;
    } entries[] = {
        {"&Load Show", "Load a Corvane show file"},
        {"Load Show Quad Training", "Load a Corvane show file and show in Quad View"},
        {"Load Show Multi Console", "Load a Corvane show file and show in Multi Console View"},
        {"Start network sync", "Start synchronisation with console"},
        {"Stop network sync", "Disconnect from console, but continue to read ArtNet data"},
        {"&Paperwork", "Create paperwork for this show"},
        {"&Settings", "Change Quillon settings"},
        {"&About", "About Quillon"},
        {"E&xit", "Quit Quillon"},
    };
    for (const auto& e : entries) {
        QAction* a = file_action(*window, e.text);
        ASSERT_NE(a, nullptr) << e.text;
        EXPECT_EQ(a->toolTip().toStdString(), e.tip) << e.text;
        EXPECT_EQ(a->statusTip().toStdString(), e.tip) << e.text;
    }
    set_vis_window_dressing(nullptr);
    delete window;
    reports_in_visualiser = false;
    reset_console_follow();
    reset_comms_links();
}

// Where each named view sits in the framed grid: {name, row, column, column span}.
struct GridCell {
    std::string name;
    int row, column, columns;
    bool operator==(const GridCell& o) const {
        return name == o.name && row == o.row && column == o.column && columns == o.columns;
    }
};
std::vector<GridCell> grid_cells(VisWindow& w) {
    std::vector<GridCell> cells;
    QFrame* frame = nullptr;
    for (QFrame* f : w.findChildren<QFrame*>())
        if (qobject_cast<QGridLayout*>(f->layout())) frame = f;
    if (!frame) return cells;
    auto* grid = static_cast<QGridLayout*>(frame->layout());
    for (int i = 0; i < grid->count(); ++i) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(i, &row, &column, &rows, &columns);
        auto* pane = qobject_cast<Vis::Widget*>(grid->itemAt(i)->widget());
        cells.push_back({pane ? pane->outputName().toStdString() : "?", row, column, columns});
    }
    std::sort(cells.begin(), cells.end(), [](const GridCell& a, const GridCell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    return cells;
}

Vis::Widget* pane_named(VisWindow& w, const QString& name) {
    for (Vis::Widget* p : w.findChildren<Vis::Widget*>())
        if (p->outputName() == name) return p;
    return nullptr;
}

// Every window the program makes, also those opened from its Window menu, carries the
// program's File menu, follows the connection in its title and names the web page in the menu
// bar's corner.
TEST(QuillonWindows, EachWindowOpenedHasTheFileMenuTitleAndWebButton) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "quillon_windows_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    qRegisterMetaType<int32_t>("int32_t");
    connect_quillon_program();
    set_vis_window_dressing(quillon_dress_window);
    auto* window = new VisWindow(nullptr);
    // Every window of the program is made 800 x 600; a further one is then placed larger.
    EXPECT_EQ(window->size(), QSize(800, 600));
    QAction* open = nullptr;
    for (QAction* a : window->findChildren<QAction*>())
        if (a->text() == "Open New Window") open = a;
    ASSERT_NE(open, nullptr);
    open->trigger();
    VisWindow* other = nullptr;
    for (VisWindow* w : window->findChildren<VisWindow*>()) other = w;
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->size(), QSize(863, 663));
    for (VisWindow* w : {window, other}) {
        EXPECT_NE(file_action(*w, "&Load Show"), nullptr);
        EXPECT_NE(file_action(*w, "E&xit"), nullptr);
        EXPECT_TRUE(w->windowTitle().startsWith("Keldwyn Quillon: ")) << w->windowTitle().toStdString();
        auto* web = qobject_cast<QPushButton*>(w->menuBar()->cornerWidget(Qt::TopRightCorner));
        ASSERT_NE(web, nullptr);
        EXPECT_EQ(web->text().toStdString(), quillon_web_host);
    }
    EXPECT_EQ(Vis::vis_web_url(quillon_web_host).toString().toStdString(), std::string("http://") + quillon_web_host);
    set_vis_window_dressing(nullptr);
    delete window;
    reset_comms_links();
}

// The two four-view loads: the quad training layout names its four views by console; the
// multi-console layout puts the combined output above the first two consoles, names those by
// the address in their slot as consoles arrive, switches the multi-console mode on with the
// show's universes per console, and offers its own view entries. A show too large for four blocks
// is refused, and following a console again ends either layout.
TEST(QuillonShowViews, TheQuadAndMultiConsoleLoadsLayTheirViewsOutAndNameThem) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "quillon_show_views_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    qRegisterMetaType<int32_t>("int32_t");
    connect_quillon_program();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString show = folder.path() + "/gala.shw", big = folder.path() + "/arena.shw";
    ASSERT_EQ(save_show_file(show.toUtf8().constData(), 0), 1);
    {
        QFile f(big);   // a head in universe 51 (the version record's highest universe, 0-based)
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\\ Corvane Show File.\nV,0055,\"Corvane 1\",01080005,0032,0000,;\n");
    }
    std::shared_ptr<Vis::Settings> settings = vis_get_settings();
    auto* window = new VisWindow(nullptr);
    window->followConnectionState();
    add_quillon_sync_actions(*window, *settings);
    ASSERT_NE(file_action(*window, "Load Show Quad Training"), nullptr);
    ASSERT_NE(file_action(*window, "Load Show Multi Console"), nullptr);
    QAction* tri = window->modeAction(Vis::WinModeTriMC);
    ASSERT_NE(tri, nullptr);
    EXPECT_FALSE(tri->isVisible());
    // The Window menu offers the multi-console layouts after the view entries: Split, Tri, Quad.
    QMenu* windowMenu = nullptr;
    for (QAction* m : window->menuBar()->actions())
        if (m->text() == QLatin1String("&Window")) windowMenu = m->menu();
    ASSERT_NE(windowMenu, nullptr);
    std::vector<std::string> after_views;
    bool past = false;
    for (QAction* a : windowMenu->actions()) {
        if (past && a->isSeparator()) break;
        if (past) after_views.push_back(a->text().toStdString());
        past = past || a->text() == QLatin1String("3D/Plot View");
    }
    EXPECT_EQ(after_views, (std::vector<std::string>{"Split MC View", "Tri MC View", "Quad MC View"}));

    EXPECT_TRUE(quillon_show_too_big_for_views(big));
    EXPECT_FALSE(quillon_show_too_big_for_views(show));
    EXPECT_FALSE(quillon_load_show_for_views(big, *settings, *window, QuillonShowViews::multi_console));
    EXPECT_EQ(window->mode(), Vis::WinMode3D);
    EXPECT_EQ(mc_universes_per_console(), 0u);

    ASSERT_TRUE(quillon_load_show_for_views(show, *settings, *window, QuillonShowViews::quad_training));
    EXPECT_EQ(window->mode(), Vis::WinModeQuad);
    EXPECT_EQ(mc_universes_per_console(), 0u);
    EXPECT_EQ(settings->quadNumChans, 512u);
    EXPECT_EQ(grid_cells(*window), (std::vector<GridCell>{{"Console 1", 0, 0, 1}, {"Console 2", 0, 1, 1},
                                                          {"Console 3", 1, 0, 1}, {"Console 4", 1, 1, 1}}));
    EXPECT_FALSE(tri->isVisible());
    // The quad training layout keeps the view entries, to go back by; only the multi-console
    // layouts disable them.
    EXPECT_TRUE(window->modeAction(Vis::WinMode3D)->isEnabled());

    ASSERT_TRUE(quillon_load_show_for_views(show, *settings, *window, QuillonShowViews::multi_console));
    EXPECT_TRUE(sync_off);
    EXPECT_EQ(window->mode(), Vis::WinModeTriMC);
    EXPECT_EQ(mc_universes_per_console(), 1u);
    EXPECT_TRUE(tri->isVisible());
    EXPECT_TRUE(tri->isChecked());
    EXPECT_FALSE(window->modeAction(Vis::WinMode3D)->isEnabled());
    EXPECT_EQ(grid_cells(*window), (std::vector<GridCell>{{"Combined Output", 0, 0, 2}, {"Console 1", 1, 0, 1},
                                                          {"Console 2", 1, 1, 1}}));
    // Within 600 ms the console views are named by their slots' addresses, and follow them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane_named(*window, "Console IP 0.0.0.0") != nullptr; }, 5000));
    const uint32_t console = htonl(0x7f0a0005);
    allow_peer(console);
    int slot = -1;
    ASSERT_EQ(mc_assign_slot(console, quillon_pass_count(), &slot), 1);
    EXPECT_EQ(slot, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane_named(*window, "Console IP 127.10.0.5") != nullptr; }, 5000));
    EXPECT_EQ(grid_cells(*window), (std::vector<GridCell>{{"Combined Output", 0, 0, 2}, {"Console IP 127.10.0.5", 1, 0, 1},
                                                          {"Console IP 0.0.0.0", 1, 1, 1}}));

    // A further window takes the combined output live; this one keeps the two consoles.
    QAction* open = nullptr;
    for (QAction* a : window->findChildren<QAction*>())
        if (a->text() == "Open New Window") open = a;
    ASSERT_NE(open, nullptr);
    open->trigger();
    EXPECT_EQ(window->mode(), Vis::WinModeSplitMC);
    VisWindow* live = nullptr;
    for (VisWindow* w : window->findChildren<VisWindow*>()) live = w;
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->mode(), Vis::WinModeLive);
    delete live;

    // A console found again (the sync started elsewhere) ends the multi-console layout.
    sync_off = false;
    quillon_check_connection_state(*settings, quillon_link_view());
    EXPECT_EQ(window->mode(), Vis::WinMode3D);
    EXPECT_FALSE(tri->isVisible());
    delete window;
    settings.reset();
    set_vis_mc(0, 0, 0);
    reset_peer_trust();
    reset_console_follow();
    reset_comms_links();
}

// The show loads' file dialog opens at the show held, found in the data folder when it is named
// relative to it, and in the data folder while no show is held.
TEST(QuillonLoadShow, TheFileDialogStartsAtTheShowHeld) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "quillon_dialog_start_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    QTemporaryDir data, elsewhere;
    ASSERT_TRUE(data.isValid() && elsewhere.isValid());
    set_data_folder(data.path());
    ASSERT_TRUE(QDir(data.path()).mkpath("show"));
    const QString relative = QDir(data.path()).filePath("show/gala.shw"), absolute = QDir(elsewhere.path()).filePath("arena.shw");
    for (const QString& f : {relative, absolute}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    std::shared_ptr<Vis::Settings> settings = vis_get_settings();
    auto* window = new VisWindow(nullptr);
    add_quillon_sync_actions(*window, *settings);
    const struct {
        QByteArray held;
        QString folder, file;
    } cases[] = {{"", QDir(data.path()).absolutePath(), QString()},
                 {"show/gala.shw", QFileInfo(relative).absolutePath(), QFileInfo(relative).absoluteFilePath()},
                 {absolute.toUtf8(), QFileInfo(absolute).absolutePath(), QFileInfo(absolute).absoluteFilePath()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held.toStdString());
        std::snprintf(current_show_name, sizeof current_show_name, "%s", c.held.constData());
        ModalAnswers answers;   // cancelled: nothing is loaded
        const std::unique_ptr<QTimer> poll = answer_modals(answers);
        window->loadShow();
        EXPECT_EQ(answers.dialogs, 1);
        EXPECT_EQ(answers.startFolder.toStdString(), c.folder.toStdString());
        if (!c.file.isEmpty()) {
            EXPECT_EQ(answers.startFile.toStdString(), c.file.toStdString());
        }
    }
    delete window;
    settings.reset();
    current_show_name[0] = '\0';
    set_data_folder(QString());
}

// A plain show loaded while the window shows a four-view layout gives the one 3D view back, its
// mode entries working again, whichever four-view load came before.
TEST(QuillonShowViews, APlainShowLoadedAfterAFourViewLoadGoesBackToTheThreeDView) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "quillon_plain_after_views_test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    qRegisterMetaType<int32_t>("int32_t");
    connect_quillon_program();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString first = folder.path() + "/gala.shw", second = folder.path() + "/matinee.shw";
    ASSERT_EQ(save_show_file(first.toUtf8().constData(), 0), 1);
    ASSERT_EQ(save_show_file(second.toUtf8().constData(), 0), 1);
    std::shared_ptr<Vis::Settings> settings = vis_get_settings();
    auto* window = new VisWindow(nullptr);
    window->followConnectionState();
    add_quillon_sync_actions(*window, *settings);
    const struct {
        QuillonShowViews views;
        Vis::WinMode laidOut;
        const QString& plain;   // the same show again, or another
    } cases[] = {{QuillonShowViews::quad_training, Vis::WinModeQuad, first},
                 {QuillonShowViews::multi_console, Vis::WinModeTriMC, first},
                 {QuillonShowViews::multi_console_quad, Vis::WinModeQuadMC, first},
                 {QuillonShowViews::quad_training, Vis::WinModeQuad, second}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.laidOut));
        ASSERT_TRUE(quillon_load_show_for_views(first, *settings, *window, c.views));
        ASSERT_EQ(window->mode(), c.laidOut);
        ASSERT_EQ(window->modeAction(Vis::WinMode3D)->isEnabled(), c.laidOut == Vis::WinModeQuad);

        ASSERT_TRUE(quillon_load_show(c.plain, *settings, window));
        EXPECT_EQ(window->mode(), Vis::WinMode3D);
        EXPECT_TRUE(window->modeAction(Vis::WinMode3D)->isEnabled());
        EXPECT_TRUE(window->modeAction(Vis::WinMode3D)->isChecked());
        EXPECT_EQ(window->panes().size(), 1u);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(grid_cells(*window).empty());
        EXPECT_EQ(settings->quadNumChans, 0u);
        EXPECT_EQ(mc_universes_per_console(), 0u);
    }
    delete window;
    settings.reset();
    set_vis_mc(0, 0, 0);
    reset_console_follow();
    reset_comms_links();
}

}  // namespace
