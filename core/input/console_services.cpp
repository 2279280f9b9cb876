/*
 * Holds console helpers (model names, DMX and IPv4 text, running a program, wing flags) and the
 * loader that streams pixel map movies into picture_table. A movie is first loaded whole or in
 * part by load_bitmap_movie, which sizes the slot's buffer; load_bitmap_movie_frames then refills
 * one half of that buffer at a time from the same file. Both go through the same header check and
 * read_frames, which keeps reads inside the buffer. The tables and the process runner have no lock
 * here, so callers must not change them from several threads at once.
 */
#include "core/input/console_services.h"

#include "core/input/console_log.h"
#include "core/services/vzf_format.h"
#include "core/input/show_bitmap.h"
#include "core/services/file_access.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"

#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstring>

uint32_t wing_detected_state[8];
uint32_t wing_setup_word[8];
// Each slot owns its bitmap: replacing a movie or emptying the table frees it, so a pointer kept
// from a slot can go stale.
ShowBitmap* picture_table[picture_table_size];

const char* console_model_name(int type) {
    switch (type) {
        case 0: return "Vantor";
        case 1: return "Cv32";
        case 2: return "Cv22";
        case 3: return "Halm";
        case 4: return "HalmTovar";
        case 5: return "HalmDorne";
        case 6: return "Cv29";
        case 7: return "Cv33";
        case 8: return "Cv39";
        case 9: return "Halm-V";
        case 10: return "Cv92";
        case 12: return "Cv29N";
        case 13: return "Ostrel";
        case 14: return "Px57";
        case 15: return "Px68";
        case 16: return "Px79";
        case 17: return "PxRack";
        case 29: return "PC";
        case 30: return "Quillon";
        case 31: return "Stelmar";
        default: return "Unknown";
    }
}

void console_model_name_text(char* dst, size_t size, int type) {
    if (dst && size) std::snprintf(dst, size, "%s", console_model_name(type));
}

// The longest form is tried first, since the two-part pattern would also match the start of a
// three-part address. "1-2-3" gives 256 + 32 + 3 = 291 and "2-3" gives 35. The largest result is
// 127-15-15, or 32767, the same limit as for a plain number; anything out of range or unreadable
// gives -1.
int parse_dmx_address(const char* text) {
    if (!text) return -1;
    unsigned short net, sub, uni;
    if (std::sscanf(text, "%hu-%hu-%hu", &net, &sub, &uni) == 3)
        return (net < 128 && sub <= 15 && uni <= 15) ? (net << 8) | (sub << 4) | uni : -1;
    if (std::sscanf(text, "%hu-%hu", &sub, &uni) == 2) return (sub <= 15 && uni <= 15) ? (sub << 4) | uni : -1;
    // A plain number must fit: read it wide, so 70000 does not wrap into range.
    unsigned long number;
    char rest;
    // The first character must be a digit because %lu would also accept leading blanks and a sign.
    if (std::sscanf(text, "%lu%c", &number, &rest) >= 1 && text[0] >= '0' && text[0] <= '9')
        return number < 32768 ? int(number) : -1;
    return -1;
}

// dst must have room for 24 bytes. The number comes first and its parts follow: 7 stays "7", 35
// becomes "35 (2-3)" and 291 becomes "291 (1-2-3)".
void format_dmx_address(uint32_t address, char* dst) {
    unsigned short a = (unsigned short)address;
    if (address < 16)
        std::snprintf(dst, 24, "%hu", a);
    else if (address < 256)
        std::snprintf(dst, 24, "%hu (%d-%d)", a, int((address >> 4) & 0xf), int(address & 0xf));
    else
        std::snprintf(dst, 24, "%hu (%d-%d-%d)", a, int((address >> 8) & 0x7f), int((address >> 4) & 0xf),
                      int(address & 0xf));
}

void format_ipv4(char* dst, int a, int b, int c, int d) { std::snprintf(dst, 16, "%i.%i.%i.%i", a, b, c, d); }

namespace {

// Blocks the calling thread with no time limit until the program ends. Returns -1 when it could
// not start, -2 when it crashed, otherwise its exit code. The arguments go over as a list without
// a shell, so blanks in them need no quoting.
int start_and_wait(const std::string& program, const std::vector<std::string>& arguments) {
    QStringList args;
    for (const std::string& a : arguments) args << QString::fromStdString(a);
    QProcess process;
    process.start(QString::fromStdString(program), args);
    if (!process.waitForStarted(-1)) return -1;
    process.waitForFinished(-1);
    if (process.exitStatus() != QProcess::NormalExit) return -2;
    return process.exitCode();
}

ProcessRunner process_runner = &start_and_wait;

}  // namespace

int run_process(const std::string& program, const std::vector<std::string>& arguments) {
    return process_runner(program, arguments);
}

// Null brings back the QProcess runner. The previous runner is returned so that the caller can
// restore it afterwards.
ProcessRunner set_process_runner(ProcessRunner runner) {
    const ProcessRunner previous = process_runner;
    process_runner = runner ? runner : &start_and_wait;
    return previous;
}

// Copies three detected bits of each wing into its setup word (0x1 to 0x2, 0x4 to 0x20, 0x20 to
// 0x400) and leaves the other bits alone. A detected state of 0x5 sets 0x22 and clears 0x400.
void update_wing_fitted_flags() {
    for (int i = 0; i < 8; ++i) {
        uint32_t& s = wing_setup_word[i];
        uint32_t c = wing_detected_state[i];
        s = (s & ~0x2u) | ((c & 0x1) ? 0x2 : 0);
        s = (s & ~0x20u) | ((c & 0x4) ? 0x20 : 0);
        s = (s & ~0x400u) | ((c & 0x20) ? 0x400 : 0);
        // Wing 0 has no neighbour at i - 1, so it must not reach the test below.
        if (i == 0) continue;
        uint32_t previous = wing_setup_word[i - 1];
        // A top section is fitted when the wing below it is.
        if (((s & 0x80) && (previous & 0x40)) || ((s & 0x1000) && (previous & 0x800)))
            s = (s & ~0x2u) | ((wing_detected_state[i - 1] & 0x1) ? 0x2 : 0);
    }
    call_hook(SubsystemHook::mark_window_dirty, 4);
}

namespace {

// A movie's header, as the pixel maps take it (1 to 2047 pixels each way, frames present).
bool read_movie_header(FILE* f, PixelMapMovie& h) {
    uint8_t header[bmp_header_size];
    return std::fread(header, 1, sizeof header, f) == sizeof header && read_pixel_map_movie_header(header, sizeof header, &h);
}

// The whole frames the file holds after its header: a damaged header's frame count must not
// size the buffer (54 bytes can claim 2047 x 2047 x 128 frames, 2 GB).
uint32_t frames_in_file(FILE* f, const PixelMapMovie& h) {
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0) return 0;
    const long size = std::ftell(f);
    if (std::fseek(f, here, SEEK_SET) != 0 || size < 0 || uint64_t(size) <= h.dataOffset) return 0;
    const uint64_t frame_bytes = uint64_t(h.width) * h.height * 4;
    // The division drops a partial last frame: a 2 x 2 movie takes 16 bytes a frame, so 40 bytes
    // of data hold 2 frames.
    return uint32_t(std::min<uint64_t>((uint64_t(size) - h.dataOffset) / frame_bytes, 0xffffffffu));
}

uint32_t frames_to_buffer(const PixelMapMovie& h, uint32_t in_file) {
    uint32_t setting = setup_value(opt_movie_buffer_frames);
    uint64_t frame_bytes = uint64_t(h.width) * h.height * 4;
    uint32_t frames = setting == 0 ? 128 : setting;
    // At 640 x 480 a frame takes 1228800 bytes, so the limit leaves 8 frames. A frame larger than
    // the limit would give 0, which the max with 1 below turns into a single frame.
    if (setting >= 128 && frame_bytes * setting > 10000000) frames = uint32_t(10000000 / frame_bytes);
    // The show bitmap counts its frames in 16 bits.
    return std::min({std::max(frames, 1u), h.frameCount, in_file, 0xffffu});
}

// Counts in pixels of 4 bytes, not in bytes. The read is cut to the room left after first_pixel,
// so it cannot run past the buffer; where the file ends early, the remaining pixels stay as they
// were.
size_t read_frames(FILE* f, ShowBitmap& b, size_t first_pixel, uint32_t frames) {
    size_t per_frame = size_t(b.width) * b.height;
    size_t total = per_frame * b.buffered_frames;
    size_t room = total - std::min(first_pixel, total);
    size_t count = std::min(per_frame * frames, room);
    return std::fread(b.pixels + first_pixel, 4, count, f);
}

}  // namespace

// Returns null, with the slot unchanged, when the path, file, header or allocation fails. The
// slot's bitmap is reused only if size and buffered frame count both match; otherwise a new one
// replaces it.
ShowBitmap* load_bitmap_movie(const char* path, int slot) {
    if (slot < 0 || slot >= picture_table_size || !path) return nullptr;
    FILE* f = fopen_utf8(path, "rb");
    if (!f) return nullptr;
    PixelMapMovie h;
    if (!read_movie_header(f, h)) {
        std::fclose(f);
        return nullptr;
    }
    const uint32_t in_file = frames_in_file(f, h);
    if (in_file == 0) {
        log_printf("Pixel map movie %s holds no whole frame", path);
        std::fclose(f);
        return nullptr;
    }
    uint32_t buffered = frames_to_buffer(h, in_file);
    ShowBitmap* b = picture_table[slot];
    if (!b || b->width != h.width || b->height != h.height || b->buffered_frames != buffered) {
        // A failed allocation leaves the slot as it was.
        ShowBitmap* fresh = new_show_bitmap(uint16_t(slot), uint16_t(h.width), uint16_t(h.height), uint16_t(buffered));
        if (!fresh) {
            std::fclose(f);
            return nullptr;
        }
        free_show_bitmap(picture_table[slot]);
        picture_table[slot] = b = fresh;
        b->buffered_frames = buffered;
    }
    b->frame_count = std::min(h.frameCount, in_file);   // frames the file does not hold are never read
    b->first_half_frame = 0;
    // The buffer starts out as one run of frames: with 9 buffered, the first half holds frames 0
    // to 3 and the second starts at frame 4.
    b->second_half_frame = buffered / 2;
    std::snprintf(b->file_name, sizeof b->file_name, "%s", path);
    if (std::fseek(f, long(h.dataOffset), SEEK_SET) == 0) read_frames(f, *b, 0, buffered);
    std::fclose(f);
    return b;
}

// Needs a bitmap that load_bitmap_movie has already put in the slot. Returns 1 after a refill and
// 0 when nothing was read, in which case the buffer and its frame marks are unchanged.
int load_bitmap_movie_frames(const char* path, int slot, uint32_t frame, bool second_half) {
    if (slot < 0 || slot >= picture_table_size || !path) return 0;
    ShowBitmap* b = picture_table[slot];
    if (!b || frame >= b->frame_count) return 0;
    FILE* f = fopen_utf8(path, "rb");
    if (!f) return 0;
    PixelMapMovie h;
    // The file must still be the movie the bitmap was made from.
    if (!read_movie_header(f, h) || h.width != b->width || h.height != b->height) {
        std::fclose(f);
        return 0;
    }
    size_t per_frame = size_t(b->width) * b->height;
    // With data at offset 54 and 2 x 2 pixels, frame 3 starts at 54 + 3 * 4 * 4 = 102.
    if (std::fseek(f, long(h.dataOffset + uint64_t(frame) * per_frame * 4), SEEK_SET) != 0) {
        std::fclose(f);
        return 0;
    }
    uint32_t half = b->buffered_frames / 2;
    if (!second_half) {
        read_frames(f, *b, 0, half);
        b->first_half_frame = frame;
    } else {
        // The second half takes the odd frame: of 9 buffered, it holds 5.
        read_frames(f, *b, per_frame * half, b->buffered_frames - half);
        b->second_half_frame = frame;
    }
    std::fclose(f);
    return 1;
}

void free_picture_table() {
    for (ShowBitmap*& b : picture_table) {
        free_show_bitmap(b);
        // Clearing the slot through the reference keeps a later load or a second call from
        // touching freed memory.
        b = nullptr;
    }
}
