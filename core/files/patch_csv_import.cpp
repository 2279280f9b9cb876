/*
 * Imports a patch list from a CSV file. The first line decides the separator and the kind of list,
 * and the header cells become column codes that steer the reading of each later line into a Row.
 * Two passes run before the patching, because the slots of universe names and the unit of the
 * positions depend on all rows. Each row then finds a start channel and a head type, is patched if
 * the start is free, and has its layout position set last. A row that cannot be patched is passed
 * over and the import goes on.
 */
#include "core/files/patch_csv_import.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QFile>
#include <QTextStream>

// Qt's keyword macro would eat the head type's sub-head table.
#undef slots

#include "core/files/fixture_catalogues.h"
#include "core/files/head_name_mapping.h"
#include "core/files/settings_record.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/gel_table.h"
#include "core/input/command_line_messages.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/panel_channel_values.h"
#include "core/programmer/record_palettes.h"
#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/programmer/free_numbers.h"
#include "core/show/groups.h"
#include "core/show/head_file_seam.h"
#include "core/show/layout_items.h"
#include "core/show/patch_window.h"
#include "core/show/patching.h"

namespace {

// Bounds both the table of taken slots and the index into the settings' universe names.
constexpr int universe_name_slots = 200;

struct HeaderWord {
    int code;
    const char* word;
};
// Several spellings share one code, and the codes are the case labels in import_patch_csv. A cell
// must match a whole word here, apart from case and outer blanks; others get code 0 and their
// column is ignored.
const HeaderWord header_words[] = {
    {1, "Head no"}, {1, "Headno"}, {1, "Hdno"}, {1, "Headnum"}, {1, "Channel"}, {1, "Spot"},
    {2, "Head name"}, {2, "Hd name"}, {2, "Headname"}, {2, "Hdname"}, {2, "Purpose"},
    {21, "Universe"},
    {3, "DMX no"}, {3, "DMXno"}, {3, "DMX num"}, {3, "DMX"}, {3, "Patch"}, {3, "Address"},
    {4, "Head type"}, {4, "Headtype"}, {4, "Hd type"}, {4, "Hdtype"}, {4, "Fixture"}, {4, "Type"},
    {4, "Instrument Type"},
    {5, "gel"}, {5, "colour"}, {5, "Filter"},
    {6, "Pinv"}, {6, "P inv"}, {6, "Pan inv"}, {6, "Paninv"}, {6, "Pani"}, {6, "Pan i"},
    {7, "Tinv"}, {7, "T inv"}, {7, "Tilt inv"}, {7, "Tiltinv"}, {7, "Tilti"}, {7, "Tilt i"},
    {8, "Swap"}, {8, "Flip"},
    {9, "Num chans"}, {9, "Num channels"}, {9, "Chans"}, {9, "Numchans"}, {9, "# of Data Channels"},
    {10, "X"}, {11, "Y"}, {12, "Z"}, {10, "X Location"}, {11, "Y Location"}, {12, "Z Location"},
    {13, "RotX"}, {14, "RotY"}, {15, "RotZ"}, {13, "X Rotation"}, {14, "Y Rotation"}, {15, "Z Rotation"},
    {17, "Patch Universe"}, {16, "Patch Address"}, {18, "Pan"}, {19, "Tilt"}, {20, "Manufacturer"}, {20, "Man"},
};

enum class ListKind { plain, channel_report, hookup, symbol };

std::string lower(std::string s) {
    // The cast to unsigned char matters for bytes above 127, since tolower is undefined for
    // negative values other than EOF.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    // A cell of blanks only has no first character to cut from and becomes empty.
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

int header_code(const std::string& cell) {
    const std::string c = lower(trim(cell));
    for (const HeaderWord& w : header_words)
        if (c == lower(w.word)) return w.code;
    return 0;
}

std::vector<std::string> split(const std::string& line, char separator) {
    std::vector<std::string> cells;
    size_t from = 0;
    for (;;) {
        const size_t at = line.find(separator, from);
        // Empty cells are kept so that columns stay aligned: "a,,b" gives three cells, and a
        // closing separator gives an empty last one.
        cells.push_back(line.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) break;
        from = at + 1;
    }
    return cells;
}

unsigned read_unsigned(const std::string& s) {
    unsigned v = 0;
    // Reading stops at the first character that is no digit, so "12a" gives 12. Text without a
    // leading number gives 0, which for head numbers, channel counts and patch addresses means
    // absent.
    return std::sscanf(s.c_str(), "%u", &v) == 1 ? v : 0;
}

// A position in a DMX cell: the absolute channel, or universe and address.
struct Address {
    bool given = false;
    uint32_t universe = 0;  // 0: absolute
    uint32_t address = 0;
};

// Chooses the form by the text "dmx" or by the second to fourth characters. "A : 13" and "1-13"
// both give universe 1, address 13, while "513" is the absolute channel 513.
Address read_dmx_cell(const std::string& cell) {
    Address a;
    if (cell.empty()) return a;
    const size_t dmx = cell.find("dmx") != std::string::npos ? cell.find("dmx") : cell.find("DMX");
    auto two = [&](const char* format) {
        unsigned short u = 0;
        unsigned n = 0;
        // Both numbers must be read; otherwise the address stays not given and the row can still
        // be placed by its head number.
        if (std::sscanf(cell.c_str(), format, &u, &n) == 2) {
            a.given = true;
            a.universe = u;
            a.address = n;
        }
    };
    // Characters past the end count as 0, so a short cell such as "7" matches no separator and is
    // read as a plain number.
    const char c1 = cell.size() > 1 ? cell[1] : 0, c2 = cell.size() > 2 ? cell[2] : 0, c3 = cell.size() > 3 ? cell[3] : 0;
    if (dmx != std::string::npos) {
        a.given = true;
        // The number is taken from the fourth character on: "DMX101" gives 101.
        a.address = cell.size() > 3 ? read_unsigned(cell.substr(3)) : 0;
    } else if (c1 == ' ' && c2 == ':') {
        char letter = 0;
        unsigned n = 0;
        if (std::sscanf(cell.c_str(), "%c : %u", &letter, &n) == 2 && std::isupper(static_cast<unsigned char>(letter))) {
            a.given = true;
            a.universe = uint32_t(letter - 'A' + 1);
            a.address = n;
        }
    } else if ((c1 == ' ' && c3 == '\\') || c1 == '\\' || c3 == '\\') {
        two("%hu \\%u");
    } else if (c1 == '-' || c2 == '-') {
        two("%hu-%u");
    } else if (c1 == '.' || c2 == '.') {
        two("%hu.%u");
    } else {
        // Counts as given even if no number can be read. Address 0 is then refused by the
        // importer, and the row is not placed by its head number instead.
        a.given = true;
        a.address = read_unsigned(cell);
    }
    return a;
}

// The slot of a universe name of one or two characters, or -1.
int letter_slot(const std::string& name) {
    // "A" gives 0 and "Z" 25; "BC" gives 1 * 26 + 2 = 28. In a pair, a first character that is no
    // letter counts as A, and a second that is none adds nothing.
    auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) ? std::toupper(static_cast<unsigned char>(c)) - 'A' : -1; };
    if (name.size() == 1) return letter(name[0]);
    if (name.size() != 2) return -1;
    const int first = std::max(letter(name[0]), 0), second = letter(name[1]);
    return second < 0 ? first * 26 : first * 26 + second;
}

// Universe names of a hookup list, each given one of the 200 slots; names that find no slot
// inside the table keep none and patch nothing.
std::map<std::string, int> place_universe_names(const std::set<std::string>& names) {
    // Three passes, the strictest claim first: numbers take their own slot, short names their
    // letter slot, and the rest fill the lowest gaps. "3", "A" and "Stage" get slots 2, 0 and 1.
    std::map<std::string, int> placed;
    bool taken[universe_name_slots] = {};
    auto take = [&](const std::string& name, int slot) {
        // A refused name is just left unplaced, so a later pass can still find it a slot: "AA"
        // asks for slot 0 like "A" and, coming second, gets the lowest gap.
        if (slot < 0 || slot >= universe_name_slots || taken[slot] || placed.count(name)) return;
        taken[slot] = true;
        placed[name] = slot;
    };
    for (const std::string& n : names) {
        char* end = nullptr;
        const long v = std::strtol(n.c_str(), &end, 10);
        // The whole name must be a number, so "3b" does not take slot 2. An empty name reads as 0
        // and fails the range check.
        if (end && *end == 0 && v >= 1 && v <= universe_name_slots) take(n, int(v - 1));
    }
    for (const std::string& n : names)
        if (n.size() <= 2) take(n, letter_slot(n));
    for (const std::string& n : names) {
        if (placed.count(n)) continue;
        for (int s = 0; s < universe_name_slots; ++s)
            if (!taken[s]) {
                take(n, s);
                break;
            }
    }
    return placed;
}

// Rodrigues' rotation matrix about a unit axis.
struct Matrix {
    double m[3][3];
};
Matrix rotation(double degrees, double x, double y, double z) {
    const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a), t = 1 - c;
    return {{{t * x * x + c, t * x * y - s * z, t * x * z + s * y},
             {t * x * y + s * z, t * y * y + c, t * y * z - s * x},
             {t * x * z - s * y, t * y * z + s * x, t * z * z + c}}};
}
Matrix multiply(const Matrix& a, const Matrix& b) {
    // Starts at zero because the loops add into it.
    Matrix r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

void cad_angles(double rx, double ry, double rz, float out[3]) {
    // Turns the list's rotations into the layout's axes: the list's Y axis is the layout's
    // negative z, and its Z axis the layout's y. The combined matrix is read back as a turn about
    // z, then x, then y. With only rz = 90 the result is x 0, y 90, z 0.
    const Matrix r = multiply(multiply(rotation(rz, 0, 1, 0), rotation(ry, 0, 0, -1)), rotation(rx, 1, 0, 0));
    const double deg = 180 / M_PI;
    const double m12 = r.m[1][2];
    double x, y, z;
    // Near 90 degrees, from about 87.4 on, the cosine of x is close to zero and the y and z turns
    // share one axis. Dividing by it would give noise, so z is set to 0 and y takes the whole
    // turn.
    if (m12 < -0.999) {
        x = 90, y = std::atan2(r.m[0][1], r.m[0][0]) * deg, z = 0;
    } else if (m12 > 0.999) {
        x = -90, y = std::atan2(-r.m[0][1], r.m[0][0]) * deg, z = 0;
    } else {
        const double xr = -std::asin(m12), cx = std::cos(xr);
        x = xr * deg;
        y = std::atan2(r.m[0][2] / cx, r.m[2][2] / cx) * deg;
        z = std::atan2(r.m[1][0] / cx, r.m[1][1] / cx) * deg;
    }
    out[0] = float(x), out[1] = float(y), out[2] = float(z);
}

// The format takes the text first and the number second; one with only %s ignores the number. Long
// texts are cut to the message buffer.
void comment(const char* format, const char* text, uint32_t number) {
    char message[240];
    std::snprintf(message, sizeof message, format, text, int(number));
    show_message(message, false);
}

// The defaults stand for columns the list does not have. A fresh Row is made for each line, so
// nothing carries over from the one before.
struct Row {
    uint32_t head_number = 0;
    std::string name, type, maker;
    uint16_t gel = 0;
    bool pan_invert = false, tilt_invert = false, swap = false;
    uint32_t channel_count = 0;
    Address dmx;
    bool universe_given = false, universe_known = true;
    uint32_t universe = 0, patch_address = 0;
    float position[3] = {}, rotation[3] = {};
    bool layout = false;
};

std::vector<std::string> read_lines(const char* path, bool* opened) {
    std::vector<std::string> lines;
    QFile file(QString::fromUtf8(path));
    *opened = file.open(QIODevice::ReadOnly | QIODevice::Text);
    // An unreadable file and an empty one both give no lines; only the opened flag tells them
    // apart.
    if (!*opened) return lines;
    QTextStream in(&file);
    // A byte order mark at the start of the file selects the Unicode decoding. The lines are
    // handed on as UTF-8.
    in.setAutoDetectUnicode(true);
    while (!in.atEnd()) lines.push_back(in.readLine().toStdString());
    return lines;
}

void apply_layout(const Row& row, uint32_t start, ListKind kind) {
    if (!row.layout) return;
    // A start of 0 means the row has no channel of its own, and the head is looked up by its
    // number, once that is known to lie inside the index.
    uint32_t ch = start;
    if (!ch && row.head_number >= 1 && row.head_number <= max_head_number && head_number_index)
        ch = head_number_index[row.head_number];
    if (!ch || !slot_of(ch) || !slot_of(ch)->personality) return;
    LayoutItem* item = find_head_layout_item(ch);
    // A head without a layout item gets one here; the create call returns an id, so the item has
    // to be looked up.
    if (!item) item = find_layout_item(create_head_layout_item(ch));
    if (!item) return;
    float angles[3] = {row.rotation[0], row.rotation[1], row.rotation[2]};
    // Only hookup and symbol lists have their rotations converted; the angles of other lists are
    // used as they stand.
    if (kind == ListKind::hookup || kind == ListKind::symbol) cad_angles(row.rotation[0], row.rotation[1], row.rotation[2], angles);
    set_layout_item_position(item, row.position[0], row.position[1], row.position[2], angles[0], angles[1], angles[2]);
    call_hook(SubsystemHook::mark_window_dirty, 3);
}

}  // namespace

bool import_patch_csv(const char* path, uint32_t auto_palettes) {
    show_message("Importing CSV... may take some time", true);
    bool opened = false;
    const std::vector<std::string> lines = path ? read_lines(path, &opened) : std::vector<std::string>{};
    // A null path also ends here, because opened stays false.
    if (!opened) return false;
    if (lines.empty()) return true;

    const std::string& first = lines[0];
    // The character found more often in the first line wins, and a tie goes to the comma.
    const char separator = std::count(first.begin(), first.end(), ';') > std::count(first.begin(), first.end(), ',') ? ';' : ',';
    ListKind kind = ListKind::plain;
    if (first.rfind("Channel report", 0) == 0) kind = ListKind::channel_report;
    else if ((first.find("Hookup") != std::string::npos && first.find("Circuit Name") != std::string::npos) ||
             (first.find("# of Data Channels") != std::string::npos && first.find("Fixture Options") != std::string::npos))
        kind = ListKind::hookup;
    else if (first.find("Channel") != std::string::npos && first.find("Symbol Name") != std::string::npos)
        kind = ListKind::symbol;
    // A channel report has its column heads on the fifth line; the other kinds have them on the
    // first.
    const size_t header_line = kind == ListKind::channel_report ? 4 : 0;
    if (lines.size() <= header_line) return true;
    std::vector<int> codes;
    for (const std::string& cell : split(lines[header_line], separator)) codes.push_back(header_code(cell));
    auto cells_of = [&](const std::string& line) {
        std::vector<std::string> cells = split(line, separator);
        // Gives each row as many cells as there are codes, so loops over the codes can index cells
        // directly. Short rows are filled up with empty cells and long ones cut.
        cells.resize(codes.size());
        for (std::string& c : cells) c = trim(c);
        return cells;
    };
    const size_t first_row = header_line + 1;

    // Hookup lists name their universes in the DMX column ("A.13").
    int dmx_column = -1;
    std::map<std::string, int> universe_slots;
    if (kind == ListKind::hookup) {
        // The first patch-universe column, else the last DMX column.
        for (size_t c = 0; c < codes.size() && dmx_column < 0; ++c)
            if (codes[c] == 17) dmx_column = int(c);
        // Counts down with an unsigned index, so the test comes before the decrement and the loop
        // ends after column 0.
        for (size_t c = codes.size(); dmx_column < 0 && c-- > 0;)
            if (codes[c] == 3) dmx_column = int(c);
        // Nothing has been patched or renamed yet at this point, so the show is unchanged on this
        // return.
        if (dmx_column < 0) {
            show_message("Could not find DMX patch data in CSV file.", true);
            return false;
        }
        // The set drops repeats and fixes the order in which names compete for slots, whatever the
        // order of the rows.
        std::set<std::string> names;
        for (size_t i = first_row; i < lines.size(); ++i) {
            const std::string cell = cells_of(lines[i])[size_t(dmx_column)];
            if (cell.find('.') != std::string::npos) names.insert(trim(cell.substr(0, cell.find('.'))));
        }
        universe_slots = place_universe_names(names);
        // The names go into the settings under their slot, replacing what stood there and cut to
        // 15 characters.
        for (const auto& [name, slot] : universe_slots)
            std::snprintf(settings_record_state.universe_names[slot], sizeof settings_record_state.universe_names[slot],
                          "%.15s", name.c_str());
    }
    // Without a single name in the column, DMX cells are read in the ordinary forms.
    const bool named_universes = !universe_slots.empty();

    // Positions in millimetres or centimetres become metres.
    double largest = 0, smallest = 0;
    for (size_t i = first_row; i < lines.size(); ++i) {
        const std::vector<std::string> cells = cells_of(lines[i]);
        for (size_t c = 0; c < codes.size(); ++c)
            if (codes[c] >= 10 && codes[c] <= 12 && !cells[c].empty()) {
                const double v = std::atof(cells[c].c_str());
                largest = std::max(largest, v);
                smallest = std::min(smallest, v);
            }
    }
    // One divisor serves all rows and axes, so the proportions of the rig are kept. A largest
    // value of 4500 divides by 1000 and gives 4.5; 250 divides by 100 and gives 2.5; 12 stays as
    // it is.
    const double divisor = largest > 1000 || smallest < -1000 ? 1000 : largest > 100 || smallest < -100 ? 100 : 1;
    const bool cad = kind == ListKind::hookup || kind == ListKind::symbol;
    const uint32_t console_channels = console_channel_count();

    for (size_t i = first_row; i < lines.size(); ++i) {
        const std::vector<std::string> cells = cells_of(lines[i]);
        Row row;
        double file_y = 0, file_z = 0;
        for (size_t c = 0; c < codes.size(); ++c) {
            const std::string& cell = cells[c];
            const int code = codes[c];
            switch (code) {
                // A leading number sign is dropped: "#12" is head 12.
                case 1: row.head_number = read_unsigned(!cell.empty() && cell[0] == '#' ? cell.substr(1) : cell); break;
                case 2: row.name = cell == "-" ? "" : cell.substr(0, 15); break;
                case 3:
                    if (named_universes) {
                        const std::vector<std::string> parts = split(cell, '.');
                        if (parts.size() == 2) {
                            const auto found = universe_slots.find(trim(parts[0]));
                            row.dmx.given = true;
                            // Slots count from 0 but universes from 1, since universe 0 marks an
                            // absolute channel. "A.13" with A in slot 0 is universe 1, address 13.
                            row.dmx.universe = (found == universe_slots.end() ? 0 : uint32_t(found->second)) + 1;
                            row.dmx.address = read_unsigned(parts[1]);
                        }
                    } else {
                        row.dmx = read_dmx_cell(cell);
                    }
                    break;
                case 4: row.type = cell.substr(0, 159); break;
                case 20: row.maker = cell.substr(0, 15); break;
                case 5: row.gel = parse_gel_number(cell.c_str()); break;
                case 6: row.pan_invert = read_unsigned(cell) != 0; break;
                case 7: row.tilt_invert = read_unsigned(cell) != 0; break;
                case 8: row.swap = read_unsigned(cell) != 0; break;
                case 9: row.channel_count = read_unsigned(cell); break;
                case 16: row.patch_address = read_unsigned(cell); break;
                case 17:
                case 21:
                    if (cell.empty()) break;
                    row.universe_given = true;
                    if (named_universes) {
                        const auto found = universe_slots.find(cell);
                        row.universe = (found == universe_slots.end() ? 0 : uint32_t(found->second)) + 1;
                    } else {
                        // "Uni 3" is read from its fourth character on and gives 3; a cell without
                        // "uni" is read as a bare number.
                        row.universe = lower(cell).find("uni") != std::string::npos && cell.size() > 3
                                           ? read_unsigned(cell.substr(3)) : read_unsigned(cell);
                    }
                    break;
                case 10: row.position[0] = float(std::atof(cell.c_str()) / divisor); break;
                case 11: file_y = std::atof(cell.c_str()) / divisor; break;
                case 12: file_z = std::atof(cell.c_str()) / divisor; break;
                case 13: case 14: case 15: row.rotation[code - 13] = float(std::atof(cell.c_str())); break;
                default: break;
            }
            // Only a filled cell counts. A list with blank position columns would otherwise move
            // its heads to the origin.
            if ((code >= 10 && code <= 15) || code == 18 || code == 19) row.layout = row.layout || !cell.empty();
        }
        // Hookup and symbol lists swap the last two axes and negate the file's Y: file position 1,
        // 2, 5 becomes 1, 5, -2. This matches the axes used in cad_angles.
        row.position[1] = float(cad ? file_z : file_y);
        row.position[2] = float(cad ? -file_y : file_z);

        // Where the row asks to be patched: a universe and address, or an absolute channel.
        bool placed = false, valid = true;
        uint32_t universe = 0, address = 0, start = 0;
        // A universe column outranks a universe in the DMX cell, and a patch address outranks the
        // DMX cell's address. A universe without any address does not place the row.
        if (row.universe_given) {
            universe = row.universe;
            address = row.patch_address ? row.patch_address : row.dmx.address;
            placed = row.patch_address || row.dmx.given;
        } else if (row.dmx.given) {
            universe = row.dmx.universe;
            address = row.dmx.address;
            placed = true;
        }
        if (placed) {
            if (universe) {
                valid = address >= 1 && address <= 512;
                // Universe 2, address 10 is channel 512 + 10 = 522.
                start = (universe - 1) * 512 + address;
            } else {
                valid = address >= 1;
                start = address;
            }
            // A start the console's channels cannot hold is dropped: the head number places the
            // head instead. A head that ends on the last channel still fits.
            const uint32_t count = std::max<uint32_t>(row.channel_count, 1);
            // The sum is made in 64 bits because a very large address in the file could wrap in 32
            // and seem to fit.
            if (valid && uint64_t(start) + count - 1 > console_channels) placed = false, start = 0;
        }

        // A one-channel row whose type is empty or shorter than three characters is taken as a
        // dimmer.
        if (row.channel_count == 1 && row.type.size() < 3) row.type = "Generic_Dimmer";
        Personality* p = nullptr;
        if (!row.type.empty()) {
            std::string file = row.type == "Generic Dimmer" ? "Generic_Dimmer" : row.type;
            // "Spot 575 (2)": the text before the bracket and the blank ahead of it.
            const size_t bracket = file.find('(');
            if (kind == ListKind::channel_report && bracket != std::string::npos)
                file = file.substr(0, bracket > 0 ? bracket - 1 : 0);
            char mapped[160] = "";
            // Limited before the cast, which would otherwise turn a count of 65537 into 1.
            const uint16_t count = uint16_t(std::min<uint32_t>(row.channel_count, UINT16_MAX));
            // Each kind of list has its own way from type text to head file. Channel reports and
            // symbol lists end with an empty name if nothing matches, while a hookup row falls
            // back to the dimmer for one channel or else to its own type text. A hookup or symbol
            // row without a channel count uses its type text directly.
            if (kind == ListKind::channel_report)
                file = find_head_by_capture_label(mapped, file.c_str(), count) ? mapped : "";
            else if (kind == ListKind::hookup && row.channel_count)
                file = map_wyg_head(mapped, row.maker.c_str(), row.type.c_str(), count) ? mapped
                       : row.channel_count == 1                                        ? "Generic_Dimmer"
                                                                                       : row.type;
            else if (kind == ListKind::symbol && row.channel_count)
                file = match_external_head(mapped, "", row.type.c_str(), "", count) ? mapped : "";
            p = file.empty() ? nullptr : load_head_type_file(file.c_str());
            // A one-channel row with an unknown type still gets the built-in dimmer.
            if (!p && row.channel_count == 1) p = generic_dimmer();
        }
        if (!p) {
            if (!row.type.empty()) comment("Unknown head type: %s", row.type.c_str(), 0);
            // The position goes to the head at the row's address, or by its number without one.
            if (!placed) apply_layout(row, 0, kind);
            else if (valid) apply_layout(row, start, kind);
            continue;
        }
        // At least 1, so that start + n - 1 is the head's last channel even for a type that
        // reports no channels.
        const uint32_t n = p->channel_count ? p->channel_count : 1;
        // The earlier check used the row's channel count. This one uses the loaded type's, which
        // can be larger and run past the last channel.
        if (placed && (!valid || start + n - 1 > console_channels)) {
            comment("Unable to allocate head type %s at dmx %i", row.type.c_str(), start);
            continue;
        }
        if (!placed) {
            const bool numbered = row.head_number >= 1 && row.head_number <= max_head_number;
            const uint32_t existing = numbered && head_number_index ? head_number_index[row.head_number] : 0;
            // A head already patched under this number is taken if its channel count agrees or the
            // row gives none; the row then only updates its layout. Otherwise a numbered row gets
            // a free run of n channels, searched from channel 1.
            if (existing && (!row.channel_count || slot_of(existing)->personality->channel_count == row.channel_count))
                start = existing;
            else if (numbered)
                start = find_free_channel_run(1, n);
            // A start of 0 means no run was found. The position can still go to a head that has
            // this number.
            if (!numbered || !start) {
                comment("Unknown to set DMX address for head type: %s head no %i", row.type.c_str(), row.head_number);
                apply_layout(row, 0, kind);
                continue;
            }
        }
        ChannelSlot* s = slot_of(start);
        // A start that already carries a head keeps it with its name, gel and flags; the row then
        // sets only the layout position.
        if (s && !s->personality) {
            if (!patch_head(start, row.head_number, p)) {
                comment("Unable to allocate head type %s at dmx %i", row.type.c_str(), start);
                apply_layout(row, 0, kind);
                continue;
            }
            char name[16];
            // The list's name comes first, then for a dimmer with a known gel "Dim" and the gel's
            // short name. With neither, the text left by patch_head stays.
            if (!row.name.empty())
                std::snprintf(name, sizeof name, "%.15s", row.name.c_str());
            else if (p == generic_dimmer() && row.gel && row.gel < gel_count)
                std::snprintf(name, sizeof name, "Dim %s", gel_table[row.gel].short_name);
            else
                name[0] = 0;
            for (uint32_t c = 0; c < n; ++c) {
                ChannelSlot* h = slot_of(start + c);
                if (!h) break;
                if (name[0]) std::snprintf(h->text, sizeof h->text, "%s", name);
                h->gel = row.gel;
                const int32_t attribute = p->channels ? p->channels[c].attribute : 0;
                // The inverts belong to single channels: attribute 4 takes the pan invert and
                // attribute 5 the tilt invert. A swap is marked on both, with an extra flag on
                // attribute 5.
                if (attribute == 4) {
                    if (row.pan_invert) h->patch_flags |= patch_inverted;
                    if (row.swap) h->patch_flags |= patch_pan_tilt_swap;
                } else if (attribute == 5) {
                    if (row.tilt_invert) h->patch_flags |= patch_inverted;
                    if (row.swap) h->patch_flags |= patch_pan_tilt_swap | patch_tilt_pan_swap;
                }
            }
            rebuild_patch_indexes();
            link_head_channels(start);
            // The engine and the links learn the head with its names, inverts and swaps.
            notify_head_patched(start, p);
            create_auto_palettes_for_head(start, auto_palettes);
        }
        apply_layout(row, start, kind);
    }
    rebuild_patch_indexes();
    // Made once after the last row, when the heads of all types are in the patch. Either of the
    // two low bits asks for the groups.
    if (auto_palettes & 3) create_all_head_type_groups();
    refresh_panel_channel_values();
    // True means the file was read to its end, not that each row was patched; skipped rows do not
    // change the result.
    return true;
}
