/*
 * Writes text as CSV cells and reads cells back. Both writers put an apostrophe before text that
 * reads_as_formula picks by its first character, and double the quotes inside a quoted cell, which
 * csv_cell_text undoes.
 */
#include "core/platform/csv_cells.h"

#include <cstring>

namespace {

// A minus, digits and at most one decimal point: a value a spreadsheet reads as a number, so
// negative numbers are written as they stand.
bool is_negative_number(std::string_view text) {
    if (text.size() < 2 || text[0] != '-') return false;
    bool digit = false, point = false;
    for (const char c : text.substr(1)) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // "-.5" counts as a number, while "-" and "-." have no digit and are treated as formulas.
    return digit;
}

bool reads_as_formula(std::string_view text) {
    if (text.empty() || is_negative_number(text)) return false;
    return text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@';
}

}  // namespace

std::string csv_quoted_cell(std::string_view text) {
    std::string cell = "\"";
    if (reads_as_formula(text)) cell += '\'';
    for (const char ch : text) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
        // dropped as control characters.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F) continue;
        if (c == '"') cell += '"';
        cell += ch;
    }
    cell += '"';
    return cell;
}

std::string csv_cell(std::string_view text) {
    std::string plain = reads_as_formula(text) ? "'" : "";
    plain += text;
    if (plain.find_first_of(",\"\r\n") == std::string::npos) return plain;
    std::string quoted = "\"";
    for (const char c : plain) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string csv_cell_text(std::string_view cell) {
    if (cell.empty() || cell[0] != '"') return std::string(cell);
    std::string text;
    // A doubled quote gives one and a single quote ends the cell: "a""b" in quotes reads as a"b,
    // and anything after the closing quote is ignored.
    for (size_t i = 1; i < cell.size(); ++i) {
        if (cell[i] != '"') {
            text += cell[i];
        } else if (i + 1 < cell.size() && cell[i + 1] == '"') {
            text += '"';
            ++i;
        } else {
            break;
        }
    }
    return text;
}

size_t read_csv_field(const char* line, size_t position, char* out, size_t out_length) {
    if (out_length > 0) out[0] = 0;
    if (!line || position >= std::strlen(line)) return position;
    size_t w = 0, p = position;
    // Quotes are ordinary characters here, so every comma ends a field. A field too long for out
    // is cut, but still passed over whole.
    for (; line[p] && line[p] != ','; ++p)
        if (w + 1 < out_length) out[w++] = line[p];
    if (out_length > 0) out[w] = 0;
    // For "ab,c", position 0 gives "ab" and returns 3; position 3 gives "c" and returns 4, the
    // line's length.
    return line[p] == ',' ? p + 1 : p;
}
