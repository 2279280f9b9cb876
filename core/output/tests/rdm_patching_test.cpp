// RDM devices and the patch: library heads patched where a device answers, consecutive addresses
// for a universe's devices, and the current device following the operator's steps and selection.
#include "core/heads/head_index.h"
#include "core/heads/personality_registry.h"
#include "core/output/gdtf_placeholders.h"
#include "core/output/rdm_patching.h"
#include "core/files/head_type_exchange.h"
#include "core/output/rdm_queue.h"
#include "core/show/head_file_seam.h"
#include "core/show/selection.h"
#include "core/show/tests/show_fixture.h"
#include "core/input/command_line_messages.h"
#include "core/input/subsystem_hooks.h"
#include "core/output/tests/peer_tools.h"
#include "core/input/console_log.h"
#include "core/show/mapped_heads.h"
#include "core/show/patching.h"
#include "core/show/show_link_seam.h"
#include "core/services/data_paths.h"

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The head type that loader hands out. SetUp builds it afresh, and tests point it at another type
// or at null for a while to act out a head file that changed or is gone.
Personality* library_spot = nullptr;
// Stands in for reading a head file. Names other than Test_Spot give null, and so does Test_Spot
// itself while library_spot is null.
Personality* loader(const char* name) { return std::strcmp(name, "Test_Spot") == 0 ? library_spot : nullptr; }

// A show plus a library holding one six-channel spot that can be found two ways: by RDM identity
// (manufacturer, model, personality) and by labels with channel count. A device made by add()
// matches both, so a test spoils one or both to choose the route that is tried.
struct RdmPatchingTest : ShowTest {
    void SetUp() override {
        ShowTest::SetUp();
        reset(2);
        reset_rdm_state();
        rdm_patch_mode = 0;
        library_spot = make_type("Spot", {0, 4, 5, 16, 17, 18});
        // These three values must equal the ones in the index entry below and in add(), or the
        // devices would no longer match by identity.
        library_spot->esta_manufacturer_id = 0x7A70;
        library_spot->rdm_model_id = 0x1234;
        library_spot->rdm_personality = 2;
        HeadIndexEntry e{};
        std::strcpy(e.manufacturer, "Test");
        std::strcpy(e.name, "Spot");
        std::strcpy(e.file, "Test_Spot");
        e.channel_count = 6;
        e.rdm_manufacturer = 0x7A70;
        e.rdm_model = 0x1234;
        e.rdm_personality = 2;
        install_head_index({e});
        set_head_type_loader(&loader);
    }
    void TearDown() override {
        // Loader, index, device tables and patch mode are global and outlive the test, so they are
        // cleared here. A later test would otherwise find this library.
        set_head_type_loader(nullptr);
        install_head_index({});
        reset_rdm_state();
        rdm_patch_mode = 0;
        ShowTest::TearDown();
    }
    // Enters a device as discovery does, then fills in what its responses would have reported. The
    // reference points into the device table, which is kept sorted, so finish with it before
    // adding another device, as entries may shift.
    static RdmDevice& add(uint32_t id, uint32_t universe, uint16_t footprint, uint16_t address = 0) {
        rdm_add_device(0x52, universe, 1, RdmUid{0x7A70, id}, 0, 0);
        RdmDevice& d = *rdm_find_device(RdmUid{0x7A70, id});
        d.footprint = footprint;
        d.dmx_address = address;
        d.model_id = 0x1234;
        d.personality = 2;
        d.personality_count = 3;
        std::strcpy(d.manufacturer_label, "Test");
        std::strcpy(d.model_description, "Spot");
        return d;
    }
    // Walks the ring from read to write without taking anything and picks out the start address
    // requests. Requests from earlier calls therefore show up again in later results.
    static std::vector<uint32_t> queued_addresses() {
        std::vector<uint32_t> out;
        for (int k = rdm_request_queue.read; k != rdm_request_queue.write; k = (k + 1) % rdm_queue_capacity)
            if (rdm_request_queue.entries[k].pid == rdm_pid::dmx_start_address) out.push_back(rdm_request_queue.entries[k].value);
        return out;
    }
};

TEST_F(RdmPatchingTest, HeadPatchedFromADeviceCarriesItsFootprintAndStartAddress) {
    add(1, 1, 6, 100);
    ASSERT_EQ(rdm_patch_device_head(0), 1) << rdm_error_text;
    // Channels count on across universes from 1, and universes count from 0: address 100 in
    // universe 1 is channel 612, and the six-channel head fills 612 to 617.
    const uint32_t first = 512 + 100;
    ASSERT_NE(slot_of(first), nullptr);
    EXPECT_EQ(slot_of(first)->personality, library_spot);
    EXPECT_EQ(slot_of(first)->head_offset, 0u);
    EXPECT_EQ(slot_of(first + 5)->personality, library_spot);
    EXPECT_EQ(slot_of(first + 5)->head_offset, 5u);
    // Channels 618 and 611, the neighbours on either side, must stay empty, which catches a head
    // that is one channel too long or starts one too early.
    EXPECT_EQ(slot_of(first + 6)->personality, nullptr);
    EXPECT_EQ(slot_of(first - 1)->personality, nullptr);
}

// The faults are met in the order the patching hits them: no device, no labels, no library match,
// no room. Each step first mends the previous fault, so the text can come from the next one alone.
TEST_F(RdmPatchingTest, PatchFailuresSayWhy) {
    EXPECT_EQ(rdm_patch_device_head(0), 0);
    EXPECT_STREQ(rdm_error_text, "No RDM fixtures");
    RdmDevice& d = add(1, 0, 6, 10);
    d.model_description[0] = 0;
    EXPECT_EQ(rdm_patch_device_head(0), 0);
    EXPECT_STREQ(rdm_error_text, "No RDM personality data");
    std::strcpy(d.model_description, "Spot");
    std::strcpy(d.manufacturer_label, "Other");   // neither its RDM identity nor its maker is in the library
    d.model_id = 0x4321;
    EXPECT_EQ(rdm_patch_device_head(0), 0);
    EXPECT_STREQ(rdm_error_text, "Personality not found");
    std::strcpy(d.manufacturer_label, "Test");
    d.model_id = 0x1234;
    d.dmx_address = 510;   // six channels do not fit before the end of the console's channels
    // Address 510 in universe 1 is channel 1022, so six channels would end at 1027, past channel
    // 1024 where the two universes end.
    d.universe = 1;
    EXPECT_EQ(rdm_patch_device_head(0), 0);
    EXPECT_STREQ(rdm_error_text, "Unable to patch head");
}

// A device the library does not know by its RDM identity is found by its labels and footprint;
// labels of a head with another channel count find nothing.
TEST_F(RdmPatchingTest, ADeviceUnknownByItsIdentityIsFoundByItsLabels) {
    const struct {
        uint16_t model_id;
        uint16_t footprint;
        int patched;
    } cases[] = {{0x9999, 6, 1}, {0x9999, 8, 0}};
    uint32_t id = 1;
    for (const auto& c : cases) {
        RdmDevice& d = add(id, 0, c.footprint, uint16_t(20 * id));
        // Neither this model nor personality 1 is in the index, so the identity lookup fails and
        // the labels have to decide.
        d.model_id = c.model_id;
        d.personality = 1;
        // The table is sorted by UID and the ids rise from 1, so the device with this id sits at
        // index id - 1.
        EXPECT_EQ(rdm_patch_device_head(int(id - 1)), c.patched) << rdm_error_text;
        // The devices start at channels 20 and 40, far enough apart that the first one's head at
        // 20 to 25 cannot be mistaken for a head of the second.
        const ChannelSlot* s = slot_of(20 * id);
        EXPECT_EQ(s && s->personality == library_spot, c.patched == 1) << c.footprint;
        ++id;
    }
    // The error text is left by the last case, the one with eight channels, so the order of the
    // cases matters here.
    EXPECT_STREQ(rdm_error_text, "Personality not found");
}

// Filled by keep_log_line while it is installed as the log mirror, and emptied at the start of
// each case.
std::vector<std::string> logged;
// Formats the line as the console log would. vsnprintf cuts it at 399 characters, which is enough
// because the test compares only the beginning.
void keep_log_line(bool, const char* format, va_list args) {
    char line[400];
    std::vsnprintf(line, sizeof line, format, args);
    logged.push_back(line);
}

// A device whose head file does not load, or whose channel count differs from its head type's,
// patches nothing and says why: the missing file in the log, the count on the command line.
TEST_F(RdmPatchingTest, AMissingHeadFileOrADifferentChannelCountPatchesNothing) {
    set_console_log_mirror(&keep_log_line);
    struct Case {
        const char* name;
        int file;             // the head file holds: 0 the six-channel spot, 1 eight channels, 2 nothing
        const char* error;    // the command line's last error, "" none
        const char* logged;   // the start of a log line, "" none
    } cases[] = {
        {"head file changed", 1, "Mismatch on channel count", ""},
        {"head file gone", 2, "", "Could not find mapped head: "},
    };
    // Eight channels, while both the index entry and the device say six. The lookup therefore
    // still succeeds, and the difference comes to light when the head type itself is loaded.
    Personality* wider = make_type("Wide", {0, 4, 5, 16, 17, 18, 19, 20});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_rdm_state();
        logged.clear();
        clear_recent_command_line_messages();
        // The library is swapped just for the one patch call and put back right after it, so the
        // next case and the later checks see the real spot again.
        Personality* spot = library_spot;
        library_spot = c.file == 1 ? wider : c.file == 2 ? nullptr : spot;
        add(1, 0, 6, 10);
        EXPECT_EQ(rdm_patch_device_head(0), 0);
        library_spot = spot;
        EXPECT_STREQ(rdm_error_text, "Unable to patch head");
        // Channel 10 is where the head would have started. A half-finished patch would leave a
        // personality here even though the call returned 0.
        EXPECT_EQ(slot_of(10)->personality, nullptr);
        const auto messages = recent_command_line_messages();
        bool error_seen = false;
        for (const auto& m : messages) error_seen |= m.error && m.text == c.error;
        EXPECT_EQ(error_seen, c.error[0] != 0);
        bool log_seen = false;
        // rfind with position 0 tests whether the line starts with the text. The check on the
        // first character is needed because an empty text would match any line, and the case that
        // expects no log line would fail.
        for (const std::string& line : logged) log_seen |= c.logged[0] && line.rfind(c.logged, 0) == 0;
        EXPECT_EQ(log_seen, c.logged[0] != 0);
    }
    // The mirror is global. Left in place, it would go on collecting lines from later tests.
    set_console_log_mirror(nullptr);
}

// A generic dimmer reported with three channels is three single dimmers, numbered on from the
// head number and named as reported; a report repeating a head that is there changes nothing.
TEST_F(RdmPatchingTest, AWiderDimmerReportPatchesSingleDimmersAndARepeatNothing) {
    // The arguments are head number, first channel, head file, channel count, name and part, with
    // part 0 for a head without parts. The result is 0 although three dimmers get patched, so the
    // slots below are what tells.
    EXPECT_EQ(patch_mapped_head(10, 20, "generic_dimmer", 3, "Stage left", 0), 0);
    for (uint32_t i = 0; i < 3; ++i) {
        const ChannelSlot* s = slot_of(20 + i);
        ASSERT_NE(s->personality, nullptr) << i;
        // Offset 0 on each of the three channels shows three separate heads and not one wide one:
        // heads 10, 11 and 12 on channels 20, 21 and 22.
        EXPECT_EQ(s->head_offset, 0u) << i;
        EXPECT_EQ(s->head_number, 10 + i) << i;
        EXPECT_STREQ(s->text, "Stage left") << i;
    }
    EXPECT_EQ(slot_of(23)->personality, nullptr);
    EXPECT_EQ(patch_mapped_head(30, 40, "Test_Spot", 6, "", 0), 1);
    EXPECT_EQ(slot_of(40)->head_number, 30u);
    EXPECT_EQ(patch_mapped_head(30, 40, "Test_Spot", 6, "", 0), 0) << "the same head is there already";
    // A part is numbered on from its head, with part 1 being the head itself: 100 + 3 - 1 gives
    // head 102. The last channel, 65, carries the part number as well.
    EXPECT_EQ(patch_mapped_head(100, 60, "Test_Spot", 6, "", 3), 1);
    EXPECT_EQ(slot_of(60)->head_number, 102u) << "part 3 of head 100";
    EXPECT_EQ(slot_of(65)->part_number, 3u);
}

// A report of a head patched elsewhere moves it to the reported address when the room there is
// free or holds only replaceable heads; a patched head in the way refuses the move, and the
// visualiser patch mode that asks for no moves patches a second head instead.
TEST_F(RdmPatchingTest, AHeadReportedAtANewAddressMovesThere) {
    // One run: head 12 is patched at 10, head 50 perhaps in the way, then head 12 is reported at
    // 100. The fields say what is set up first and where head 12 is found afterwards.
    struct Case {
        const char* what;
        uint16_t vis_mode;
        bool other_head_replaceable;   // head 50 patched at the target first
        bool other_head;
        int result;
        uint32_t head_12_at;           // where the first head 12 starts afterwards
        bool second_head_12;           // a head 12 at the target besides it
    };
    const Case cases[] = {
        {"free room", 0, false, false, 1, 100, false},
        {"over a replaceable head", 0, true, true, 1, 100, false},
        {"a head in the way", 0, false, true, 0, 10, false},
        {"no moves", 2, false, false, 1, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset(2);   // frees the head types: the library's spot again
        library_spot = make_type("Spot", {0, 4, 5, 16, 17, 18});
        vis_patch_mode = c.vis_mode;
        ASSERT_EQ(patch_mapped_head(12, 10, "Test_Spot", 6, "", 0), 1);
        if (c.other_head) {
            // Head 50 fills 102 to 107 and so covers just part of the target, 100 to 105. A
            // partial overlap is enough to refuse the move.
            ASSERT_EQ(patch_mapped_head(50, 102, "Test_Spot", 6, "", 0), 1);
            if (c.other_head_replaceable) set_channels_replaceable(102, 6, true);
        }
        EXPECT_EQ(patch_mapped_head(12, 100, "Test_Spot", 6, "", 0), c.result);
        EXPECT_EQ(at(c.head_12_at).head_number, 12u);
        EXPECT_EQ(at(c.head_12_at).head_offset, 0u);
        EXPECT_FALSE(at(c.head_12_at).patch_flags & patch_no_output);
        if (c.head_12_at != 10) {
            EXPECT_EQ(at(10).personality, nullptr) << "moved, not copied";
        }
        // A head 12 at the target counts as a second one only if the first is still at 10. After a
        // move, the head found at 100 is the first one itself.
        EXPECT_EQ(at(100).personality != nullptr && at(100).head_number == 12 && c.head_12_at == 10, c.second_head_12);
        // After a refusal the head in the way must be untouched. A replaceable one gives up its
        // channels to head 12, so nothing is asked about it.
        if (c.other_head && !c.other_head_replaceable) {
            EXPECT_EQ(at(102).head_number, 50u);
        }
    }
    // The last case leaves mode 2 behind, in which reported heads are not moved, so the global is
    // put back for the tests that follow.
    vis_patch_mode = 0;
}

// Devices are packed from address 1 by footprint: 1 to 200, then 201 to 400. The third would need
// 401 to 600 and does not fit into 512, so the call returns 0. The two requests queued before that
// stay in the queue.
TEST_F(RdmPatchingTest, ReaddressStopsAtTheFirstDeviceThatDoesNotFit) {
    add(1, 0, 200);
    add(2, 0, 200);
    add(3, 0, 200);
    add(4, 1, 512);
    EXPECT_EQ(rdm_readdress_universe(0, false), 0);
    EXPECT_EQ(queued_addresses(), (std::vector<uint32_t>{1, 201}));
    EXPECT_EQ(rdm_readdress_universe(1, false), 1) << "512 slots alone fit";
    // The queue was not emptied in between, so the first universe's 1 and 201 come before the new
    // 1.
    EXPECT_EQ(queued_addresses(), (std::vector<uint32_t>{1, 201, 1}));
}

// Both devices start out on address 300. Readdressing separates them to 1 and 7, and the heads go
// to these new addresses although the device table still holds the old one.
TEST_F(RdmPatchingTest, ReaddressWithHeadsPatchesAtTheNewAddresses) {
    add(1, 0, 6, 300);
    add(2, 0, 6, 300);
    ASSERT_EQ(rdm_readdress_universe(0, true), 1);
    EXPECT_EQ(slot_of(1)->personality, library_spot);
    EXPECT_EQ(slot_of(7)->personality, library_spot);
    EXPECT_EQ(slot_of(7)->head_offset, 0u);
    EXPECT_EQ(rdm_device_table[0].dmx_address, 300) << "the read-back sets the device's own address";
}

TEST_F(RdmPatchingTest, StepsWrapBothWays) {
    for (uint32_t i = 1; i <= 5; ++i) add(i, 0, 6);
    rdm_set_current_device(0);
    // With five devices, stepping back from index 0 lands on 4, and stepping forward from there
    // lands on 0 again.
    EXPECT_EQ(rdm_step_current_device(false), 4);
    EXPECT_EQ(rdm_step_current_device(true), 0);
}

// In patch mode 1 the selected head is the model and the device follows: it is sent the head's
// address and the personality that has as many slots as the head has channels.
TEST_F(RdmPatchingTest, ReaddressModeFollowsTheSelectedHead) {
    RdmDevice& d = add(1, 0, 6);
    d.personality = 1;
    Personality* sixteen = make_type("Sixteen", {0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    patch(530, 5, sixteen);
    rdm_set_patch_mode(1);
    // The table is indexed by personality number, so this makes personality 3 the one with sixteen
    // slots. The device runs personality 1, so a change has to be asked for.
    rdm_personality_table[3].slots_required = 16;
    select_head(530);
    // Counted after the mode change and the selection, so that just the requests queued by the
    // readdress itself are looked at.
    const int before = rdm_queued_requests();
    ASSERT_EQ(rdm_readdress_to_selected_head(), 1);
    std::vector<RdmRequest> asked;
    for (int k = 0; k < rdm_queued_requests() - before; ++k)
        asked.push_back(rdm_request_queue.entries[(rdm_request_queue.read + before + k) % rdm_queue_capacity]);
    // Two requests at least: the ones checked below come first, and others may follow them.
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(asked[0].pid, rdm_pid::dmx_start_address);
    // The head starts at channel 530. Less the 512 channels of the universe before it, that is
    // address 18.
    EXPECT_EQ(asked[0].value, 18u);
    EXPECT_EQ(asked[1].pid, rdm_pid::dmx_personality);
    EXPECT_EQ(asked[1].value, 3u) << "the personality whose slots match the head";
}

struct NameCase {
    const char* label;
    const char* model;
    bool safe;
};

struct RdmHeadTypeName : ::testing::TestWithParam<NameCase> {};

// An accepted name is manufacturer, model and footprint joined by underscores, such as Acme_Spot
// 575_6ch, with spaces kept. It becomes a file name in the heads folder, so a separator or two
// dots in a label could lead out of that folder.
TEST_P(RdmHeadTypeName, LabelsFromTheWireOnlyMakeSafeFileNames) {
    RdmDevice d{};
    std::strcpy(d.manufacturer_label, GetParam().label);
    std::strcpy(d.model_description, GetParam().model);
    d.footprint = 6;
    char name[50];
    EXPECT_EQ(rdm_head_type_name(d, name, sizeof name), GetParam().safe) << GetParam().label << " " << GetParam().model;
    // The buffer is compared just for accepted names, since nothing is promised about its content
    // after a refusal.
    if (GetParam().safe) {
        EXPECT_EQ(std::string(name), std::string(GetParam().label) + "_" + GetParam().model + "_6ch");
    }
}

// Two dots are refused even inside a name, as in a..b. Slash, backslash, colon, quote and control
// characters such as a tab are refused in whichever label they occur.
INSTANTIATE_TEST_SUITE_P(Cases, RdmHeadTypeName,
                         ::testing::Values(NameCase{"Acme", "Spot 575", true}, NameCase{"..", "x", false},
                                           NameCase{"a..b", "x", false}, NameCase{"Acme", "../../etc", false},
                                           NameCase{"Acme/Pro", "x", false}, NameCase{"Acme", "a\\b", false},
                                           NameCase{"Acme", "C:x", false}, NameCase{"Ac\tme", "x", false},
                                           NameCase{"Acme", "a\"b", false}));

TEST_F(RdmPatchingTest, HeadTypeFromSlotsMapsLabelsAndFallsBack) {
    const std::string folder = make_scratch_folder("cv-rdm-head");
    ASSERT_FALSE(folder.empty());
    // The head file is written to show/heads under the data folder, so that path is made inside a
    // scratch folder before the data folder is pointed there.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder) + "/show/heads"));
    set_data_folder(QString::fromStdString(folder));
    RdmDevice& d = add(1, 0, 6, 1);
    std::strcpy(d.manufacturer_label, "Acme");
    std::strcpy(d.model_description, "Par");
    // The first four labels have library attributes. The last two are unknown, and there are two
    // of them to show that they do not end up sharing one attribute.
    const uint16_t labels[6] = {0x0001, 0x0205, 0x0206, 0x0207, 0x0999, 0x0998};
    for (int i = 0; i < 6; ++i) rdm_slot_table[i].label_id = labels[i];
    std::strcpy(rdm_slot_table[1].description, "Red");
    rdm_slot_table[0].default_value = 0;
    // The lambda below captures nothing, so it reports through a static. A static keeps its value
    // if the test is repeated, hence the clearing on the next line.
    static int dirty_window = 0;
    dirty_window = 0;
    set_subsystem_hook(SubsystemHook::mark_window_dirty, [](const HookArgs& a) {
        dirty_window = a.a;
        return 0;
    });
    ASSERT_EQ(rdm_create_head_type(d), 1) << current_command_line_message().text;
    EXPECT_EQ(dirty_window, 11) << "the head type window is redrawn";
    Personality* p = find_personality_by_file("Acme_Par_6ch");
    ASSERT_NE(p, nullptr);
    // Known labels give 0, 16, 17 and 18. The unknown ones are numbered on from 40 in the order
    // they turn up, so they become 40 and 41.
    const int expected[6] = {0, 16, 17, 18, 40, 41};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(p->channels[i].attribute, expected[i]) << i;
    EXPECT_TRUE(p->options & person_rgb_mixing);
    EXPECT_STREQ(p->channels[1].name, "Red");
    EXPECT_EQ(p->channels[0].locate, 0x100 | 255) << "an intensity without default locates at full";
    EXPECT_EQ(p->rdm_model_id, 0x1234);
    EXPECT_EQ(current_command_line_message().text, "Created " + std::string(personality_file_name(p)));
    EXPECT_TRUE(QDir().exists(QString::fromStdString(folder) + "/show/heads/Acme_Par_6ch.hed"));
    EXPECT_EQ(current_head_file_path, folder + "/show/heads/Acme_Par_6ch.hed") << "the new head type is the edited one";
    // With this model the name would lead out of the heads folder, so the name check refuses it
    // and no head type is made.
    std::strcpy(d.model_description, "../Par");
    EXPECT_EQ(rdm_create_head_type(d), 0);
    // The data folder is reset before the scratch folder is deleted, so that it does not go on
    // naming a folder that is gone.
    set_data_folder(QString());
    run_command("rm -rf '" + folder + "'");
}

// The import makes a head type without reading the file, so it has no channels, and the export
// answers from the head type alone.
TEST_F(RdmPatchingTest, GdtfImportMakesAnEmptyHeadTypeAndExportWritesNothing) {
    const std::string folder = make_scratch_folder("cv-gdtf");
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder) + "/show/heads"));
    set_data_folder(QString::fromStdString(folder));
    // An empty path and a null one are both turned away before any head type is made.
    EXPECT_EQ(import_gdtf_file(""), nullptr);
    EXPECT_EQ(import_gdtf_file(nullptr), nullptr);
    Personality* p = import_gdtf_file((folder + "/spot.gdtf").c_str());   // the file need not exist
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->channel_count, 0);
    EXPECT_EQ(find_personality_by_file("__"), p) << "named from an empty manufacturer, name and mode";
    EXPECT_EQ(current_command_line_message().text, "Created " + std::string(personality_file_name(p)));
    EXPECT_EQ(current_head_file_path, folder + "/show/heads/__.hed") << "the new head type is the edited one";
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "CHAUVET DJ");
    // The same empty head type is accepted under one manufacturer and refused under another, so
    // the answer hangs on that field.
    EXPECT_TRUE(export_gdtf_head_type(p));
    std::snprintf(p->manufacturer, sizeof p->manufacturer, "Acme");
    EXPECT_FALSE(export_gdtf_head_type(p));
    EXPECT_FALSE(export_gdtf_head_type(nullptr));
    set_data_folder(QString());
    run_command("rm -rf '" + folder + "'");
}

// In patch mode 2 the device is the model and the selected head follows: head 7 leaves channel 20
// for the device's address 100 and takes the library type in place of its own.
TEST_F(RdmPatchingTest, RepatchModeMakesTheSelectedHeadTheDevicesHead) {
    add(1, 0, 6, 100);
    Personality* other = make_type("Other", {0, 4, 5, 16, 17, 18});
    patch(20, 7, other);
    set_channels_replaceable(20, 6, true);   // waiting for a report to place it
    rdm_set_patch_mode(2);
    select_head(20);
    ASSERT_EQ(rdm_repatch_selected_head(), 1);
    ASSERT_NE(slot_of(100), nullptr);
    EXPECT_EQ(slot_of(100)->personality, library_spot);
    EXPECT_EQ(slot_of(100)->head_offset, 0u);
    EXPECT_EQ(slot_of(20)->personality, nullptr) << "moved, not copied";
    for (uint32_t ch = 100; ch < 106; ++ch)
        EXPECT_FALSE(slot_of(ch)->patch_flags & patch_no_output) << "placed where the device answers: it outputs " << ch;
    // A head already at the device's address, of a device the library does not know, is neither
    // moved nor changed; it outputs again all the same.
    std::strcpy(rdm_device_table[0].manufacturer_label, "Other");
    // With the label and the model both changed, neither the identity nor the labels lead to a
    // head type.
    rdm_device_table[0].model_id = 0x4321;
    // Marked replaceable once more, so that the check below shows what the second call did and not
    // what the first one left.
    set_channels_replaceable(100, 6, true);
    select_head(100);
    ASSERT_EQ(rdm_repatch_selected_head(), 1);
    for (uint32_t ch = 100; ch < 106; ++ch) EXPECT_FALSE(slot_of(ch)->patch_flags & patch_no_output) << ch;
    // Outside the repatch mode the call does nothing and returns 0, even though a head is still
    // selected.
    rdm_set_patch_mode(0);
    EXPECT_EQ(rdm_repatch_selected_head(), 0);
}

// An unknown label gives 0xFFFF, meaning no attribute. Creating a head type from slots puts a
// number from 40 upwards in its place.
TEST(RdmSlotAttributes, LabelsMapToLibraryAttributes) {
    EXPECT_EQ(rdm_slot_attribute(0x0001), 0);
    EXPECT_EQ(rdm_slot_attribute(0x0205), 16);
    EXPECT_EQ(rdm_slot_attribute(0x0504), 22);
    EXPECT_EQ(rdm_slot_attribute(0x0999), 0xFFFF);
}

}  // namespace
