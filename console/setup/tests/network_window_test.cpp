// NET MANAGER through its messages: the Keldnet devices inserted and edited, the Art-Net node list,
// the RDM devices with their filter, the firmware list and image checks, and the operator text
// that is refused before it could become a packet.
// Before any Qt header: these records have members named like Qt keywords.
#include "core/output/keldnet_firmware.h"
#include "core/output/tests/keldnet_image_writer.h"
#include "core/output/artnet.h"
#include "core/output/keldnet.h"
#include "core/output/rdm_queue.h"
#include "core/output/rdm_patching.h"
#include "core/files/settings_record.h"
#include "core/files/small_show_records.h"
#include "core/input/command_keys.h"
#include "core/input/setup_options.h"
#include "core/input/shell_state.h"
#include "core/programmer/text_helpers.h"
#include "console/windows/tests/window_harness.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <string>

#include "console/setup/network_window.h"
#include "console/setup/outputs_window.h"
#include "core/services/data_paths.h"
#include "console/windows/select_dialog.h"
#include "console/windows/window_keys.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "console/windows/window_types.h"
#include "core/input/key_codes.h"
#include "console/windows/window_hooks.h"

namespace {

constexpr int net = network_window_id;

// Each test starts with NET MANAGER open on empty device, node and RDM tables. Tests fill the
// global tables directly or through the add helpers, drive the window with buttons, answers and
// posted messages, then read back its title, cells and message line.
class NetworkWindowTest : public WindowHarness {
protected:
    // The harness comes up first, then the tables are emptied, and the window opens last, so its
    // init function runs on clean state. The type has to be registered before open_window can
    // build a window of it.
    void SetUp() override {
        WindowHarness::SetUp();
        reset_keldnet_state();
        reset_artnet_state();
        reset_rdm_state();
        reset_network_window_state();
        // With this option at 0, switching to a Keldnet view puts a warning in the message line,
        // which would disturb tests that read other messages.
        set_setup_value(opt_wings_and_interfaces, 1);
        // Universes are numbered from 0, so four of them make 3 the last one. The filter test
        // relies on this when it wraps from 3 to 0.
        console_settings.universe_count = 4;
        settings_record_state.universes = UniverseTable{};
        register_window_type(net, [](int id) { network_window_init(id); });
        open_window(net);
    }
    void TearDown() override {
        reset_keldnet_state();
        reset_artnet_state();
        reset_rdm_state();
        // Some tests point the data folder at a temporary directory that disappears with them, so
        // the setting must not outlive the test.
        set_data_folder(QString());
        reset_setup_values();
        WindowHarness::TearDown();
    }
    // Posts the same layout command a view change uses, lets it be handled, then calls title() to
    // repaint. Without the repaint, the column count and rows could still be those of the previous
    // view.
    void view(uint32_t v) {
        post_window_message(net, message_command, command_layout_value, int(v));
        deliver();
        title(net);
    }
    // Types text into one cell as a SET edit. The cursor is a single index counted row by row: in
    // a view of 14 columns, row 1 column 7 is 1 x 14 + 7 = 21. title() runs first so that the
    // column count belongs to the current view.
    void set_cell(uint32_t row, uint32_t column, const char* text) {
        title(net);
        console_window(net)->cursor = row * console_window(net)->columns + column;
        // The answer is taken as a cell edit while this mode is set. It goes back to 0 afterwards
        // so that later answers reach a dialog or a pending question instead.
        command_mode = mode_set;
        answer(net, text);
        command_mode = 0;
    }
    // Writes the cursor field and nothing more. A test that needs the window to react to the move
    // has to post command_cursor_moved itself.
    void put_cursor(uint32_t row, uint32_t column) {
        title(net);
        console_window(net)->cursor = row * console_window(net)->columns + column;
    }
    // A node in entry k as its ArtPollReply left it.
    static void add_node(int k, const char* ip, const char* short_name, uint16_t esta, uint8_t net_switch, uint8_t sub,
                         uint8_t sw_out) {
        uint8_t* r = artnet_node_list[k].reply;
        std::memset(r, 0, artnet_poll_reply_size);
        // The Art-Net opcode is sent low byte first, so 00 21 is 0x2100, ArtPollReply.
        r[8] = 0x00;
        r[9] = 0x21;
        const uint32_t a = inet_addr(ip);
        std::memcpy(r + poll_reply::address, &a, 4);
        r[poll_reply::net_switch] = net_switch;
        r[poll_reply::sub_switch] = sub;
        // The ESTA code goes low byte first, unlike the port count below, whose low byte is the
        // second one. 0x7FF0 is stored as F0 7F.
        r[poll_reply::esta] = uint8_t(esta & 0xFF);
        r[poll_reply::esta + 1] = uint8_t(esta >> 8);
        // The field holds 18 bytes with the terminator, so at most 17 characters survive. The name
        // check in the window has the same limit.
        std::snprintf(reinterpret_cast<char*>(r + poll_reply::short_name), 18, "%s", short_name);
        std::snprintf(reinterpret_cast<char*>(r + poll_reply::long_name), 64, "%s long", short_name);
        r[poll_reply::num_ports + 1] = 4;
        r[poll_reply::sw_out] = sw_out;
    }
    // Registers the device, then fills in the start address and label that would otherwise come
    // from its answers. Universes are numbered from 0 here, while the window shows them from 1.
    static void add_rdm(uint32_t id, uint32_t universe, uint16_t address) {
        RdmUid uid{0x7A70, id};
        rdm_add_device(rdm_transport_artnet | 0x40, universe, 1, uid, inet_addr("127.0.0.2"), 0);
        rdm_find_device(uid)->dmx_address = address;
        std::snprintf(rdm_find_device(uid)->manufacturer_label, 40, "%s", "Maker");
    }
};

TEST_F(NetworkWindowTest, InsertAsksForAProfileAndAddsAV63AtTheLowestFreeId) {
    EXPECT_EQ(title(net), "NET MANAGER");
    EXPECT_EQ(console_window(net)->rows, 0u);
    press_button(net, 209);
    ASSERT_TRUE(select_dialog_open());
    EXPECT_STREQ(select_dialog_state.prompt, "Select DMX profile");
    // Nothing is inserted until the question is answered. Profile 2 is the Art-Net output profile,
    // the same number other tests pass to add_keldnet_device.
    answer(net, "2");
    title(net);
    ASSERT_EQ(console_window(net)->rows, 1u);
    EXPECT_EQ(cell(net, 0, 0), "CH 0");
    EXPECT_EQ(cell(net, 0, 3), "V63 Keldnet");
    EXPECT_EQ(cell(net, 0, 4), "Art-Net Out");
    EXPECT_EQ(cell(net, 0, 2), "Not detected");
    EXPECT_EQ(message(), "Inserted device");
    // The inserted V63 has its four DMX outputs on Art-Net universes 0-3 and its extra port.
    const KeldnetDevice& d = keldnet_device_table[0];
    ASSERT_EQ(d.port_count, 5u);
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(d.ports[p].direction, 1u) << p;
        EXPECT_EQ(d.ports[p].protocol, 2u) << p;
        EXPECT_EQ(d.ports[p].universe, uint16_t(p)) << p;
    }
}

// The button leaves a pending answer behind. Cancel has to clear it, or the next text the operator
// enters would be taken as the profile and insert a device.
TEST_F(NetworkWindowTest, CancelForgetsThePendingInsert) {
    press_button(net, 209);
    post_window_message(net, message_command, command_cancel, 0);
    deliver();
    EXPECT_EQ(network_window_state().pending_answer, 0u);
    answer(net, "2");
    title(net);
    EXPECT_EQ(console_window(net)->rows, 0u);
}

TEST_F(NetworkWindowTest, DeviceEditsTakeTheirRangesAndRefuseFittedIds) {
    ASSERT_EQ(add_keldnet_device(3, 2, 0x334A), 1);
    ASSERT_EQ(add_keldnet_device(4, 2, 0x334A), 1);
    // Both devices report DIP id 7 while their own ids are 3 and 4. Changing an id to 9 below
    // leaves this as it is, so the mark stays in the cell.
    keldnet_device_table[0].dip_id = keldnet_device_table[1].dip_id = 7;
    title(net);
    EXPECT_EQ(cell(net, 0, 0), "CH 3 !");
    EXPECT_EQ(cell(net, 1, 0), "CH 4 !");
    // An id out of range is dropped and the old one stays, while 9 is accepted.
    set_cell(0, 0, "100");
    EXPECT_EQ(cell(net, 0, 0), "CH 3 !");
    set_cell(0, 0, "9");
    EXPECT_EQ(cell(net, 0, 0), "CH 9 !");
    // Once the device is online its id is refused with a message, because a fitted device cannot
    // be renumbered from here.
    keldnet_device_table[0].flags |= keldnet_online;
    set_cell(0, 0, "5");
    EXPECT_EQ(message(), "Can not change fitted device");
    // The profile column still takes edits while the device is online; the refusal above concerns
    // the id.
    set_cell(0, 4, "6");
    set_cell(0, 4, "");
    EXPECT_EQ(cell(net, 0, 4), "Match Console Outputs");
    set_cell(0, 4, "");
    EXPECT_EQ(cell(net, 0, 4), "Custom");
}

TEST_F(NetworkWindowTest, TypedNamesAndAddressesAreCheckedBeforeAnyChange) {
    ASSERT_EQ(add_keldnet_device(1, 2, 0x334A), 1);
    title(net);
    set_cell(0, 1, "Stage left");
    EXPECT_EQ(cell(net, 0, 1), "Stage left");
    // The escape character 0x1B is a control character, so the whole name is refused and the
    // previous one stays in the cell, rather than being stored with the character removed.
    set_cell(0, 1, "bad\x1bname");
    EXPECT_EQ(message(), "Invalid name");
    EXPECT_EQ(cell(net, 0, 1), "Stage left");
    set_cell(0, 6, "10.0.0.300");
    EXPECT_EQ(message(), "Invalid IP address");
    set_cell(0, 6, "2.0.0.9");
    EXPECT_EQ(cell(net, 0, 6), "2.0.0.9");

    add_node(0, "127.0.0.2", "node", 0x7FF0, 0, 1, 2);
    view(network_view_artnet);
    const struct { uint32_t column; const char* typed; const char* said; } cases[] = {
        {1, "name\nwith a line", "Invalid name"},
        {1, "eighteen letters!!", "Invalid name"},          // 18 characters: no room for the terminator
        {1, "Seventeen chars!!", "Attempt to change node short name to Seventeen chars!!"},
        {6, "long\x7fname", "Invalid name"},
        {0, "127.0.0", "Invalid IP address"},
        {0, "127.0.0.1;reboot", "Invalid IP address"},
        {0, "127.0.0.9", "Attempt to change node IP address to 127.0.0.9"},
    };
    for (const auto& c : cases) {
        set_cell(0, c.column, c.typed);
        EXPECT_EQ(message(), c.said) << c.typed;
    }
}

TEST_F(NetworkWindowTest, AddressCheckAcceptsOnlyFourDecimalOctets) {
    const struct { const char* text; bool ok; uint32_t address; } cases[] = {
        {"127.0.0.2", true, 0x0200007F}, {"0.0.0.0", true, 0}, {"255.255.255.255", true, 0xFFFFFFFF},
        {"256.1.1.1", false, 0},        {"1.2.3", false, 0},   {"1.2.3.4.5", false, 0},
        {"1.2.3.4 ", false, 0},          {"", false, 0},        {"0001.2.3.4", false, 0},
        {"a.b.c.d", false, 0},           {"1..2.3", false, 0},
    };
    for (const auto& c : cases) {
        uint32_t a = 0;
        EXPECT_EQ(parse_ipv4_strict(c.text, &a), c.ok) << c.text;
        // The address is compared for accepted text alone; the test makes no promise about the
        // output after a refusal.
        if (c.ok) {
            EXPECT_EQ(a, c.address) << c.text;
        }
    }
    EXPECT_TRUE(network_name_acceptable("", 18));
    // These are five bytes of UTF-8, well inside the limit of 18, so it is the bytes outside ASCII
    // that cause the refusal and not the length.
    EXPECT_FALSE(network_name_acceptable("\xC3\xA9t\xC3\xA9", 18));
}

TEST_F(NetworkWindowTest, ArtNetViewListsAHundredEntriesWithTheNodes) {
    // The node goes into entry 2 to show that a row is the entry's own index: row 0 stays blank
    // and the list is not closed up around unused entries.
    add_node(2, "127.0.0.2", "OLA Node", 0x7FF0, 1, 2, 3);
    view(network_view_artnet);
    EXPECT_EQ(console_window(net)->rows, 100u);
    EXPECT_EQ(cell(net, 0, 0), "");
    EXPECT_EQ(cell(net, 2, 0), "127.0.0.2");
    EXPECT_EQ(cell(net, 2, 1), "OLA Node");
    EXPECT_EQ(cell(net, 2, 2), "291");   // 1 x 256 + 2 x 16 + 3
    EXPECT_EQ(cell(net, 2, 5), "0x7FF0 [ESTA Reserved]");
    EXPECT_EQ(cell(net, 2, 6), "OLA Node long");
    // Codes 0x7FF0-0x7FFF and 0xFFFE-0xFFFF are reserved; the others are not in a list the console holds.
    const struct { int entry; uint16_t code; const char* shown; } codes[] = {
        {3, 0x7FFF, "0x7FFF [ESTA Reserved]"}, {4, 0xFFFF, "0xFFFF [ESTA Reserved]"},
        {5, 0xFFFE, "0xFFFE [ESTA Reserved]"}, {6, 0x4C5A, "0x4C5A [Unknown]"},
        {7, 0x8001, "0x8001 [Unknown]"},       {8, 0x0000, "0x0000 [Unknown]"},
        {9, 0xFFFD, "0xFFFD [Unknown]"}};
    for (const auto& c : codes) {
        add_node(c.entry, "127.0.0.3", "Node", c.code, 0, 0, 0);
        EXPECT_EQ(cell(net, uint32_t(c.entry), 5), c.shown) << c.code;
    }
    EXPECT_EQ(std::string(console_window(net)->column_titles[2]), "Start uni");
}

TEST_F(NetworkWindowTest, RdmFilterCountsAndAddressesStayInTheUniverse) {
    add_rdm(1, 0, 1);
    add_rdm(2, 2, 10);
    add_rdm(3, 2, 20);
    view(network_view_rdm);
    EXPECT_EQ(title(net), "NET MANAGER (3 devs)");
    // Turns on showing one universe at a time. The universe is then set directly, and the count in
    // the title falls from three devices to the two on universe 2.
    press_button(net, 401);
    network_window_state().filter_universe = 2;
    EXPECT_EQ(title(net), "NET MANAGER (2 devs)");
    // The column counts universes from 1, so universe 2 reads 3.
    EXPECT_EQ(cell(net, 0, 0), "3");
    EXPECT_EQ(cell(net, 1, 3), "20");
    // Adding devices may already have queued requests, so the checks below compare against this
    // count instead of 0.
    const int queued = rdm_queued_requests();
    // DMX addresses run from 1 to 512. Both 600 and 0 must leave the queue alone, and 100 adds
    // exactly one request.
    set_cell(0, 3, "600");
    EXPECT_EQ(message(), "Invalid DMX address");
    EXPECT_EQ(rdm_queued_requests(), queued);
    set_cell(0, 3, "0");
    EXPECT_EQ(rdm_queued_requests(), queued);
    set_cell(0, 3, "100");
    EXPECT_EQ(rdm_queued_requests(), queued + 1);
    // The wheel on the last universe wraps to the first.
    network_window_state().filter_universe = 3;
    press_button(net, 400);
    EXPECT_EQ(network_window_state().filter_universe, 0);
}

TEST_F(NetworkWindowTest, PidsViewKeepsTheRdmDeviceOthersForgetIt) {
    add_rdm(1, 0, 1);
    add_rdm(2, 0, 2);
    // A different label on the second device lets the title show that the cursor's row chose the
    // device, and not the row painted last.
    std::snprintf(rdm_find_device(RdmUid{0x7A70, 2})->manufacturer_label, 40, "%s", "Other");
    view(network_view_rdm);
    put_cursor(0, 0);
    title(net);   // paints both rows
    press_button(net, 204);
    EXPECT_EQ(title(net), "NET MANAGER (Maker )");
    // Passing through another view drops the chosen device, so entering the PIDs view again by the
    // view command gives the plain title with no device named.
    view(network_view_artnet);
    view(network_view_pids);
    EXPECT_EQ(title(net), "NET MANAGER");
}

TEST_F(NetworkWindowTest, PortEditsKeepTheirRangesAndNumberSelectedPortsInTurn) {
    ASSERT_EQ(add_keldnet_device(0, 1, keldnet_product_four_port), 1);   // ACN Out
    view(network_view_ports);
    ASSERT_GE(console_window(net)->rows, 3u);
    EXPECT_EQ(cell(net, 1, 0), "");                   // later ports show no id
    // Three selected sACN ports set to 10 take 10, 11 and 12.
    ConsoleWindow* w = console_window(net);
    // Anchor and end are cell indexes like the cursor. They span column 7 of rows 0 to 2, so the
    // typed number goes to the first port and each following port gets one more.
    w->range_anchor = 0 * w->columns + 7;
    w->range_end = 2 * w->columns + 7;
    w->state |= window_selection;
    set_cell(0, 7, "10");
    // With the selection still on, the single-cell edits that follow would spread over the three
    // ports.
    w->state &= ~window_selection;
    EXPECT_EQ(cell(net, 0, 7), "sACN 10");
    EXPECT_EQ(cell(net, 1, 7), "sACN 11");
    EXPECT_EQ(cell(net, 2, 7), "sACN 12");
    // sACN universes end at 63999, so 64000 is refused and the port keeps 10.
    set_cell(0, 7, "64000");
    EXPECT_EQ(cell(net, 0, 7), "sACN 10");
    set_cell(1, 6, "2");                              // port 2 to Art-Net
    // Typed as net, subnet and universe: 0 x 256 + 1 x 16 + 2 = 18, and the cell shows the subnet
    // and universe in brackets. The port has to be on Art-Net first, since the cell held an sACN
    // universe until then.
    set_cell(1, 7, "0-1-2");
    EXPECT_EQ(cell(net, 1, 7), "Art 18 (1-2)");
    // A DMX universe has 512 slots, so after typing 600 the cell reads 512. The 100 below fits and
    // is shown as typed.
    set_cell(0, 8, "600");
    EXPECT_EQ(cell(net, 0, 8), "512");
    set_cell(0, 8, "100");
    EXPECT_EQ(cell(net, 0, 8), "100");
    set_cell(1, 9, "100");                            // only the first port sets the rate
    EXPECT_EQ(cell(net, 0, 9), "33Hz");
    // The rate belongs to the whole device: set on the first port it shows on the second port too,
    // while the edit on the second port above changed nothing.
    set_cell(0, 9, "100");
    EXPECT_EQ(cell(net, 0, 9), "100Hz");
    EXPECT_EQ(cell(net, 1, 9), "100Hz");
}

// Every model NET MANAGER names, by the word its node reports: its name in the devices view and
// the ports of its kind in the ports view, the first output mapped by the profile.
TEST_F(NetworkWindowTest, EachNamedModelListsThePortsOfItsKind) {
    struct Model {
        uint16_t word;
        const char* name;
        uint32_t ports;
    };
    for (const Model& m : {Model{0x330A, "W69", 8}, Model{0x334A, "V63", 5}, Model{0x342A, "W65", 4},
                           Model{0x347A, "Stelmar Box", 3}, Model{0x419B, "Q75", 2}, Model{0x424A, "PoE", 2}}) {
        // The table is emptied for each model so that row 0 and the port count belong to the model
        // being checked.
        reset_keldnet_state();
        ASSERT_EQ(add_keldnet_device(0, 2, m.word), 1) << m.name;   // Art-Net Out
        view(network_view_devices);
        EXPECT_EQ(cell(net, 0, 3), std::string(m.name) + " Keldnet");
        view(network_view_ports);
        ASSERT_EQ(console_window(net)->rows, m.ports) << m.name;
        EXPECT_NE(cell(net, 0, 7), "") << m.name;   // the first output is mapped
    }
}

TEST_F(NetworkWindowTest, APortThatWentDownShowsHowLongAgo) {
    ASSERT_EQ(add_keldnet_device(0, 2, keldnet_product_four_port), 1);
    KeldnetDevice& d = keldnet_device_table[0];
    d.flags |= keldnet_online;
    // The port's stored count is 965 and the device's is 1000. The difference of 35 is shown as
    // seven seconds, so five counts make one second.
    d.status = 1000;
    d.ports[0].reported[0] = 0xFFFFFFFF;
    d.ports[0].reported[1] = 965;
    view(network_view_ports);
    EXPECT_EQ(cell(net, 0, 13), "Dn 0:00:07");
}

TEST_F(NetworkWindowTest, ManualRepatchLightsItsEndButtonAndAutoAddressCanBeDeclined) {
    add_rdm(1, 0, 1);
    view(network_view_rdm);
    // The same button starts and ends the mode. The first press asks which kind is wanted, and
    // answer 2 picks repatching; the second press ends it without a question, which is why the
    // label has to change in between.
    press_button(net, 211);
    ASSERT_TRUE(select_dialog_open());
    EXPECT_STREQ(select_dialog_state.prompt, "RDM readdress/repatch?");
    answer(net, "2");
    EXPECT_EQ(message(), "RDM repatch show mode set");
    EXPECT_EQ(button_label(211), "END REPATCH");
    press_button(net, 211);
    EXPECT_EQ(message(), "Ended RDM readdress/repatch");
    EXPECT_EQ(button_label(211), "MANUAL REPATCH");
    press_button(net, 207);
    // Auto addressing waits for a confirmation, and n gives up with a message.
    answer(net, "n");
    EXPECT_EQ(message(), "Cancelled");
}

TEST_F(NetworkWindowTest, RdmTestModeIdentifiesTheDeviceUnderTheCursorOnly) {
    add_rdm(1, 0, 1);
    add_rdm(2, 0, 2);
    view(network_view_rdm);
    network_soft_buttons(net);
    press_button(net, 402);
    ASSERT_TRUE(rdm_test_mode());
    EXPECT_EQ(encoder_legend(402), "RDM Test|On|");
    // Going from row 0 to row 1 proves that the identify flag moves: at row 1 device 2 must have
    // it, and device 2 - 1 = 1 must have lost it.
    for (uint32_t row : {0u, 1u}) {
        put_cursor(row, 3);
        post_window_message(net, message_command, command_cursor_moved, 0);
        deliver();
        EXPECT_EQ(bool(rdm_find_device(RdmUid{0x7A70, row + 1})->flags & rdm_flag_identify), true) << row;
        EXPECT_EQ(bool(rdm_find_device(RdmUid{0x7A70, 2 - row})->flags & rdm_flag_identify), false) << row;
    }
    EXPECT_EQ(cell_state(net, 1, 0), 1);   // identifying
    // Leaving test mode has to clear the flag on the last device as well, or it would go on
    // identifying itself with no cursor to move it away.
    press_button(net, 402);
    EXPECT_FALSE(rdm_find_device(RdmUid{0x7A70, 2})->flags & rdm_flag_identify);
}

// The cursor's device is the current device, so stepping goes on from the device the operator
// looked at, whatever the universe filter hides.
TEST_F(NetworkWindowTest, TheCursorsDeviceIsTheCurrentDevice) {
    add_rdm(1, 0, 1);
    add_rdm(2, 1, 2);
    add_rdm(3, 1, 3);
    view(network_view_rdm);
    network_soft_buttons(net);
    press_button(net, 401);   // one universe at a time
    press_button(net, 400);   // universe 2: its rows are the table's second and third devices
    // The rows are visited from the bottom up, so the last one visited is row 0, the table's
    // second device. Index 0 is hidden by the filter, hence row + 1.
    for (uint32_t row : {1u, 0u}) {
        put_cursor(row, 3);
        post_window_message(net, message_command, command_cursor_moved, 0);
        deliver();
        EXPECT_EQ(rdm_current_device, int(row) + 1) << row;
    }
    // Stepping forward from index 1 gives 2. Had the current device not followed the cursor, the
    // step would start from somewhere else.
    EXPECT_EQ(rdm_step_current_device(true), 2);
}

// Creating a head type from a device and refreshing every device's data are the RDM stage's one
// job: while one runs the other is refused, until it ends or times out.
TEST_F(NetworkWindowTest, HeadCreationAndRefreshShareTheOneRdmJob) {
    add_rdm(1, 0, 1);
    view(network_view_rdm);
    put_cursor(0, 0);
    // Button 208 starts head creation, job kind 2; button 206 starts the refresh, job kind 1. The
    // kind staying at 2 after 206 is what shows the refusal.
    press_button(net, 208);
    EXPECT_EQ(message(), "Trying to create head");
    EXPECT_EQ(rdm_queue_state.job.kind, 2);
    press_button(net, 206);   // refresh: refused while the creation waits for its slots
    EXPECT_EQ(rdm_queue_state.job.kind, 2);
    press_button(net, 208);
    EXPECT_EQ(message(), "Could not create head");
    // Time is passed in by hand, so the timeout is reached without waiting. The creation step must
    // run first, because the wait for slots begins with its request.
    const uint32_t now = rdm_queue_state.now;
    rdm_head_creation_step(now);   // asks for the slots
    rdm_tick(0, now + 200);        // no slot information within five seconds
    EXPECT_EQ(rdm_queue_state.job.steps_left, 0);
    // No steps left means that the job is free, so the refresh is now accepted and in turn blocks
    // head creation.
    press_button(net, 206);
    EXPECT_EQ(rdm_queue_state.job.kind, 1);
    press_button(net, 208);
    EXPECT_EQ(message(), "Could not create head") << "the sweep runs";
}

TEST_F(NetworkWindowTest, PidValuesAreCheckedBeforeTheirSet) {
    add_rdm(1, 0, 1);
    view(network_view_rdm);
    put_cursor(0, 0);
    press_button(net, 204);
    // The parameter table is filled by hand in place of a device's answers. The entries are the
    // view's rows, and count has to be set for them to exist.
    RdmParameterDescription& settable = rdm_parameter_table.entries[0].description;
    settable = RdmParameterDescription{};
    settable.pid = 0x8001;
    settable.data_type = 7;   // 32 bit, typed in hexadecimal
    // In RDM a parameter's command class is 1 for get, 2 for set and 3 for both, so this entry can
    // be written and the second one, with 1, can only be read.
    settable.command_class = 3;
    RdmParameterDescription& read_only = rdm_parameter_table.entries[1].description;
    read_only = settable;
    read_only.pid = 0x8002;
    read_only.command_class = 1;
    rdm_parameter_table.count = 2;
    const int queued = rdm_queued_requests();
    // Text after a valid number spoils the whole value, so 1F; is refused although 1F is accepted.
    // The read-only row refuses a value that would otherwise parse. The last column is how many
    // requests each case may add to the queue.
    const struct { uint32_t row; const char* typed; const char* said; int added; } cases[] = {
        {0, "zz", "Invalid value", 0},
        {0, "1F;", "Invalid value", 0},
        {0, "1F", "Attempt to set PID data", 1},
        {1, "1", "PID does not support setting", 0},
    };
    int expected = queued;
    for (const auto& c : cases) {
        set_cell(c.row, 2, c.typed);
        expected += c.added;
        EXPECT_EQ(message(), c.said) << c.typed;
        EXPECT_EQ(rdm_queued_requests(), expected) << c.typed;
    }
}

// Adds a temporary data folder with a firmware directory, and one V63 with version 0x0123 that is
// not online. Tests put image files there and press the upgrade button.
class NetworkFirmwareTest : public NetworkWindowTest {
protected:
    void SetUp() override {
        NetworkWindowTest::SetUp();
        ASSERT_TRUE(data.isValid());
        set_data_folder(data.path());
        QDir(data.path()).mkpath("firmware");
        ASSERT_EQ(add_keldnet_device(1, 2, 0x334A), 1);
        keldnet_device_table[0].firmware = 0x0123;
        title(net);
    }
    // Writes a 16-byte header followed by zeros. Model and version go low byte first, so 0x334A is
    // stored as 4A 33, and the image offset takes three bytes from byte 12. Such a file is enough
    // to be listed, but it does not pass the load check.
    void image(const char* name, uint16_t model, uint16_t version, int image_bytes, uint32_t offset = 16) {
        QFile f(data.path() + "/firmware/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes(16 + image_bytes, 0);
        bytes[0] = char(model & 0xFF);
        bytes[1] = char(model >> 8);
        bytes[2] = char(version & 0xFF);
        bytes[3] = char(version >> 8);
        bytes[12] = char(offset & 0xFF);
        bytes[13] = char(offset >> 8 & 0xFF);
        bytes[14] = char(offset >> 16 & 0xFF);
        f.write(bytes);
    }
    // Removed when the fixture is destroyed, which is after TearDown has already let go of the
    // data folder setting.
    QTemporaryDir data;
};

TEST_F(NetworkFirmwareTest, AnEmptyFolderOffersNoUpgrade) {
    press_button(net, 211);
    EXPECT_EQ(message(), "No firmware files - download latest Corvane");
}

// A listed name is exactly firmware, the model and a version of four digits. An extension, a fifth
// digit, a prefix or another model each keep a file out, which leaves 0123 and 0130.
TEST_F(NetworkFirmwareTest, OnlyImagesNamedForTheModelAreListed) {
    image("firmware_334A_0123", 0x334A, 0x0123, 100);
    image("firmware_334A_0130", 0x334A, 0x0130, 100);
    image("firmware_334A_0140.exe", 0x334A, 0x0140, 100);
    image("firmware_334A_01500", 0x334A, 0x0150, 100);
    image("xfirmware_334A_0160", 0x334A, 0x0160, 100);
    image("firmware_342A_0170", 0x342A, 0x0170, 100);
    press_button(net, 211);
    ASSERT_TRUE(select_dialog_open());
    EXPECT_STREQ(select_dialog_state.prompt, "Select new firmware version (current 0123)");
    ASSERT_EQ(select_choice_count(), 2);
    int marked = -1;
    // Looks for the installed version by value, so the test does not depend on the order of the
    // list. The cursor must start on that entry.
    for (int k = 0; k < 2; ++k)
        if (select_choices()[k].value == 0x0123) marked = k;
    EXPECT_NE(marked, -1);
    EXPECT_EQ(select_dialog_state.cursor, marked);
}

TEST_F(NetworkFirmwareTest, AnImageIsCheckedForModelVersionAndSizeBeforeAnyUpgrade) {
    image("firmware_334A_0201", 0x334A, 0x0200, 100);            // header disagrees with the name
    image("firmware_334A_0202", 0x334A, 0x0202, 0x40002);        // larger than the interface takes
    // The file is 16 + 100 = 116 bytes long, so an offset of 5000 points outside it.
    image("firmware_334A_0203", 0x334A, 0x0203, 100, 5000);      // image offset past the end
    image("firmware_334A_0205", 0x334A, 0x0205, 100);            // whole, but not checked
    // As the maker's tool writes them: scrambled whole, their words summing to 0.
    const auto checked = [&](const char* name, uint16_t model, uint16_t version) {
        const std::vector<uint8_t> bytes = keldnet_test_image(model, version, 0x1234, std::vector<uint8_t>(100, 7));
        QFile f(data.path() + "/firmware/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    };
    checked("firmware_334A_0200", 0x342A, 0x0200);   // another product's header
    checked("firmware_334A_0204", 0x334A, 0x0204);
    // The dialog's answer is the version in decimal: 512 is 0x0200, 516 is 0x0204, and 600 is
    // 0x0258, for which there is no file. Loading comes first, then whether the device is fitted,
    // so a bad file is reported as such even while the device is offline.
    const struct { const char* version; const char* said; } cases[] = {
        {"512", "Device not fitted"},         // another product's image, the device not on the network
        {"513", "Failed to load firmware"},
        {"514", "Failed to load firmware"},
        {"515", "Failed to load firmware"},
        {"600", "Failed to load firmware"},   // no such file
        {"517", "Failed to load firmware"},
        {"516", "Device not fitted"},         // checked, but the device is not on the network
    };
    for (const auto& c : cases) {
        // Each answer uses up the pending question, so the dialog is opened again for every case.
        press_button(net, 211);
        ASSERT_EQ(network_window_state().pending_answer, 3u);
        answer(net, c.version);
        EXPECT_EQ(message(), c.said) << c.version;
    }
    // On the network, the checked image's upgrade starts: the Keldnet stage queries the node next.
    keldnet_device_table[0].flags |= keldnet_online;
    press_button(net, 211);
    answer(net, "512");
    EXPECT_EQ(message(), "The loaded firmware is for a different product");
    press_button(net, 211);
    answer(net, "516");
    EXPECT_EQ(keldnet_upgrade_state.state, 5u);
    EXPECT_EQ(keldnet_upgrade_state.header.version, 0x0204);
    // The upgrade has really started in global state, so it is dropped here before another test
    // can run into it.
    reset_keldnet_upgrade();
}

TEST_F(NetworkWindowTest, ViewStatsShowsTheProtocolInOutputs) {
    view(network_view_artnet);
    press_button(net, 209);
    // These numbers belong to the outputs window: 1 is Art-Net and 2 is sACN. They differ from the
    // port protocol field, where 2 is Art-Net.
    EXPECT_EQ(outputs_window_state(outputs_window_id).network_view, 1);
    view(network_view_sacn);
    press_button(net, 209);
    EXPECT_EQ(outputs_window_state(outputs_window_id).network_view, 2);
}

TEST_F(NetworkWindowTest, TheKeldnetViewWarnsWhileWingsAreDisabled) {
    view(network_view_artnet);
    press_button(net, 200);
    EXPECT_EQ(network_window_state().view, uint32_t(network_view_devices));
    EXPECT_EQ(message(), "");
    // The warning does not hold back the change: the ports view still opens, with the message
    // explaining why it may stay empty.
    set_setup_value(opt_wings_and_interfaces, 0);
    press_button(net, 205);
    EXPECT_EQ(network_window_state().view, uint32_t(network_view_ports));
    EXPECT_EQ(message(), "Wings are disabled. Information will not appear here");
}

TEST_F(NetworkWindowTest, SoftButtonsFollowOnlyTheCurrentWindow) {
    ASSERT_EQ(current_window_id(), net);
    network_soft_buttons(net);
    EXPECT_EQ(button_label(200), "VIEW KELDNET");
    // The labels change with the view by themselves, without another call to network_soft_buttons.
    // The true argument below reads the label shown with SHIFT held.
    view(network_view_artnet);
    EXPECT_EQ(button_label(206), "REFRESH NODES");
    EXPECT_EQ(button_label(207, true), "GET RDM TOD");
    view(network_view_rdm);
    EXPECT_EQ(button_label(207), "AUTO ADDRESS");
    EXPECT_EQ(button_label(207, true), "RESTORE ADDRESS");
}

// RESTORE ADDRESS: the chooser offers the show folder's shows; the RDM devices the chosen one
// stored get their personality and start address again, and the show's own RDM table is kept.
TEST_F(NetworkWindowTest, RestoreAddressSetsWhatAShowFileStoredOnTheDevicesAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath("show");
    set_data_folder(dir.path());
    {
        // The inner block closes the file at its end, so its contents are on disk before the
        // window reads them.
        QFile show(dir.path() + "/show/rig.shw");
        ASSERT_TRUE(show.open(QIODevice::WriteOnly));
        // The r record holds device 7A70:00000001, the same one add_rdm creates below. Its fields
        // are hexadecimal, so the 0011 near the end is start address 17, the 0x11 expected in the
        // last case.
        show.write("V,0055,\"Corvane 1\";\nr,00000001,\n00007A7000000001,00000001,00000000,05000001,00000000,0003,0002,0011,;\n");
    }
    {
        QFile show(dir.path() + "/show/plain.shw");
        ASSERT_TRUE(show.open(QIODevice::WriteOnly));
        show.write("V,0055,\"Corvane 1\";\n");
    }
    add_rdm(1, 0, 1);
    rdm_find_device(RdmUid{0x7A70, 1})->personality_count = 3;
    // Static, so that the lambda can use it without a capture. The hook just records what it was
    // asked for, and the chosen file comes later through answer().
    static std::string chooser;
    window_hooks().open_file_chooser = [](int window, const char* folder, const char* filter, int flags) {
        chooser = std::to_string(window) + " " + folder + " " + filter + " " + std::to_string(flags);
        return 1;
    };
    view(network_view_rdm);
    // Walks the request ring from read to write, wrapping at its capacity, and keeps the values of
    // start address SETs. Other requests, such as one for the personality, are passed over.
    auto address_sets = [] {
        std::vector<uint32_t> sets;
        for (int i = rdm_request_queue.read; i != rdm_request_queue.write; i = (i + 1) % rdm_queue_capacity)
            if (rdm_request_queue.entries[i].command_class == rdm_set_command &&
                rdm_request_queue.entries[i].pid == rdm_pid::dmx_start_address)
                sets.push_back(rdm_request_queue.entries[i].value);
        return sets;
    };
    const struct {
        const char* chosen;
        const char* said;
        std::vector<uint32_t> sets;
    } cases[] = {
        {"show/none.shw", "RDM load failed", {}},
        {"show/plain.shw", "RDM load failed", {}},   // a show that stored no devices
        {"show/rig.shw", "Loaded RDM config from file and configured fixtures", {0x11}},
    };
    for (const auto& c : cases) {
        // Empties the queue so that requests from setting up or from an earlier case are not
        // counted in this one.
        rdm_request_queue.read = rdm_request_queue.write;
        // SHIFT turns AUTO ADDRESS into RESTORE ADDRESS on this button. It is released before the
        // answer so that it affects the press alone.
        set_key_down(key_shift, 1);
        press_button(net, 207);
        set_key_down(key_shift, 0);
        EXPECT_EQ(chooser, std::to_string(net) + " " + show_dir_path() + " .shw 272");
        EXPECT_EQ(network_window_state().pending_answer, 7u);
        answer(net, c.chosen);
        EXPECT_EQ(message(), c.said) << c.chosen;
        // The question is finished after a failed load too, so a later answer cannot be taken for
        // another file name.
        EXPECT_EQ(network_window_state().pending_answer, 0u);
        EXPECT_EQ(address_sets(), c.sets) << c.chosen;
        // Only sent: the device table changes when the device answers.
        ASSERT_EQ(rdm_device_table.size(), 1u) << c.chosen;
        EXPECT_EQ(rdm_device_table[0].uid(), (RdmUid{0x7A70, 1})) << c.chosen;
        EXPECT_EQ(rdm_device_table[0].dmx_address, 1) << c.chosen;
    }
    // The hook is global and would otherwise go on catching the file chooser in later tests.
    window_hooks().open_file_chooser = nullptr;
}

}  // namespace
