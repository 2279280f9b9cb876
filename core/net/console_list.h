#pragma once
// Consoles find each other with two packets of their own inside Art-Net framing: the request
// (operation code 0x2050), which asks every console to describe itself, and the console hello
// (0x2051), which answers it. Every hello heard is kept in the list of the ten consoles heard last.
// The Art-Net receiver runs on the engine thread: it only queues what it heard, and the base
// task's "check consoles" stage takes it over on the GUI thread.
#include <cstddef>
#include <cstdint>

constexpr int console_list_size = 10;
constexpr size_t console_hello_size = 248;
constexpr uint32_t console_type_code = 29;
constexpr double console_list_check_ticks = 666.666;    // 20 s
constexpr double console_list_age_ticks = 1999.998;     // 60 s

struct ConsoleListEntry {
    uint32_t heard_tick;     // 0 = free
    uint32_t ip;             // as the sender wrote it (its control-net address across subnets)
    uint32_t source;         // where its last hello came from: what trust is decided on
    uint32_t show_saved_tick;
    uint16_t auto_backup;
    uint16_t flags;
    char name[16];
    char show_name[160];
    char working_folder[160];
    uint32_t patch_change_count;
    uint32_t show_save_request_tick;
    uint32_t sender_tick;
    uint32_t session_mode;
    uint32_t ms_state;
    uint32_t session_id;
    char session_text[16];
    uint32_t spare[2];
    uint32_t console_type;
    uint32_t grab_stamp;
};
extern ConsoleListEntry console_list[console_list_size];
extern bool console_list_clear_request;
constexpr uint32_t console_type_name_count = 32;
extern const char* const console_type_names[console_type_name_count];
// Set by the programs that keep the list for themselves (the visualiser follows a console from it,
// the media server names the consoles it hears): they age it and ask the network whatever "Enable
// remote access", a console's offer to be worked from elsewhere, says.
extern bool console_list_kept_always;
// The show file this console last wrote (empty: none yet); the hello names it.
extern char saved_show_name[160];
void note_saved_show(const char* path);

// Hello flags.
constexpr uint16_t hello_shared_files = 0x0001, hello_remote_access = 0x0002, hello_master = 0x0020, hello_console = 0x0040,
                   hello_extended = 0x0080, hello_type_code = 0x0100, hello_no_remote_control = 0x0010,
                   hello_panel = 0x0200;

// Broadcasts the request with this console's session mode, session id and multi-console state.
int send_comms_udp_request(uint16_t request);
void build_console_hello(uint32_t requesting_ip, uint8_t (&record)[console_hello_size]);
void send_pending_console_hello();
// GUI thread: a request or a hello as the Art-Net receiver heard it from source.
void handle_console_request(uint32_t source, const uint32_t (&words)[5]);
void store_console_hello(uint32_t source, const uint8_t* record, size_t length);
// Engine thread: queue them for the next "check consoles" stage.
void queue_console_request(uint32_t source, const uint32_t (&words)[5]);
void queue_console_hello(uint32_t source, const uint8_t* record, int length);
int check_consoles_tick();

int console_list_text(int index, char* text, size_t size);
int console_name_text(uint32_t ip, char* text, size_t size);
int count_remote_consoles();
int count_consoles_with_flags(uint16_t flags, uint32_t* first_ip);
uint32_t first_active_console_ip();
// The state part of a list line ("Net5 Master ", "Net5 Slave ", "Net5 MS-Dis "; empty outside a
// session).
void console_state_text(const ConsoleListEntry& e, char* text, size_t size);
// The master of the session the listed console follows as its slave (or disabled console); 0 when
// that console leads or no master of its session is listed.
uint32_t session_master_of(uint32_t ip);
// The first active console that is not a session's slave or disabled console, else the first
// active console.
uint32_t first_leading_console_ip();
int console_in_session(uint32_t ip);
// The first console of this session heard within the window (at least 66.6666 ticks) that reports
// MASTER; while this console is MASTER too, only one that has been running longer. 0 = none.
uint32_t find_master_console(double window_ticks);
// A message made on this console goes to the consoles of its session (the Art-Net message
// packet, which they take only from consoles they trust); 1 when sent.
int send_message_to_session_consoles(uint16_t duration, uint32_t flags, const char* text);

void reset_console_list();
