// MEDIA's media banks and server slots: LOAD PICTURE on a pixel-mapper head opens the chooser on
// the show's bitmaps, the chosen picture lands in the first free bank entry under its three-digit
// name, files of the wrong kind are refused, and a server slot's menu answers cancel and an
// address that must be well formed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/output/artnet.h"
#include "core/engine/engine_state.h"
#include "core/files/settings_record.h"
#include "core/input/command_line_messages.h"
#include "core/show/show_hooks.h"
#include "console/windows/tests/window_harness.h"
#include "console/windows/confirm_dialog.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/patch/media_window.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_hooks.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"
#include "core/services/data_paths.h"
#include "core/services/file_operator.h"
#include "core/services/tests/command_line_recorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Drives the media window without real dialogs: a test puts a dialog number into the window's
// state, sends the text a user would have typed or picked, and then checks the messages, settings
// slots and files that result. Each test gets a temporary data folder with empty bitmap and movie
// folders for the show. Settings slots, hooks and the file operator's command line are global, so
// the fixture sets them before a test and resets them afterwards. Slots are filled by hand through
// their words: type in 0, first head in 2, layer count in 3.
constexpr int mw = media_window_id;

// The hooks are lambdas without captures, so what they are handed is kept at file level and
// cleared in SetUp().
std::string chooser_folder;
int chooser_window = 0;
uint32_t address_given = 0;

class MediaServers : public WindowHarness {
protected:
    void SetUp() override {
        WindowHarness::SetUp();
        ASSERT_TRUE(data.isValid());
        set_data_folder(data.path());
        // Read after set_data_folder(), so that the show's path lies in the temporary folder.
        show = QString::fromUtf8(show_dir_path());
        QDir().mkpath(show + "/bitmaps");
        QDir().mkpath(show + "/movies");
        for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
        chooser_folder.clear();
        chooser_window = 0;
        address_given = 0;
        // Reports success but opens nothing; a test supplies the chosen path itself through
        // answer_with().
        window_hooks().open_file_chooser = [](int window, const char* folder, const char*, int) {
            chooser_window = window;
            chooser_folder = folder;
            return 1;
        };
        show_hooks().set_media_server_entry_address = [](int32_t, uint32_t address, bool) { address_given = address; };
        register_window_type(mw, &media_window_init);
        open_window(mw);
        register_file_operator_types(&line);
    }
    void TearDown() override {
        // The recorder is a fixture member, so it is unregistered here, before the fixture is
        // destroyed and the pointer dangles.
        register_file_operator_types(nullptr);
        for (SettingsMediaServer& m : settings_record_state.media_servers) m = SettingsMediaServer{};
        reset_window_hooks();
        reset_show_hooks();
        set_data_folder(QString());
        WindowHarness::TearDown();
    }
    // Writes below the data folder, not the show's. A name may contain a subfolder, but that must
    // exist already, since QFile creates none. The file is closed on return, so the caller can
    // hand the path on at once.
    QString make_file(const char* name, const char* bytes = "data") {
        const QString path = data.path() + "/" + name;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
    // Takes the place of opening a dialog: the number decides how the window reads the text. It is
    // set anew on each call because a handled answer puts it back to 0. Where an answer leads to a
    // further question, the window sets the next number itself and the test calls answer()
    // directly.
    void answer_with(uint16_t pending, const QString& text) {
        get_media_window_state(mw).pending_dialog = pending;
        answer(mw, text.toUtf8().constData());
    }
    // The copy runs on a worker: events are let through until the file is there (bounded).
    bool arrives(const QString& path) {
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(path) && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::processEvents();
        return QFile::exists(path);
    }
    QTemporaryDir data;
    QString show;
    CommandLineRecorder line;   // the command line the background copies report to
};

TEST_F(MediaServers, APictureLandsInTheFirstFreeBankEntryWithItsOwnExtension) {
    // An empty .bmp is enough to occupy entry 1: the next free number is 2 even though the name
    // offered ends in .jpg.
    QFile taken(show + "/bitmaps/bitmap001-001.bmp");
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    make_file("stage.JPG", "jpeg bytes");
    char free_path[160];
    EXPECT_EQ(media_free_bitmap_name(free_path), 2);
    EXPECT_EQ(QString::fromUtf8(free_path), show + "/bitmaps/bitmap001-002.jpg");
    // Movie entries are returned with 1024 added, so entry 1 of the first bank gives 1025, while
    // the bitmap above gives a plain 2.
    EXPECT_EQ(media_free_movie_name(free_path), 1024 + 1);
    EXPECT_EQ(QString::fromUtf8(free_path), show + "/movies/movie001-001.vzf");
    answer_with(1, data.path() + "/stage.JPG");
    // The source's upper-case .JPG becomes lower case in the bank.
    const QString dest = show + "/bitmaps/bitmap001-002.jpg";
    ASSERT_TRUE(arrives(dest)) << message();
    QFile f(dest);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("jpeg bytes"));
    // The report is awaited separately, with a fresh time limit, because the file can exist before
    // the copy's message has been delivered.
    QElapsedTimer t;
    t.start();
    const std::string assigned = "Assigned picture stage.JPG to Pic bank 1 Pic 2";
    while (!line.said(assigned) && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(line.said(assigned)) << "waited for the copy's report";
    EXPECT_EQ(get_media_window_state(mw).pending_dialog, 0);
}

TEST_F(MediaServers, FilesOfTheWrongKindAreRefused) {
    // The files all hold the same bytes, "data", which are accepted under the name loop.gif in the
    // next test, so it is the extension that decides.
    const struct { uint16_t pending; const char* file; const char* said; } cases[] = {
        {1, "notes.txt", "Not a picture file (bmp or jpg)"},
        {2, "clip.mp4", "Not a Keldwyn movie file (vzf). Use Corvane Media Centre to convert."},
        {13, "clip.png", "Not a gif file"},
    };
    for (const auto& c : cases) {
        answer_with(c.pending, make_file(c.file));
        EXPECT_EQ(message(), c.said) << c.file;
    }
    EXPECT_TRUE(QDir(show + "/bitmaps").isEmpty());
    // Gifs are stored among the movies, so this covers both the movie and the gif case.
    EXPECT_TRUE(QDir(show + "/movies").isEmpty());
}

TEST_F(MediaServers, MoviesAndGifsTakeTheirOwnBanks) {
    // Each copy says how far it has come, as the console's file copies do.
    const auto said_copying = [](const QString& source) {
        const std::string expected = "Copying " + source.toStdString() + " 0k";
        // The whole list is searched because the closing message has already followed the copy's
        // progress text. The list is cleared before the first copy so that older entries cannot
        // match.
        for (const CommandLineMessage& m : recent_command_line_messages())
            if (m.text == expected) return true;
        return false;
    };
    clear_recent_command_line_messages();
    const QString movie = make_file("show.vzf", "movie bytes");
    answer_with(2, movie);
    // Checked without waiting, unlike the picture's copy: the movie must be in place once the
    // answer has been handled.
    EXPECT_TRUE(QFile::exists(show + "/movies/movie001-001.vzf"));
    EXPECT_EQ(message(), "Assigned movie to Movie bank 1 Mov 1");
    EXPECT_TRUE(said_copying(movie));
    // Takes gif entry 1, so the second gif must get 2. The movie already stored as 001-001 does
    // not use up a gif number.
    answer_with(13, make_file("loop.gif"));
    const QString gif = make_file("loop2.GIF");
    answer_with(13, gif);
    EXPECT_TRUE(QFile::exists(show + "/movies/gif001-002.gif"));
    EXPECT_EQ(message(), "Saved as gif001-002.gif");
    EXPECT_TRUE(said_copying(gif));
    QFile copied(show + "/movies/movie001-001.vzf");
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("movie bytes"));
}

TEST_F(MediaServers, LoadOnAPixelMapperHeadOpensTheChooserOnTheBitmaps) {
    Personality* pix = make_type("Pix", {0, 9});
    // The head's two channels start at channel 1, so its library channel is channel 2, which is
    // index 1 in the 0-based output buffer.
    patch(1, 20, pix);
    SettingsMediaServer& m = settings_record_state.media_servers[0];
    m.words[0] = media_type_pixmap;
    m.words[2] = 20;
    m.words[3] = 1;
    m.flags = 1;
    engine::engine_init();
    engine::es.engine_channel_buffers.output[1] = 2;   // library channel: picture bank 2
    select_head(1);
    // Called after the selection so that the window takes head 20 as its chosen head, which the
    // load kind and the button depend on.
    title(mw);
    ASSERT_EQ(media_load_kind(mw), 1);
    // The same button reloads thumbnails when the chosen head belongs to a media server instead of
    // a pixel mapper.
    press_button(mw, 211);
    EXPECT_EQ(chooser_window, mw);
    EXPECT_EQ(chooser_folder, (show + "/bitmaps/").toStdString());
    EXPECT_EQ(get_media_window_state(mw).pending_dialog, 1);
    // The kind follows the live output with no refresh in between: 2 gave kind 1, 65 gives 2 and
    // 10 gives 0. Kinds 1 and 2 equal the dialog numbers for pictures and movies.
    engine::es.engine_channel_buffers.output[1] = 65;   // a movie bank
    EXPECT_EQ(media_load_kind(mw), 2);
    engine::es.engine_channel_buffers.output[1] = 10;   // neither
    EXPECT_EQ(media_load_kind(mw), 0);
}

TEST_F(MediaServers, ServerMenuCancelsAndTakesOnlyAWellFormedAddress) {
    SettingsMediaServer& m = settings_record_state.media_servers[0];
    m.words[0] = media_type_stelmar;
    title(mw);
    // The server cells follow the four column cells of the header.
    console_window(mw)->cursor = 4;
    answer_with(3, "0");
    EXPECT_EQ(message(), "Cancelled");
    // Menu answers arrive as the chosen entry's number in text form. This one does not finish the
    // job but moves on to dialog 7, which asks for the address.
    answer_with(3, "65532");   // Set Server IP
    EXPECT_EQ(get_media_window_state(mw).pending_dialog, 7);
    // Starts with a valid address, yet the whole text must be refused and the slot's address left
    // at 0.
    answer(mw, "127.0.0.1 ; touch x");
    EXPECT_EQ(message(), "Invalid IP");
    EXPECT_EQ(m.address, 0u);
    // Set again so that the second try does not depend on what the refusal left pending.
    get_media_window_state(mw).pending_dialog = 7;
    answer(mw, "127.0.0.5");
    EXPECT_EQ(m.address, 0x0500007Fu);
    EXPECT_EQ(address_given, 0x0500007Fu);
    EXPECT_EQ(message(), "Set IP");
}

TEST_F(MediaServers, EraseThumbsRemovesOnlyTheServersOwnFolder) {
    SettingsMediaServer& m = settings_record_state.media_servers[0];
    m.words[0] = 5;
    // The slot's name is also the name of its folder under thumbs.
    std::snprintf(m.name, sizeof m.name, "%s", "Deck");
    QDir().mkpath(data.path() + "/thumbs/Deck");
    QDir().mkpath(data.path() + "/thumbs/Other");
    // Makes the folder non-empty, so erasing has to remove its contents too.
    make_file("thumbs/Deck/index.csv");
    title(mw);
    console_window(mw)->cursor = 4;
    answer_with(3, "65530");   // Erase Thumbs asks first
    EXPECT_STREQ(confirm_dialog_state.question, "Erase Thumbnail Cache?");
    answer(mw, "N");
    EXPECT_EQ(message(), "Cancelled");
    EXPECT_TRUE(QDir(data.path() + "/thumbs/Deck").exists());
    // The refusal ended the first question, so the menu entry is chosen again. Both "y" and "Y"
    // count as consent.
    answer_with(3, "65530");
    answer(mw, "y");
    EXPECT_EQ(message(), "Erased thumbnail cache");
    EXPECT_FALSE(confirm_dialog_state.open);
    EXPECT_FALSE(QDir(data.path() + "/thumbs/Deck").exists());
    EXPECT_TRUE(QDir(data.path() + "/thumbs/Other").exists());
    answer_with(3, "65530");
    answer(mw, "Y");
    EXPECT_EQ(message(), "No thumbnails to erase");
}

TEST_F(MediaServers, AStelmarSlotTakesAPatchedStelmarAndAPixelMapperWithoutHeadsAsksForLayers) {
    Personality* layer = make_type("Stelmar Layer", {0, 8});
    std::snprintf(layer->manufacturer, sizeof layer->manufacturer, "%s", "STELMAR");
    std::snprintf(layer->mode, sizeof layer->mode, "%s", "Layer 12ch");
    patch(1, 30, layer);
    // Both heads are in universe 1, and the single choice names the lower one, 30.
    patch(3, 31, layer);   // same universe: listed once
    title(mw);
    console_window(mw)->cursor = 4;   // the first server slot, free
    answer_with(3, "12");
    ASSERT_TRUE(select_dialog_open());
    EXPECT_STREQ(select_dialog_state.prompt, "Select patched Stelmar");
    ASSERT_EQ(select_choice_count(), 1);
    EXPECT_STREQ(select_choices()[0].text, "Uni 1 Hd No 30");
    // The answer is the head number shown in the choice, not its place in the list, and it becomes
    // the slot's first head.
    answer(mw, "30");
    const SettingsMediaServer& m = settings_record_state.media_servers[0];
    EXPECT_EQ(m.words[0], media_type_stelmar);
    EXPECT_EQ(m.words[2], 30u);
    // The layer count becomes 10 although only two heads are patched, so it is not a count of the
    // heads found.
    EXPECT_EQ(m.words[3], 10u);
    EXPECT_STREQ(m.name, "Stelmar");
    EXPECT_EQ(message(), "Selected patched server");

    // The second slot is still blank and no pixel mapper is patched, so there is nothing to pick
    // and dialog 6 follows.
    console_window(mw)->cursor = 5;
    answer_with(3, "11");
    EXPECT_EQ(get_media_window_state(mw).pending_dialog, 6);
}

TEST_F(MediaServers, GetThumbsTakesTheOnlyStelmarNodesAddressAndRemovalCanUnpatch) {
    auto node = [](int k, const char* name, uint32_t address) {
        uint8_t* r = artnet_node_list[k].reply;
        // High byte of the Art-Net opcode 0x2100, sent low byte first, which marks the record as a
        // poll reply.
        r[9] = 0x21;
        std::memcpy(r + poll_reply::address, &address, 4);
        std::snprintf(reinterpret_cast<char*>(r + poll_reply::short_name), 18, "%s", name);
    };
    reset_artnet_state();
    node(0, "Stelmar A", 0x0200007F);
    SettingsMediaServer& m = settings_record_state.media_servers[0];
    m.words[0] = media_type_stelmar;
    title(mw);
    console_window(mw)->cursor = 4;
    answer_with(3, "65533");   // Get Thumbs
    EXPECT_EQ(m.address, 0x0200007Fu);
    // Cleared so that an address left from the first lookup cannot hide the result of the second.
    m.address = 0;
    // Matches despite its lower case and the word in front, which makes the choice ambiguous and
    // leaves the address at 0.
    node(1, "my stelmar", 0x0300007F);   // two of them: neither is taken
    answer_with(3, "65533");
    EXPECT_EQ(m.address, 0u);
    reset_artnet_state();

    Personality* layer = make_type("Layer", {0, 8});
    patch(1, 40, layer);
    m.words[2] = 40;
    m.words[3] = 1;
    answer_with(3, "65535");   // Remove Server
    ASSERT_TRUE(select_dialog_open());
    // Choice 2 removes the patch along with the server: the slot's type returns to 0 and channel
    // 1, where head 40 began, loses its personality.
    answer(mw, "2");
    EXPECT_EQ(message(), "Removed Server and Patch");
    EXPECT_EQ(m.words[0], 0u);
    EXPECT_EQ(channel_slot_table[1].personality, nullptr);
}

}  // namespace
