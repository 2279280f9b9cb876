// Cue sync over real links in a private network namespace: this console is the master of two
// slave peers, or the slave of the first one.
#include "core/net/item_sync.h"
#include "core/programmer/fx_waves.h"
#include "core/show/patching.h"
#include <functional>

#include "core/files/cue_records.h"
#include "core/files/fx_records.h"
#include "core/files/show_load.h"
#include "core/files/layout_records.h"
#include "core/files/record_writer.h"
#include "core/files/palette_records.h"
#include "core/input/console_log.h"
#include "core/files/patch_records.h"
#include "core/files/personality_records.h"
#include "core/heads/personality_registry.h"
#include "core/files/small_show_records.h"
#include "core/files/stack_records.h"
#include "core/files/structure_records.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/net/comms_dispatch.h"
#include "core/net/comms_links.h"
#include "core/net/consistency.h"
#include "core/net/console_follow.h"
#include "core/net/show_grab.h"
#include "core/programmer/programmer.h"
#include "core/show/show_hooks.h"
#include "core/show/show_link_seam.h"
#include "core/net/comms_message.h"
#include "core/net/master_slave.h"
#include "core/net/peer_trust.h"
#include "core/net/sync_roles.h"
#include "core/output/tests/private_network.h"
#include "core/platform/socket.h"
#include "core/platform/tests/test_waits.h"
#include "core/show/cue_table.h"
#include "core/show/fx_table.h"
#include "core/engine/engine_command.h"
#include "core/show/page_table.h"
#include "core/programmer/palette_table.h"
#include "core/programmer/palettes.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/engine_push.h"
#include "core/engine/engine_clock.h"
#include "core/programmer/tests/programmer_fixture.h"
#include "core/show/grid_fill.h"
#include "core/show/grid_store.h"
#include "core/show/groups.h"
#include "core/show/selection.h"
#include "core/show/layout_items.h"
#include "core/show/programmer_seam.h"
#include "core/show/channel_slots.h"
#include "core/programmer/playback_levels.h"
#include "core/show/object_store.h"
#include "core/input/shell_state.h"
#include "core/input/subsystem_hooks.h"
#include "core/show/dimmer_curves.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> shown;

struct Peer {
    int socket = 0;
    int link = -1;
    uint32_t ip = 0;
};

using Message = std::vector<uint8_t>;

struct ItemSyncTest : ProgrammerTest {
    Peer peers[2];

    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        ProgrammerTest::SetUp();
        reset_setup_values();
        reset_master_slave();
        reset_item_sync();
        reset_peer_trust();
        reset_comms_links();
        reset_sync_watchdog();
        shown.clear();
        set_command_line_sink([](const CommandLineMessage& m) { shown.push_back(m.text); });
        Personality* dimmer = make_type("Dim", {1});
        patch(1, 4, dimmer);
        set_setup_value(opt_show_data_sync_type, 4);   // Master Prog
        derive_sync_role();
        alloc_comms_buffers();
        set_setup_value(opt_ip_address, make_ipv4(127, 0, 0, 1));   // the links are taken there
        open_comms_listener();
        for (unsigned i = 0; i < 2; ++i) connect_peer(peers[i], make_ipv4(127, 10, 0, 2 + i));
        make_cue(5, "front", 200);
    }
    void TearDown() override {
        set_command_line_sink(nullptr);
        for (Peer& p : peers)
            if (p.socket > 0) ::close(p.socket);
        reset_comms_links();
        reset_peer_trust();
        reset_master_slave();
        reset_sync_watchdog();
        reset_setup_values();
        clear_cue_tables();
        ProgrammerTest::TearDown();
    }

    static void make_cue(uint16_t n, const char* name, uint8_t level) {
        Cue* c = new_cue(n, 1, 0);
        std::snprintf(c->name, sizeof c->name, "%s", name);
        c->entries[0] = CueEntry{1, level, 0, 0};
        c->change_count = 3;
        cue_table[n] = c;
    }

    void connect_peer(Peer& p, uint32_t from) {
        ASSERT_TRUE(allow_peer(from));
        p.ip = from;
        p.socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = from;
        ASSERT_EQ(::bind(p.socket, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        a.sin_addr.s_addr = make_ipv4(127, 0, 0, 1);
        a.sin_port = htons(comms_link_port);
        ASSERT_EQ(::connect(p.socket, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_TRUE(test_waits::wait_until([&] { return accept_comms_link(0) && (p.link = find_link(from)) >= 0; }));
        comms_links[p.link].link_flags = link_show_sync;
        comms_links[p.link].trusted = true;
    }

    static std::vector<Message> received(const Peer& p) {
        std::vector<uint8_t> all;
        uint8_t buffer[65536];
        for (;;) {
            pollfd w{p.socket, POLLIN, 0};
            if (poll(&w, 1, 50) <= 0) break;
            const ssize_t n = ::recv(p.socket, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            all.insert(all.end(), buffer, buffer + n);
        }
        std::vector<Message> messages;
        for (size_t at = 0; at + 10 <= all.size();) {
            const uint32_t length = comms_header_length(all.data() + at);
            if (length < 10 || at + length > all.size()) break;
            const uint16_t type = comms_message_type(all.data() + at);
            if (type == comms_item_sync || type == comms_item_command || type == comms_consistency_table)
                messages.emplace_back(all.begin() + long(at), all.begin() + long(at + length));
            at += length;
        }
        return messages;
    }

    // The record text of a cue as the show file writes it.
    static std::string record_of(const Cue* c) {
        static char text[8192];
        RecordWriter w;
        show_record_writer_to_memory(w, text, sizeof text);
        write_cue_record(w, c, false);
        show_record_writer_to_memory(w, nullptr, 0);
        return text;
    }
    static std::string text_of(const Message& m) { return std::string(reinterpret_cast<const char*>(m.data() + 36)); }

    // A type-29 message as a peer builds it, sent and taken in by the console.
    void send_from(const Peer& p, uint16_t flags, int32_t ct, uint32_t id, const std::string& text) {
        Message m(text.size() + 39, 0);
        put_u16(m.data() + 8, comms_item_sync);
        put_u16(m.data() + 10, flags);
        put_u32(m.data() + 12, item_record_version);
        put_u32(m.data() + 16, uint32_t(ct));
        put_u16(m.data() + 20, uint16_t(id));
        put_u32(m.data() + 24, id);
        std::memcpy(m.data() + 36, text.data(), text.size());
        stamp_comms_header(m.data(), uint32_t(m.size()));
        deliver(p, m);
    }
    void deliver(const Peer& p, const Message& m) {
        ASSERT_EQ(::send(p.socket, m.data(), m.size(), 0), ssize_t(m.size()));
        // Taken in when the message has arrived whole and the console's passes have read it all.
        const int s = comms_links[p.link].socket;
        auto waiting = [s] {
            int n = 0;
            return ::ioctl(s, FIONREAD, &n) == 0 ? size_t(n) : 0;
        };
        ASSERT_TRUE(test_waits::wait_until([&] { return waiting() >= m.size(); }));
        ASSERT_TRUE(test_waits::wait_until([&] {
            vosk_comms_rx();
            return waiting() == 0;
        }));
    }
    // A peer's edit of cue 5: the record of the console's cue with another name and level.
    static std::string edited_cue_5(const char* name, uint8_t level) {
        Cue* c = cue_table[5];
        char old_name[16];
        std::memcpy(old_name, c->name, sizeof old_name);
        const uint8_t old_level = c->entries[0].level;
        std::snprintf(c->name, sizeof c->name, "%s", name);
        c->entries[0].level = level;
        const std::string text = record_of(c);
        std::memcpy(c->name, old_name, sizeof old_name);
        c->entries[0].level = old_level;
        return text;
    }
};

TEST_F(ItemSyncTest, AMasterEditReachesBothSlavesAsOneRecordWithTheNextCount) {
    ASSERT_EQ(cue_changed(5), 1);
    EXPECT_EQ(cue_table[5]->change_count, 4u);
    EXPECT_EQ(cue_change_ack(5), -1);
    const std::vector<Message> a = received(peers[0]), b = received(peers[1]);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0], b[0]);
    EXPECT_EQ(get_u16(a[0].data() + 10), sync_to_slaves);
    EXPECT_EQ(get_u32(a[0].data() + 12), item_record_version);
    EXPECT_EQ(get_u32(a[0].data() + 16), 4u);
    EXPECT_EQ(get_u32(a[0].data() + 24), 5u);
    EXPECT_EQ(a[0].size(), text_of(a[0]).size() + 39);
    EXPECT_EQ(text_of(a[0]), record_of(cue_table[5]));
    // Neither master nor slave: the counter moves, nothing is sent.
    set_setup_value(opt_show_data_sync_type, 0);
    derive_sync_role();
    ASSERT_EQ(cue_changed(5), 1);
    EXPECT_EQ(cue_table[5]->change_count, 5u);
    EXPECT_TRUE(received(peers[0]).empty());
    EXPECT_EQ(cue_changed(6), 0);   // no such cue
}

TEST_F(ItemSyncTest, ASlavesEditInStepIsTakenAndPassedOnToTheOtherSlaveOnly) {
    send_from(peers[0], sync_to_master, 3, 5, edited_cue_5("side", 90));
    ASSERT_NE(cue_table[5], nullptr);
    EXPECT_STREQ(cue_table[5]->name, "side");
    EXPECT_EQ(cue_table[5]->entries[0].level, 90);
    EXPECT_EQ(cue_table[5]->change_count, 3u);
    EXPECT_EQ(cue_change_ack(5), 0);
    EXPECT_TRUE(received(peers[0]).empty()) << "sent back to the slave it came from";
    const std::vector<Message> b = received(peers[1]);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(get_u16(b[0].data() + 10), sync_to_slaves | sync_not_to_origin);
    EXPECT_EQ(text_of(b[0]), record_of(cue_table[5]));
}

TEST_F(ItemSyncTest, AStaleSlaveEditIsRefusedWithTheMastersVersion) {
    send_from(peers[0], sync_to_master, 2, 5, edited_cue_5("stale", 10));
    EXPECT_STREQ(cue_table[5]->name, "front");
    EXPECT_EQ(cue_change_ack(5), -1);
    for (const Peer& p : peers) {
        const std::vector<Message> m = received(p);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(get_u16(m[0].data() + 10), sync_to_slaves | sync_refused);
        EXPECT_EQ(text_of(m[0]), record_of(cue_table[5]));
    }
}

// A header naming cue 5 over the record of cue 6 loads nothing.
TEST_F(ItemSyncTest, ARecordOfAnotherItemThanTheHeaderNamesIsSkipped) {
    make_cue(6, "six", 1);
    cue_table[6]->change_count = 3;
    std::string text = record_of(cue_table[6]);
    free_cue(cue_table[6]);
    cue_table[6] = nullptr;
    send_from(peers[0], sync_to_master, 3, 5, text);
    EXPECT_EQ(cue_table[6], nullptr);
    EXPECT_STREQ(cue_table[5]->name, "front");
}

// Every kind the sync carries besides cues, made with change counter 3, its record written as
// the show file writes it, and its change hook and removal sender.
struct KindCase {
    const char* name;
    int kind;   // index of item_kinds
    uint32_t id;
    uint32_t missing;   // an id whose change hook finds nothing
    uint16_t removal_kind;
    void (*make)(uint32_t id);
    bool (*exists)(uint32_t id);
    std::string (*record)(uint32_t id);
    void (*drop)(uint32_t id);   // frees it without telling anyone
    int (*changed)(uint32_t id);
    int (*removal)(uint32_t id);
};

template <class Write>
std::string written(Write write) {
    static char text[16384];
    RecordWriter w;
    show_record_writer_to_memory(w, text, sizeof text);
    write(w);
    show_record_writer_to_memory(w, nullptr, 0);
    return text;
}

const KindCase kind_cases[] = {
    {"stack", 1, 12, 13, 3,
     [](uint32_t id) {
         CueStack* s = new_cue_stack(uint16_t(id));
         std::snprintf(s->name, sizeof s->name, "Chase");
         s->change_count = 3;
         cue_stack_table[id] = s;
     },
     [](uint32_t id) { return cue_stack_table[id] != nullptr; },
     [](uint32_t id) { return written([id](RecordWriter& w) { write_stack_record(w, cue_stack_table[id]); }); },
     [](uint32_t id) { free_cue_stack(cue_stack_table[id]), cue_stack_table[id] = nullptr; },
     &sync_cue_stack_changed, &send_cue_stack_removal},
    {"group", 3, 40, 41, 5,
     [](uint32_t id) {
         Group* g = new_group(uint16_t(id), 2);
         g->members[0] = 1, g->members[1] = 1;
         std::snprintf(g->name, sizeof g->name, "Front");
         g->change_counter = 3;
         group_table[id] = g;
     },
     [](uint32_t id) { return group_table[id] != nullptr; },
     [](uint32_t id) { return written([id](RecordWriter& w) { write_group_record(w, group_table[id]); }); },
     [](uint32_t id) { delete_group(id); },
     &sync_group_changed, &send_group_removal},
    {"text", 5, 7, 1001, 7,
     [](uint32_t id) {
         show_text_table[id].text = strdup("House lights");
         show_text_table[id].change_counter = 3;
     },
     [](uint32_t id) { return show_text_table[id].text != nullptr; },
     [](uint32_t id) { return written([id](RecordWriter& w) { write_text_record(w, id); }); },
     [](uint32_t id) { std::free(show_text_table[id].text), show_text_table[id].text = nullptr; },
     &text_changed, nullptr},
    {"palette", 2, 0x3000 | 6, 0x3000 | 7, 4,
     [](uint32_t id) {
         Palette* p = new_palette(1);
         p->id = uint16_t(id);
         std::snprintf(p->name, sizeof p->name, "Blue");
         p->entries[0] = PaletteEntry{1, 200, 0, 0};
         p->flags = 0;   // refers to no other palette
         p->change_count = 3;
         *palette_slot(uint16_t(id)) = p;
     },
     [](uint32_t id) { return *palette_slot(uint16_t(id)) != nullptr; },
     [](uint32_t id) { return written([id](RecordWriter& w) { write_palette_record(w, *palette_slot(uint16_t(id))); }); },
     [](uint32_t id) { free_palette(*palette_slot(uint16_t(id))), *palette_slot(uint16_t(id)) = nullptr; },
     &sync_palette_changed, &send_remove_palette},
    // Every page exists: dropping one empties it.
    {"page", 4, 3, 0, 6,
     [](uint32_t id) {
         page_table[id] = Page{};
         std::snprintf(page_table[id].name, sizeof page_table[id].name, "Act two");
         page_table[id].change_count = 3;
     },
     [](uint32_t id) { return page_table[id].name[0] != 0; },
     [](uint32_t id) { return written([id](RecordWriter& w) { write_page_record(w, uint16_t(id), page_table[id]); }); },
     [](uint32_t id) {
         const uint32_t ct = page_table[id].change_count;   // an emptied page keeps its count
         page_table[id] = Page{};
         page_table[id].change_count = ct;
     },
     &sync_page_changed, nullptr},
    {"key macro", 13, 44, 45, 13,
     [](uint32_t id) {
         KeyMacro* k = new_key_macro(uint16_t(id));
         std::snprintf(k->name, sizeof k->name, "Blackout");
         k->change_counter = 3;
         key_macro_table[id] = k;
     },
     [](uint32_t id) { return key_macro_table[id] != nullptr; },
     [](uint32_t id) { return written([id](RecordWriter& w) { write_key_macro_record(w, id); }); },
     [](uint32_t id) { free_key_macro(key_macro_table[id]), key_macro_table[id] = nullptr; },
     nullptr, &send_key_macro_removal},
    {"curve", 10, 4, 5, 19,
     [](uint32_t id) {
         Curve* c = new_curve(uint16_t(id));
         std::snprintf(c->name, sizeof c->name, "Soft");
         c->point_count = 256;
         for (int i = 0; i < 256; ++i) c->points[i] = uint16_t(i * 200);
         c->change_counter = 3;
         user_curve_table[id] = c;
     },
     [](uint32_t id) { return user_curve_table[id] != nullptr; },
     [](uint32_t id) { return written([id](RecordWriter& w) { write_curve_record(w, id); }); },
     [](uint32_t id) { free_curve(user_curve_table[id]), user_curve_table[id] = nullptr; },
     &curve_changed, &send_remove_curve},
    {"view", 14, 6, 7, 14,
     [](uint32_t id) {
         WindowLayout* v = new_window_layout(uint16_t(id), 1, 0);
         v->entries[0].window = 12;
         v->entries[0].monitor = 1;
         std::snprintf(v->name, sizeof v->name, "Programming");
         v->change_counter = 3;
         window_layout_table[id] = v;
     },
     [](uint32_t id) { return window_layout_table[id] != nullptr; },
     [](uint32_t id) { return written([id](RecordWriter& w) { write_view_record(w, id); }); },
     [](uint32_t id) { free_window_layout(window_layout_table[id]), window_layout_table[id] = nullptr; },
     &view_changed, &send_remove_view},
    {"grid", 11, 9, 10, 10,
     [](uint32_t id) {
         Grid* g = new_grid(uint16_t(id), 4, 2, 2);
         std::snprintf(g->name, sizeof g->name, "Wall");
         g->change_counter = 3;
         grid_table[id] = g;
     },
     [](uint32_t id) { return grid_table[id] != nullptr; },
     [](uint32_t id) { return written([id](RecordWriter& w) { write_grid_record(w, id, false); }); },
     [](uint32_t id) { delete_grid(id); },
     nullptr, &send_grid_removal},
    {"fx", 6, 21, 22, 8,
     [](uint32_t id) {
         Fx* f = new_fx(uint16_t(id), 0, 0);
         std::snprintf(f->name, sizeof f->name, "Circle");
         f->fx_word = 0x12;
         f->change_count = 3;
         fx_table[id] = f;
     },
     [](uint32_t id) { return fx_table[id] != nullptr; },
     [](uint32_t id) { return written([id](RecordWriter& w) { write_fx_record(w, uint16_t(id), false); }); },
     [](uint32_t id) { free_fx(fx_table[id]), fx_table[id] = nullptr; },
     &fx_changed, &send_remove_fx},
    // A wave's removal is announced only when it is freed as unused (below).
    {"wave", 7, 12, 13, 9,
     [](uint32_t id) {
         FxWave* w = new_fx_wave(uint16_t(id), 2, 1, 4);
         std::snprintf(w->name, sizeof w->name, "Saw");
         w->attributes[0] = 4;
         for (uint32_t i = 0; i < 8; ++i) w->samples[i] = uint16_t(i * 30);
         w->default_period = 200;
         w->change_count = 3;
         insert_wave(w);
     },
     [](uint32_t id) { return find_wave(uint16_t(id)) != nullptr; },
     [](uint32_t id) { return written([id](RecordWriter& w) { write_wave_record(w, find_wave(uint16_t(id))); }); },
     [](uint32_t id) {
         FxWave* w = find_wave(uint16_t(id));
         unlink_wave(w);
         free_fx_wave(w);
     },
     &sync_wave_changed, nullptr},
    {"autom", 9, 31, 32, 18,
     [](uint32_t id) {
         auto* a = static_cast<Automation*>(std::calloc(1, sizeof(Automation)));
         a->id = uint16_t(id);
         a->trigger = 12;
         std::snprintf(a->name, sizeof a->name, "Go on OSC");
         a->action_type = 2;
         a->change_counter = 3;
         a->text = strdup("/go");
         a->next = automation_list;
         automation_list = a;
     },
     [](uint32_t id) {
         for (const Automation* a = automation_list; a; a = a->next)
             if (a->id == id) return true;
         return false;
     },
     [](uint32_t id) {
         return written([id](RecordWriter& w) {
             for (const Automation* a = automation_list; a; a = a->next)
                 if (a->id == id) write_automation_record(w, a);
         });
     },
     [](uint32_t id) { remove_automation_record(uint16_t(id)); },
     &automation_changed, &send_remove_automation},
    // An exec grid travels with the records of its items.
    {"exec grid", 12, 7, 8, 11,
     [](uint32_t id) {
         ExecGrid* g = new_exec_grid(uint16_t(id), 2, 4);
         std::snprintf(g->name, sizeof g->name, "Busk");
         g->change_counter = 3;
         ExecGridItem* item = new_exec_grid_item(5);
         item->kind = 1;
         item->reference = 4;
         std::snprintf(item->name, sizeof item->name, "Go");
         g->cells[5] = item;
         exec_grid_table[id] = g;
     },
     [](uint32_t id) { return exec_grid_table[id] != nullptr && exec_grid_table[id]->cells[5] != nullptr; },
     [](uint32_t id) { return written([id](RecordWriter& w) { write_exec_grid_records(w, id); }); },
     [](uint32_t id) { free_exec_grid(exec_grid_table[id]), exec_grid_table[id] = nullptr; },
     &sync_exec_grid_changed, &send_remove_exec_grid},
    {"item", 15, 40, 41, 16,
     [](uint32_t id) {
         LayoutItem* i = append_new_layout_item();
         i->id = id;
         i->type = 2;
         i->kind = 1;
         i->x = 1.5f;
         i->length = 4;
         std::snprintf(i->name, sizeof i->name, "Truss");
         i->change_counter = 3;
     },
     [](uint32_t id) { return find_layout_item(id) != nullptr; },
     [](uint32_t id) { return written([id](RecordWriter& w) { write_layout_item_record(w, *find_layout_item(id)); }); },
     [](uint32_t id) { delete_layout_item(find_layout_item(id)); },
     &sync_layout_item_changed, nullptr},
    // Groups above 200 are written as g records.
    {"high group", 3, 240, 241, 5,
     [](uint32_t id) {
         Group* g = new_group(uint16_t(id), 2);
         g->members[0] = 1, g->members[1] = 1;
         std::snprintf(g->name, sizeof g->name, "Rear");
         g->change_counter = 3;
         group_table[id] = g;
     },
     [](uint32_t id) { return group_table[id] != nullptr; },
     [](uint32_t id) { return written([id](RecordWriter& w) { write_group_record(w, group_table[id]); }); },
     [](uint32_t id) { delete_group(id); },
     &sync_group_changed, &send_group_removal},
};

TEST_F(ItemSyncTest, EveryKindGoesOutWithItsNextCountAndComesBackAsTheSameRecord) {
    for (const KindCase& c : kind_cases) {
        SCOPED_TRACE(c.name);
        c.make(c.id);
        int32_t sent_ct = 3;
        if (c.changed) {
            // A master edit: both slaves get the same record with the next count.
            ASSERT_EQ(c.changed(c.id), 1);
            EXPECT_EQ(item_change_ack(c.kind, c.id), -1);
            sent_ct = 4;
            const std::vector<Message> a = received(peers[0]), b = received(peers[1]);
            ASSERT_EQ(a.size(), 1u);
            ASSERT_EQ(b.size(), 1u);
            EXPECT_EQ(a[0], b[0]);
            EXPECT_EQ(get_u16(a[0].data() + 10), sync_to_slaves);
            EXPECT_EQ(get_u32(a[0].data() + 16), 4u);
            EXPECT_EQ(get_u32(a[0].data() + 24), c.id);
            EXPECT_EQ(text_of(a[0]), c.record(c.id));
            EXPECT_EQ(c.changed(c.missing), 0);
        } else {
            ASSERT_EQ(send_item_sync(c.kind, c.id, sync_to_slaves), 1);
            received(peers[1]);
            const std::vector<Message> a = received(peers[0]);
            ASSERT_EQ(a.size(), 1u);
            EXPECT_EQ(text_of(a[0]), c.record(c.id));
        }
        // The record a slave sends in step loads as the same item, with the same count and text,
        // and is passed on to the other slave.
        const std::string record = c.record(c.id);
        c.drop(c.id);
        ASSERT_FALSE(c.exists(c.id));
        send_from(peers[0], sync_to_master, sent_ct, c.id, record);
        ASSERT_TRUE(c.exists(c.id));
        EXPECT_EQ(c.record(c.id), record);
        EXPECT_EQ(item_change_ack(c.kind, c.id), 0);
        const std::vector<Message> b = received(peers[1]);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(text_of(b[0]), record);
        EXPECT_TRUE(received(peers[0]).empty());
        // Its removal goes to both slaves as one item command of its kind.
        if (c.removal) {
            EXPECT_EQ(c.removal(c.missing), 0) << "no such item";
            ASSERT_EQ(c.removal(c.id), 1);
            for (const Peer& p : peers) {
                const std::vector<Message> m = received(p);
                ASSERT_EQ(m.size(), 1u);
                EXPECT_EQ(comms_message_type(m[0].data()), comms_item_command);
                EXPECT_EQ(get_u16(m[0].data() + 12), c.removal_kind);
                EXPECT_EQ(get_u32(m[0].data() + 24), c.id);
            }
        }
        c.drop(c.id);
    }
}

// A show load starts every item in step: what the old show left unacknowledged does not carry
// over to the items of the next.
TEST_F(ItemSyncTest, AShowLoadStartsEveryItemInStep) {
    const KindCase& group = kind_cases[1];
    group.make(group.id);
    ASSERT_EQ(group.changed(group.id), 1);
    ASSERT_EQ(item_change_ack(group.kind, group.id), -1);
    for (const Peer& p : peers) received(p);
    clear_show_file_tables();
    EXPECT_EQ(item_change_ack(group.kind, group.id), 0);
}

// Emptying a text is a change too: the slaves get the empty text with the next count and hold
// it empty.
TEST_F(ItemSyncTest, AnEmptiedTextGoesOutEmpty) {
    show_text_table[7].text = nullptr;
    show_text_table[7].change_counter = 3;
    ASSERT_EQ(text_changed(7), 1);
    const std::vector<Message> a = received(peers[0]);
    received(peers[1]);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(get_u32(a[0].data() + 16), 4u);
    EXPECT_EQ(text_of(a[0]), "A,0007,\"\",00000004;\n");
    show_text_table[7].text = strdup("Old text");
    send_from(peers[0], sync_to_master, 4, 7, text_of(a[0]));
    ASSERT_NE(show_text_table[7].text, nullptr);
    EXPECT_STREQ(show_text_table[7].text, "");
    std::free(show_text_table[7].text);
    show_text_table[7].text = nullptr;
}

namespace {
std::vector<std::string> sync_log;
void keep_sync_line(bool, const char* format, va_list args) {
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    sync_log.emplace_back(line);
}
}  // namespace

// What the master logs of a slave's records: refused with a stale count, then taken; palette
// entries and curves by their id in hex, and without it when refused.
// A curve carries its acknowledged count in its own record: out of step from a change until a
// slave sends it back in step, again when a slave's count is stale, and in step after a reset.
TEST_F(ItemSyncTest, ACurveKeepsItsAcknowledgedCountInItsRecord) {
    const KindCase* c = nullptr;
    for (const KindCase& k : kind_cases)
        if (std::strcmp(k.name, "curve") == 0) c = &k;
    ASSERT_NE(c, nullptr);
    c->make(c->id);
    Curve* const* slot = &user_curve_table[c->id];
    ASSERT_EQ(curve_changed(c->id), 1);
    EXPECT_EQ((*slot)->sync_marker, -1);
    received(peers[0]), received(peers[1]);
    const std::string record = c->record(c->id);
    send_from(peers[0], sync_to_master, 4, c->id, record);
    ASSERT_NE(*slot, nullptr);
    EXPECT_EQ((*slot)->sync_marker, 0);
    EXPECT_EQ(item_change_ack(c->kind, c->id), 0);
    send_from(peers[0], sync_to_master, 2, c->id, record);
    EXPECT_EQ((*slot)->sync_marker, -1);
    EXPECT_EQ(item_change_ack(c->kind, c->id), -1);
    reset_item_sync();
    EXPECT_EQ((*slot)->sync_marker, 0);
    c->drop(c->id);
    EXPECT_EQ(item_change_ack(c->kind, c->id), 0);
}

TEST_F(ItemSyncTest, ReceivedRecordsAreLoggedByKindWithTheirCounts) {
    const struct {
        const char* kind;
        const char* refused;
        const char* taken;
    } cases[] = {
        {"text", "Fail sync text 7 rcvd ct 2 had 3", "Sync text 7 rcvd ct 3"},
        {"palette", "Fail sync pf rcvd ct 2 had 3", "Sync pf 3006 rcvd ct 3"},
        {"curve", "Fail sync curve rcvd ct 2 had 3", "Sync curve 0004 rcvd ct 3"},
    };
    for (const auto& want : cases) {
        const KindCase* c = nullptr;
        for (const KindCase& k : kind_cases)
            if (std::strcmp(k.name, want.kind) == 0) c = &k;
        ASSERT_NE(c, nullptr) << want.kind;
        c->make(c->id);
        const std::string record = c->record(c->id);
        sync_log.clear();
        set_console_log_mirror(&keep_sync_line);
        send_from(peers[0], sync_to_master, 2, c->id, record);
        c->drop(c->id);
        send_from(peers[0], sync_to_master, 3, c->id, record);
        set_console_log_mirror(nullptr);
        for (const Peer& p : peers) received(p);
        const auto said = [](const char* line) { return std::find(sync_log.begin(), sync_log.end(), line) != sync_log.end(); };
        EXPECT_TRUE(said(want.refused)) << want.refused;
        EXPECT_TRUE(said(want.taken)) << want.taken;
        c->drop(c->id);
    }
}

// User curve n reaches the engine as dimmer curve n + 3 and as curve n + 19, both when it comes
// from another console and when another console removes it.
TEST_F(ItemSyncTest, AReceivedCurveReachesTheEngineUnderBothOfItsNumbers) {
    const KindCase& curve = kind_cases[6];
    ASSERT_STREQ(curve.name, "curve");
    curve.make(4);
    const std::string record = curve.record(4);
    curve.drop(4);
    // The numbers each kind of curve command carried since the last look.
    auto posted = [] {
        std::vector<std::pair<uint16_t, uint32_t>> out;
        for (const TakenCommand& c : take_commands()) out.emplace_back(c.command.type, c.command.args[0]);
        return out;
    };
    auto numbers_of = [](const std::vector<std::pair<uint16_t, uint32_t>>& list, uint16_t type) {
        std::vector<uint32_t> n;
        for (const auto& [t, number] : list)
            if (t == type) n.push_back(number);
        return n;
    };
    posted();
    send_from(peers[0], sync_to_master, 3, 4, record);
    ASSERT_NE(user_curve_table[4], nullptr);
    const auto loaded = posted();
    EXPECT_EQ(numbers_of(loaded, engine::cmd_dimmer_curve), std::vector<uint32_t>{7});
    EXPECT_EQ(numbers_of(loaded, engine::cmd_curve), std::vector<uint32_t>{23});
    // The slave removes it in step.
    Message m(40, 0);
    put_u16(m.data() + 8, comms_item_command);
    put_u16(m.data() + 10, sync_to_master);
    put_u16(m.data() + 12, 19);
    put_u32(m.data() + 20, 3);
    put_u32(m.data() + 24, 4);
    stamp_comms_header(m.data(), 40);
    deliver(peers[0], m);
    EXPECT_EQ(user_curve_table[4], nullptr);
    const auto removed = posted();
    EXPECT_EQ(numbers_of(removed, engine::cmd_remove_dimmer_curve), std::vector<uint32_t>{7});
    EXPECT_EQ(numbers_of(removed, engine::cmd_remove_curve), std::vector<uint32_t>{23});
}

// A playback running a stack plays the steps another console sent for it, as after a local edit.
TEST_F(ItemSyncTest, AReceivedStackReachesThePlaybackRunningIt) {
    const KindCase& stack = kind_cases[0];
    ASSERT_STREQ(stack.name, "stack");
    stack.make(stack.id);
    CueStack* s = cue_stack_table[stack.id];
    playback_state.stack[2] = s;
    std::snprintf(s->name, sizeof s->name, "Edited");
    const std::string record = stack.record(stack.id);
    std::snprintf(s->name, sizeof s->name, "Chase");
    take_commands();
    send_from(peers[0], sync_to_master, 3, stack.id, record);
    EXPECT_STREQ(cue_stack_table[stack.id]->name, "Edited");
    // One push a tick: a push already made this tick leaves it to the next.
    ++engine::engine_tick;
    playback_stack_stage();
    std::vector<uint32_t> updated;
    for (const TakenCommand& c : take_commands())
        if (c.command.type == engine::cmd_stack_update) updated.push_back(c.command.args[0] & 0xffff);   // the playback
    EXPECT_EQ(updated, std::vector<uint32_t>{2});
    playback_state.stack[2] = nullptr;
    for (const Peer& p : peers) received(p);
    stack.drop(stack.id);
}

// Of two playbacks holding a received stack, the first reloads it.
TEST_F(ItemSyncTest, AReceivedStackReloadsInTheFirstPlaybackHoldingIt) {
    const KindCase& stack = kind_cases[0];
    stack.make(stack.id);
    CueStack* s = cue_stack_table[stack.id];
    playback_state.stack[2] = s;
    playback_state.stack[5] = s;
    const std::string record = stack.record(stack.id);
    take_commands();
    send_from(peers[0], sync_to_master, 3, stack.id, record);
    ++engine::engine_tick;
    playback_stack_stage();
    std::vector<uint32_t> updated;
    for (const TakenCommand& c : take_commands())
        if (c.command.type == engine::cmd_stack_update) updated.push_back(c.command.args[0] & 0xffff);
    EXPECT_EQ(updated, std::vector<uint32_t>{2});
    playback_state.stack[2] = playback_state.stack[5] = nullptr;
    for (const Peer& p : peers) received(p);
    stack.drop(stack.id);
}

const KindCase& kind_case(const char* name) {
    for (const KindCase& c : kind_cases)
        if (std::strcmp(c.name, name) == 0) return c;
    ADD_FAILURE() << name;
    return kind_cases[0];
}

// A page taken from another console leaves the playbacks under test at their test levels.
TEST_F(ItemSyncTest, AReceivedPageGivesThePlaybacksUnderTestTheirTestLevelsAgain) {
    const KindCase& page = kind_case("page");
    page.make(page.id);
    const std::string record = page.record(page.id);
    playback_state.test_level[4] = 200;
    playback_state.output_level[4] = 0;   // as a reload leaves it
    send_from(peers[0], sync_to_master, 3, page.id, record);
    EXPECT_STREQ(page_table[page.id].name, "Act two");
    EXPECT_GT(playback_state.output_level[4], 0);
    playback_state.test_level[4] = 0;
    update_playback_output_level(4);
    for (const Peer& p : peers) received(p);
    page.drop(page.id);
}

// A layout item the master removes on a slave marks the slave's patch changed from outside.
TEST_F(ItemSyncTest, ARemovedLayoutItemMarksThePatchChanged) {
    const KindCase& item = kind_case("item");
    item.make(item.id);
    patch_changed = 0;
    Message m(40, 0);
    put_u16(m.data() + 8, comms_item_command);
    put_u16(m.data() + 10, sync_to_master);
    put_u16(m.data() + 12, 16);
    put_u32(m.data() + 20, 3);   // the counter this console holds
    put_u32(m.data() + 24, item.id);
    stamp_comms_header(m.data(), 40);
    deliver(peers[0], m);
    EXPECT_EQ(find_layout_item(item.id), nullptr);
    EXPECT_EQ(patch_changed & patch_changed_layout, patch_changed_layout);
    for (const Peer& p : peers) received(p);
}

// Pages always exist: a page removal a slave sends changes nothing, not even the page's
// acknowledged counter.
TEST_F(ItemSyncTest, APageRemovalFromASlaveIsIgnored) {
    ASSERT_EQ(sync_page_changed(3), 1);
    for (const Peer& p : peers) received(p);
    const int page_kind = int(item_kind_for_letter('B') - item_kinds);
    ASSERT_EQ(item_change_ack(page_kind, 3), -1);
    Message m(40, 0);
    put_u16(m.data() + 8, comms_item_command);
    put_u16(m.data() + 10, sync_to_master);
    put_u16(m.data() + 12, 6);
    put_u32(m.data() + 20, page_table[3].change_count);
    put_u32(m.data() + 24, 3);
    stamp_comms_header(m.data(), 40);
    deliver(peers[0], m);
    EXPECT_EQ(item_change_ack(page_kind, 3), -1);
    for (const Peer& p : peers) EXPECT_TRUE(received(p).empty());
}

// A slave's removal in step removes the item here; the master does not pass it on.
TEST_F(ItemSyncTest, ASlavesRemovalInStepIsNotPassedOn) {
    ASSERT_NE(cue_table[5], nullptr);
    Message m(40, 0);
    put_u16(m.data() + 8, comms_item_command);
    put_u16(m.data() + 10, sync_to_master);
    put_u16(m.data() + 12, 2);
    put_u32(m.data() + 20, cue_table[5]->change_count);
    put_u32(m.data() + 24, 5);
    stamp_comms_header(m.data(), 40);
    deliver(peers[0], m);
    EXPECT_EQ(cue_table[5], nullptr);
    for (const Peer& p : peers) EXPECT_TRUE(received(p).empty());
}

// A group taken from another console gets its automatic grid, as a group made here does.
TEST_F(ItemSyncTest, AReceivedGroupGetsItsAutomaticGrid) {
    const KindCase& group = kind_cases[1];
    ASSERT_STREQ(group.name, "group");
    group.make(group.id);
    const std::string record = group.record(group.id);
    group.drop(group.id);
    ASSERT_EQ(grid_table[max_user_grids + group.id], nullptr);
    send_from(peers[0], sync_to_master, 3, group.id, record);
    ASSERT_NE(group_table[group.id], nullptr);
    EXPECT_NE(grid_table[max_user_grids + group.id], nullptr);
    for (const Peer& p : peers) received(p);
    group.drop(group.id);
    delete_grid(max_user_grids + group.id);
}

// A group taken from another console reaches the visualiser's live room as a group edited here
// does.
TEST_F(ItemSyncTest, AReceivedGroupReachesTheVisualiser) {
    static std::vector<uint32_t> told;
    told.clear();
    show_hooks().vis_update_group = [](uint32_t n) { told.push_back(n); };
    const KindCase& group = kind_cases[1];
    ASSERT_STREQ(group.name, "group");
    group.make(group.id);
    const std::string record = group.record(group.id);
    group.drop(group.id);
    told.clear();
    send_from(peers[0], sync_to_master, 3, group.id, record);
    ASSERT_NE(group_table[group.id], nullptr);
    EXPECT_EQ(told, std::vector<uint32_t>{group.id}) << "a received group";
    for (const Peer& p : peers) received(p);
    show_hooks().vis_update_group = nullptr;
    group.drop(group.id);
    delete_grid(max_user_grids + group.id);
}

// The session hears of a group edit as the group alone: its automatic grid, rebuilt by the editor,
// is rebuilt by every console from the group, and no removal of it goes out.
TEST_F(ItemSyncTest, AGroupRecordedAgainGoesOutAloneAndKeepsItsAutomaticGrid) {
    show_hooks().group_changed = [](uint32_t n) { return sync_group_changed(n); };
    show_hooks().send_remove_grid = [](uint32_t n) { return send_grid_removal(n); };
    constexpr uint32_t n = 3;
    for (uint32_t heads : {1u, 2u}) {
        deselect_all_heads();
        for (uint32_t ch = 1; ch <= heads; ++ch) select_head(ch);
        ASSERT_EQ(record_group_from_selection(n), 1) << heads;
        const std::vector<Message> out = received(peers[0]);
        ASSERT_EQ(out.size(), 1u) << heads;
        EXPECT_EQ(comms_message_type(out[0].data()), comms_item_sync) << heads;
        ASSERT_NE(grid_table[max_user_grids + n], nullptr) << heads;
        received(peers[1]);
    }
    show_hooks().group_changed = nullptr;
    show_hooks().send_remove_grid = nullptr;
    deselect_all_heads();
    delete_group(n);
    delete_grid(max_user_grids + n);
}

// The cue store's default cue taken from another console gives the channels their new defaults.
TEST_F(ItemSyncTest, AReceivedDefaultCueGivesTheChannelsTheirDefaults) {
    for (const bool special : {false, true}) {
        SCOPED_TRACE(special);
        show_settings.default_cue = special ? 5 : 0;
        channel_slot_table[1].default_value = 0;
        send_from(peers[0], sync_to_master, 3, 5, edited_cue_5("front", special ? 90 : 70));
        for (const Peer& p : peers) received(p);
        EXPECT_EQ(channel_slot_table[1].default_value & 0xff, special ? 90 : 0);
    }
    show_settings.default_cue = 0;
}

// A layout item's or an automation's removal names its own kind and counter.
TEST_F(ItemSyncTest, ARemovalOfACallerNamedKindGoesToEverySlave) {
    ASSERT_EQ(send_removal_command(16, 102000, 9), 1);
    for (const Peer& p : peers) {
        const std::vector<Message> m = received(p);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(get_u16(m[0].data() + 12), 16u);
        EXPECT_EQ(get_u32(m[0].data() + 20), 9u);
        EXPECT_EQ(get_u32(m[0].data() + 24), 102000u);
    }
}

// Another console's version of a wave is read into the wave of that id, so the FX that play it
// keep playing the same wave.
TEST_F(ItemSyncTest, AReceivedWaveRefillsTheWaveTheFxPlay) {
    FxWave* w = new_fx_wave(12, 2, 1, 4);
    std::snprintf(w->name, sizeof w->name, "Saw");
    for (uint32_t i = 0; i < 8; ++i) w->samples[i] = uint16_t(i * 30);
    w->change_count = 3;
    insert_wave(w);
    const std::string theirs = written([w](RecordWriter& out) { write_wave_record(out, w); });
    ASSERT_TRUE(resize_fx_wave(w, 1, 1, 2));
    w->samples[0] = 99;
    send_from(peers[0], sync_to_master, 3, 12, theirs);
    EXPECT_EQ(find_wave(12), w);
    EXPECT_EQ(w->heads, 2);
    EXPECT_EQ(w->samples[7], 210);
    EXPECT_EQ(written([w](RecordWriter& out) { write_wave_record(out, w); }), theirs);
    unlink_wave(w);
    free_fx_wave(w);
}

// Another console's wave is found by its name: a local wave of another name under the same number
// is left as it is, a wave of the received name is refilled (never a second one of that name), the
// sender's number leads to it, and nothing received is marked to go out again.
TEST_F(ItemSyncTest, AReceivedWaveIsTakenByItsName) {
    static std::vector<uint32_t> marked;
    marked.clear();
    show_hooks().wave_changed = [](uint32_t wave) { marked.push_back(wave); return 1; };
    std::memset(show_load_state.wave_id_remap, 0, sizeof show_load_state.wave_id_remap);
    FxWave* theirs = new_fx_wave(12, 2, 1, 4);
    std::snprintf(theirs->name, sizeof theirs->name, "Saw");
    for (uint32_t i = 0; i < 8; ++i) theirs->samples[i] = uint16_t(i * 30);
    const std::string record = written([theirs](RecordWriter& out) { write_wave_record(out, theirs); });
    free_fx_wave(theirs);

    FxWave* mine = new_fx_wave(12, 1, 1, 2);   // the same number, another name
    std::snprintf(mine->name, sizeof mine->name, "Sine");
    mine->samples[0] = 99;
    mine->change_count = 3;   // in step with the slave's count
    insert_wave(mine);
    send_from(peers[0], sync_to_master, 3, 12, record);
    EXPECT_STREQ(find_wave(12)->name, "Sine");
    EXPECT_EQ(mine->samples[0], 99);
    auto saws = [] {
        std::vector<FxWave*> found;
        for (FxWave* w = wave_list; w; w = w->next)
            if (!std::strcmp(w->name, "Saw")) found.push_back(w);
        return found;
    };
    ASSERT_EQ(saws().size(), 1u);
    FxWave* saw = saws()[0];
    EXPECT_EQ(saw->samples[7], 210);
    EXPECT_EQ(show_load_state.wave_id_remap[12], saw->id) << "the sender's number leads to the wave";
    send_from(peers[0], sync_to_master, 3, 12, record);
    EXPECT_EQ(saws().size(), 1u) << "the wave of that name is refilled";
    EXPECT_EQ(saws()[0], saw);
    EXPECT_TRUE(marked.empty());
    for (FxWave* w : {saw, mine}) {
        unlink_wave(w);
        free_fx_wave(w);
    }
    std::memset(show_load_state.wave_id_remap, 0, sizeof show_load_state.wave_id_remap);
    show_hooks().wave_changed = nullptr;
}

// A wave new here keeps the sender's number when no wave holds it, whatever the lowest free number
// is, so the FX that name that number on both consoles play the same wave.
TEST_F(ItemSyncTest, AWaveNewHereKeepsTheSendersFreeNumber) {
    FxWave* theirs = new_fx_wave(50, 1, 1, 2);
    std::snprintf(theirs->name, sizeof theirs->name, "Pulse");
    theirs->samples[1] = 200;
    const std::string record = written([theirs](RecordWriter& out) { write_wave_record(out, theirs); });
    free_fx_wave(theirs);
    FxWave* mine = new_fx_wave(1, 1, 1, 2);
    std::snprintf(mine->name, sizeof mine->name, "Sine");
    insert_wave(mine);
    send_from(peers[0], sync_to_master, 1, 50, record);
    FxWave* pulse = find_wave(50);
    ASSERT_NE(pulse, nullptr);
    EXPECT_STREQ(pulse->name, "Pulse");
    EXPECT_EQ(pulse->samples[1], 200);
    EXPECT_EQ(find_wave(2), nullptr) << "not the lowest free number";
    EXPECT_EQ(wave_list, mine) << "the list stays in number order";
    EXPECT_EQ(mine->next, pulse);
    for (FxWave* w : {pulse, mine}) {
        unlink_wave(w);
        free_fx_wave(w);
    }
}

// A head type removed on a master with a visualiser linked: every peer hears the removal with the
// head type's counter, and once more with counter 0 for the visualiser.
TEST_F(ItemSyncTest, AHeadTypeRemovalGoesOutTwiceWhileAVisualiserIsLinked) {
    Personality* spot = make_type("Spot", {1, 2});
    spot->change_counter = 7;
    comms_links[peers[1].link].link_flags = link_visualiser;
    ASSERT_EQ(send_personality_removal(spot->id), 1);
    for (const Peer& p : peers) {
        const std::vector<Message> m = received(p);
        ASSERT_EQ(m.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(comms_message_type(m[i].data()), comms_item_command);
            EXPECT_EQ(get_u16(m[i].data() + 12), 15u);
            EXPECT_EQ(get_u32(m[i].data() + 24), spot->id);
        }
        EXPECT_EQ(get_u32(m[0].data() + 20), 7u);
        EXPECT_EQ(get_u32(m[1].data() + 20), 0u);
    }
    EXPECT_EQ(send_personality_removal(spot->id + 1), 0) << "no such head type";
    for (const Peer& p : peers) EXPECT_TRUE(received(p).empty()) << "nothing announced for a missing head type";
}

// Outside a session a layout item's removal goes only to a linked visualiser.
TEST_F(ItemSyncTest, OutsideASessionALayoutItemRemovalGoesToALinkedVisualiser) {
    set_setup_value(opt_show_data_sync_type, 0);
    derive_sync_role();
    ASSERT_FALSE(sync_master());
    for (uint16_t kind : {uint16_t(16), uint16_t(18)}) {
        ASSERT_EQ(send_removal_command(kind, 300, 4), 1);
        for (const Peer& p : peers) EXPECT_TRUE(received(p).empty()) << kind;
    }
    comms_links[peers[1].link].link_flags = link_visualiser;
    ASSERT_EQ(send_removal_command(18, 300, 4), 1);   // an automation: not the visualiser's
    EXPECT_TRUE(received(peers[1]).empty());
    ASSERT_EQ(send_removal_command(16, 300, 4), 1);
    const std::vector<Message> m = received(peers[1]);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(get_u16(m[0].data() + 10), sync_to_slaves);
    EXPECT_EQ(get_u16(m[0].data() + 12), 16u);
    EXPECT_EQ(get_u32(m[0].data() + 24), 300u);
    EXPECT_EQ(get_u32(m[0].data() + 20), 4u);
    for (const Peer& p : peers) received(p);
}

// The removals the show model announces through its hooks: a freed wave (kind 9) and an emptied
// page (kind 6, with the caller's value) go to every slave with their counters; an unpatched channel
// (kind 17, counter 0) only while a visualiser is linked.
TEST_F(ItemSyncTest, FreedWavesEmptiedPagesAndUnpatchedChannelsAreAnnounced) {
    show_hooks().send_remove_wave = [](uint32_t n) { return send_wave_removal(n); };
    show_hooks().send_remove_channel = [](uint32_t n) { return send_channel_removal(n); };
    FxWave* w = new_fx_wave(12, 1, 1, 2);
    w->change_count = 6;
    insert_wave(w);
    ASSERT_EQ(free_unused_waves(), 1);
    page_table[3].change_count = 4;
    ASSERT_EQ(send_page_removal(3, 2), 1);
    for (const Peer& p : peers) {
        const std::vector<Message> m = received(p);
        ASSERT_EQ(m.size(), 2u);
        EXPECT_EQ(get_u16(m[0].data() + 10), sync_to_slaves);
        EXPECT_EQ(get_u16(m[0].data() + 12), 9u);
        EXPECT_EQ(get_u32(m[0].data() + 24), 12u);
        EXPECT_EQ(get_u32(m[0].data() + 20), 6u);
        EXPECT_EQ(get_u16(m[1].data() + 12), 6u);
        EXPECT_EQ(get_u16(m[1].data() + 14), 3u);
        EXPECT_EQ(get_u16(m[1].data() + 16), 2u);
        EXPECT_EQ(get_u32(m[1].data() + 20), 4u);
    }
    EXPECT_EQ(send_channel_removal(2), 0);   // not patched
    EXPECT_EQ(send_channel_removal(1), 1);   // no visualiser linked: nothing sent
    for (const Peer& p : peers) EXPECT_TRUE(received(p).empty());
    comms_links[peers[1].link].link_flags = link_visualiser;
    // With a visualiser linked every sync peer hears it (consoles ignore the kind).
    ASSERT_EQ(unpatch_head(1, true), 1);
    for (const Peer& p : peers) {
        const std::vector<Message> m = received(p);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(get_u16(m[0].data() + 10), sync_to_slaves);
        EXPECT_EQ(get_u16(m[0].data() + 12), 17u);
        EXPECT_EQ(get_u32(m[0].data() + 24), 1u);
        EXPECT_EQ(get_u32(m[0].data() + 20), 0u);
    }
    show_hooks().send_remove_wave = nullptr;
    show_hooks().send_remove_channel = nullptr;
}

// A slave's block of cue counters where only cue 17 differs, and a cue the master lacks.
TEST_F(ItemSyncTest, TheConsistencyCheckResendsOnlyTheCueThatDiffersAndRemovesWhatTheMasterLacks) {
    reset_consistency();
    make_cue(17, "seventeen", 5);
    Message m(consistency_header_bytes + 4 * 100, 0);
    put_u16(m.data() + 8, comms_consistency_table);
    put_u16(m.data() + 10, sync_to_master);
    put_u16(m.data() + 12, 2);
    put_u16(m.data() + 16, 100);
    put_u32(m.data() + consistency_header_bytes + 4 * 5, 3);    // cue 5 in step
    put_u32(m.data() + consistency_header_bytes + 4 * 17, 2);   // cue 17 behind
    put_u32(m.data() + consistency_header_bytes + 4 * 30, 4);   // cue 30 only on the slave
    stamp_comms_header(m.data(), uint32_t(m.size()));
    // A table that also says it comes from a master is no slave's report: nothing is compared.
    put_u16(m.data() + 10, sync_to_master | sync_to_slaves);
    deliver(peers[0], m);
    EXPECT_EQ(sync_mismatch_count, 0u);
    for (const Peer& p : peers) EXPECT_TRUE(received(p).empty());
    put_u16(m.data() + 10, sync_to_master);
    deliver(peers[0], m);
    EXPECT_EQ(sync_mismatch_count, 2u);
    for (const Peer& p : peers) {
        const std::vector<Message> out = received(p);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(comms_message_type(out[0].data()), comms_item_sync);
        EXPECT_EQ(get_u32(out[0].data() + 24), 17u);
        EXPECT_EQ(get_u16(out[0].data() + 10), sync_to_slaves);
        EXPECT_EQ(comms_message_type(out[1].data()), comms_item_command);
        EXPECT_EQ(get_u16(out[1].data() + 12), 2);
        EXPECT_EQ(get_u32(out[1].data() + 24), 30u);
    }
}

// Every other kind: a slave's counter that differs resends the master's item; an item only the
// slave holds is removed on every slave (pages always exist and are resent instead; an automation
// the master lacks is not reported).
TEST_F(ItemSyncTest, TheConsistencyCheckOfEveryKindResendsWhatDiffersAndRemovesWhatTheMasterLacks) {
    for (const KindCase& c : kind_cases) {
        SCOPED_TRACE(c.name);
        reset_consistency();
        c.make(c.id);
        const uint32_t lacking = c.id + 1;
        ASSERT_FALSE(c.removal_kind != 6 && c.exists(lacking));
        Message m(consistency_header_bytes + 4 * 2, 0);
        build_consistency_table(m.data(), sync_to_master, c.removal_kind, c.id, 2, 0, 0);
        put_consistency_entry(m.data(), 0, 2);   // behind the master's 3
        put_consistency_entry(m.data(), 1, 4);
        stamp_comms_header(m.data(), uint32_t(m.size()));
        deliver(peers[0], m);
        const bool page = c.removal_kind == 6, automation = c.removal_kind == 18;
        EXPECT_EQ(sync_mismatch_count, automation ? 1u : 2u);
        for (const Peer& p : peers) {
            const std::vector<Message> out = received(p);
            ASSERT_EQ(out.size(), automation ? 1u : 2u);
            EXPECT_EQ(comms_message_type(out[0].data()), comms_item_sync);
            EXPECT_EQ(get_u32(out[0].data() + 24), c.id);
            EXPECT_EQ(text_of(out[0]), c.record(c.id));
            if (automation) continue;
            EXPECT_EQ(comms_message_type(out[1].data()), page ? comms_item_sync : comms_item_command);
            EXPECT_EQ(get_u32(out[1].data() + 24), lacking);
            if (!page) {
                EXPECT_EQ(get_u16(out[1].data() + 12), c.removal_kind);
            }
        }
        c.drop(c.id);
    }
}

// A master's patch change reaches every slave once as a type-31 announcement with the new count;
// after an import the slaves are told to fetch the show whatever the counts.
TEST_F(ItemSyncTest, AMastersPatchChangeIsAnnouncedOnceToEverySlave) {
    reset_consistency();
    reset_show_grab();
    set_setup_value(opt_show_data_sync_type, 4);
    sync_patch_tick();
    EXPECT_TRUE(received(peers[0]).empty());
    ASSERT_EQ(slave_patch_refused(), 1);
    EXPECT_EQ(patch_change_count, 1u);
    sync_patch_tick();
    sync_patch_tick();
    for (const Peer& p : peers) {
        const std::vector<Message> out = received(p);
        ASSERT_EQ(out.size(), 1u);
        ConsistencyTable t;
        ASSERT_TRUE(read_consistency_table(out[0].data(), uint32_t(out[0].size()), t));
        EXPECT_EQ(t.flags, sync_to_slaves);
        EXPECT_EQ(t.kind, consistency_kind_patch);
        EXPECT_EQ(t.count, 0u);
        EXPECT_EQ(t.patch_change_count, 1u);
    }
    ASSERT_EQ(force_slave_resync(), 1);
    const std::vector<Message> out = received(peers[1]);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(get_u16(out[0].data() + 10), sync_to_slaves | consistency_fetch_always);
    EXPECT_EQ(get_u16(out[0].data() + 12), consistency_kind_show);
    EXPECT_EQ(get_u32(out[0].data() + 28), 1u);
}

struct SlaveItemSyncTest : ItemSyncTest {
    void SetUp() override {
        ItemSyncTest::SetUp();
        if (IsSkipped()) return;
        set_setup_value(opt_show_data_sync_type, 3);   // Slave Prog
        set_setup_value(134, peers[0].ip);             // follows the first peer
        derive_sync_role();
    }
};

// Waves take any id from the master, also one above the waves numbered here.
TEST_F(SlaveItemSyncTest, AMastersWaveOfAnyNumberIsTaken) {
    show_sync_flags |= 0x4;
    const KindCase& wave = kind_case("wave");
    const auto wave_count = [] {
        int n = 0;
        for (const FxWave* w = wave_list; w; w = w->next) ++n;
        return n;
    };
    wave.make(250);
    const std::string record = wave.record(250);
    wave.drop(250);
    const int before = wave_count();
    send_from(peers[0], sync_to_slaves, 3, 250, record);
    EXPECT_EQ(wave_count(), before + 1) << "the wave was skipped";
    for (const Peer& p : peers) received(p);
}

// The master's palette removal takes the whole palette, whatever heads the slave has selected.
TEST_F(SlaveItemSyncTest, TheMastersPaletteRemovalTakesTheWholePalette) {
    show_sync_flags |= 0x4;
    Personality* dimmer = slot_of(1)->personality;
    patch(2, 5, dimmer);
    patch(3, 6, dimmer);
    struct Case {
        const char* selection;
        std::vector<uint32_t> heads;
    };
    for (const Case& c : {Case{"none", {}}, Case{"some", {1, 3}}, Case{"all", {1, 2, 3}}}) {
        const uint16_t id = 0x1005;
        Palette** slot = palette_slot(id);
        ASSERT_NE(slot, nullptr);
        ASSERT_EQ(new_single_entry_palette(1, 10, "Warm", id, slot, 0), 1);
        ASSERT_EQ(set_palette_entry(2, 20, 0, slot), 1);
        ASSERT_EQ(set_palette_entry(3, 30, 0, slot), 1);
        Message m(40, 0);
        put_u16(m.data() + 8, comms_item_command);
        put_u16(m.data() + 10, sync_to_slaves);
        put_u16(m.data() + 12, 4);
        put_u32(m.data() + 24, id);
        stamp_comms_header(m.data(), 40);
        deselect_all_heads();
        for (uint32_t h : c.heads) select_head(h);
        deliver(peers[0], m);
        EXPECT_EQ(*slot, nullptr) << "selected: " << c.selection;
        deselect_all_heads();
    }
}

// An exec grid item the master sends on its own is taken into its grid.
TEST_F(SlaveItemSyncTest, AMastersExecGridItemOnItsOwnIsTaken) {
    show_sync_flags |= 0x4;
    const KindCase& grid = kind_case("exec grid");
    grid.make(7);
    const std::string full = grid.record(7);
    const size_t at = full.find("\nN");
    ASSERT_NE(at, std::string::npos) << full;
    const std::string item = full.substr(at + 1);
    grid.drop(7);
    exec_grid_table[7] = new_exec_grid(7, 2, 4);
    ASSERT_FALSE(grid.exists(7));
    send_from(peers[0], sync_to_slaves, 3, 7, item);
    EXPECT_TRUE(grid.exists(7)) << item;
    for (const Peer& p : peers) received(p);
    grid.drop(7);
}

TEST_F(SlaveItemSyncTest, ASlaveEditGoesToTheMasterOnlyWithItsCountUnchanged) {
    ASSERT_EQ(cue_changed(5), 1);
    EXPECT_EQ(cue_table[5]->change_count, 3u);
    const std::vector<Message> m = received(peers[0]);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(get_u16(m[0].data() + 10), sync_to_master);
    EXPECT_EQ(get_u32(m[0].data() + 16), 3u);
    EXPECT_TRUE(received(peers[1]).empty());
    // "Country" US stops it.
    set_setup_value(opt_country, 1);
    cue_changed(5);
    EXPECT_TRUE(received(peers[0]).empty());
    EXPECT_EQ(shown.back(), "Multiprogramming not supported in US");
}

// A slave's own head-type and layout edits go to its master (flags 1, counter unchanged) and to
// the visualiser linked to it (flags 2); without a visualiser only to the master.
TEST_F(SlaveItemSyncTest, ASlavesHeadTypeAndLayoutEditsAlsoReachItsVisualiser) {
    comms_links[peers[0].link].link_flags = 0;   // the master announces no role to its slave
    Personality* spot = make_type("Spot", {1, 2});
    spot->change_counter = 5;
    LayoutItem* item = append_new_layout_item();
    item->id = 40;
    item->type = 2;
    item->kind = 1;
    item->length = 4;
    item->change_counter = 3;
    struct Case {
        const char* what;
        std::function<int()> edit;
        char letter;
        uint32_t id, ct;
    };
    const Case cases[] = {{"head type", [&] { return personality_changed(spot->id); }, 'P', spot->id, 5},
                          {"layout item", [] { return sync_layout_item_changed(40); }, 'H', 40, 3}};
    for (bool visualiser : {false, true}) {
        comms_links[peers[1].link].link_flags = visualiser ? link_visualiser : 0;
        for (const Case& c : cases) {
            ASSERT_EQ(c.edit(), 1) << c.what;
            const std::vector<Message> to_master = received(peers[0]);
            ASSERT_EQ(to_master.size(), 1u) << c.what;
            EXPECT_EQ(get_u16(to_master[0].data() + 10), sync_to_master) << c.what;
            EXPECT_EQ(get_u32(to_master[0].data() + 16), c.ct) << c.what;
            const std::vector<Message> to_vis = received(peers[1]);
            ASSERT_EQ(to_vis.size(), visualiser ? 1u : 0u) << c.what;
            if (!visualiser) continue;
            EXPECT_EQ(get_u16(to_vis[0].data() + 10), sync_to_slaves) << c.what;
            EXPECT_EQ(get_u32(to_vis[0].data() + 24), c.id) << c.what;
            EXPECT_EQ(char(to_vis[0][36]), c.letter) << c.what;
        }
    }
    delete_layout_item(find_layout_item(40));
}

TEST_F(SlaveItemSyncTest, TheMastersRecordsApplyOnlyWhileSynchronisedAndOnlyFromTheMaster) {
    const std::string text = edited_cue_5("master", 50);
    send_from(peers[0], sync_to_slaves, 4, 5, text);
    EXPECT_STREQ(cue_table[5]->name, "front") << "applied while not synchronised";
    EXPECT_EQ(check_sync_allowed(), 0);
    EXPECT_EQ(shown.back(), "Action not allowed - not synchronised");
    show_sync_flags |= 0x4;
    EXPECT_EQ(check_sync_allowed(), 1);
    send_from(peers[1], sync_to_slaves, 4, 5, text);   // not the master
    EXPECT_STREQ(cue_table[5]->name, "front");
    send_from(peers[0], sync_to_slaves | sync_refused, 4, 5, text);
    EXPECT_STREQ(cue_table[5]->name, "master");
    EXPECT_EQ(shown.back(), "Sync failed id 5 ");
    EXPECT_TRUE(received(peers[0]).empty()) << "a master's record was sent back";
}

// A page of a master that never loaded a show counts 0, which its record reads back as 1: the
// slave keeps the master's counter with the page, so the next check finds them agreeing.
// The loaded item keeps the counter its record carries, whatever the message's header says.
TEST_F(SlaveItemSyncTest, ASlaveKeepsTheCounterTheMastersRecordCarries) {
    show_sync_flags |= 0x4;
    const KindCase& page = kind_case("page");
    page.make(page.id);
    page_table[page.id].change_count = 5;
    const std::string record = page.record(page.id);
    page_table[page.id].change_count = 1;
    send_from(peers[0], sync_to_slaves, 0, page.id, record);
    EXPECT_STREQ(page_table[page.id].name, "Act two");
    EXPECT_EQ(page_table[page.id].change_count, 5u);
    make_cue(6, "six", 10);
    cue_table[6]->change_count = 10;
    const std::string cue_record = record_of(cue_table[6]);
    cue_table[6]->change_count = 2;
    send_from(peers[0], sync_to_slaves, 9, 6, cue_record);
    EXPECT_EQ(cue_table[6]->change_count, 10u);
    for (const Peer& p : peers) received(p);
    page.drop(page.id);
}

// A slave whose socket has not taken what was sent: the master's resends of a check wait for the
// next one, so the link's resend area is not overrun and the link stays.
TEST_F(ItemSyncTest, TheConsistencyCheckHoldsBackResendsALinkCannotTake) {
    reset_consistency();
    Message m(consistency_header_bytes + 4 * 100, 0);
    put_u16(m.data() + 8, comms_consistency_table);
    put_u16(m.data() + 10, sync_to_master);
    put_u16(m.data() + 12, 2);
    put_u16(m.data() + 16, 100);
    put_u32(m.data() + consistency_header_bytes + 4 * 5, 2);   // cue 5 behind
    stamp_comms_header(m.data(), uint32_t(m.size()));
    comms_links[peers[1].link].resend_count = 10;   // bytes the socket did not take
    deliver(peers[0], m);
    EXPECT_EQ(sync_mismatch_count, 1u) << "found and counted, not sent";
    EXPECT_TRUE(received(peers[0]).empty());
    EXPECT_TRUE(link_is_open(peers[1].link));
    comms_links[peers[1].link].resend_count = 0;
    deliver(peers[0], m);
    EXPECT_EQ(sync_mismatch_count, 2u);
    ASSERT_EQ(received(peers[0]).size(), 1u);
    received(peers[1]);
}

// The stand-alone visualiser has no sync type: it takes the records of the console it follows
// once it holds that console's show, and of no other.
TEST_F(ItemSyncTest, TheVisualiserTakesTheRecordsOfTheConsoleItFollows) {
    comms_router_role = CommsRouterRole::visualiser;
    set_setup_value(134, peers[0].ip);
    show_sync_flags |= 0x4;
    const std::string text = edited_cue_5("console", 50);
    send_from(peers[1], sync_to_slaves, 4, 5, text);   // not the console followed
    EXPECT_STREQ(cue_table[5]->name, "front");
    send_from(peers[0], sync_to_slaves, 4, 5, text);
    EXPECT_STREQ(cue_table[5]->name, "console");
    comms_router_role = CommsRouterRole::console;
}

// One walk reports every kind in its blocks: groups, the four palette types, cues 0-5000, stacks,
// pages and the single-block kinds; the sparse kinds only where an item is listed (here the one
// head type and the one layout item at 300). Then it waits 60 s.
TEST_F(SlaveItemSyncTest, ASynchronisedSlaveWalksEveryKindsCountersPastTheMaster) {
    reset_consistency();
    show_sync_flags |= 0x4;
    channel_slot_table[1].personality->change_counter = 2;
    LayoutItem* item = append_new_layout_item();
    item->id = 342;
    item->change_counter = 6;
    std::vector<Message> m;
    auto take = [&] {
        for (Message& one : received(peers[0])) m.push_back(std::move(one));
    };
    ASSERT_EQ(slave_resync_step(true), 1);
    int calls = 1;
    for (; calls < 2000 && slave_resync_step(false) == 1; ++calls)
        if (calls % 100 == 0) take();
    take();
    EXPECT_EQ(calls, 1122) << "the walk's blocks and the call that ends it";
    // The kind and first id of every block sent, in order.
    std::vector<std::pair<uint16_t, uint32_t>> blocks;
    for (const Message& one : m) {
        EXPECT_EQ(get_u16(one.data() + 10), sync_to_master);
        EXPECT_EQ(one.size(), consistency_header_bytes + 4 * get_u16(one.data() + 16));
        blocks.emplace_back(get_u16(one.data() + 12), get_u32(one.data() + 28));
    }
    std::vector<std::pair<uint16_t, uint32_t>> expected;
    for (uint32_t g = 1; g <= 4001; g += 1000) expected.emplace_back(5, g);
    for (uint32_t p : {0x2000u, 0x3000u, 0x4000u, 0x1000u}) expected.emplace_back(4, p);
    for (uint32_t c = 0; c <= 5000; c += 100) expected.emplace_back(2, c);
    for (uint32_t c = 0; c <= 2000; c += 100) expected.emplace_back(3, c);
    // Every block is sent, also one that lists no item.
    for (uint16_t k : {6, 8, 9, 10, 11, 13, 14, 18, 15}) expected.emplace_back(k, 1);
    for (uint32_t i = 0; i <= 102900; i += 100) expected.emplace_back(16, i);
    expected.emplace_back(19, 1);
    EXPECT_EQ(blocks, expected);
    // Cue 5's counter in its block, the head type's and the layout item's in theirs.
    ASSERT_EQ(m.size(), expected.size());
    const auto block = [&](uint16_t kind, uint32_t first) -> const Message& {
        return m[size_t(std::find(expected.begin(), expected.end(), std::make_pair(kind, first)) - expected.begin())];
    };
    EXPECT_EQ(get_u32(block(2, 0).data() + consistency_header_bytes + 4 * 5), 3u);
    EXPECT_EQ(get_u32(block(15, 1).data() + consistency_header_bytes + 4 * (channel_slot_table[1].personality->id - 1)), 2u);
    EXPECT_EQ(get_u32(block(16, 300).data() + consistency_header_bytes + 4 * 42), 6u);
    EXPECT_EQ(slave_resync_step(false), 0) << "a new walk before 60 s";
    EXPECT_TRUE(received(peers[1]).empty());
    delete_layout_item(item);
}

// The followed master's announcement of another patch makes the slave fetch the show again: at
// once when its programmer is empty, else once it has been cleared; a patch change tried here
// does the same.
TEST_F(SlaveItemSyncTest, TheMastersPatchAnnouncementMakesTheSlaveFetchTheShowAgain) {
    reset_consistency();
    reset_show_grab();
    show_hooks().slave_patch_changed = &slave_patch_changed;
    auto announce = [this](const Peer& from, uint16_t flags, uint32_t count) {
        Message m(consistency_header_bytes, 0);
        build_consistency_table(m.data(), flags, consistency_kind_patch, 0, 0, count, 0);
        stamp_comms_header(m.data(), uint32_t(m.size()));
        deliver(from, m);
    };
    patch_change_count = 4;
    show_sync_flags = 0x6;
    announce(peers[0], sync_to_slaves, 4);   // the patch this slave holds
    EXPECT_EQ(show_sync_flags, 0x6u);
    announce(peers[1], sync_to_slaves, 5);   // not the master
    EXPECT_EQ(show_sync_flags, 0x6u);
    channel_slot_table[1].selection_flags |= prog_in_programmer;
    announce(peers[0], sync_to_slaves, 5);
    EXPECT_EQ(show_sync_flags, 0x46u);
    EXPECT_EQ(shown.back(), "Master patch changed - Slave will resync when programmer cleared...");
    show_sync_tick();
    EXPECT_EQ(show_sync_flags, 0x46u) << "fetched while the programmer holds levels";
    channel_slot_table[1].selection_flags &= ~prog_in_programmer;
    show_sync_tick();
    EXPECT_EQ(show_sync_flags & 0x64u, 0x20u);
    EXPECT_EQ(shown.back(), "Master patch changed.  Resyncing...");
    // Fetch always, whatever the counts.
    show_sync_flags = 0x6;
    announce(peers[0], sync_to_slaves | consistency_fetch_always, 4);
    EXPECT_EQ(show_sync_flags, 0x22u);
    show_sync_flags = 0x6;
    patch_changed = 0;
    ASSERT_EQ(slave_patch_refused(), 1);
    EXPECT_EQ(patch_changed, patch_changed_layout);
    EXPECT_EQ(show_sync_flags, 0x22u);
    EXPECT_EQ(patch_change_count, 4u) << "a slave counts no patch change";
    EXPECT_EQ(shown.back(), "Slave cannot change patch");
    show_hooks().slave_patch_changed = nullptr;
    finish_show_grab();
}

// The stand-alone visualiser holds the followed console's show: that console's announcement of
// another patch makes it fetch the show again on its next pass, an announcement of the patch it
// holds or one from another console does nothing.
TEST_F(ItemSyncTest, TheFollowedConsolesPatchAnnouncementMakesTheVisualiserFetchItsShowAgain) {
    reset_show_grab();
    comms_router_role = CommsRouterRole::visualiser;
    set_setup_value(134, peers[0].ip);
    auto announce = [this](const Peer& from, uint32_t count) {
        Message m(consistency_header_bytes, 0);
        build_consistency_table(m.data(), sync_to_slaves, consistency_kind_patch, 0, 0, count, 0);
        stamp_comms_header(m.data(), uint32_t(m.size()));
        deliver(from, m);
    };
    patch_change_count = 4;
    const struct {
        int from;
        uint32_t count;
        bool fetched;
    } cases[] = {{0, 4, false}, {1, 5, false}, {0, 5, true}};
    for (const auto& c : cases) {
        show_sync_flags = 0x6;
        grab_requested = false;
        announce(peers[size_t(c.from)], c.count);
        EXPECT_EQ(show_sync_flags, 0x6u) << "nothing changes before the pass";
        sync_off = false;
        visualiser_show_sync_tick();
        EXPECT_EQ((show_sync_flags & 0x4) == 0, c.fetched) << c.from << " " << c.count;
        EXPECT_EQ(grab_requested, c.fetched) << "the console is asked to save the show it then sends";
    }
    comms_router_role = CommsRouterRole::console;
    reset_show_grab();
}

TEST_F(SlaveItemSyncTest, TheMastersRemovalRemovesTheCue) {
    show_sync_flags |= 0x4;
    Message m(40, 0);
    put_u16(m.data() + 8, comms_item_command);
    put_u16(m.data() + 10, sync_to_slaves);
    put_u16(m.data() + 12, 2);
    put_u32(m.data() + 24, 5);
    stamp_comms_header(m.data(), 40);
    deliver(peers[1], m);   // not the master: kept
    EXPECT_NE(cue_table[5], nullptr);
    deliver(peers[0], m);
    EXPECT_EQ(cue_table[5], nullptr);
}


// The master's removal of a wave frees it here only while no FX of this console plays it: a wave
// still played stays (its FX would otherwise play freed memory).
TEST_F(SlaveItemSyncTest, TheMastersWaveRemovalFreesOnlyAWaveNoFxPlays) {
    show_sync_flags |= 0x4;
    for (uint16_t id : {12, 13}) insert_wave(new_fx_wave(id, 1, 1, 2));
    make_cue(7, "chase", 100);
    FxInstance* fx = new_fx_instance(1, 0, 0, 0);
    fx->wave = find_wave(13);
    cue_table[7]->fx_list = fx;
    cue_table[7]->fx_count = 1;
    const auto remove = [this](uint32_t id) {
        Message m(40, 0);
        put_u16(m.data() + 8, comms_item_command);
        put_u16(m.data() + 10, sync_to_slaves);
        put_u16(m.data() + 12, 9);
        put_u32(m.data() + 24, id);
        stamp_comms_header(m.data(), 40);
        deliver(peers[0], m);
    };
    remove(12);
    EXPECT_EQ(find_wave(12), nullptr);
    remove(13);
    ASSERT_NE(find_wave(13), nullptr);
    EXPECT_EQ(fx->wave, find_wave(13));
}

// The record a writer makes of one item.
template <typename F>
static std::string record_written(F write) {
    static char text[16384];
    RecordWriter w;
    show_record_writer_to_memory(w, text, sizeof text);
    write(w);
    text[show_record_bytes_written(w)] = 0;
    show_record_writer_to_memory(w, nullptr, 0);
    return text;
}

// An item the master sends or removes redraws the windows that show its kind: the stack store
// and the stack window for a received stack, the cue store and the stack store for a removed
// one; the four outputs windows for a grid; the key macro window for a key macro.
TEST_F(SlaveItemSyncTest, AnItemTheMasterSendsOrRemovesRedrawsTheWindowsOfItsKind) {
    static std::vector<int> marked;
    set_subsystem_hook(SubsystemHook::mark_window_dirty, [](const HookArgs& a) {
        marked.push_back(a.a);
        return 1;
    });
    const auto has_all = [](std::initializer_list<int> windows) {
        for (int w : windows)
            if (std::find(marked.begin(), marked.end(), w) == marked.end()) return false;
        return true;
    };
    show_sync_flags |= 0x4;
    const struct {
        const char* kind;
        std::initializer_list<int> after_load, after_removal;
    } cases[] = {
        {"stack", {13, 14}, {16, 13}},
        {"grid", {1, 25, 33, 34}, {1, 25, 33, 34}},
        {"key macro", {20}, {20}},
    };
    for (const auto& c : cases) {
        const KindCase& k = kind_case(c.kind);
        k.make(k.id);
        const std::string text = k.record(k.id);
        marked.clear();
        send_from(peers[0], sync_to_slaves, 4, k.id, text);
        EXPECT_TRUE(has_all(c.after_load)) << c.kind << " received";

        marked.clear();
        Message m(40, 0);
        put_u16(m.data() + 8, comms_item_command);
        put_u16(m.data() + 10, sync_to_slaves);
        put_u16(m.data() + 12, k.removal_kind);
        put_u32(m.data() + 24, k.id);
        stamp_comms_header(m.data(), 40);
        deliver(peers[0], m);
        EXPECT_FALSE(k.exists(k.id)) << c.kind;
        EXPECT_TRUE(has_all(c.after_removal)) << c.kind << " removed";
    }
    set_subsystem_hook(SubsystemHook::mark_window_dirty, nullptr);
}

// Layout items are numbered up to 102901: the whole id at offset 24 names the item, in a record
// from the master and in its removal, never the low 16 bits that the shorter id field holds.
TEST_F(SlaveItemSyncTest, ALayoutItemNumberedAbove65535IsSyncedAndRemovedUnderItsWholeId) {
    show_sync_flags |= 0x4;
    const uint32_t high = 70000, low = high & 0xffff;
    for (uint32_t id : {low, high}) {
        LayoutItem* i = append_new_layout_item();
        i->id = id;
        i->type = 2;
        i->kind = 1;
        i->length = 4;
        std::snprintf(i->name, sizeof i->name, "Truss");
        i->change_counter = 3;
    }
    LayoutItem* h = find_layout_item(high);
    std::snprintf(h->name, sizeof h->name, "Bridge");
    const std::string text = record_written([&](RecordWriter& w) { write_layout_item_record(w, *h); });
    std::snprintf(h->name, sizeof h->name, "Truss");
    send_from(peers[0], sync_to_slaves, 4, high, text);
    EXPECT_STREQ(find_layout_item(high)->name, "Bridge");
    EXPECT_STREQ(find_layout_item(low)->name, "Truss");

    Message m(40, 0);
    put_u16(m.data() + 8, comms_item_command);
    put_u16(m.data() + 10, sync_to_slaves);
    put_u16(m.data() + 12, 16);
    put_u16(m.data() + 14, uint16_t(high));
    put_u32(m.data() + 24, high);
    stamp_comms_header(m.data(), 40);
    deliver(peers[0], m);
    EXPECT_EQ(find_layout_item(high), nullptr);
    ASSERT_NE(find_layout_item(low), nullptr);
    delete_layout_item(find_layout_item(low));
}

// The master's head type replaces the slave's of the same id in place, so the heads patched with
// it stay patched with it; a record whose channels or names differ from the patched one is refused.
TEST_F(SlaveItemSyncTest, TheMastersHeadTypeReplacesTheLoadedOneAndKeepsItsPatchedHeads) {
    show_sync_flags |= 0x4;
    Personality* dim = channel_slot_table[1].personality;
    ASSERT_NE(dim, nullptr);
    const uint16_t old_range = dim->pan_range;
    dim->pan_range = 540;
    const std::string theirs = record_written([&](RecordWriter& w) { write_personality_record(w, dim); });
    dim->pan_range = old_range;
    send_from(peers[0], sync_to_slaves, 4, dim->id, theirs);
    EXPECT_EQ(find_personality_by_id(dim->id), dim);
    EXPECT_EQ(dim->pan_range, 540);
    EXPECT_EQ(channel_slot_table[1].personality, dim);
    EXPECT_EQ(dim->channel_count, 1);
    // The same id with two channels and another name: the patched head keeps its head type.
    Personality* spot = make_type("Spot", {1, 2});
    std::string other = record_written([&](RecordWriter& w) { write_personality_record(w, spot); });
    char from[16], to[16];
    std::snprintf(from, sizeof from, "P,%04x,", spot->id);
    std::snprintf(to, sizeof to, "P,%04x,", dim->id);
    ASSERT_EQ(other.compare(0, std::strlen(from), from), 0);
    other.replace(0, std::strlen(from), to);
    send_from(peers[0], sync_to_slaves, 5, dim->id, other);
    EXPECT_EQ(dim->channel_count, 1);
    EXPECT_STREQ(dim->short_name, "Dim");
    EXPECT_EQ(channel_slot_table[1].personality, dim);
    // Its removal never takes a head type still patched; an unpatched one goes.
    Message remove(40, 0);
    put_u16(remove.data() + 8, comms_item_command);
    put_u16(remove.data() + 10, sync_to_slaves);
    put_u16(remove.data() + 12, 15);
    put_u32(remove.data() + 24, dim->id);
    stamp_comms_header(remove.data(), 40);
    deliver(peers[0], remove);
    EXPECT_EQ(find_personality_by_id(dim->id), dim);
    const uint16_t spot_id = spot->id;
    put_u32(remove.data() + 24, spot_id);
    deliver(peers[0], remove);
    EXPECT_EQ(find_personality_by_id(spot_id), nullptr);
}

// A patched channel's lamp record goes out from the master with counter 0 and loads on the slave
// onto the same head; a slave never sends one and a master never takes one from a slave.
TEST_F(ItemSyncTest, AChannelsLampRecordGoesFromTheMasterOnly) {
    std::snprintf(channel_slot_table[1].text, 16, "%s", "Front left");
    ASSERT_EQ(lamp_state_changed(1), 1);
    EXPECT_EQ(lamp_state_changed(9), 0);   // not patched
    const std::string record = record_written([](RecordWriter& w) { write_patch_channel_record(w, channel_slot_table[1]); });
    for (const Peer& p : peers) {
        const std::vector<Message> m = received(p);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(get_u32(m[0].data() + 16), 0u);
        EXPECT_EQ(get_u32(m[0].data() + 24), 1u);
        EXPECT_EQ(text_of(m[0]), record);
    }
    std::snprintf(channel_slot_table[1].text, 16, "%s", "old");
    send_from(peers[0], sync_to_master, 0, 1, record);   // from a slave: not taken
    EXPECT_STREQ(channel_slot_table[1].text, "old");
    // A slave takes the master's.
    set_setup_value(opt_show_data_sync_type, 3);
    set_setup_value(134, peers[0].ip);
    derive_sync_role();
    show_sync_flags |= 0x4;
    send_from(peers[0], sync_to_slaves, 0, 1, record);
    EXPECT_STREQ(channel_slot_table[1].text, "Front left");
    EXPECT_EQ(channel_slot_table[1].personality->short_name, std::string("Dim"));
    EXPECT_EQ(lamp_state_changed(1), 1);   // a slave's lamp goes nowhere
    EXPECT_TRUE(received(peers[0]).empty());
}

// A damaged FX or exec grid record from the master leaves the held item as it was, and an exec
// grid's item records are taken only as items of the grid the message carries.
TEST_F(SlaveItemSyncTest, ADamagedRecordLeavesTheHeldItemAsItWas) {
    show_sync_flags |= 0x4;
    const KindCase& fx = kind_case("fx");
    const KindCase& grid = kind_case("exec grid");
    fx.make(fx.id);
    grid.make(grid.id);
    grid.make(grid.missing);
    const Fx* held_fx = fx_table[fx.id];
    const ExecGrid* held_grid = exec_grid_table[grid.id];
    const ExecGrid* other_grid = exec_grid_table[grid.missing];
    const std::string fx_text = fx.record(fx.id);
    const std::string grid_text = grid.record(grid.id);
    const size_t item_at = grid_text.find("\nN,") + 1;
    ASSERT_NE(item_at, 0u);
    char other_item[16];
    std::snprintf(other_item, sizeof other_item, "N,%04x,", grid.missing);
    struct Case {
        const char* what;
        uint32_t id;
        std::string text;
    } const cases[] = {
        {"an FX naming more head types than an FX holds", fx.id,
         fx_text.substr(0, fx_text.find(",0,0,\n")) + ",0,ffff,\n;\n"},
        {"an exec grid with an item of unreadable flags", grid.id,
         grid_text.substr(0, item_at + 12) + "zzzzzzzz" + grid_text.substr(item_at + 20)},
        {"an exec grid with an item of another grid", grid.id,
         grid_text.substr(0, item_at) + other_item + grid_text.substr(item_at + 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        send_from(peers[0], sync_to_slaves, 4, c.id, c.text);
        ASSERT_EQ(fx_table[fx.id], held_fx);
        EXPECT_STREQ(held_fx->name, "Circle");
        ASSERT_EQ(exec_grid_table[grid.id], held_grid);
        ASSERT_NE(held_grid->cells[5], nullptr);
        EXPECT_STREQ(held_grid->cells[5]->name, "Go");
        ASSERT_EQ(exec_grid_table[grid.missing], other_grid);
        EXPECT_EQ(other_grid->cells[5]->next, nullptr) << "an item landed in another grid";
    }
    fx.drop(fx.id);
    grid.drop(grid.id);
    grid.drop(grid.missing);
}

// A slave holding a group's automatic grid takes the master's new version of the group: it
// rebuilds the grid and tells the master nothing.
TEST_F(SlaveItemSyncTest, AGroupFromTheMasterRebuildsItsAutomaticGridAndIsNotSentBack) {
    show_hooks().send_remove_grid = [](uint32_t n) { return send_grid_removal(n); };
    show_sync_flags |= 0x4;
    const KindCase& group = kind_cases[1];
    ASSERT_STREQ(group.name, "group");
    group.make(group.id);
    ASSERT_EQ(build_group_grid(group.id, false), 1);
    const std::string record = group.record(group.id);
    send_from(peers[0], sync_to_slaves, 4, group.id, record);
    EXPECT_TRUE(received(peers[0]).empty()) << "the slave sent something back";
    EXPECT_NE(grid_table[max_user_grids + group.id], nullptr);
    show_hooks().send_remove_grid = nullptr;
    group.drop(group.id);
    delete_grid(max_user_grids + group.id);
}

// A synchronised slave takes the master's edit of a cue that one of its playbacks holds: the
// engine reloads the playback's step of that cue (else a takeover would play the old cue), and
// nothing goes back to the master.
TEST_F(SlaveItemSyncTest, AMastersCueReachesThePlaybackHoldingItAndIsNotSentBack) {
    show_sync_flags |= 0x4;
    CueStack* s = new_cue_stack(7);
    s->steps = new_cue_steps(2);
    s->step_count = 2;
    s->steps[0].cue_number = 4;
    s->steps[1].cue_number = 5;
    cue_stack_table[7] = s;
    playback_state.stack[2] = s;
    const std::string text = edited_cue_5("master", 50);
    ++engine::engine_tick;
    playback_stack_stage();
    take_commands();
    send_from(peers[0], sync_to_slaves, 4, 5, text);
    ASSERT_STREQ(cue_table[5]->name, "master");
    ++engine::engine_tick;
    playback_stack_stage();
    std::vector<uint32_t> reloaded;
    for (const TakenCommand& c : take_commands())
        if (c.command.type == engine::cmd_reload_step_cues) reloaded.push_back(c.command.args[0]);   // playback, step
    EXPECT_EQ(reloaded, std::vector<uint32_t>{2u | 1u << 16});
    EXPECT_TRUE(received(peers[0]).empty()) << "the slave sent something back";
    playback_state.stack[2] = nullptr;
    cue_stack_table[7] = nullptr;
    free_cue_steps(s->steps, s->step_count);
    free_cue_stack(s);
}

}  // namespace
