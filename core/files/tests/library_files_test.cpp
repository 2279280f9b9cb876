/*
 * Exercises the expansion of a heads library into head files, the extraction of one head, the
 * saving and loading of FX libraries and a file copy with progress, all inside a temporary
 * directory. The fixture writes a scrambled heads.all with the program's own record writer; the
 * tests run the expansion on it and look at the resulting files, the heads.exp marker and the
 * posted messages. Show tables and the personality list are global, so they are cleared before and
 * after each test. The hooks answer through file-level or static variables that the tests set and
 * read.
 */
#include "core/files/fx_records.h"
#include "core/files/library_files.h"
#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/files/record_reader.h"
#include "core/files/record_writer.h"
#include "core/files/tests/file_hook_recorder.h"
#include "core/files/show_load.h"
#include "core/files/tests/show_fixture.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"
#include "core/input/console_log.h"
#include "core/show/fx_table.h"
#include "core/services/data_paths.h"
#include "core/show/object_store.h"
#include "core/input/core_startup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// What the library operations asked of the expansion job's owner and of the FX recording.
struct LibraryCalls {
    bool stop_requested = false;   // what the installed stop check answers
    uint32_t fx_made_self_contained = 0;
} library_calls;

class LibraryFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path().toStdString() + "/heads/";
        QDir().mkpath(QString::fromStdString(folder));
        // The show clear empties the patch only through the patch's own clearer, as the console
        // registers it; without it a patch of the last test would outlive its head types.
        register_patch_records();
        clear_show_file_tables();
        clear_personality_list();
        reset_file_hook_recorder();
        library_calls = {};
        library_file_hooks.heads_expansion_stop = [] { return library_calls.stop_requested; };
        library_file_hooks.make_fx_self_contained = [](uint16_t) { ++library_calls.fx_made_self_contained; };
        // Messages of an earlier test would otherwise satisfy logged_or_posted.
        clear_recent_command_line_messages();
    }
    void TearDown() override {
        library_file_hooks = {};
        // The show first: its clear empties the patch, which still names the head types.
        clear_show_file_tables();
        clear_personality_list();
    }
    // A pack as the library build writes it: scrambled throughout, each head file introduced
    // by a PP record after which both keys start again.
    void write_pack(const std::string& stamp, const std::vector<std::pair<std::string, std::string>>& heads,
                    const char* preamble = "\\ Heads library\r\n") {
        // Opening for writing truncates, so a second call in one test replaces the pack the way a
        // library update would.
        FILE* f = std::fopen((folder + "heads.all").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        auto w = std::make_unique<RecordWriter>();
        show_record_writer_to_file(*w, f);
        show_record_start_scrambling(*w);
        show_record_printf(*w, "%s", preamble);
        for (const auto& [name, model] : heads) {
            show_record_printf(*w, "PP,\"%s\",\"%s\",0,0;\r\n", name.c_str(), stamp.c_str());
            // The PP record is still written under the running keys; only the head text after it
            // starts from fresh ones, so each head can be unscrambled without the heads before it.
            show_record_start_scrambling(*w);
            Personality* p = nullptr;
            uint16_t id = 0;
            ASSERT_EQ(register_personality(name.c_str(), &id, 1, false, &p), 1);
            std::snprintf(p->manufacturer, sizeof p->manufacturer, "Maker");
            std::snprintf(p->short_name, sizeof p->short_name, "%s", model.c_str());
            p->channels[0].attribute = 0;
            // The channels must be filled in before this call, and the call must come before the
            // record is written.
            finalise_personality_channels(p);
            show_record_printf(*w, "\\ Corvane personality file.\r\n");
            write_short_version_record(*w);
            write_personality_record(*w, p);
            show_record_printf(*w, "\r\n");
        }
        std::fclose(f);
        // The heads were registered only to be written. Dropping them makes later reads depend on
        // the files, and lets the next pack register the same names.
        clear_personality_list();
    }
    // Looks only through the recent command line messages, not the log file, and matches any part
    // of the text.
    bool logged_or_posted(const char* part) {
        for (const auto& m : recent_command_line_messages())
            if (m.text.find(part) != std::string::npos) return true;
        return false;
    }
    bool exists(const std::string& name) { return QFile::exists(QString::fromStdString(folder + name)); }

    QTemporaryDir dir;
    std::string folder;
};

TEST_F(LibraryFiles, PackExpandsOnceIntoReadableHeadFiles) {
    write_pack("Build 42", {{"maker_spot.hed", "Spot"}, {"maker_wash.hed", "Wash"}});
    EXPECT_EQ(expand_heads_library(folder.c_str()), 1);
    ASSERT_TRUE(exists("maker_spot.hed") && exists("maker_wash.hed"));
    EXPECT_FALSE(exists("dummy"));
    // The marker repeats the stamp of the pack it was made from; the next run compares the two to
    // decide whether there is anything to do.
    EXPECT_EQ(read_whole_file(folder + "heads.exp"), "PP,\"All persons\",\"Build 42\",0,0;");
    const std::string head = read_whole_file(folder + "maker_wash.hed");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(head.rfind("\\ Expanded personality from heads.all\n", 0), 0u);
    EXPECT_EQ(head.find("Wash"), std::string::npos);   // the rest is scrambled

    // The detached head belongs to the caller, which is why it is freed by hand below.
    Personality* wash = read_personality_file_detached((folder + "maker_wash.hed").c_str());
    ASSERT_NE(wash, nullptr);
    EXPECT_STREQ(wash->short_name, "Wash");
    free_personality(wash);

    // A plain copy beside it.
    copy_head_file_plain((folder + "maker_wash.hed").c_str());
    EXPECT_NE(read_whole_file(folder + "maker_wash.hd1").find("\"Wash\""), std::string::npos);

    // The same stamp in another case: nothing is written again.
    write_pack("BUILD 42", {{"maker_spot.hed", "Spot"}});
    std::remove((folder + "maker_wash.hed").c_str());
    EXPECT_EQ(expand_heads_library(folder.c_str()), 0);
    EXPECT_FALSE(exists("maker_wash.hed"));
}

TEST_F(LibraryFiles, RerunLogsAlreadyExpanded) {
    write_pack("Build 7", {{"maker_spot.hed", "Spot"}});
    ASSERT_EQ(expand_heads_library(folder.c_str()), 1);
    set_data_folder(dir.path());
    set_log_options(true, true);
    // The log is opened after the first expansion, so what it holds comes from the rerun alone.
    ASSERT_TRUE(open_console_log(std::time_t(1797500000), nullptr));
    // With the marker matching the pack, the missing file is not noticed or replaced: the stamp
    // decides, not the state of the folder.
    std::remove((folder + "maker_spot.hed").c_str());
    EXPECT_EQ(expand_heads_library(folder.c_str()), 0);
    // The log is read back from disk while still open, so buffered lines have to be written out
    // first.
    flush_console_log();
    const std::string log = read_whole_file(data_path_utf8(log_file_name()));
    close_console_log();
    set_data_folder(QString());
    EXPECT_NE(log.find("Heads exp file last expand time Build 7"), std::string::npos);
    EXPECT_NE(log.find("Library heads already expanded, expand time Build 7"), std::string::npos);
    EXPECT_FALSE(exists("maker_spot.hed"));
    // The writability probe stays when nothing was expanded.
    EXPECT_TRUE(exists("dummy"));
    EXPECT_EQ(read_whole_file(folder + "heads.exp"), "PP,\"All persons\",\"Build 7\",0,0;");
}

TEST_F(LibraryFiles, AnUpdateKeepsTheOperatorsHeadFileOfTheSameName) {
    write_pack("Build 1", {{"maker_spot.hed", "Spot"}, {"maker_wash.hed", "Wash"}});
    ASSERT_EQ(expand_heads_library(folder.c_str()), 1);
    EXPECT_TRUE(is_library_head_file((folder + "maker_spot.hed").c_str()));
    // Replaces the expanded file by one without the library's first line. That line is what
    // separates a library head from the operator's own, since the name is the same for both.
    FILE* own = std::fopen((folder + "maker_wash.hed").c_str(), "w");
    ASSERT_NE(own, nullptr);
    std::fputs("\\ Corvane personality file.\n", own);
    std::fclose(own);
    EXPECT_FALSE(is_library_head_file((folder + "maker_wash.hed").c_str()));
    write_pack("Build 2", {{"maker_spot.hed", "Spot"}, {"maker_wash.hed", "Wash"}});
    // The changed stamp starts a full expansion, and passing over the operator's file still counts
    // as success: the result is 1 and the marker moves on to Build 2.
    EXPECT_EQ(expand_heads_library(folder.c_str()), 1);
    EXPECT_EQ(read_whole_file(folder + "maker_wash.hed"), "\\ Corvane personality file.\n");
    EXPECT_TRUE(is_library_head_file((folder + "maker_spot.hed").c_str()));
    EXPECT_EQ(read_whole_file(folder + "heads.exp"), "PP,\"All persons\",\"Build 2\",0,0;");
}

TEST_F(LibraryFiles, HostileEntryNamesAreRefused) {
    const char* names[] = {"../escape.hed", "sub/inner.hed", "..", "/abs.hed", "back\\slash.hed", "notahead.txt"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // A fresh folder each round keeps a maker_spot.hed from the round before from passing the
        // check below. The sub folder is made on purpose, so that sub/inner.hed is absent because
        // it was refused and not because its directory was missing.
        QDir(QString::fromStdString(folder)).removeRecursively();
        QDir().mkpath(QString::fromStdString(folder + "sub"));
        // The good head comes first: it is written before the refused name is met, yet the whole
        // run still returns 0 and leaves no marker.
        write_pack("Build 9", {{"maker_spot.hed", "Spot"}, {name, "Evil"}});
        EXPECT_EQ(expand_heads_library(folder.c_str()), 0);
        EXPECT_TRUE(exists("maker_spot.hed"));
        EXPECT_FALSE(QFile::exists(dir.path() + "/escape.hed"));
        EXPECT_FALSE(exists("sub/inner.hed"));
        EXPECT_FALSE(QFile::exists("/abs.hed"));
        EXPECT_FALSE(exists("heads.exp"));   // tried again at the next start
    }
}

TEST_F(LibraryFiles, ExpansionFailuresLeaveTheMarker) {
    EXPECT_EQ(expand_heads_library(folder.c_str()), 0);   // no pack
    EXPECT_FALSE(exists("heads.exp"));
    write_pack("Build 1", {{"maker_spot.hed", "Spot"}});
    // A stopped run must not write the marker, or the next start would take the library for
    // expanded.
    library_calls.stop_requested = true;
    EXPECT_EQ(expand_heads_library(folder.c_str()), 0);
    EXPECT_FALSE(exists("heads.exp"));
    library_calls.stop_requested = false;
    EXPECT_EQ(expand_heads_library((folder + "missing/").c_str()), 0);
    EXPECT_TRUE(logged_or_posted("Not able to write head files - check permissions"));
}

TEST_F(LibraryFiles, ExtractWritesOnlyTheWantedHead) {
    write_pack("Build 3", {{"maker_spot.hed", "Spot"}, {"maker_wash.hed", "Wash"}});
    // The entry is found without regard to case, but the file is created with the spelling that
    // was asked for. Unlike the expansion's output, its text is readable.
    extract_personality_from_library(folder.c_str(), "MAKER_WASH.hed");
    EXPECT_FALSE(exists("maker_spot.hed"));
    ASSERT_TRUE(exists("MAKER_WASH.hed"));
    EXPECT_NE(read_whole_file(folder + "MAKER_WASH.hed").find("\"Wash\""), std::string::npos);
    extract_personality_from_library(folder.c_str(), "absent.hed");
    EXPECT_FALSE(exists("absent.hed"));
}

TEST_F(LibraryFiles, FxLibrarySavesAtomicallyAndLoadsBack) {
    build_fixture_show();
    const std::string path = dir.path().toStdString() + "/moves.fxl";
    ASSERT_EQ(save_fx_library(path.c_str()), 1);
    const std::string first = read_whole_file(path);
    EXPECT_EQ(first.rfind("\\ Corvane FX Library File.\n", 0), 0u);
    EXPECT_NE(first.find("V,0055,\"Corvane 1\",01080005,"), std::string::npos);
    EXPECT_GT(library_calls.fx_made_self_contained, 0u);

    // Into an empty show: the waves take the lowest free ids and the FX follow them.
    clear_show_file_tables();
    // Loading may renumber waves and FX, so the first file is no yardstick. The second file
    // already has the new ids, and another load and save must give it back byte for byte.
    ASSERT_EQ(load_fx_library(path.c_str()), 1);
    ASSERT_EQ(save_fx_library(path.c_str()), 1);
    const std::string second = read_whole_file(path);
    EXPECT_NE(second.find("W,0001,\"circle\""), std::string::npos);
    EXPECT_NE(second.find("W,0002,\"My Wave\""), std::string::npos);
    EXPECT_EQ(second.find("\n0003,2,0032"), std::string::npos);
    clear_show_file_tables();
    ASSERT_EQ(load_fx_library(path.c_str()), 1);
    ASSERT_EQ(save_fx_library(path.c_str()), 1);
    EXPECT_EQ(read_whole_file(path), second);

    // A save that cannot replace the file fails and leaves it as it was.
    const std::string locked = dir.path().toStdString() + "/locked";
    // Taking write permission from the directory blocks creating and renaming files in it, while
    // moves.fxl itself stays writable. A save that wrote straight into the old file would
    // therefore succeed here; the expected failure shows that it goes through a new file.
    QDir().mkpath(QString::fromStdString(locked));
    const std::string inside = locked + "/moves.fxl";
    ASSERT_EQ(save_fx_library(inside.c_str()), 1);
    const std::string inside_before = read_whole_file(inside);
    ::chmod(locked.c_str(), 0500);
    if (::access((locked + "/.").c_str(), W_OK) != 0) {   // root may write anyway
        EXPECT_EQ(save_fx_library(inside.c_str()), 0);
        EXPECT_EQ(read_whole_file(inside), inside_before);
    }
    ::chmod(locked.c_str(), 0700);
    // With this start mode set the save is refused. The flag is global, so it is put back at once.
    start_flags.playback_start_mode = 1;
    EXPECT_EQ(save_fx_library(path.c_str()), 0);
    start_flags.playback_start_mode = 0;

    EXPECT_EQ(load_fx_library((path + ".none").c_str()), 0);
    EXPECT_TRUE(logged_or_posted("Can't open FX library file"));
    // Loading it again over the same FX stops at the first taken id.
    EXPECT_EQ(load_fx_library(path.c_str()), 0);
}

TEST_F(LibraryFiles, AnFxLibrarysWaveRefillsTheShowsWaveOfItsName) {
    build_fixture_show();
    const std::string path = dir.path().toStdString() + "/moves.fxl";
    ASSERT_EQ(save_fx_library(path.c_str()), 1);
    ASSERT_NE(wave_list, nullptr);
    FxWave* wave = wave_list;
    const uint16_t id = wave->id, size = wave->default_size;
    // The changed size makes the refill visible: if the load merely kept the show's wave, the size
    // would still be 7 too large.
    wave->default_size = uint16_t(size + 7);
    uint32_t waves = 0;
    for (const FxWave* w = wave_list; w; w = w->next) ++waves;
    // The FX have to go because a load stops at the first FX id already taken. The waves stay, so
    // the library's wave meets one of the same name.
    for (uint16_t n = 1; n <= max_fx_number; ++n) {
        free_fx(fx_table[n]);
        fx_table[n] = nullptr;
    }
    ASSERT_EQ(load_fx_library(path.c_str()), 1);
    ASSERT_NE(find_wave(id), nullptr);
    EXPECT_EQ(find_wave(id)->default_size, size);
    uint32_t after = 0;
    for (const FxWave* w = wave_list; w; w = w->next) ++after;
    // An equal count shows that the existing wave was refilled under its old id and no second one
    // was added.
    EXPECT_EQ(after, waves);
}

TEST_F(LibraryFiles, CopyPostsProgressAndReportsFailure) {
    const std::string src = dir.path().toStdString() + "/big.bin", dst = dir.path().toStdString() + "/copy.bin";
    std::string bytes(300000, '\0');
    // Since 7 is odd, the pattern passes through all 256 byte values, zero included, before it
    // repeats; for example i = 37 gives 259, stored as 3. A copy that treats the data as text
    // would not match.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    FILE* f = std::fopen(src.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    ASSERT_EQ(copy_file_with_progress(dst.c_str(), src.c_str()), 1);
    EXPECT_EQ(read_whole_file(dst), bytes);
    std::vector<std::string> texts;
    for (const auto& m : recent_command_line_messages())
        if (m.text.rfind("Copying ", 0) == 0) texts.push_back(m.text.substr(m.text.rfind(' ') + 1));
    // One message comes at the start and one at each further 100k passed; the end of the file
    // posts none of its own.
    EXPECT_EQ(texts, (std::vector<std::string>{"0k", "100k", "200k"}));
    EXPECT_EQ(copy_file_with_progress(dst.c_str(), (src + ".none").c_str()), 0);
}

}  // namespace

namespace {
std::vector<int> expansion_percents;
}

TEST_F(LibraryFiles, ExpandingTwoHundredHeadsReportsItsShareFromNoneToAll) {
    std::vector<std::pair<std::string, std::string>> heads;
    // Two hundred heads make the pack long enough to take several buffers, which the progress
    // calls depend on.
    for (int i = 0; i < 200; ++i) heads.push_back({"maker_head" + std::to_string(i) + ".hed", "Head " + std::to_string(i)});
    write_pack("Build 200", heads);
    expansion_percents.clear();
    library_file_hooks.heads_expansion_progress = [](int percent) { expansion_percents.push_back(percent); };
    EXPECT_EQ(expand_heads_library(folder.c_str()), 1);
    ASSERT_GE(expansion_percents.size(), 5u) << "the share grows as the pack is read, one buffer at a time";
    EXPECT_EQ(expansion_percents.front(), 0);
    EXPECT_EQ(expansion_percents.back(), 100);
    // Equal neighbours are allowed; the share may repeat but must not fall.
    EXPECT_TRUE(std::is_sorted(expansion_percents.begin(), expansion_percents.end()));
    EXPECT_TRUE(exists("maker_head199.hed"));
}


// A damaged pack may hold several records on one line: each is copied once and the expansion
// goes on to the head files after them instead of reading the same line for ever.
TEST_F(LibraryFiles, RecordsSharingALineAreReadOnceAndTheExpansionGoesOn) {
    static int polls = 0;
    polls = 0;
    // The expansion asks before every record whether to stop; a pack this small asks a few times.
    library_file_hooks.heads_expansion_stop = [] { return ++polls > 100000; };
    // The semicolon inside "a;b" is quoted and does not end the YY record, while ZZ runs on to the
    // next line, where the lone semicolon ends it.
    write_pack("Build 5", {{"maker_spot.hed", "Spot"}}, "\\ Heads library\r\nXX,1;YY,\"a;b\",2;ZZ,3\r\n;\r\n");
    EXPECT_EQ(expand_heads_library(folder.c_str()), 1);
    EXPECT_LE(polls, 100000) << "the expansion had to be stopped";
    EXPECT_TRUE(exists("maker_spot.hed"));
    EXPECT_TRUE(is_library_head_file((folder + "maker_spot.hed").c_str()));
}
