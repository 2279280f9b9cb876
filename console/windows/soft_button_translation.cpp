/*
 * Replaces the legends of a soft button in place with their translations, cut to the line size on
 * a character boundary. Bank buttons first try their two lines as one text, then fall back to
 * single lines, and are put in upper case at the end. Because the translation overwrites its
 * source, the pass belongs right after a setter has written fresh legends; a second run would look
 * up text already translated.
 */
#include "console/windows/soft_button_translation.h"
#include "core/platform/utf8_cut.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/windows/language_file.h"
#include "console/windows/soft_button.h"

namespace {

constexpr size_t joined_size = 40;   // two lines and the blank, cut to 39 bytes

// The longest prefix of at most max bytes that ends on a character boundary.
size_t utf8_prefix(const char* text, size_t length, size_t max) {
    return utf8_cut_length(text, length, max);
}

// One byte is kept for the ending zero, and the rest of the line is cleared so nothing of a longer
// old legend remains.
void set_line(char (&line)[soft_button_line_size], const char* text, size_t length) {
    const size_t n = utf8_prefix(text, length, soft_button_line_size - 1);
    std::memmove(line, text, n);
    std::memset(line + n, 0, soft_button_line_size - n);
}

void translate_line(char (&line)[soft_button_line_size]) {
    if (!line[0]) return;
    // Getting the same pointer back means there is nothing to replace.
    const char* result = translate_text(line, soft_button_line_size);
    if (result != line) set_line(line, result, std::strlen(result));
}

void upper_case(char (&line)[soft_button_line_size]) {
    // Upper case can take more bytes than the original, so the result goes through set_line and
    // may be cut.
    const QByteArray upper = QString::fromUtf8(line).toUpper().toUtf8();
    set_line(line, upper.constData(), size_t(upper.size()));
}

// Lines 1 and 2 of a bank button looked up as one text; false when it has no translation.
bool translate_joined(ButtonFace& face) {
    char joined[joined_size * 2];
    std::snprintf(joined, sizeof joined, "%s %s", face.text[0], face.text[1]);
    const char* result = translate_text(joined, joined_size);
    // On false the face is untouched, so the caller can still translate the lines one by one.
    if (std::strcmp(result, joined) == 0) return false;
    face.text[1][0] = 0;
    const char* blank = std::strchr(result, ' ');
    if (!blank) {
        set_line(face.text[0], result, std::strlen(result));
        std::memset(face.text[1], 0, soft_button_line_size);
        return true;
    }
    const std::string first(result, size_t(blank - result)), rest(blank + 1);
    set_line(face.text[0], first.c_str(), first.size());
    set_line(face.text[1], rest.c_str(), rest.size());
    return true;
}

}  // namespace

void translate_button_faces(SoftButton& b) {
    // Without a table bank legends also keep their case, since the upper-casing below is skipped.
    if (!language_table_loaded()) return;
    const bool bank = b.kind == soft_button_kind_bank;
    for (int slot : {face_normal, face_shift}) {
        ButtonFace& f = b.faces[slot];
        if (!(bank && f.text[0][0] && f.text[1][0] && translate_joined(f))) {
            translate_line(f.text[0]);
            translate_line(f.text[1]);
        }
        translate_line(f.text[2]);
    }
    for (int line = 0; line < 3; ++line) translate_line(b.faces[face_ctrl].text[line]);
    if (!bank) return;
    // Upper case comes last because the lookups need the legends as the setter wrote them.
    for (int slot : {face_normal, face_shift, face_ctrl})
        for (int line = 0; line < 3; ++line) upper_case(b.faces[slot].text[line]);
}

void translate_encoder_faces(SoftButton& b) {
    if (!language_table_loaded()) return;
    for (int slot : {face_normal, face_shift, face_ctrl})
        for (int line = 0; line < 3; ++line) translate_line(b.encoderFaces[slot].legend[line]);
}
