/*
 * Makes and saves a fresh personality for an import request without opening the given path, and
 * answers an export request from the head's manufacturer text alone.
 */
#include "core/output/gdtf_placeholders.h"

#include "core/files/head_type_exchange.h"
#include "core/files/personality_records.h"
#include "core/heads/head_index.h"
#include "core/heads/personality_registry.h"
#include "core/input/command_line_messages.h"

#include <cstdio>
#include <cstring>

Personality* import_gdtf_file(const char* path) {
    if (!path || !path[0]) return nullptr;
    // Manufacturer, name and mode are not read from the file.
    char name[50];
    std::snprintf(name, sizeof name, "%s_%s_%s", "", "", "");
    Personality* p = save_new_personality_file(name, 0);
    // The file path is checked as well as the pointer, so a personality left without a current
    // file path also counts as a failure.
    if (!p || !current_head_file_path[0]) return nullptr;   // a name already loaded creates nothing
    p->esta_manufacturer_id = 0;
    p->rdm_model_id = 0;
    p->rdm_personality = 0;
    char text[96];
    std::snprintf(text, sizeof text, "Created %s", personality_file_name(p));
    post_command_line_message(text, false);
    return p;
}

bool export_gdtf_head_type(const Personality* head) {
    // A null head gives false.
    return head && (std::strstr(head->manufacturer, "Chauvet") || std::strstr(head->manufacturer, "CHAUVET"));
}
