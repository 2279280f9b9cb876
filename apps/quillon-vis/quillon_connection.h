#pragma once
// Where the visualiser stands against the console it follows, announced on the shared settings
// once per heartbeat: 0 no console, 1 connecting, 2 grabbing the show, 3 synced, 4 show from a
// file. A state is announced only when it changes; connecting again when the address changes.
#include <cstdint>
#include <string>

namespace Vis {
class Settings;
}

struct QuillonLinkView {
    bool sync_off = false;         // the operator loaded a show or stopped the sync
    bool console_linked = false;   // an open link leads to a console
    bool show_synced = false;      // the linked console's show has arrived
    uint32_t requested_ip = 0;     // the console asked for: the one chosen, else the first console heard; network byte order
    uint32_t linked_ip = 0;
    std::string linked_name;       // the linked console's name in the console list; empty = not there
    std::string linked_text;       // its name and address; empty = not there
    std::string show_path;
};
// The view of the program's console link as it stands now.
QuillonLinkView quillon_link_view();
void quillon_check_connection_state(Vis::Settings& settings, const QuillonLinkView& view);
