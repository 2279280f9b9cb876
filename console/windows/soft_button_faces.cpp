/*
 * Keeps the legends, targets, styles and turned-step counts of the console's soft buttons and
 * encoders in their widgets, and reads them back. A setter turns an id into a widget, either
 * through find_soft_button, which respects the window that owns it, or straight by id. It then
 * copies the lines into one or more face slots, in most cases runs the language and letter-case
 * passes, and lets a ChangeWatch decide on the repaint. Override slots come with a flag on the
 * widget that is raised and dropped along with them. Encoder steps gather on the widget until a
 * window takes them.
 */
#include "console/windows/soft_button_faces.h"

#include <cstring>

#include "console/windows/panel_layout.h"
#include "console/windows/soft_button_translation.h"
#include "console/windows/window_geometry.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_records.h"
#include "core/input/formatting_settings.h"
#include "core/input/key_codes.h"
#include "core/input/panel_encoders.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"

int32_t soft_button_bank_count = 12;

namespace {

constexpr int bank_first = 200;
constexpr int bank_copy_last = 259;
constexpr int slow_unit = 24;
constexpr uint32_t encoder_mode_intensity_on_x = 0x4;
constexpr int group_window = 5, intensity_window = 7;

// Cut to 19 characters; the "Big text mode" case is applied after the language pass.
void copy_line(char (&line)[soft_button_line_size], const char* text) {
    // Null counts as empty. Zeroing the tail ends the string and also lets ChangeWatch compare
    // faces byte by byte, with no old characters left behind the end. The text must not point into
    // the same line, since memcpy does not allow overlap.
    const size_t n = text ? strnlen(text, soft_button_line_size - 1) : 0;
    if (n) std::memcpy(line, text, n);
    std::memset(line + n, 0, soft_button_line_size - n);
}

void set_lines(ButtonFace& f, const char* l1, const char* l2, const char* l3) {
    copy_line(f.text[0], l1);
    copy_line(f.text[1], l2);
    copy_line(f.text[2], l3);
}

void set_legend(EncoderFace& f, const char* l1, const char* l2, const char* l3) {
    copy_line(f.legend[0], l1);
    copy_line(f.legend[1], l2);
    copy_line(f.legend[2], l3);
}

// The language pass over the widget, then the "Big text mode" case of the lines just written.
void finish_button_lines(SoftButton* b, ButtonFace& written) {
    translate_button_faces(*b);
    for (auto& line : written.text) apply_text_case_option(line);
}

void finish_encoder_lines(SoftButton* b, std::initializer_list<int> written) {
    translate_encoder_faces(*b);
    for (int slot : written)
        for (auto& line : b->encoderFaces[slot].legend) apply_text_case_option(line);
}

// Encoder X keeps the intensity legend under "Intensity always on X", unless SHIFT is held or the
// GROUP or INTENSITY window writes it.
bool keeps_intensity_legend(const SoftButton* b, int window) {
    return (setup_value(opt_encoder_mode) & encoder_mode_intensity_on_x) && b->encoderIndex == 0 &&
           !shift_held() && window != group_window && window != intensity_window;
}

// The panel's displays send the encoder's legend again.
void mark_display_stale(const SoftButton* b) {
    if (b->encoderIndex >= 0) call_hook(SubsystemHook::mark_encoder_display_stale, b->encoderIndex);
}

// A page written for more buttons than the layout shows loses the extra ones.
bool beyond_bank(int id) { return id >= bank_first + soft_button_bank_count && id <= bank_copy_last; }

// Guards the indexing of console_window_table, so it has to be tested before an entry is read.
bool is_console_window(int window) { return window >= 1 && window <= last_console_window_id; }

// Repaints when the compared face changed while the setter ran.
template <typename Face>
class ChangeWatch {
public:
    // Construct it before the first write and let it go out of scope after the last text pass. The
    // copy taken here is then compared with the finished text, so writing the same legend again
    // causes no repaint. The face is held by reference and must outlive the watch.
    ChangeWatch(SoftButton* button, const Face& face) : button_(button), face_(face), before_(face) {}
    ~ChangeWatch() {
        if (std::memcmp(&before_, &face_, sizeof(Face)) != 0) button_->update();
    }
    ChangeWatch(const ChangeWatch&) = delete;
    ChangeWatch& operator=(const ChangeWatch&) = delete;

private:
    SoftButton* button_;
    const Face& face_;
    const Face before_;
};

// Lines four and five, the image and the level keep what set_soft_button_full put there. param and
// style are cut to 16 bits, so -1 is stored as 65535.
void write_face(ButtonFace& f, const char* l1, const char* l2, const char* l3, int window, int param, int style) {
    set_lines(f, l1, l2, l3);
    f.window = window;
    f.param = uint16_t(param);
    f.style = uint16_t(style);
}

// Faces 0 and 1, or face 1 alone.
void write_page_face(SoftButton* b, bool shifted_only, const char* l1, const char* l2, const char* l3, int window,
                     int param, int style) {
    // One face is compared. For a whole page that is the normal one, so a difference in the SHIFT
    // face alone does not repaint.
    ChangeWatch<ButtonFace> watch(b, b->faces[shifted_only ? face_shift : face_normal]);
    if (!shifted_only) write_face(b->faces[face_normal], l1, l2, l3, window, param, style);
    write_face(b->faces[face_shift], l1, l2, l3, window, param, style);
    // A whole page converts the case of its normal face only.
    finish_button_lines(b, b->faces[shifted_only ? face_shift : face_normal]);
}

void set_page_button(int id, bool shifted_only, const char* l1, const char* l2, const char* l3, int window,
                     int param, int style) {
    if (beyond_bank(id)) return;
    if (SoftButton* b = find_soft_button(id, window)) write_page_face(b, shifted_only, l1, l2, l3, window, param, style);
    if (id < bank_first || id >= bank_first + 20) return;
    // A page of window 0 goes to both copies of the bank as well; a copy without a widget is
    // passed over.
    if (window == 0) {
        for (int copy : {id + 20, id + 40})
            if (SoftButton* b = soft_button_widget(copy)) write_page_face(b, shifted_only, l1, l2, l3, 0, param, style);
    } else if (halvard_layout() == halvard_layout_kind && is_console_window(window) &&
               console_window_table[window].screen == 1) {
        // Written by id, even while another window is in front. If find_soft_button had already
        // picked this button, the second write only repeats the same values.
        if (SoftButton* b = soft_button_widget(id)) write_page_face(b, shifted_only, l1, l2, l3, window, param, style);
    }
}

void write_encoder_face(EncoderFace& f, const char* l1, const char* l2, const char* l3, int window, int param,
                        int style, int image) {
    set_legend(f, l1, l2, l3);
    f.window = window;
    f.param = uint16_t(param);
    f.style = uint16_t(style);
    f.image = image;
}

void write_encoder_slot(int id, int slot, const char* l1, const char* l2, const char* l3, int window, int param,
                        int style) {
    SoftButton* b = find_soft_button(id, window);
    if (!b) return;
    {
        // The inner block ends the watch, and with it the repaint decision, before the panel
        // display is marked. Unlike set_encoder_legend, this path does not hold back for the kept
        // intensity legend.
        ChangeWatch<EncoderFace> watch(b, b->encoderFaces[slot]);
        write_encoder_face(b->encoderFaces[slot], l1, l2, l3, window, param, style, 0);
        finish_encoder_lines(b, {slot});
        if (slot == face_override) b->encoderOverride = 1;
    }
    mark_display_stale(b);
}

// Static, so the pointers handed out for an id without a widget are not null and stay valid.
const char empty_text[1] = {0};

}  // namespace

// qobject_cast gives null both for an id without a widget and for a widget that is no SoftButton,
// so callers need to test just the one pointer.
SoftButton* soft_button_widget(int id) { return qobject_cast<SoftButton*>(window_widget(id)); }

SoftButton* find_soft_button_in_window(int id, int window) {
    if (!is_console_window(window)) return nullptr;
    const ConsoleWindow& w = console_window_table[window];
    if (w.state & window_off_main_screen) {
        const int m = monitor_for_screen(w.screen);
        // Off the main screen a window owns the copies on its monitor only while it is the front
        // one there. The monitor of each copy is checked because it may sit on another one: for id
        // 205 the widgets 225 and then 245 are tried, for encoder 403 the widget 703.
        if (front_window_on_monitor(m, true) == window) {
            auto on_monitor = [m](int copy) {
                SoftButton* b = soft_button_widget(copy);
                return b && b->monitor == m ? b : nullptr;
            };
            if (id >= 400 && id <= 419) {
                if (SoftButton* b = on_monitor(id + 300)) return b;
            } else if (id >= bank_first && id < bank_first + 20) {
                if (SoftButton* b = on_monitor(id + 20)) return b;
                if (SoftButton* b = on_monitor(id + 40)) return b;
            }
        }
    }
    // Also reached when the monitor has no matching copy; the main button then goes to the window
    // only if it is the current one.
    return current_window_id() == window ? soft_button_widget(id) : nullptr;
}

SoftButton* find_soft_button(int id, int window) {
    // A console window behind the front one owns no button: what it writes would stay on the
    // buttons of the window in front.
    if (is_console_window(window)) return find_soft_button_in_window(id, window);
    return soft_button_widget(id);
}

int soft_button_in_window(int id, int window) { return find_soft_button_in_window(id, window) ? 1 : 0; }

int soft_button_owner(int id, int window) {
    const SoftButton* b = find_soft_button(id, window);
    // Zero can mean that the window has no such button or that the face belongs to window 0; the
    // caller cannot tell the two apart.
    return b ? b->faces[face_normal].window : 0;
}

int encoder_owner(int id, int window) {
    const SoftButton* b = find_soft_button(id, window);
    return b ? b->encoderFaces[face_normal].window : 0;
}

void set_soft_button(int id, const char* line1, const char* line2, const char* line3, int window, int param,
                     int style) {
    set_page_button(id, false, line1, line2, line3, window, param, style);
}

void set_soft_button_shifted(int id, const char* line1, const char* line2, const char* line3, int window, int param,
                             int style) {
    // Writes face 1 alone, so it has to follow set_soft_button for the same id, which overwrites
    // both faces.
    set_page_button(id, true, line1, line2, line3, window, param, style);
}

void set_soft_button_ctrl(int id, const char* line1, const char* line2, const char* line3, int window, int param,
                          int style) {
    if (beyond_bank(id)) return;
    auto write = [&](SoftButton* b) {
        if (!b) return;
        ChangeWatch<ButtonFace> watch(b, b->faces[face_ctrl]);
        write_face(b->faces[face_ctrl], line1, line2, line3, window, param, style);
        finish_button_lines(b, b->faces[face_ctrl]);
    };
    write(find_soft_button(id, window));
    if (halvard_layout() == 0 || !is_console_window(window) || id < bank_first || id >= bank_first + 20) return;
    const int screen = console_window_table[window].screen;
    // The copy is written by id whether or not the window is in front: a window on screen 1 writes
    // 203 to 223 as well, one on screen 2 to 243 if the hook answers with something other than 0.
    if (screen == 1) write(soft_button_widget(id + 20));
    if (screen == 2 && call_hook(SubsystemHook::panel_module_detected, 16) != 0) write(soft_button_widget(id + 40));
}

void set_soft_button_override(int id, const char* line1, const char* line2, const char* line3, int window,
                              int param, int style) {
    if (beyond_bank(id)) return;
    // Found by id alone: window is just stored as the face's target, so the override lands on this
    // button whichever window is in front.
    SoftButton* b = soft_button_widget(id);
    if (!b) return;
    {
        ChangeWatch<ButtonFace> watch(b, b->faces[face_override]);
        write_face(b->faces[face_override], line1, line2, line3, window, param, style);
        finish_button_lines(b, b->faces[face_override]);
    }
    b->overrideActive = 1;
}

void clear_soft_button_override(int id) {
    if (beyond_bank(id)) return;
    SoftButton* b = soft_button_widget(id);
    if (!b) return;
    // Blanking the slot matters as well as dropping the flag: the next override with the same text
    // then differs from what is stored, so its ChangeWatch repaints the button.
    ButtonFace& f = b->faces[face_override];
    f.state = f.style = 0;
    f.window = 0;
    f.param = 0;
    set_lines(f, "", "", "");
    b->overrideActive = 0;
    b->update();
}

void set_soft_button_plain(int id, const char* line1, const char* line2, const char* line3, int style, int window) {
    SoftButton* b = find_soft_button(id, window);
    if (!b) return;
    // The SHIFT face is left alone and may show other lines than face 0 after this call.
    ButtonFace& f = b->faces[face_normal];
    ChangeWatch<ButtonFace> watch(b, f);
    set_lines(f, line1, line2, line3);
    finish_button_lines(b, f);
    f.style = uint16_t(style);
}

void set_soft_button_full(int id, const char* line1, const char* line2, const char* line3, const char* line4,
                          const char* line5, int style, int image, int level) {
    SoftButton* b = soft_button_widget(id);
    if (!b) return;
    ButtonFace& f = b->faces[face_normal];
    ChangeWatch<ButtonFace> watch(b, f);
    const char* lines[5] = {line1, line2, line3, line4, line5};
    for (int i = 0; i < 5; ++i) {
        copy_line(f.text[i], lines[i]);
        // The case pass is called line by line because finish_button_lines would run the
        // translation too.
        apply_text_case_option(f.text[i]);
    }
    f.style = uint16_t(style);
    f.image = image;
    f.level = uint16_t(level);
}

void set_soft_button_target(int id, int window, int param) {
    SoftButton* b = find_soft_button(id, window);
    if (!b) return;
    ButtonFace& f = b->faces[face_normal];
    ChangeWatch<ButtonFace> watch(b, f);
    // Only face 0 moves to the new target; the SHIFT face keeps its own window and parameter.
    f.window = window;
    f.param = uint16_t(param);
}

namespace {
SoftButtonTexts texts_of(const ButtonFace* f) {
    SoftButtonTexts t{};
    // The pointers lead into the widget's own lines, not to copies: their text changes with the
    // next setter and they die with the widget. Copy the text before writing to the same button.
    for (int i = 0; i < 5; ++i) t.lines[i] = f ? f->text[i] : empty_text;
    t.style = f ? f->style : 0;
    t.image = f ? f->image : 0;
    return t;
}
}  // namespace

SoftButtonTexts soft_button_face_texts(int id) {
    const SoftButton* b = soft_button_widget(id);
    return texts_of(b ? &b->faces[b->faceIndex()] : nullptr);
}

SoftButtonTexts soft_button_normal_texts(int id) {
    const SoftButton* b = soft_button_widget(id);
    SoftButtonTexts t = texts_of(b ? &b->faces[face_normal] : nullptr);
    // The picture is reported as 0 here even when face 0 holds one.
    t.image = 0;
    return t;
}

void clear_all_soft_buttons() {
    auto clear = [](int id) {
        SoftButton* b = soft_button_widget(id);
        if (!b) return;
        ChangeWatch<ButtonFace> watch(b, b->faces[face_normal]);
        for (int slot : {face_normal, face_shift}) write_face(b->faces[slot], "", "", "", 0, 0, 0);
    };
    // Runs over the whole id range whatever soft_button_bank_count says. The CTRL and override
    // slots are not touched.
    for (int id = 200; id <= 259; ++id) clear(id);
    for (int id = 400; id <= 419; ++id) clear(id);
    // Going through set_encoder_legend means that a widget with encoderIndex 0 is passed over
    // while its intensity legend is kept, and that the slow flag is dropped on the others.
    for (int id = 700; id <= 739; ++id) set_encoder_legend(id, "", "", "", 0, 0, 0, 0);
}

// The CTRL faces are the global window's (layouts and desk controls), whichever window is in
// front: a new front window's blank page leaves them.
void clear_main_soft_buttons(bool encoders) {
    for (int id = bank_first; id < bank_first + 20; ++id) {
        SoftButton* b = soft_button_widget(id);
        if (!b) continue;
        ChangeWatch<ButtonFace> watch(b, b->faces[face_normal]);
        for (int slot : {face_normal, face_shift}) write_face(b->faces[slot], "", "", "", 0, 0, 0);
    }
    for (int id = 400; id <= 419 && encoders; ++id) {
        SoftButton* b = soft_button_widget(id);
        if (!b) continue;
        {
            ChangeWatch<ButtonFace> watch(b, b->faces[face_normal]);
            for (int slot : {face_normal, face_shift}) write_face(b->faces[slot], "", "", "", 0, 0, 0);
        }
        // The push texts are already blank at this point, so only the legend is spared. Window 0
        // is passed because the clearing is done for neither the GROUP nor the INTENSITY window.
        if (keeps_intensity_legend(b, 0)) continue;
        ChangeWatch<EncoderFace> watch(b, b->encoderFaces[face_normal]);
        for (int slot : {face_normal, face_shift})
            write_encoder_face(b->encoderFaces[slot], "", "", "", 0, 0, 0, 0);
        mark_display_stale(b);
    }
}

bool palette_window_keeps_encoders() {
    const int owner = soft_button_owner_window;
    // Bit 0 is tested apart from the 0x4 bit for encoder X, so a setting of 5 turns on both.
    return (setup_value(opt_encoder_mode) & 1) && !shift_held() && owner >= 8 && owner <= 10;
}

void clear_fader_button_images() {
    for (int id = 300; id <= 359; ++id)
        if (SoftButton* b = soft_button_widget(id)) {
            ChangeWatch<ButtonFace> watch(b, b->faces[face_normal]);
            // Only the picture goes; the lines, the level and the SHIFT face stay.
            b->faces[face_normal].image = 0;
        }
}

void set_encoder_legend(int id, const char* line1, const char* line2, const char* line3, int window, int param,
                        int style, int image) {
    SoftButton* b = find_soft_button(id, window);
    if (!b || keeps_intensity_legend(b, window)) return;
    {
        ChangeWatch<EncoderFace> watch(b, b->encoderFaces[face_normal]);
        for (int slot : {face_normal, face_shift})
            write_encoder_face(b->encoderFaces[slot], line1, line2, line3, window, param, style, image);
        finish_encoder_lines(b, {face_normal, face_shift});
        // Each new legend drops the slow flag, so set_encoder_slow has to be called after this,
        // not before.
        b->encoderFaces[face_normal].flags &= uint16_t(~encoder_flag_slow);
    }
    mark_display_stale(b);
}

void attach_encoder(int id, int window, int param) {
    SoftButton* b = find_soft_button(id, window);
    if (!b || keeps_intensity_legend(b, window)) return;
    {
        ChangeWatch<EncoderFace> watch(b, b->encoderFaces[face_normal]);
        // Retargets both faces without touching their lines, style or image. The guard above keeps
        // encoder X on its intensity target as well as its legend.
        for (int slot : {face_normal, face_shift}) {
            b->encoderFaces[slot].window = window;
            b->encoderFaces[slot].param = uint16_t(param);
        }
    }
    mark_display_stale(b);
}

void set_encoder_texts(int id, const char* line1, const char* line2, const char* line3, int style, int image,
                       int window) {
    // window only picks the widget here; the faces keep the window and parameter they had.
    SoftButton* b = find_soft_button(id, window);
    if (!b) return;
    // Only face 0 is compared: a change of the SHIFT face alone does not repaint.
    ChangeWatch<EncoderFace> watch(b, b->encoderFaces[face_normal]);
    for (int slot : {face_normal, face_shift}) {
        EncoderFace& f = b->encoderFaces[slot];
        set_legend(f, line1, line2, line3);
        f.style = uint16_t(style);
        f.image = image;
    }
    finish_encoder_lines(b, {face_normal, face_shift});
    b->encoderFaces[face_normal].flags &= uint16_t(~encoder_flag_slow);
}

void set_encoder_shift_legend(int id, const char* line1, const char* line2, const char* line3, int window, int param,
                              int style) {
    write_encoder_slot(id, face_shift, line1, line2, line3, window, param, style);
}

void set_encoder_ctrl_legend(int id, const char* line1, const char* line2, const char* line3, int window, int param,
                             int style) {
    write_encoder_slot(id, face_ctrl, line1, line2, line3, window, param, style);
}

void set_encoder_override(int id, const char* line1, const char* line2, const char* line3, int window, int param,
                          int style) {
    write_encoder_slot(id, face_override, line1, line2, line3, window, param, style);
}

void clear_encoder_override(int id) {
    SoftButton* b = soft_button_widget(id);
    if (!b) return;
    // Resets the whole slot, image and flags included, and repaints without a comparison.
    b->encoderFaces[face_override] = EncoderFace{};
    b->encoderOverride = 0;
    b->update();
}

void set_encoder_slow(int id) {
    // Set on face 0, which is where take_encoder_steps looks for it whichever face the modifiers
    // pick.
    if (SoftButton* b = soft_button_widget(id)) b->encoderFaces[face_normal].flags |= encoder_flag_slow;
}

SoftButton* add_encoder_steps(int id, int32_t steps) {
    SoftButton* b = soft_button_widget(id);
    if (!b) return nullptr;
    // Saturates: a stuck encoder must not wrap its count around to the other direction.
    const int64_t sum = int64_t(b->encoderSteps) + steps;
    // Added in 64 bits so that the sum itself cannot overflow: a count at INT32_MAX plus 5 stays
    // at INT32_MAX.
    b->encoderSteps = int32_t(sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : sum);
    return b;
}

SoftButton* set_encoder_steps(int id, int32_t steps) {
    SoftButton* b = soft_button_widget(id);
    // Replaces the count, so steps not yet taken are lost.
    if (b) b->encoderSteps = steps;
    return b;
}

void clear_encoder_steps(int id) {
    if (SoftButton* b = soft_button_widget(id)) b->encoderSteps = 0;
}

int32_t take_encoder_steps(int id, uint32_t& param, int window) {
    param = 0xFFFF;
    // Looked up by window, so a front window on another monitor that asks for 400 takes the steps
    // gathered on 700. A console window that owns no button gets 0 and leaves the count for the
    // owner.
    SoftButton* b = find_soft_button(id, window);
    if (!b) return 0;
    param = b->encoderFaces[b->faceIndex()].param;
    if ((b->encoderFaces[face_normal].flags & encoder_flag_slow) && panel_high_resolution_encoders) {
        // Truncation toward zero leaves the remainder with the count's sign.
        const int32_t units = b->encoderSteps / slow_unit;
        // 50 counts give 2 units and leave 2 for the next call; -50 gives -2 and leaves -2.
        b->encoderSteps -= units * slow_unit;
        return units;
    }
    const int32_t steps = b->encoderSteps;
    b->encoderSteps = 0;
    return steps;
}

EncoderLegendTexts encoder_legend_texts(int id) {
    EncoderLegendTexts t{};
    const SoftButton* b = soft_button_widget(id);
    const EncoderFace* f = b ? &b->encoderFaces[b->faceIndex()] : nullptr;
    // As in texts_of, these point into the widget and follow its next change.
    for (int i = 0; i < 3; ++i) t.lines[i] = f ? f->legend[i] : empty_text;
    t.style = f ? f->style : 0;
    t.image = f ? f->image : 0;
    return t;
}
