// The HEAD EDITOR's GENERAL view: 91 numbered items of a head type's general data in ten
// sections, each with its label, value text, edit prompt and SET rule.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/cues/head_editor_parts.h"
#include "core/heads/personality.h"
#include "core/heads/personality_counts.h"
#include "core/heads/personality_edit.h"
#include "core/input/command_line_messages.h"
#include "core/programmer/text_helpers.h"
#include "core/show/grid_store.h"
#include "core/show/mapped_heads.h"
// After the core headers: the head type record has a field named like Qt's "slots" keyword.
#include "console/windows/window_records.h"

namespace {

// The ids equal the 0 or 1 that general_item_prompt derives from an option bit, so a flag can be
// looked up as a row directly.
const ValueNameEntry yes_no[] = {{0, "No"}, {1, "Yes"}};
const ValueNameEntry head_kinds[] = {{0, "Yoke"}, {1, "Mirror"}};
// Rows are in display order while the ids follow colour_mix_id and set_colour_mix. RGBW has id 6
// but sits in row 4, so a row number must not be used as an id here.
const ValueNameEntry colour_mixes[] = {{0, "CMY"},  {1, "RGB"},   {2, "HSI"},   {3, "RGBA"},
                                     {6, "RGBW"}, {4, "RGBAW"}, {5, "RGBAWV"}};
// Ids run from 0 to 16 without gaps. An empty entry steps the stored id by one and wraps after 16,
// so an added curve also needs the limit in set_general_item and the check against 17 in
// general_item_value changed.
const ValueNameEntry dimmer_curves[] = {{0, "Linear"},   {1, "Square"},  {2, "Inv S law"}, {3, "S law"},
                                      {4, "User 1"},   {5, "User 2"},  {6, "User 3"},    {7, "User 4"},
                                      {8, "User 5"},   {9, "User 6"},  {10, "User 7"},   {11, "User 8"},
                                      {12, "User 9"},  {13, "User 10"}, {14, "Limit"},   {15, "Offset"},
                                      {16, "Off Nowrap"}};
// As with the dimmer curves, ids are consecutive and the limits 5 in set_general_item and 6 in
// general_item_value are tied to the last row.
const ValueNameEntry framing_types[] = {{0, "None"},
                                      {1, "Key"},
                                      {2, "4 Frames Dual Pos"},
                                      {3, "4 Frames Pos Rot"},
                                      {4, "4 Frames Corners"},
                                      {5, "4 Frames Single Pos"}};
// The ids are option bits, not ordinals. set_general_item masks the chosen id and ORs it straight
// into options, so an id here must match the bit it stands for.
const ValueNameEntry multi_kinds[] = {{0, "None"},           {0x10000, "Duplicate"},     {0x800, "Master"},
                                    {0x100, "Before (old)"}, {0x200, "After (old)"}, {0x400, "Repeat (old)"}};
// The last three ids jump to 0x8000 and above, so moving to the next order has to go by row and
// not by adding one to the id. The row count of 19 is repeated in set_general_item.
const ValueNameEntry head_orders[] = {{0, "Left to right"},
                                    {1, "Top to bottom"},
                                    {2, "Right to left"},
                                    {3, "Top right to bottom"},
                                    {4, "Bottom left to right"},
                                    {5, "Bottom to top"},
                                    {6, "Bottom right to left"},
                                    {7, "Bottom right to top"},
                                    {8, "Left to right snake"},
                                    {9, "Top to bottom snake"},
                                    {10, "Right to left snake"},
                                    {11, "Top right to bottom snake"},
                                    {12, "Bottom left to right snake"},
                                    {13, "Bottom to top snake"},
                                    {14, "Bottom right to left snake"},
                                    {15, "Bottom right to top snake"},
                                    {0x8000, "Col web 125 left"},
                                    {0x8001, "Col web 125 right"},
                                    {0x8002, "BB7"}};
// The highest id, 13, is also the upper bound tested when item 54 is set.
const ValueNameEntry server_types[] = {{0, "None"},        {1, "Generic"},     {2, "Arkaos pre v3.6"}, {3, "Hippo Express"},
                                     {4, "Hippo Stage"}, {5, "CITP MSEX"},   {6, "Catalyst"},        {7, "Mbox"},
                                     {8, "Coolux"},      {9, "Robe DS"},     {10, "Manual"},         {11, "Cv PixMap"},
                                     {12, "Stelmar"},    {13, "CITP Live Feed"}};
// Only the low byte of the head's shape field holds this id, so ids must stay below 256. Row order
// is for display and does not follow the ids.
const ValueNameEntry head_shapes[] = {{0, "None"},         {1, "Yoke Spot"},       {2, "Yoke Wash"},
                                    {3, "Yoke Beam"},    {4, "Yoke LED"},        {6, "Yoke LED Rings"},
                                    {5, "Yoke Matrix"},  {7, "Yoke Multiple Tilts"}, {16, "Box"},
                                    {17, "Scanner"},     {19, "Profile"},        {20, "String"},
                                    {18, "Par64 Long Nose"}, {23, "Par64 Short Nose"}, {22, "Par56 Long Nose"},
                                    {21, "Par56 Short Nose"}, {24, "4 Lite DWE Square"}};
// The clamp, lamp and power ids are each stored in the low four bits of their field, which limits
// them to 0 through 15.
const ValueNameEntry clamp_types[] = {{0, "None"}, {1, "Hook"}, {2, "Half coupler"}, {3, "Omega"}};
// For the six sides the low byte is the side and the next byte the place on it: 0 centre, 1 left,
// 2 right. 0x204 is thus side 4, right. The two yoke rows have no such variants. Clamp, power and
// control panel positions share this table and compare the whole value.
const ValueNameEntry positions[] = {{0, "None"},
                                  {1, "Front centre"},
                                  {0x101, "Front left"},
                                  {0x201, "Front right"},
                                  {2, "Left side centre"},
                                  {0x102, "Left side left"},
                                  {0x202, "Left side right"},
                                  {3, "Back side centre"},
                                  {0x103, "Back side left"},
                                  {0x203, "Back side right"},
                                  {4, "Right side centre"},
                                  {0x104, "Right side left"},
                                  {0x204, "Right side right"},
                                  {5, "Bottom side centre"},
                                  {0x105, "Bottom side left"},
                                  {0x205, "Bottom side right"},
                                  {6, "Top side centre"},
                                  {0x106, "Top side left"},
                                  {0x206, "Top side right"},
                                  {18, "Left yoke"},
                                  {20, "Right yoke"}};
const ValueNameEntry lamp_types[] = {{0, "None"}, {1, "Arc"}, {2, "Incadescent"}, {3, "LED"}};
const ValueNameEntry power_types[] = {{0, "None"}, {1, "Cable"}, {2, "IEC"}, {3, "Powercon"}};
// The ids are already in bits 4 to 7, because the low four bits of the same network field hold the
// port count. They are masked with 0xf0 and compared without a shift.
const ValueNameEntry network_speeds[] = {{0, "10M"}, {0x10, "100M"}, {0x20, "1G"}};
// The ids combine as bits: 3 is the XLR3 pair, 12 the XLR5 pair, and 15 is 3 | 12 for both.
const ValueNameEntry dmx_types[] = {{0, "None"}, {3, "XLR3 in+out"}, {12, "XLR5 in+out"}, {15, "XLR5 and XLR3 in+out"}};

// Expands to two initialisers, the table pointer and its row count, filling the last two fields of
// GeneralItem. It needs a real array: with a pointer, sizeof would give a wrong count.
#define TABLE(t) t, int(sizeof t / sizeof t[0])

// The fixed description of one item. The head's own data is not here; the switches in the
// functions below tie an item number to a Personality field.
struct GeneralItem {
    const char* label;
    const char* prompt;   // null: "Set %s" of the label
    // Compared with prompt_select to decide whether a choice list is offered. Entries of kind 2
    // are the ones that carry a table; the others have a null table and zero rows.
    int kind;
    const ValueNameEntry* table;
    int rows;
};

// Entry 0 is a blank placeholder so that an item number is its own index, which is why 91 items
// need 92 entries. Section headings such as "DMX" at 14 use up a number too. The same numbers
// appear in section_first, in section_count and in each switch below, so inserting a row means
// renumbering them all.
const GeneralItem items[92] = {
    {"", nullptr, 0, nullptr, 0},
    {"Manufacturer Name", "Set manufacturer name (e.g. Keldwyn)", 0, nullptr, 0},
    {"Short Name", "Set head short name (e.g. Mac500)", 0, nullptr, 0},
    {"Mode", "Set mode (e.g. mode 2)", 0, nullptr, 0},
    {"Head Description", "Set head description (e.g. Mac500 mode 4)", 0, nullptr, 0},
    {"Head File Version", nullptr, 0, nullptr, 0},
    {"Head File Save Date", nullptr, 0, nullptr, 0},
    {"ESTA manufacturer ID (hex)", "Set ESTA manufacturer ID (hex)", 0, nullptr, 0},
    {"RDM device model ID (hex)", "Set RDM device model ID (hex)", 0, nullptr, 0},
    {"RDM personality number", "Set RDM personality number", 0, nullptr, 0},
    {"Capture Make", "Set Capture make", 0, nullptr, 0},
    {"Capture Name", "Set Capture name", 0, nullptr, 0},
    {"WYSIWYG Name", "Set WYSIWYG name", 0, nullptr, 0},
    {"Old file name", "Set old file name", 0, nullptr, 0},
    {"DMX", nullptr, 0, nullptr, 0},
    {"Num Of Chans", "Set number of channels", 1, nullptr, 0},
    {"DMX Offset", "Set patch offset (0 = num of channels)", 1, nullptr, 0},
    {"DMX Divby", "Set starting offset (normally 1)", 1, nullptr, 0},
    {"DMX Min", "Set minimum DMX channel", 1, nullptr, 0},
    {"DMX Max", "Set maximum DMX channel", 1, nullptr, 0},
    {"Params", nullptr, 0, nullptr, 0},
    {"Pan Range", "Set pan degrees", 1, nullptr, 0},
    {"Tilt Range", "Set tilt degrees", 1, nullptr, 0},
    {"Pan Invert", "Pan invert", 2, TABLE(yes_no)},
    {"Tilt Invert", "Tilt invert", 2, TABLE(yes_no)},
    {"Pan Speed", "Set max pan speed", 1, nullptr, 0},
    {"Tilt Speed", "Set max tilt speed", 1, nullptr, 0},
    {"Zoom Narrow", "Set narrow zoom angle in degrees", 1, nullptr, 0},
    {"Zoom Wide", "Set wide zoom angle in degrees", 1, nullptr, 0},
    {"Slowest Strobe", "Set slowest strobe rate in Hz", 1, nullptr, 0},
    {"Fastest Strobe", "Set fastest strobe rate in Hz", 1, nullptr, 0},
    {"Slowest Rot Speed", "Set slowest rotation speed in seconds", 1, nullptr, 0},
    {"Fastest Rot Speed", "Set fastest rotation speed in seconds", 1, nullptr, 0},
    {"Options", nullptr, 0, nullptr, 0},
    {"Mov Head", "Set head type", 2, TABLE(head_kinds)},
    {"Colour Mix", "Set colour mix type", 2, TABLE(colour_mixes)},
    {"Dimmer Curve", "Set Dimmer Curve", 2, TABLE(dimmer_curves)},
    {"Framing Type", "Set Framing type", 2, TABLE(framing_types)},
    {"Virtual Chans", "Set virtual channels", 2, TABLE(yes_no)},
    {"Virtual Dim", "Set virtual dimmer", 2, TABLE(yes_no)},
    {"CvTrack", "Set CvTrack", 2, TABLE(yes_no)},
    {"Multi", nullptr, 0, nullptr, 0},
    {"Multiple heads type", "Set multiple heads type", 2, TABLE(multi_kinds)},
    {"Number of elements", "Set num of heads", 1, nullptr, 0},
    {"Width", "Set width of heads", 1, nullptr, 0},
    {"Height", "Set height of heads", 1, nullptr, 0},
    {"Order", "Set order of heads", 2, TABLE(head_orders)},
    {"Custom elements", "Set num of custom elements", 1, nullptr, 0},
    {"Additional head manufacturer", "Set additional head manufacturer", 0, nullptr, 0},
    {"Additional head short name", "Set additional head short name", 0, nullptr, 0},
    {"Additional head mode", "Set additional head mode", 0, nullptr, 0},
    {"Additional head old patch name", "Set additional head file name", 0, nullptr, 0},
    {"Additional head num of chans", "Set num of chans for additional head", 1, nullptr, 0},
    {"Media", nullptr, 0, nullptr, 0},
    {"Server Type", "Select media server type", 2, TABLE(server_types)},
    {"Server Version", nullptr, 1, nullptr, 0},
    {"Head no index", nullptr, 1, nullptr, 0},
    {"Num of layers", nullptr, 1, nullptr, 0},
    {"Options", nullptr, 1, nullptr, 0},
    {"Physical", nullptr, 0, nullptr, 0},
    {"Shape", "Select head shape", 2, TABLE(head_shapes)},
    {"Base width", "Set base width - dege heads tilts towards (mm)", 0, nullptr, 0},
    {"Base depth", "Set base depth - edge head tilts parallel to (mm)", 0, nullptr, 0},
    {"Base height", "Set base height (mm)", 0, nullptr, 0},
    {"Head width", "Set head width (mm)", 0, nullptr, 0},
    {"Head height", "Set head height (mm)", 0, nullptr, 0},
    {"Opening width", "Set opening width (mm)", 0, nullptr, 0},
    {"Total height", "Set head total height inc base and head vertical (mm)", 0, nullptr, 0},
    {"Weight", "Set weight in Kg", 0, nullptr, 0},
    {"Clamp type", "Select clamp type", 2, TABLE(clamp_types)},
    {"Clamp position", "Select clamp position", 2, TABLE(positions)},
    {"Lamp", nullptr, 0, nullptr, 0},
    {"Lamp type", "Select lamp type", 2, TABLE(lamp_types)},
    {"Min lumens", "Min lumens lower power mode", 0, nullptr, 0},
    {"Max lumens", "Max lumens full power", 0, nullptr, 0},
    {"Power type", "Select power connector type", 2, TABLE(power_types)},
    {"Power out", "Power out connector", 2, TABLE(yes_no)},
    {"Power position", "Select power socket/cable position", 2, TABLE(positions)},
    {"Min voltage", "Set min voltage accepted (V)", 0, nullptr, 0},
    {"Max voltage", "Set max voltage accepted (V)", 0, nullptr, 0},
    {"Min current", "Set min current draw (A)", 0, nullptr, 0},
    {"Max current", "Set max current draw (A)", 0, nullptr, 0},
    {"Controls", nullptr, 0, nullptr, 0},
    {"Num Network ports", "Number of network ports", 0, nullptr, 0},
    {"Network speed", "Select network port speed", 2, TABLE(network_speeds)},
    {"DMX type", "Select DMX port connectors", 2, TABLE(dmx_types)},
    {"RDM supported", "RDM support", 2, TABLE(yes_no)},
    {"Controls position", "Select control panel position", 2, TABLE(positions)},
    {"Filters", nullptr, 0, nullptr, 0},
    {"Live", "Professional live head", 2, TABLE(yes_no)},
    {"Club", "Club /disco head", 2, TABLE(yes_no)},
    {"Film/TV", "Film / TV head", 2, TABLE(yes_no)},
};

// First item and item count of each section, skipping the heading rows. Section 2 starts at 21
// with 12 items, so it ends at 32, and 33 is the next heading. Section 10 is empty, and section 11
// spans all 91 items with the headings included.
constexpr int section_first[12] = {1, 15, 21, 34, 42, 54, 60, 72, 83, 89, 0, 1};
constexpr int section_count[12] = {13, 5, 12, 7, 11, 5, 11, 10, 5, 3, 0, 91};

// True for the kinds that have an element layout. A head with only the master bit gives false, so
// its items 43 to 47 show blank and ignore entries.
bool multi_element(const Personality* p) {
    return (p->options & (person_elements_before | person_elements_after | person_repeat | person_duplicate)) != 0;
}
// The three kinds whose element count may be typed in item 43. Duplicate is left out because its
// count is set in View Chans.
bool old_multi(const Personality* p) {
    return (p->options & (person_elements_before | person_elements_after | person_repeat)) != 0;
}

// Turns the mixing bits into an id of the colour_mixes table; set_colour_mix does the reverse. The
// tests are ordered: HSI wins over RGB, and without either the result is 0 (CMY) whatever the
// amber and white bits say. UV counts only beside both amber and white, so RGB with amber and UV
// gives 3 (RGBA).
int colour_mix_id(const Personality* p) {
    const uint32_t o = p->options;
    if (o & person_hsi_mixing) return 2;
    if (!(o & person_rgb_mixing)) return 0;
    const bool a = o & person_amber_mix, w = o & person_white_mix, v = p->options2 & person2_uv_mix;
    if (a && w) return v ? 5 : 4;
    if (a) return 3;
    if (w) return 6;
    return 1;
}

// Clears all mixing bits first, so nothing of the former mix survives. UV is in options2 and needs
// its own clearing. Id 5 sets RGB, amber and white in options and UV in options2; id 0 or an
// unknown id leaves everything clear, which reads back as CMY.
void set_colour_mix(Personality* p, int id) {
    p->options &= ~(person_rgb_mixing | person_hsi_mixing | person_amber_mix | person_white_mix);
    p->options2 &= ~person2_uv_mix;
    switch (id) {
    case 1: p->options |= person_rgb_mixing; break;
    case 2: p->options |= person_hsi_mixing; break;
    case 3: p->options |= person_rgb_mixing | person_amber_mix; break;
    case 4: p->options |= person_rgb_mixing | person_amber_mix | person_white_mix; break;
    case 5:
        p->options |= person_rgb_mixing | person_amber_mix | person_white_mix;
        p->options2 |= person2_uv_mix;
        break;
    case 6: p->options |= person_rgb_mixing | person_white_mix; break;
    default: break;
    }
}

// Tests single bits in a fixed order instead of looking up the table, so a head with more than one
// kind bit still gets a name: before and master together show as "Before (old)". The strings
// repeat those in multi_kinds.
const char* multi_kind_name(const Personality* p) {
    const uint32_t o = p->options;
    if (o & person_elements_before) return "Before (old)";
    if (o & person_elements_after) return "After (old)";
    if (o & person_repeat) return "Repeat (old)";
    if (o & person_master) return "Master";
    if (o & person_duplicate) return "Duplicate";
    return "None";
}

// Only tells reserved ids from the rest; there is no list of makers here. 0x7ff5 gives "ESTA
// Reserved", 0x1234 gives "Unknown".
const char* esta_name(uint16_t id) {
    if (id == 0 || id == 0xffff || (id >= 0x7ff0 && id <= 0x7fff)) return "ESTA Reserved";
    return "Unknown";
}

const char* yes(bool b) { return b ? "Yes" : "No"; }

// Stores typed text in a fixed field. The text is first cut to the given number of characters in a
// local buffer, then cleaned of path characters if asked, and only then written to the field. The
// field size is a second limit, and the result is always terminated.
void name_text(char* field, size_t size, const char* text, int cut, bool path_chars) {
    char buffer[200];
    std::snprintf(buffer, sizeof buffer, "%.*s", cut, text);
    // Names end up in head file names: no folder separators or the name parts' underscore.
    if (path_chars) dashes_for_path_chars(buffer);
    std::snprintf(field, size, "%s", buffer);
}

// Sets or clears the bits of the mask and leaves the rest of the word as they were, which matters
// because many items share one options word.
void bit(uint32_t& word, uint32_t mask, bool on) { word = on ? word | mask : word & ~mask; }

// The text with a trailing apostrophe read in inches (or pounds): the factor applied.
float read_imperial(const TypedValue& t, float factor) {
    // Works on a copy, as the apostrophe has to be cut off before the number is read.
    char text[200];
    std::snprintf(text, sizeof text, "%s", t.text);
    const size_t n = std::strlen(text);
    // The length test comes first: with empty text, n - 1 would index outside the buffer.
    if (n && text[n - 1] == '\'') {
        text[n - 1] = 0;
        // An entry of 10' for a length is 10 * 25.4 = 254 mm; the same entry for the weight is 10
        // * 0.453592, about 4.54 kg. Text that holds no number gives 0.
        return float(std::atof(text)) * factor;
    }
    // Without the apostrophe the number is already metric and is returned unscaled.
    return t.number;
}

}  // namespace

// An unknown section gives 0 here and a count of 0 below, so a loop over its items does nothing. A
// negative number turns into a large unsigned one and fails the same test.
int general_section_first_item(uint16_t section) { return section < 12 ? section_first[section] : 0; }
int general_section_item_count(uint16_t section) { return section < 12 ? section_count[section] : 0; }
// Item 0 and numbers outside the table give an empty string, never null. A heading's number gives
// its title.
const char* general_item_label(int item) { return item >= 1 && item <= 91 ? items[item].label : ""; }

// Formats one item of the head as text. The size must be at least 1, because the first byte is
// written before anything else. A number without a case is harmless, since items[k] is read only
// from cases that show a table name.
void general_item_value(const Personality* p, int k, char* out, size_t size) {
    // Whatever writes nothing further stays blank: headings, items that do not apply to this kind
    // of head, and out of range curve or framing values.
    out[0] = 0;
    auto put = [&](const char* format, auto... values) { std::snprintf(out, size, format, values...); };
    // Looks the value up in the table attached to item k, so it may be called only from cases
    // whose entry in items has a table.
    auto table = [&](int32_t value) {
        format_value_table_name(out, size, items[k].table, uint16_t(items[k].rows), value);
    };
    // Two separate conditions: the first gates the element layout in items 43 to 47, the second
    // the additional head in items 48 to 52.
    const bool multi = multi_element(p), two_part = personality_is_two_part(p);
    switch (k) {
    // The display stops at 40 characters although set_general_item stores up to 49, so a long name
    // is shown cut but kept whole.
    case 1: put("%.*s", 40, p->manufacturer); break;
    case 2: put("%s", p->short_name); break;
    case 3: put("%.*s", 40, p->mode); break;
    case 4: put("%.*s", 40, p->description); break;
    case 5:
        // This option bit decides how the version is shown: version 3 is "3" with the bit set and
        // "User(3)" without it.
        if (p->options & 0x40000000u) put("%i", int(p->file_version));
        else put("User(%i)", int(p->file_version));
        break;
    case 6: {
        // The date goes through an unsigned 32-bit type so that, with a 64-bit time_t, values past
        // 0x7fffffff stay positive.
        const time_t t = time_t(uint32_t(p->save_date));
        char text[64] = "";
        // ctime_r ends its text with a newline, which would break the single-line display, so the
        // text is cut there. If it fails, the text stays empty.
        if (ctime_r(&t, text)) text[std::strcspn(text, "\n")] = 0;
        put("%s", text);
        break;
    }
    case 7: put("%04X [%.20s]", unsigned(p->esta_manufacturer_id), esta_name(p->esta_manufacturer_id)); break;
    case 8: put("%04X", unsigned(p->rdm_model_id)); break;
    case 9: put("%i", int(p->rdm_personality)); break;
    case 10: put("%.*s", 40, p->capture_make); break;
    case 11: put("%.*s", 40, p->capture_name); break;
    case 12: put("%.*s", 40, p->wysiwyg_name); break;
    case 13: put("%.*s", 40, p->old_file_name); break;
    case 15: put("%i", int(p->channel_count)); break;
    case 16: put("%i", int(p->dmx_offset)); break;
    case 17: put("%03d", int(p->dmx_divby)); break;
    case 18: put("%03d", int(p->dmx_min)); break;
    case 19: put("%03d", int(p->dmx_max)); break;
    case 21: put("%i deg", int(p->pan_range)); break;
    case 22: put("%i deg", int(p->tilt_range)); break;
    case 23: put("%s", yes(p->options2 & person2_pan_invert)); break;
    case 24: put("%s", yes(p->options2 & person2_tilt_invert)); break;
    case 25: put("%2.2f s", double(p->pan_speed)); break;
    case 26: put("%2.2f s", double(p->tilt_speed)); break;
    case 27: put("%2.2f deg", double(p->zoom_narrow)); break;
    case 28: put("%2.2f deg", double(p->zoom_wide)); break;
    case 29: put("%2.2f Hz", double(p->strobe_slow)); break;
    case 30: put("%2.2f Hz", double(p->strobe_fast)); break;
    case 31: put("%2.2f s", double(p->rot_speed_slow)); break;
    case 32: put("%2.2f s", double(p->rot_speed_fast)); break;
    case 34: put("%s", (p->options & person_moving_yoke) ? "Yoke" : "Mirror"); break;
    case 35:
        // Built from the bits, not looked up: a base name, then one letter for each extra emitter,
        // so RGB with amber, white and UV reads "RGBAWV". Here the letters do not depend on the
        // base, unlike in colour_mix_id.
        put("%s%s%s%s", (p->options & person_hsi_mixing) ? "HSI" : (p->options & person_rgb_mixing) ? "RGB" : "CMY",
            (p->options & person_amber_mix) ? "A" : "", (p->options & person_white_mix) ? "W" : "",
            (p->options2 & person2_uv_mix) ? "V" : "");
        break;
    // The table has 17 rows with ids 0 to 16; a stored value beyond that is left blank.
    case 36: if (p->dimmer_curve < 17) table(p->dimmer_curve); break;
    case 37: if (p->framing_type < 6) table(p->framing_type); break;
    case 38: put("%s", yes(p->options & person_virtual_channels)); break;
    case 39: put("%s", yes(p->options2 & person2_virtual_dimmer)); break;
    case 40: put("%s", yes(p->options & person_tracking)); break;
    case 42: put("%s", multi_kind_name(p)); break;
    case 43: if (multi) put("%i", int(p->element_count)); break;
    case 44: if (multi) put("%i", int(p->grid_width)); break;
    case 45: if (multi) put("%i", int(p->grid_height)); break;
    case 46: if (multi) table(p->element_order); break;
    case 47: if (multi) put("%i", int(p->element_entry_count)); break;
    case 48: if (two_part) put("%.*s", 40, p->other_manufacturer); break;
    case 49: if (two_part) put("%.*s", 40, p->other_short_name); break;
    case 50: if (two_part) put("%.*s", 40, p->other_mode); break;
    case 51: if (two_part) put("%.*s", 40, p->other_file_name); break;
    case 52: if (two_part) put("%i", int(p->part_channels)); break;
    case 54: table(p->media_server_type); break;
    case 55: put("%i", int(p->media_server_version)); break;
    case 56: put("%i", int(p->media_head_number_index)); break;
    case 57: put("%i", int(p->media_layer_count)); break;
    case 58: put("%i", int(p->media_options)); break;
    case 60: table(int32_t(p->shape & 0xff)); break;
    case 61: case 62: case 63: case 64: case 65: case 66: case 67: {
        // The order must follow items 61 to 67, since k - 61 is the index: item 64 picks index 3,
        // the head width. Sizes are kept in millimetres and inches are only worked out for
        // display, so 100 mm shows as "100 mm (3.94 inches)".
        const int16_t mm[7] = {p->base_width, p->base_depth, p->base_height, p->head_width,
                               p->head_height, p->opening_width, p->total_height};
        put("%i mm (%2.2f inches)", int(mm[k - 61]), mm[k - 61] * 0.03937);
        break;
    }
    // The weight is stored in kilograms; 10 shows as "10.00 Kg (22.05 lb)".
    case 68: put("%2.2f Kg (%2.2f lb)", double(p->weight), double(p->weight) * 2.20462); break;
    case 69: table(int32_t(p->clamp_type & 0xf)); break;
    case 70: table(int32_t(p->clamp_position)); break;
    case 72: table(int32_t(p->lamp_type & 0xf)); break;
    case 73: put("%i", int(p->min_lumens)); break;
    case 74: put("%i", int(p->max_lumens)); break;
    case 75: table(int32_t(p->power_type & 0xf)); break;
    // Bit 0x10 of the power type is the power out flag, kept apart from the connector id in the
    // low four bits.
    case 76: put("%s", yes(p->power_type & 0x10)); break;
    case 77: table(int32_t(p->power_position)); break;
    case 78: put("%i V", int(p->min_voltage)); break;
    case 79: put("%i V", int(p->max_voltage)); break;
    // Currents are stored as whole milliamps: 1500 shows as "1.50 A".
    case 80: put("%2.2f A", p->min_current / 1000.0); break;
    case 81: put("%2.2f A", p->max_current / 1000.0); break;
    // One field holds two items: 0x12 means 2 ports at 100M.
    case 83: put("%i", int(p->network & 0xf)); break;
    case 84: table(int32_t(p->network & 0xf0)); break;
    case 85: table(int32_t(p->dmx_connectors & 0xf)); break;
    // The RDM flag shares its field with the DMX connector id, which takes only the low four bits.
    case 86: put("%s", yes(p->dmx_connectors & 0x100)); break;
    case 87: table(int32_t(p->controls_position)); break;
    case 89: put("%s", yes(p->filters & 1)); break;
    case 90: put("%s", yes(p->filters & 2)); break;
    case 91: put("%s", yes(p->filters & 4)); break;
    default: break;
    }
}

// Prepares the edit prompt for an item. It returns 0 and touches no output for a number outside 1
// to 91, otherwise 1, even for a heading. The prompt and text buffers must each hold 200 bytes.
// The text is filled only for the items listed below, and list, count and choice only for select
// items, so the caller must give them usable starting values.
int general_item_prompt(const Personality* p, int k, int* kind, char* prompt, const SelectChoice** list, int* count,
                        int* choice, char* text) {
    if (k < 1 || k > 91) return 0;
    const GeneralItem& g = items[k];
    if (g.prompt) std::snprintf(prompt, 200, "%s", g.prompt);
    else std::snprintf(prompt, 200, "Set %s", g.label);
    *kind = g.kind;
    // The present text is offered whole, not cut to the 40 characters shown in the view. Items
    // with no case here, such as the manufacturer name, leave the caller's text as it was.
    switch (k) {
    case 4: std::snprintf(text, 200, "%s", p->description); break;
    case 10: std::snprintf(text, 200, "%s", p->capture_make); break;
    case 11: std::snprintf(text, 200, "%s", p->capture_name); break;
    case 12: std::snprintf(text, 200, "%s", p->wysiwyg_name); break;
    case 13: std::snprintf(text, 200, "%s", p->old_file_name); break;
    case 48: std::snprintf(text, 200, "%s", p->other_manufacturer); break;
    case 49: std::snprintf(text, 200, "%s", p->other_short_name); break;
    case 50: std::snprintf(text, 200, "%s", p->other_mode); break;
    case 51: std::snprintf(text, 200, "%s", p->other_file_name); break;
    default: break;
    }
    // Items that are typed in are complete at this point; the rest deals with the choice list.
    if (g.kind != prompt_select) return 1;
    *list = offered_choices(g.table, g.rows);
    *count = g.rows;
    // Collects the present value as a table id, which is then turned into a row index for the
    // choice. For colour mix RGBW the id is 6 and the row is 4.
    int32_t current = 0;
    switch (k) {
    case 23: current = (p->options2 & person2_pan_invert) != 0; break;
    case 24: current = (p->options2 & person2_tilt_invert) != 0; break;
    // Reversed against the flag, because Yoke is id 0 in head_kinds and Mirror is id 1.
    case 34: current = (p->options & person_moving_yoke) ? 0 : 1; break;
    case 35: current = colour_mix_id(p); break;
    case 36: current = p->dimmer_curve; break;
    case 37: current = p->framing_type; break;
    case 38: current = (p->options & person_virtual_channels) != 0; break;
    case 39: current = (p->options2 & person2_virtual_dimmer) != 0; break;
    case 40: current = (p->options & person_tracking) != 0; break;
    // The masked option bits are themselves the ids of multi_kinds, so no translation is needed.
    case 42: current = int32_t(p->options & (person_multi_head_kinds)); break;
    case 46: current = p->element_order; break;
    case 54: current = p->media_server_type; break;
    case 60: current = int32_t(p->shape & 0xff); break;
    case 69: current = int32_t(p->clamp_type & 0xf); break;
    case 70: current = int32_t(p->clamp_position); break;
    case 72: current = int32_t(p->lamp_type & 0xf); break;
    case 75: current = int32_t(p->power_type & 0xf); break;
    case 76: current = (p->power_type & 0x10) != 0; break;
    case 77: current = int32_t(p->power_position); break;
    // Masked but not shifted, since the ids of network_speeds are 0x00, 0x10 and 0x20.
    case 84: current = int32_t(p->network & 0xf0); break;
    case 85: current = int32_t(p->dmx_connectors & 0xf); break;
    case 86: current = (p->dmx_connectors & 0x100) != 0; break;
    case 87: current = int32_t(p->controls_position); break;
    // Items 89, 90 and 91 map to bits 0, 1 and 2, the same bits that general_item_value tests as
    // 1, 2 and 4.
    case 89: case 90: case 91: current = (p->filters >> (k - 89)) & 1; break;
    default: break;
    }
    *choice = find_value_table_index(g.table, uint16_t(g.rows), current);
    return 1;
}

// Applies a typed or chosen entry to one item. The id is only passed on for refreshing the soft
// buttons. The result is 0 only when a channel count change is refused for a patched head; an
// entry that is ignored as out of range or not applicable still returns 1.
int set_general_item(int id, Personality* p, int k, const TypedValue& t) {
    // Read before any change; items 16 and 19 use it to judge or work out their DMX numbers.
    const uint16_t total = personality_channel_count(p);
    const int32_t v = t.value;
    const bool multi = multi_element(p), two_part = personality_is_two_part(p);
    // Passes on the accepted letters and the present state. The two invert items call typed_flag
    // themselves with "Y" alone.
    auto flag_sy = [&](bool current) { return typed_flag(t, "SY", current); };
    switch (k) {
    // The first three items have path characters replaced because they become part of head file
    // names. Changing them also marks the head index as stale, so the flag has to stay with the
    // assignment.
    case 1: name_text(p->manufacturer, sizeof p->manufacturer, t.text, 49, true); head_index_stale = true; break;
    case 2: name_text(p->short_name, sizeof p->short_name, t.text, 15, true); head_index_stale = true; break;
    case 3: name_text(p->mode, sizeof p->mode, t.text, 49, true); head_index_stale = true; break;
    // The description is not part of a file name, so its characters are kept as typed, and the
    // head index is left alone.
    case 4: name_text(p->description, sizeof p->description, t.text, 49, false); break;
    case 7: case 8: {
        unsigned short hex = 0;
        // At most four hex digits are read, so "12345" gives 0x1234. Reading into a local first
        // means that text which is not hex leaves the stored id unchanged.
        if (std::sscanf(t.text, "%04hx", &hex) == 1) (k == 7 ? p->esta_manufacturer_id : p->rdm_model_id) = hex;
        break;
    }
    case 9: {
        short n = 0;
        // The %hi format picks the base from the prefix: "12" is decimal, "0x12" is hex and "012"
        // is octal, giving 10. Text without a number changes nothing.
        if (std::sscanf(t.text, "%hi", &n) == 1) p->rdm_personality = uint16_t(n);
        break;
    }
    case 10: name_text(p->capture_make, sizeof p->capture_make, t.text, 49, false); head_index_stale = true; break;
    case 11: name_text(p->capture_name, sizeof p->capture_name, t.text, 49, false); head_index_stale = true; break;
    case 12:
        // Clearing an empty name offers the one the last visualiser patch could not find.
        if (t.text[0] == 0 && p->wysiwyg_name[0] == 0 && last_unmatched_vis_personality[0])
            name_text(p->wysiwyg_name, sizeof p->wysiwyg_name, last_unmatched_vis_personality, 49, false);
        else
            name_text(p->wysiwyg_name, sizeof p->wysiwyg_name, t.text, 49, false);
        head_index_stale = true;
        break;
    case 13: name_text(p->old_file_name, sizeof p->old_file_name, t.text, 49, false); break;
    case 15:
        // Checked before the value is even looked at, so a patched head gets the message for every
        // entry.
        if (head_type_patched(p)) {
            post_command_line_message("Can't change num of chans when patched.", true);
            return 0;
        }
        // An empty entry or a number outside 0 to 511 leaves the head as it is.
        if (t.empty || v < 0 || v > 511) break;
        // The resize can fail; then the cursor, the DMX maximum and the index flag must all stay
        // untouched.
        if (!set_personality_channel_count(p, uint16_t(v))) break;
        head_editor_forget_cursor();
        // Keeps the last start address low enough for the head to end within 512 channels. With 20
        // channels and a maximum of 500, 520 is over 513, so the maximum becomes 493, and 493 + 20
        // - 1 = 512. A smaller head does not raise it again.
        if (v + p->dmx_max > 513) p->dmx_max = uint16_t(513 - v);
        head_index_stale = true;
        head_editor_soft_buttons(id);
        break;
    // Only an offset larger than the channel count is kept; anything else becomes 0, which stands
    // for the channel count itself. For a 20 channel head 25 is stored, while 20 or 600 give 0.
    case 16: p->dmx_offset = uint16_t(v > total && v <= 511 ? v : 0); break;
    // An entry out of range falls back to the normal starting offset of 1.
    case 17: p->dmx_divby = uint16_t(v >= 1 && v <= 511 ? v : 1); break;
    case 18: p->dmx_min = uint16_t(v >= 1 && v <= 511 ? v : 1); break;
    // An entry out of range falls back to the highest start address at which the whole head fits:
    // 493 for 20 channels.
    case 19: p->dmx_max = uint16_t(v >= 1 && v <= 511 ? v : 513 - total); break;
    case 21: p->pan_range = uint16_t(v); break;
    case 22: p->tilt_range = uint16_t(v); break;
    case 23: bit(p->options2, person2_pan_invert, typed_flag(t, "Y", p->options2 & person2_pan_invert)); break;
    case 24: bit(p->options2, person2_tilt_invert, typed_flag(t, "Y", p->options2 & person2_tilt_invert)); break;
    case 25: p->pan_speed = t.number; break;
    case 26: p->tilt_speed = t.number; break;
    case 27: p->zoom_narrow = t.number; break;
    case 28: p->zoom_wide = t.number; break;
    case 29: p->strobe_slow = t.number; break;
    case 30: p->strobe_fast = t.number; break;
    case 31: p->rot_speed_slow = t.number; break;
    case 32: p->rot_speed_fast = t.number; break;
    case 34: {
        const char c = t.text[0];
        // An empty entry toggles. Otherwise the first character decides: '0' is the id of Yoke in
        // head_kinds, and Y or H in either case also mean a moving head. Anything else, such as
        // '1', selects Mirror.
        const bool on = t.empty ? !(p->options & person_moving_yoke) : c == 'Y' || c == 'y' || c == 'H' || c == 'h' || c == '0';
        bit(p->options, person_moving_yoke, on);
        break;
    }
    case 35: {
        static const int order[7] = {0, 1, 2, 3, 4, 5, 6};
        int next = 0;
        if (t.empty) {
            // An empty entry steps through the ids, not the display rows, and wraps: 5 (RGBAWV)
            // goes to 6 (RGBW), then back to 0 (CMY).
            next = order[(colour_mix_id(p) + 1) % 7];
        } else {
            const char c = t.text[0];
            next = c == '1' || c == 'I' || c == 'i' || c == 'Y' || c == 'y' ? 1 : (c >= '2' && c <= '6') ? c - '0' : 0;
        }
        set_colour_mix(p, next);
        refresh_all_grids();
        break;
    }
    case 36: {
        // An empty entry moves to the next curve. Stepping past 16, or typing a number outside the
        // table, gives 0 (Linear).
        const int n = t.empty ? p->dimmer_curve + 1 : v;
        p->dimmer_curve = uint16_t(n > 16 || n < 0 ? 0 : n);
        break;
    }
    case 37: {
        // Works like the dimmer curve, with 5 as the last framing type before it wraps to 0
        // (None).
        const int n = t.empty ? p->framing_type + 1 : v;
        p->framing_type = uint16_t(n > 5 || n < 0 ? 0 : n);
        break;
    }
    case 38: bit(p->options, person_virtual_channels, flag_sy(p->options & person_virtual_channels)); break;
    case 39: bit(p->options2, person2_virtual_dimmer, flag_sy(p->options2 & person2_virtual_dimmer)); break;
    case 40: bit(p->options, person_tracking, flag_sy(p->options & person_tracking)); break;
    case 42: {
        // All the bits that make up the multiple heads type. They are replaced as one group, so
        // choosing a kind removes the former one.
        constexpr uint32_t kinds = 0xf00 | person_duplicate;
        uint32_t next = uint32_t(v);
        if (t.empty) {
            static const uint32_t steps[6] = {0, person_elements_before, person_elements_after, person_repeat,
                                              person_master, person_duplicate};
            // If the present bits match no single step, for instance with two kinds set, this
            // stays 0 and the next step is person_elements_before.
            int at = 0;
            const uint32_t now = p->options & kinds;
            for (int s = 0; s < 6; ++s)
                if (steps[s] == now) at = s;
            // Steps through none, before, after, repeat, master and duplicate, then back to none.
            next = steps[(at + 1) % 6];
        }
        // Both sides are masked: the other options keep their values, and stray bits in a typed
        // number cannot reach them.
        p->options = (p->options & ~kinds) | (next & kinds);
        head_editor_soft_buttons(id);
        break;
    }
    case 43:
        // For a duplicate head the count is not editable here and the user is told where it is
        // set. For the old kinds it is stored; for a master or single head the entry is dropped
        // without a message.
        if (p->options & person_duplicate) {
            show_message("Number of elements is set by Element nums in View Chans", true);
        } else if (old_multi(p) && v >= 0 && v <= 511) {
            p->element_count = uint16_t(v);
        }
        break;
    case 44: if (multi && v >= 0 && v <= 511) p->grid_width = uint16_t(v); break;
    case 45: if (multi && v >= 0 && v <= 511) p->grid_height = uint16_t(v); break;
    case 46:
        if (!multi) break;
        if (t.empty) {
            // Steps by table row because the ids have a gap: after id 15 comes 0x8000, and after
            // the last row the first follows again.
            const int at = find_value_table_index(head_orders, 19, p->element_order);
            p->element_order = uint16_t(head_orders[(at + 1) % 19].id);
        } else {
            p->element_order = uint16_t(v);
        }
        break;
    case 47:
        if (multi && v >= 0 && v <= 511) {
            // Goes through the resize function instead of assigning element_entry_count, as the
            // entries themselves have to change along with their number. The cursor is dropped
            // afterwards, as it is after a channel count change.
            resize_personality_elements(p, uint16_t(v));
            head_editor_forget_cursor();
            head_editor_soft_buttons(id);
        }
        break;
    // The additional head's names are ignored unless the head has two parts. They are stored
    // without replacing path characters, unlike the head's own names in items 1 to 3.
    case 48: if (two_part) name_text(p->other_manufacturer, sizeof p->other_manufacturer, t.text, 49, false); break;
    case 49: if (two_part) name_text(p->other_short_name, sizeof p->other_short_name, t.text, 15, false); break;
    case 50: if (two_part) name_text(p->other_mode, sizeof p->other_mode, t.text, 49, false); break;
    case 51: if (two_part) name_text(p->other_file_name, sizeof p->other_file_name, t.text, 49, false); break;
    case 52: if (two_part && v >= 0 && v <= 511) p->part_channels = uint16_t(v); break;
    case 54: if (v >= 0 && v <= 13) p->media_server_type = uint16_t(v); break;
    case 55: p->media_server_version = uint16_t(v); break;
    case 56: p->media_head_number_index = uint16_t(v); break;
    case 57: p->media_layer_count = uint16_t(v); break;
    case 58: p->media_options = uint32_t(v); break;
    // Replaces only the low byte and keeps the upper bits of the shape field. The clamp, lamp and
    // power types below do the same with their low four bits.
    case 60: p->shape = (p->shape & ~0xffu) | (uint32_t(v) & 0xff); break;
    case 61: case 62: case 63: case 64: case 65: case 66: case 67: {
        // Pointers in the same order as the list in general_item_value; the two must stay in step.
        // The converted size is cut to whole millimetres, so 4' is 101.6 and is stored as 101.
        int16_t* mm[7] = {&p->base_width, &p->base_depth, &p->base_height, &p->head_width,
                          &p->head_height, &p->opening_width, &p->total_height};
        *mm[k - 61] = int16_t(read_imperial(t, 25.4f));
        break;
    }
    case 68: p->weight = read_imperial(t, 0.453592f); break;
    case 69: p->clamp_type = (p->clamp_type & ~0xfu) | (uint32_t(v) & 0xf); break;
    case 70: p->clamp_position = uint32_t(v); break;
    case 72: p->lamp_type = (p->lamp_type & ~0xfu) | (uint32_t(v) & 0xf); break;
    case 73: p->min_lumens = uint32_t(v); break;
    case 74: p->max_lumens = uint32_t(v); break;
    case 75: p->power_type = (p->power_type & ~0xfu) | (uint32_t(v) & 0xf); break;
    // Changes only bit 0x10, so the connector type chosen in item 75 is kept, just as item 75
    // keeps this flag.
    case 76: bit(p->power_type, 0x10, flag_sy(p->power_type & 0x10)); break;
    case 77: p->power_position = uint32_t(v); break;
    case 78: p->min_voltage = uint32_t(v); break;
    case 79: p->max_voltage = uint32_t(v); break;
    // Typed in amps and stored in milliamps: 1.5 becomes 1500.
    case 80: p->min_current = uint32_t(t.number * 1000); break;
    case 81: p->max_current = uint32_t(t.number * 1000); break;
    // Replaces only the port count and keeps the speed: entering 4 turns 0x12 into 0x14.
    case 83: p->network = (p->network & ~0xfu) | (uint32_t(v) & 0xf); break;
    case 84: p->network = (p->network & ~0xf0u) | uint32_t(v); break;
    case 85: p->dmx_connectors = (p->dmx_connectors & ~0xfu) | (uint32_t(v) & 0xf); break;
    case 86: bit(p->dmx_connectors, 0x100, flag_sy(p->dmx_connectors & 0x100)); break;
    case 87: p->controls_position = uint32_t(v); break;
    case 89: case 90: case 91: {
        // Item 91 gives 1 << 2 = 4, the same bit that the value and prompt code read for it. A
        // changed filter also marks the head index as stale.
        const uint32_t mask = 1u << (k - 89);
        bit(p->filters, mask, flag_sy(p->filters & mask));
        head_index_stale = true;
        break;
    }
    // Items that are only displayed, such as the file version and save date, and the headings end
    // up here unchanged.
    default: break;
    }
    return 1;
}
