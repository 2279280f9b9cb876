#include "core/files/patch_exchange.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/files/file_access.h"
#include "core/heads/builtin_heads.h"
#include "core/heads/gel_table.h"
#include "core/heads/personality_registry.h"
#include "core/show/channel_slots.h"
#include "core/show/console_shell_seam.h"
#include "core/show/patch_window.h"

namespace {

// Quoted only when it has to be, so plain names stay as the paperwork programs expect them.
std::string csv_cell(const char* text) {
    const std::string s(text ? text : "");
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string quoted = "\"";
    for (char c : s) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string gel_text(uint16_t gel) {
    if (gel < gel_count && gel_table[gel].defined) return std::string(gel_table[gel].name).substr(0, 29);
    return std::to_string(gel);
}

const char* const usitt_keywords[] = {"INVALID", "CLEAR", "CONSOLE", "IDENT", "MANUFACTURER", "PATCH",
                                      "SET", "ENDDATA", "CUE", "GROUP", "SUB", "CHAN", "DOWN",
                                      "FOLLOWON", "LINK", "PART", "TEXT", "UP"};

}  // namespace

int export_patch_csv(const char* path) {
    FILE* f = path ? fopen_utf8(path, "w") : nullptr;
    if (!f) return 0;
    std::fputs("Headno,Headname,Dmxno,Headtype,Gel,Pinv,Tinv,Swap\n", f);
    for (uint32_t i = 0; patched_channel_order && i < patched_channel_count; ++i) {
        const uint32_t ch = patched_channel_order[i];
        const ChannelSlot* s = slot_of(ch);
        if (!s || !s->personality || s->head_offset != 0) continue;
        const Personality* p = s->personality;
        bool pan_invert = false, tilt_invert = false, swap = false;
        for (uint16_t c = 0; p->channels && c < p->channel_count; ++c) {
            const ChannelSlot* h = slot_of(ch + c);
            if (!h) break;
            if (p->channels[c].attribute == 4) {
                pan_invert |= (h->patch_flags & patch_inverted) != 0;
                swap |= (h->patch_flags & patch_pan_tilt_swap) != 0;
            } else if (p->channels[c].attribute == 5) {
                tilt_invert |= (h->patch_flags & patch_inverted) != 0;
            }
        }
        char number[16], address[24];
        std::snprintf(number, sizeof number, "%04d", int(s->head_number));
        if (s->patch_flags & patch_no_output)
            std::snprintf(address, sizeof address, "Unpatched");
        else
            std::snprintf(address, sizeof address, "%i-%03d", int((ch - 1) / 512 + 1), int((ch - 1) % 512 + 1));
        char name[sizeof s->text + 1];
        std::snprintf(name, sizeof name, "%.*s", int(sizeof s->text), s->text);
        std::fprintf(f, "%s,%s,%s,%s,%s,%s,%s,%s\n", number, csv_cell(name).c_str(), address,
                     csv_cell(personality_file_name(p)).c_str(), csv_cell(gel_text(s->gel).c_str()).c_str(),
                     pan_invert ? "yes" : "no", tilt_invert ? "yes" : "no", swap ? "yes" : "no");
    }
    const bool ok = std::fclose(f) == 0;
    return ok ? 1 : 0;
}

int tokenize_usitt_line(const char* line, UsittToken* tokens) {
    if (!line || !tokens) return 0;
    std::string text(line);
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int count = 0;
    bool pending = false, hex = false, fraction = false;
    uint32_t whole = 0;
    int fraction_digits = 0, hundredths = 0;
    auto add = [&](uint32_t code, float value, const std::string& word) {
        if (count >= usitt_max_tokens) return;
        UsittToken& t = tokens[count++];
        t.code = code;
        t.value = value;
        std::snprintf(t.text, sizeof t.text, "%s", word.c_str());
    };
    auto flush = [&]() {
        if (!pending) return;
        add(hex ? usitt_hex : usitt_decimal, float(whole) + float(hundredths) / 100.0f, "");
        pending = hex = fraction = false;
        whole = 0;
        fraction_digits = hundredths = 0;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r' || c == '!') break;
        if (std::strchr(" \t,/<=>@", c)) {
            flush();
            continue;
        }
        const bool hex_digit = hex && ((c >= 'A' && c <= 'F') || std::isdigit(static_cast<unsigned char>(c)));
        if (hex_digit) {
            whole = whole * 16 + uint32_t(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'A' + 10);
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            pending = true;
            if (!fraction) {
                whole = whole * 10 + uint32_t(c - '0');
            } else if (fraction_digits < 2) {
                hundredths += (c - '0') * (fraction_digits == 0 ? 10 : 1);
                ++fraction_digits;
            }
            continue;
        }
        if (c == 'H') {
            pending = hex = true;
            continue;
        }
        if (c == '.') {
            pending = fraction = true;
            continue;
        }
        if (c == '$') {
            flush();
            const bool shared = i + 1 < text.size() && text[i + 1] == '$';
            std::string rest = text.substr(i + (shared ? 2 : 1));
            rest = rest.substr(0, rest.find_first_of("\r\n!"));
            add(shared ? usitt_maker_shared : usitt_maker, 0, rest);
            break;
        }
        if (c >= 'A' && c <= 'Z') {
            uint32_t found = 0;
            for (uint32_t k = 1; k <= usitt_up && !found; ++k)
                if (text.compare(i, std::strlen(usitt_keywords[k]), usitt_keywords[k]) == 0) found = k;
            if (!found) continue;
            flush();
            add(found, 0, usitt_keywords[found]);
            i += std::strlen(usitt_keywords[found]) - 1;
            if (found == usitt_text_keyword) {
                size_t from = i + 1;
                while (from < text.size() && text[from] == ' ') ++from;
                std::string rest = text.substr(from);
                add(usitt_text, 0, rest.substr(0, rest.find_first_of("\r\n!")));
                break;
            }
        }
    }
    flush();
    return count;
}

int read_usitt_patch(const char* path) {
    FILE* f = path ? fopen_utf8(path, "r") : nullptr;
    if (!f) return 0;
    const uint32_t channels = console_channel_count();
    char line[2048];
    UsittToken tokens[usitt_max_tokens];
    while (std::fgets(line, sizeof line, f)) {
        const int n = tokenize_usitt_line(line, tokens);
        if (n < 1 || tokens[0].code != usitt_patch) continue;
        // PATCH page, then triples of channel, dimmer and level.
        for (int t = 2; t + 1 < n; t += 3) {
            const UsittToken& channel = tokens[t];
            const UsittToken& dimmer = tokens[t + 1];
            if ((channel.code & 0x8000) == 0 || (dimmer.code & 0x8000) == 0) break;
            const uint32_t head = uint32_t(channel.value), start = uint32_t(dimmer.value);
            if (head < 1 || head > max_head_number || start < 1 || start > channels) continue;
            patch_head(start, head, generic_dimmer());
        }
    }
    std::fclose(f);
    rebuild_patch_indexes();
    return 1;
}
