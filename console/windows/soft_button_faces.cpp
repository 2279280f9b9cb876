#include "console/windows/soft_button_faces.h"

#include <cstring>

#include "console/windows/window_messages.h"

namespace {

SoftButtonFace faces[soft_button_face_count];

SoftButtonFace* face(int id) {
    const int i = id - soft_button_face_first_id;
    return i >= 0 && i < soft_button_face_count ? &faces[i] : nullptr;
}

void copy_line(char (&line)[soft_button_line_size], const char* text) {
    const size_t n = text ? strnlen(text, soft_button_line_size - 1) : 0;
    std::memcpy(line, text ? text : "", n);
    std::memset(line + n, 0, soft_button_line_size - n);
}

void set_lines(char (&lines)[3][soft_button_line_size], const char* l1, const char* l2, const char* l3) {
    copy_line(lines[0], l1);
    copy_line(lines[1], l2);
    copy_line(lines[2], l3);
}

void store(int id, const SoftButtonFace& updated) {
    SoftButtonFace* f = face(id);
    if (std::memcmp(f, &updated, sizeof updated) == 0) return;
    *f = updated;
    post_window_message(id, message_update);
}

}  // namespace

const SoftButtonFace* soft_button_face(int id) { return face(id); }

void set_soft_button(int id, const char* line1, const char* line2, const char* line3, int window, int number,
                     uint32_t state) {
    if (!face(id)) return;
    SoftButtonFace f = *face(id);
    set_lines(f.lines, line1, line2, line3);
    set_lines(f.shifted, line1, line2, line3);
    f.window = window;
    f.number = number;
    f.state = state;
    store(id, f);
}

void set_soft_button_shifted(int id, const char* line1, const char* line2, const char* line3, int window,
                             int number, uint32_t state) {
    if (!face(id)) return;
    SoftButtonFace f = *face(id);
    set_lines(f.shifted, line1, line2, line3);
    f.window = window;
    f.number = number;
    f.state = state;
    store(id, f);
}

void set_encoder_legend(int id, const char* line1, const char* line2, const char* line3, int window, int number,
                        uint32_t state, uint32_t flags) {
    if (!face(id)) return;
    SoftButtonFace f = *face(id);
    set_lines(f.lines, line1, line2, line3);
    set_lines(f.shifted, line1, line2, line3);
    f.window = window;
    f.number = number;
    f.state = state;
    f.flags = flags;
    store(id, f);
}

void clear_soft_button_faces() {
    for (SoftButtonFace& f : faces) f = SoftButtonFace{};
}
