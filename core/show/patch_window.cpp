/*
 * Turns a typed command line, a head file name or a media server request into patched heads. The
 * entry points settle the head type, start address and numbers and meet in patch_heads, which
 * takes the type from current_personality. It places a series head by head through
 * patch_head_and_notify: patch_head fills the slots according to the kind of head, then the engine
 * and the visualiser are told. During a series patch_batch_active is set, and the indexes are
 * fully rebuilt once it is cleared.
 */
#include "core/show/patch_window.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/engine/engine_builders.h"
#include "core/services/file_access.h"
#include "core/heads/head_index.h"
#include "core/heads/personality_counts.h"
#include "core/heads/personality_registry.h"
#include "core/input/base_task.h"
#include "core/input/command_line_messages.h"
#include "core/input/status_line.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/dimmer_curves.h"
#include "core/show/group_seam.h"
#include "core/show/groups.h"
#include "core/show/head_file_seam.h"
#include "core/show/layout_items.h"
#include "core/show/media_server_seam.h"
#include "core/show/patching.h"
#include "core/show/selection.h"
#include "core/show/show_hooks.h"
#include "core/show/show_link_seam.h"

char patch_window_message[200] = {};
// When set, all parts of a multipart head share one number instead of counting up. patch_heads
// clears it after a series, so it has to be set again before the next one.
bool patch_one_number_per_head = false;
uint32_t current_pixmap_grid = 0;

namespace {

// A virtual dimmer is no body of its own: the head it serves stands in the layout for both.
bool patching_virtual_dimmer = false;

// Bit 0 of the visualiser setting turns the layout items on.
bool layout_option() { return (console_settings.visualiser & 1) && !patching_virtual_dimmer; }

// Sets before it clears, so a flag passed in both masks ends up cleared. Slots beyond the end of
// the patch are skipped.
void mark_parts(uint32_t start, uint32_t count, uint32_t set, uint32_t clear) {
    for (uint32_t k = 0; k < count && start + k <= patch_channel_count(); ++k) {
        channel_slot_table[start + k].patch_flags |= set;
        channel_slot_table[start + k].patch_flags &= ~clear;
    }
}

// Checks the position within the universe, 1 to 512, against the limits of the head type; channel
// 513 is position 1 again. A dmx_divby of 0 means no divisor rule, while 4 allows positions 4, 8,
// 12 and so on. s must be at least 1.
bool valid_start(uint32_t s, const Personality* p) {
    const uint32_t pos = (s - 1) % 512 + 1;
    return pos >= p->dmx_min && pos <= p->dmx_max && (p->dmx_divby == 0 || pos % p->dmx_divby == 0);
}

// The next valid start from s followed by unpatched slots for the whole head; 0 when none.
uint32_t next_unpatched_start(uint32_t s, const Personality* p) {
    // A head type without channels never enters the loop and gives 0, the same answer as no room.
    const uint32_t n = personality_channel_count(p);
    for (uint32_t r = s; n && r + n - 1 <= patch_channel_count(); ++r) {
        if (!valid_start(r, p)) continue;
        uint32_t k = 0;
        while (k < n && !channel_slot_table[r + k].personality) ++k;
        if (k == n) return r;
    }
    return 0;
}

bool has_attribute(const Personality* p, int a) { return p->coarse_channel_of[a] != no_channel_index; }

// The entry patch_heads registered last, or -1 for none. patch_stelmar_server resets it before
// patching and reads it afterwards.
int32_t last_media_server_entry = -1;

// A head type the library knows by manufacturer, name and mode, loaded from its head file.
Personality* load_library_type(const MultiPatchSlot& slot, bool* found) {
    char path[160];
    *found = find_head_file(slot.manufacturer, slot.short_name, slot.mode, path) != 0;
    // The flag lets the caller tell a type missing from the library from a file that was found but
    // did not load; both return null.
    if (!*found) return nullptr;
    file_base_name_in_place(path);
    return load_head_type_file(path);
}

// One head of a master head type: its entries name other head types, each patched its repeat
// count of times from the address carried on from the entry before.
int patch_master_head(uint32_t a, uint32_t b, Personality* p) {
    if (!p->slots || p->slot_count == 0) return 0;
    bool same_names = true;
    // The reference is the entry with number offset 0, or the first entry if there is none. On a
    // media server, entries that match it in name and mode are counted as layers, and the others
    // are labelled with their own name or mode.
    const MultiPatchSlot* reference = &p->slots[0];
    for (uint16_t i = 0; i < p->slot_count; ++i)
        same_names &= strcasecmp(p->slots[i].short_name, p->slots[0].short_name) == 0;
    for (uint16_t i = 0; i < p->slot_count; ++i)
        if (p->slots[i].head_number_index == 0) {
            reference = &p->slots[i];
            break;
        }
    const bool media = strcasecmp(p->manufacturer, "media server") == 0;
    uint32_t e = a, layer = 1;
    int result = 0;
    char text[64];
    for (uint16_t i = 0; i < p->slot_count; ++i) {
        const MultiPatchSlot& slot = p->slots[i];
        bool found = false;
        Personality* q = load_library_type(slot, &found);
        if (!found) {
            post_command_line_message("Multi element Personality not found", true);
            return 0;
        }
        if (!q) {
            post_command_line_message("Multi element Personality file open error", true);
            return 0;
        }
        // Each entry counts its numbers from its own offset to b, while the address e runs on
        // across the entries.
        uint32_t h = b + slot.head_number_index;
        for (uint32_t r = 0; r < slot.head_count; ++r) {
            // A start beyond the last one allowed moves to channel 1 of the next universe: with
            // dmx_max 500, address 510 becomes 513.
            if ((e - 1) % 512 + 1 > q->dmx_max) e = ((e - 1) / 512 + 1) * 512 + 1;
            std::snprintf(text, sizeof text, "%s", q->short_name);
            if (media) {
                // If all entries share one short name, it would not tell them apart, so the mode
                // is used for the label.
                const char* word = same_names ? slot.mode : slot.short_name;
                if (strcasecmp(slot.short_name, reference->short_name) != 0 || strcasecmp(slot.mode, reference->mode) != 0)
                    std::snprintf(text, sizeof text, "%s", word);
                else if (std::strstr(word, "Layer"))
                    std::snprintf(text, sizeof text, "Layer %u", layer++);
                else
                    std::snprintf(text, sizeof text, "L%u %s", layer++, word);
            }
            result = patch_personality_checked(e, h, q, text);
            // An offset in the entry replaces the channel count as the step, which can leave a gap
            // between heads; 0 packs them directly one after the other.
            e += slot.dmx_offset ? slot.dmx_offset : q->channel_count;
            h += slot.head_number_offset ? slot.head_number_offset : 1;
        }
    }
    return result;
}

}  // namespace

// Patches one head of any kind at address a with number b, without telling the engine itself. The
// options choose between repeated copies, elements before or after a main part, a master type made
// of other types, and a plain head. Returns 0 when the head does not fit or was not patched.
int patch_head(uint32_t a, uint32_t b, Personality* p) {
    if (!p || !check_head_fits(a, p)) return 0;
    char text[64];
    int result = 0;
    const uint32_t e = p->element_count;
    if (p->options & person_repeat) {
        if (e == 0) return 0;
        const uint32_t c = p->channel_count;
        bool first_patched = false;
        for (uint32_t i = 0; i < e; ++i) {
            std::snprintf(text, sizeof text, "%s %u", p->short_name, b);
            // Copies follow each other at the channel count: from address 1 and number 10, four
            // copies of 3 channels start at 1, 4, 7 and 10 with numbers 10 to 13, or all with
            // number 10 if one number per head is asked for.
            if (patch_personality_at(a + c * i, patch_one_number_per_head ? b : b + i, p, text)) {
                result = 1;
                if (i == 0) first_patched = true;
                // The first copy stands for the whole head and carries both part marks. On the
                // other copies they are cleared explicitly, since mark_parts otherwise leaves
                // existing flags alone.
                if (i == 0) mark_parts(a, c, patch_multipart | patch_first_part | patch_main_part, 0);
                else mark_parts(a + c * i, c, patch_multipart, patch_first_part | patch_main_part);
            }
        }
        if (first_patched && layout_option()) create_head_layout_item(a);
    } else if (p->options & (person_elements_before | person_elements_after)) {
        // The element type named in the head type comes from its head file; else the linked one.
        Personality* q = nullptr;
        if (p->other_file_name[0]) {
            // file_base_name_in_place changes its argument, so it works on a copy and the name in
            // the head type stays intact.
            char name[sizeof p->other_file_name];
            std::snprintf(name, sizeof name, "%s", p->other_file_name);
            if (std::strstr(name, ".hed")) file_base_name_in_place(name);
            q = load_head_type_file(name);
        }
        if (!q) q = p->other_part;
        if (!q) {
            post_command_line_message("Could not load extra personality", true);
            return 0;
        }
        // The footprint of the head is worked out from the channels per element, so an element
        // type of another size would not match the space reserved for it.
        if (q->channel_count != personality_channels_per_element(p)) {
            post_command_line_message("Extra personality has wrong num of chans", true);
            return 0;
        }
        // Remembered in the head type, so that a later patch can fall back on it when the file
        // does not load.
        p->other_part = q;
        const uint32_t c = q->channel_count;
        if (p->options & person_elements_before) {
            for (uint32_t i = 1; i <= e; ++i) {
                std::snprintf(text, sizeof text, "%s %u", q->short_name, b);
                // The elements come first here, but the main part keeps the number b: from address
                // 1 and number 10, four elements of 3 channels start at 1, 4, 7 and 10 with
                // numbers 11 to 14, and the main part follows at 13 with number 10.
                const uint32_t at = a + (i - 1) * c;
                if (patch_personality_at(at, patch_one_number_per_head ? b : b + i, q, text))
                    mark_parts(at, c, patch_multipart | (i == 1 ? patch_first_part : 0), patch_main_part);
            }
            if (p->channel_count) {
                result = patch_personality_at(a + e * c, b, p, p->short_name);
                if (result) mark_parts(a + e * c, p->channel_count, patch_multipart | patch_main_part, patch_first_part);
                // The layout item belongs to the main part, so it is created at the main part's
                // address and not at a.
                if (result && layout_option()) create_head_layout_item(a + e * c);
            }
        } else {
            if (p->channel_count && patch_personality_at(a, b, p, p->short_name)) {
                result = 1;
                mark_parts(a, p->channel_count, patch_multipart | patch_first_part | patch_main_part, 0);
            }
            for (uint32_t i = 1; i <= e; ++i) {
                std::snprintf(text, sizeof text, "%s %u", q->short_name, b);
                // The elements start behind the main part: with 5 main channels at address 1 and
                // elements of 3, they begin at 6, 9, 12 and so on.
                const uint32_t at = a + p->channel_count + (i - 1) * c;
                if (patch_personality_at(at, patch_one_number_per_head ? b : b + i, q, text)) {
                    result = 1;
                    mark_parts(at, c, patch_multipart, patch_first_part | patch_main_part);
                }
            }
            if (result && layout_option()) create_head_layout_item(a);
        }
    } else if (p->options & person_master) {
        result = patch_master_head(a, b, p);
    } else {
        if (personality_is_bitmap(p)) std::snprintf(text, sizeof text, "PixMap%u", current_pixmap_grid);
        else std::snprintf(text, sizeof text, "%s", p->short_name);
        result = patch_personality_checked(a, b, p, text);
        if (result && layout_option()) create_head_layout_item(a);
    }
    const bool colour_mixing = has_attribute(p, 16) && has_attribute(p, 17) && has_attribute(p, 18);
    // A head without intensity of its own gets a virtual dimmer if its type asks for one, or if
    // the show creates them automatically and the head has all three of attributes 16, 17 and 18.
    if (result && !has_attribute(p, 0) &&
        ((p->options2 & person2_virtual_dimmer) || (show_auto_virtual_dimmer && colour_mixing)))
        // A head whose virtual dimmer found no room is still patched: it stays a patched head
        // for the engine, the selection and its palettes.
        if (const int vdim = create_virtual_dimmer(a)) result = vdim;
    return result;
}

// Patches like patch_head_and_notify, but with the flag raised so that layout_option gives false
// and no layout item is created. The flag must be lowered again afterwards, or later heads would
// get none either.
int patch_virtual_dimmer_head(uint32_t start, Personality* p, uint32_t head_number) {
    patching_virtual_dimmer = true;
    const int result = patch_head_and_notify(start, p, head_number);
    patching_virtual_dimmer = false;
    return result;
}

// The notification reads the slots of the new head, so it follows a successful patch and is left
// out after a failed one.
int patch_head_and_notify(uint32_t start, Personality* p, uint32_t head_number) {
    if (!patch_head(start, head_number, p)) return 0;
    notify_head_patched(start, p);
    return 1;
}

void notify_head_patched(uint32_t start, Personality* p) {
    const uint32_t n = personality_channel_count(p);
    if (p->options & person_virtual_channels) {
        // The slots are marked before the range is posted, so the mark is already in place when
        // the engine is told of the channels.
        mark_parts(start, n, patch_no_output, 0);
        engine::engine_post_channel_range(start, n);
        refresh_extra_address_links(start);
    } else {
        engine::engine_post_channel_range(start, n);
    }
    // The Capture visualiser patches the head too.
    if (vis_patch_mode == 4) notify_capture_patch(start);
    if (auto f = show_hooks().refresh_panel_channel_values) f();
}

// Patches n heads of the current type from address s in steps of t, numbered from b. With f set,
// it searches for free room from s instead of using the address as given; x holds extra addresses
// for a generic dimmer. Returns the start address of the last head, or 0 when that head failed or
// the room ran out.
uint32_t patch_heads(uint32_t n, uint32_t s, uint32_t t, uint32_t b, bool f, const char* x) {
    Personality* p = current_personality;
    if (!p) return 0;
    if (p->media_server_type && p->media_layer_count)
        last_media_server_entry =
            add_media_server_entry(p->media_server_type, p->short_name, p->media_layer_count, b, p->media_options);
    if (f) {
        s = find_free_address(s ? s : 1, p);
        if (!s) {
            post_command_line_message("No room to patch heads", true);
            return 0;
        }
    } else if (s == 0) {
        s = 1;
    }
    if (b == 0 || b > 65024) b = next_free_head_number(1);
    // A master type lists its own heads and repeat counts, so it is patched once whatever count
    // was asked for.
    if (p->options & person_master) n = 1;
    const uint32_t footprint = personality_channel_count(p);
    // The type's dmx_offset is a lower limit for the step: with an offset of 24, a requested step
    // of 10 becomes 24. Without an offset, step 0 means heads packed by their footprint.
    if (p->dmx_offset) t = std::max<uint32_t>(t, p->dmx_offset);
    else if (t == 0) t = footprint;
    // A long series keeps the GUI thread busy: the line is drawn at once, and the panel's
    // keep-alive waits for the series.
    show_command_line_message_now("Starting patch...", true);
    prepare_layout_placement(n);
    set_activity_holdoff(300);
    // Rebuilds during the series skip the number census and the virtual dimmer links, which need
    // the finished patch.
    patch_batch_active = 1;
    int last_ok = 0;
    bool room = true;
    for (uint32_t i = 1; i <= n; ++i) {
        last_ok = patch_head_and_notify(s, p, b);
        if (last_ok) {
            std::snprintf(patch_window_message, sizeof patch_window_message, "Patched %u %s", n,
                          personality_file_name(p));
            // Shows progress at heads 101, 201 and so on, so a short series does not flicker with
            // messages.
            if (i > 1 && (i - 1) % 100 == 0) {
                char progress[32];
                std::snprintf(progress, sizeof progress, "Patched %u...", i);
                show_command_line_message_now(progress, true);
            }
            if (auto f = show_hooks().create_head_auto_palettes; f && patch_window_options.auto_palettes)
                f(s, patch_window_options.auto_palettes);
            if (personality_is_generic_dimmer(p) && x && x[0]) last_ok = set_extra_addresses_from_text(s, x);
            select_head(s);
        }
        // Leaves before the address moves on, so s still holds the start of the last head for the
        // return value.
        if (i == n) break;
        const uint32_t e = p->element_count;
        // The next head must start behind all the numbers this one used: a repeating head with 4
        // elements takes 4, and one with a main part and 4 elements takes 5.
        if (patch_one_number_per_head) b += 1;
        else if (p->options & person_repeat) b += e;
        else if (p->options & (person_elements_before | person_elements_after)) b += e + 1;
        else b += 1;
        s += t;
        // In search mode each next address is looked up among the free slots. Otherwise the
        // stepped address is kept as long as it is a valid start, and the search helps out when it
        // is not.
        if (f || s > patch_channel_count() || !valid_start(s, p)) s = s <= patch_channel_count() ? next_unpatched_start(s, p) : 0;
        if (s == 0 || s + footprint - 1 > patch_channel_count()) {
            room = false;
            break;
        }
    }
    // The flag has to go down before the rebuild, or the rebuild would again skip the census and
    // leave head_number_index empty.
    patch_batch_active = 0;
    rebuild_patch_indexes();
    if (!room) {
        // The heads that went in stay, with their indexes; the flag lasts for this run only.
        patch_one_number_per_head = false;
        post_command_line_message("No room to patch heads", true);
        set_activity_holdoff(0);
        return 0;
    }
    if (auto_head_type_groups_on()) create_all_head_type_groups();
    // The extra addresses were set while the batch was running, so their links are refreshed after
    // the indexes are complete.
    if (personality_is_generic_dimmer(p) && x && x[0]) refresh_all_extra_address_links();
    if (auto f = show_hooks().expand_palettes_after_patch) f();
    request_data_windows_redraw();
    patch_one_number_per_head = false;
    set_activity_holdoff(0);
    return last_ok ? s : 0;
}

uint32_t patch_heads_from_text(uint32_t default_channel, uint32_t default_universe) {
    // patch_heads selects each head it places, so clearing the selection first leaves just the new
    // heads selected.
    deselect_all_heads();
    patch_changed = 1;
    if (!current_personality) {
        current_personality = load_head_type_file("generic dimmer");
        if (!current_personality) current_personality = load_head_type_file("generic_dimmer");
        if (!current_personality) {
            post_command_line_message("Choose a personality first", true);
            return 0;
        }
    }
    Personality* p = current_personality;
    const uint32_t total = patch_channel_count();
    uint32_t count = 1, step = std::max<uint32_t>(personality_channel_count(p), p->dmx_offset);
    uint32_t first = next_free_head_number(1);
    uint32_t start = 0;
    bool search = false, have_address = false;
    std::string text = command_line_text;
    // A master type has no use for a count, so a bare entry is read as an address: 101 becomes
    // 1@101.
    if ((p->options & person_master) && text.find('@') == std::string::npos) text = "1@" + text;
    std::string extras;
    if (const size_t star = text.find('*'); star != std::string::npos) {
        const long v = std::atol(text.c_str() + star + 1);
        if (v > 0 && uint32_t(v) <= total) first = static_cast<uint32_t>(v);
        // The number is cut off here so that the address and step below do not see it. A value out
        // of range is ignored and the next free number stays.
        text.resize(star);
    }
    const size_t at = text.find('@');
    const std::string before = text.substr(0, at);
    if (const size_t slash = text.find('/'); slash != std::string::npos)
        step = static_cast<uint32_t>(std::strtoul(text.c_str() + slash + 1, nullptr, 10));
    // A range gives both number and count: 5>8 patches 4 heads from number 5. With nothing in
    // front, >20 just sets the first number to 20.
    if (const size_t gt = before.find('>'); gt != std::string::npos) {
        const uint32_t a = static_cast<uint32_t>(std::strtoul(before.c_str(), nullptr, 10));
        const uint32_t z = static_cast<uint32_t>(std::strtoul(before.c_str() + gt + 1, nullptr, 10));
        if (a > 0 && a < z) {
            first = a;
            count = z - a + 1;
        } else if (gt == 0 && z > 0) {
            first = z;
        }
    } else if (!before.empty() && std::isdigit(static_cast<unsigned char>(before[0]))) {
        const long v = std::atol(before.c_str());
        // In theatre syntax the figure before the @ is the head number, so 12@1 patches one head
        // numbered 12; otherwise it is a count and gives 12 heads.
        if (console_settings.theatre_patch_syntax && at != std::string::npos) {
            if (v > 0) first = static_cast<uint32_t>(v);
        } else {
            count = v < 1 || uint32_t(v) > total ? 1 : static_cast<uint32_t>(v);
        }
    }
    if (p->options & person_master) count = 1;
    if (at != std::string::npos) {
        std::string address = text.substr(at + 1);
        // A plus directly after the @ asks for a search from that address. It is removed first,
        // because the next plus starts the extra addresses: +1+25+40 gives address 1 and extras
        // 25+40.
        if (!address.empty() && address[0] == '+') {
            search = true;
            address.erase(0, 1);
        }
        if (const size_t plus = address.find('+'); plus != std::string::npos) {
            extras = address.substr(plus + 1);
            address.resize(plus);
        }
        const size_t sep = address.find_first_of("-.");
        uint32_t universe = default_universe ? default_universe : 1, channel = 0;
        // The separator must follow one to three characters to split off a universe: 2.10 is
        // universe 2 channel 10, address 522. Without it the whole figure is a channel in the
        // default universe.
        if (sep != std::string::npos && sep >= 1 && sep <= 3) {
            universe = static_cast<uint32_t>(std::strtoul(address.c_str(), nullptr, 10));
            channel = static_cast<uint32_t>(std::strtoul(address.c_str() + sep + 1, nullptr, 10));
        } else {
            channel = static_cast<uint32_t>(std::strtoul(address.c_str(), nullptr, 10));
        }
        // A channel outside 1 to 512 leaves have_address unset, and the default address below is
        // used instead.
        if (universe >= 1 && channel >= 1 && channel <= 512) {
            start = (universe - 1) * 512 + channel;
            have_address = true;
        }
    }
    if (!have_address) {
        start = default_channel;
        // With no address from either side, the search starts at the first channel of the default
        // universe, or at channel 1 if there is none.
        if (start == 0) {
            search = true;
            start = default_universe ? (default_universe - 1) * 512 + 1 : 1;
        }
    }
    // Extra addresses belong to a single head at a fixed address; for a series or a search they
    // are dropped.
    const bool extra_ok = count == 1 && !search;
    return patch_heads(count, start, step, first, search, extra_ok ? extras.c_str() : "");
}

// Loads the type by name and makes it the current one, which it remains afterwards. A universe or
// channel of 0 means not given: universe 3 alone starts at 1025. The address is a lower limit,
// since patch_heads is told to search from there.
uint32_t patch_heads_by_file(const char* name, uint32_t n, uint32_t universe, uint32_t channel, uint32_t first_number) {
    if (!name || !is_plain_file_name(name)) return 0;
    Personality* p = load_head_type_file(name);
    if (!p) return 0;
    current_personality = p;
    uint32_t start = 1;
    if (universe && channel) start = channel + (universe - 1) * 512;
    else if (universe) start = (universe - 1) * 512 + 1;
    else if (channel) start = channel;
    return patch_heads(n, start, 0, first_number, true, "");
}

uint32_t patch_stelmar_server(int32_t entry) {
    uint32_t universe = 0;
    // Whole universes are counted, so a remainder shorter than 512 channels is not considered. The
    // loop counts from 0, hence the + 1 when the universe is passed on.
    const uint32_t universes = patch_channel_count() / 512;
    while (universe < universes && count_universe_unflagged_channels(universe) != 0) ++universe;
    if (universe >= universes) {
        post_command_line_message("No free universes for Stelmar", true);
        return 0;
    }
    const uint32_t number = next_free_head_number(1);
    if (entry != -1) select_media_server_entry(entry);
    last_media_server_entry = -1;
    if (!patch_heads_by_file("media server_stelmar", 1, universe + 1, 1, number)) return 0;
    // An entry registered by this patch takes precedence over the one the caller named; without
    // either, the network part below is skipped.
    const int32_t registered = last_media_server_entry >= 0 ? last_media_server_entry : entry;
    uint32_t address = 0;
    if (registered >= 0 && registered <= 49 && find_network_node_by_name("stelmar", &address) == 1) {
        set_media_server_entry_address(registered, address, true);
        if (media_server_check_connection(registered)) {
            char text[64];
            std::snprintf(text, sizeof text, "Retrieving all thumbnails for server %i", registered + 1);
            post_command_line_message(text, false);
            media_server_request_refresh(registered);
        }
    }
    // The result is the head number and not the address that patch_heads_by_file returns.
    return number;
}

// Patches n pixel map heads, trying the head files in turn until one goes in. Returns the first
// head number, or 0 if none could be patched; a count above 8 is taken as 1, and a count of 0 ends
// in the failure message.
uint32_t patch_pixel_map_heads(uint32_t n, uint32_t number, int32_t entry) {
    if (n > 8) n = 1;
    char name[16];
    if (number) std::snprintf(name, sizeof name, "Pix%u", number);
    else std::snprintf(name, sizeof name, "Pix");
    // The search for a number starts above the thousands of the channel count: 32768 channels give
    // 32001.
    uint32_t head = next_free_head_number(patch_channel_count() / 1000 * 1000 + 1);
    if (head >= 65536) head = 64000;
    static const char* const files[] = {"generic_bitmap_with fx 3", "generic bitmapfx2", "generic_bitmap_with fx 2",
                                        "generic bitmapfx"};
    static const char* const notes[] = {"Patched Pixelmap (v3)", "Patched Pixelmap (v2)", "Patched Pixelmap (v2)",
                                        "Patched Pixelmap (v1)"};
    for (int i = 0; i < 4; ++i) {
        if (entry != -1) select_media_server_entry(entry);
        // A file that is missing or does not fit gives 0 and the next one is tried. The notes run
        // parallel to the file names, so the two lists must keep the same order.
        if (n == 0 || !patch_heads_by_file(files[i], n, 0, 0, head)) continue;
        // Registered after the heads are in, so a failed attempt leaves no entry from this call.
        add_media_server_entry(11, name, n, head, 0);
        show_message(notes[i], false);
        return head;
    }
    show_message("Patch Pixelmap failed", true);
    return 0;
}
