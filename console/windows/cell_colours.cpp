/*
 * Maps a cell's colour code to a face and text colour, unpacks custom colours and derives a
 * contrasting colour from a given one. Table entries mix scheme roles, looked up through
 * scheme_colour at each call, with fixed RGB values that don't depend on the scheme.
 */
#include "console/windows/cell_colours.h"

#include "console/windows/window_colour_roles.h"

namespace {

struct FixedCode {
    int32_t code;
    int face_role;   // -1: fixed face colour
    uint32_t face;
    int text_role;   // -1: fixed text colour
    uint32_t text;
};

constexpr int none = -1;
// Codes absent here, such as 6, fall through to the scheme's cell colours. The zero beside a role
// is a filler that pick() doesn't use.
const FixedCode fixed_codes[] = {
    {1, int(SchemeRole::alert_face), 0, int(SchemeRole::alert_text), 0},
    {2, int(SchemeRole::light_face), 0, int(SchemeRole::text), 0},
    {3, int(SchemeRole::dim_face), 0, int(SchemeRole::dim_text), 0},
    {4, none, 0x008000, int(SchemeRole::alert_text), 0},
    {5, int(SchemeRole::accent_face), 0, int(SchemeRole::accent_text), 0},
    {7, none, 0xFFA500, int(SchemeRole::alert_text), 0},
    {8, none, 0x800080, int(SchemeRole::alert_text), 0},
    {9, none, 0x00FFFF, none, 0x000000},
    {16, none, 0, none, 0xFF0000},
    {32, none, 0, none, 0xFFFFFF},
    {48, none, 0, none, 0x00FFFF},
    {64, none, 0, none, 0x00FF80},
    {80, none, 0, none, 0x000080},
    {96, none, 0, none, 0xFF80FF},
    {112, none, 0, none, 0x606060},
};

QColor pick(int role, uint32_t fixed) {
    return role == none ? QColor(QRgb(fixed)) : scheme_colour(SchemeRole(role));
}

}  // namespace

CellColours cell_code_colours(int32_t code) {
    if (code < 0) return {scheme_colour(SchemeRole::cell_face), scheme_colour(SchemeRole::foreground)};
    for (const FixedCode& entry : fixed_codes)
        if (entry.code == code) return {pick(entry.face_role, entry.face), pick(entry.text_role, entry.text)};
    return {scheme_colour(SchemeRole::cell_face), scheme_colour(SchemeRole::cell_text)};
}

QColor custom_cell_colour(int32_t code) {
    const uint32_t value = uint32_t(code);
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QColor contrast_colour(const QColor& colour) {
    const uint32_t rgb = colour.rgb() & 0xFFFFFFu;
    const auto outside = [](uint32_t byte) { return byte < 80 || byte > 176; };
    // One byte outside 80..176 is enough for the inverse; for mid tones it would be too close, as
    // 0x808080 inverts to 0x7F7F7F.
    if (outside(rgb & 0xFF) || outside((rgb >> 8) & 0xFF) || outside((rgb >> 16) & 0xFF))
        return QColor(QRgb(rgb ^ 0xFFFFFFu));
    // The sum carries between bytes and the mask drops the last carry: 0x808080 becomes 0xFFFFFF,
    // and 0xB0B0B0 becomes 0x30302F.
    return QColor(QRgb((rgb + 0x7F7F7Fu) & 0xFFFFFFu));
}
