/*
 * Builds the decoders of one element from a personality and a list of channels, then runs them to
 * turn a head's DMX bytes into a beam state. The constructor hands the list to Builder, which
 * appends channel functions for the attributes it knows and passes over the others. apply runs
 * them in the order they were built, and several may act on the same fields, as a colour mix and
 * the wheels both scale the colour factors. Copying a template clones its decoders, so the copies
 * share none.
 */
#include "vis/element_template.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "core/heads/gel_table.h"
#include "core/heads/personality.h"

namespace Vis {

namespace {

// Attribute numbers of the head library.
enum : int32_t {
    a_intensity = 0, a_shutter = 2, a_iris = 3, a_pan = 4, a_tilt = 5, a_col1 = 6, a_col2 = 7, a_gobo1 = 8,
    a_gobo2 = 9, a_rotate1 = 10, a_rotate2 = 11, a_zoom = 13, a_cyan = 16, a_magenta = 17, a_yellow = 18,
    a_white = 19, a_amber = 27, a_gobo3 = 28, a_gobo4 = 29, a_rotate3 = 30, a_prism_rot = 31, a_lime_uv = 60,
};

// Works on references to the template's own list and decoder vector, so it must not outlive them.
// Channel numbers go into the decoders just as they stand in the list; base is subtracted only to
// index the personality's channels.
struct Builder {
    const Personality* p;
    uint32_t base;
    const std::vector<uint32_t>& list;
    std::vector<std::unique_ptr<ChannelFunction>>& out;

    // Null for a channel outside the personality, which the helpers below turn into attribute -1,
    // no type flags and no ranges. The test against base comes first because the unsigned
    // subtraction would wrap.
    const PersonalityChannel* def(uint32_t i) const {
        if (i < base || i - base >= p->channel_count) return nullptr;
        return &p->channels[i - base];
    }
    int32_t attribute(uint32_t i) const { const PersonalityChannel* c = def(i); return c ? c->attribute : -1; }
    bool fine(uint32_t i) const { const PersonalityChannel* c = def(i); return c && (c->type & channel_fine); }
    bool coarse(uint32_t i) const { const PersonalityChannel* c = def(i); return c && (c->type & channel_coarse); }

    std::vector<const AttributeRange*> ranges(uint32_t i) const {
        std::vector<const AttributeRange*> r;
        const PersonalityChannel* c = def(i);
        if (!c || !p->ranges || c->range_count == 0 || c->first_range >= p->range_count) return r;
        // Clips the run at the end of the table: 5 ranges from index 8 in a table of 10 give 2.
        const uint32_t n = std::min<uint32_t>(c->range_count, p->range_count - c->first_range);
        for (uint32_t k = 0; k < n; ++k) r.push_back(&p->ranges[c->first_range + k]);
        return r;
    }
    // The type is the top four bits of the word. Its meaning depends on the attribute: 0x3000 is a
    // strobe range for the shutter but a shaking gobo on a gobo wheel.
    static uint16_t type_of(const AttributeRange* r) { return range_type_word(*r) & 0xF000; }

    // The partner of channel i among the element's channels: the coarse or fine one of its attribute.
    uint32_t partner(uint32_t i, bool want_fine) const {
        // Looks only in this element's list, so both halves of a pair must be in it. The first
        // match wins.
        const int32_t a = attribute(i);
        for (uint32_t j : list)
            if (j != i && attribute(j) == a && (want_fine ? fine(j) : coarse(j))) return j;
        return no_decoder_channel;
    }

    // Appends a linear decoder and tells whether it did. The pair is built when its fine channel
    // comes up, and a fine channel without a coarse partner builds nothing. The limits min and max
    // count only when the flag is set.
    bool linear(uint32_t i, FloatField target, bool limits = false, float min = 0, float max = 1) {
        if (coarse(i)) return false;   // its fine channel builds the pair's decoder
        if (fine(i)) {
            const uint32_t c = partner(i, false);
            if (c == no_decoder_channel) return false;
            out.push_back(limits ? linear_decoder16(c, i, target, min, max) : linear_decoder16(c, i, target));
            return true;
        }
        out.push_back(limits ? linear_decoder8(i, target, min, max) : linear_decoder8(i, target));
        return true;
    }

    // The iris and zoom range kinds.
    std::vector<DecoderRange> open_close_ranges(uint32_t i) const {
        std::vector<DecoderRange> v;
        for (const AttributeRange* r : ranges(i)) {
            const uint16_t t = type_of(r);
            uint8_t kind;
            if (t == 0x1000) kind = 1;
            else if (t == 0x2000) kind = 0;
            else if (t == 0x3000 || t == 0x4000) {
                kind = t == 0x3000 ? 3 : 2;
                // A sloping range of a single value has no slope, so it becomes a limit: 0 to 0
                // gives the lower one, 255 to 255 the upper.
                if (r->low == r->high) kind = r->low != 0 ? 1 : 0;
            } else continue;
            v.push_back({r->low, r->high, kind});
        }
        return v;
    }

    void intensity(uint32_t i, int& built) {
        // The first channel that yields a decoder wins. A coarse channel without ranges leaves the
        // flag at 0, so its fine partner can still build the pair.
        if (built) return;
        const auto rs = ranges(i);
        if (!rs.empty()) {
            std::vector<DecoderRange> v;
            for (const AttributeRange* r : rs) {
                // Only 0x1000 ranges set a level, rising from 0 to 1 across their width; a single
                // value is full, or dark when it is 0.
                if (type_of(r) != 0x1000) continue;
                const uint8_t kind = r->low == r->high ? (r->low != 0 ? 1 : 0) : 2;
                v.push_back({r->low, r->high, kind});
            }
            out.push_back(ranged_decoder8(i, &AttributeState::intensity, 0, 1.0f, 1.0f, std::move(v)));
            built = 1;
        } else if (linear(i, &AttributeState::intensity)) {
            built = 1;
        }
    }

    void shutter(uint32_t i) {
        const auto rs = ranges(i);
        if (rs.empty()) return;
        // A rate of 0 in the personality counts as unset and takes the default.
        const float lo = p->strobe_slow != 0 ? p->strobe_slow : 0.2f;
        const float hi = p->strobe_fast != 0 ? p->strobe_fast : 20.0f;
        std::vector<DecoderRange> strobe, closed;
        for (const AttributeRange* r : rs) {
            const uint16_t t = type_of(r);
            if (t == 0x3000 || t == 0x5000 || t == 0x7000) strobe.push_back({r->low, r->high, 2});
            else if (t == 0x4000 || t == 0x6000 || t == 0x8000) strobe.push_back({r->low, r->high, 3});
            else if (t == 0x2000) closed.push_back({r->low, r->high, 0});
        }
        // Two decoders read the same channel, one for the strobe rate and one for open or closed.
        // In the closed rows the third field is the byte to write, so a value in a 0x2000 range
        // gives 0 and other values the default 1.
        out.push_back(ranged_decoder8(i, &AttributeState::strobeRate, lo, hi, hi - lo, std::move(strobe)));
        out.push_back(shutter_map_decoder(i, 1, std::move(closed)));
    }

    void iris(uint32_t i) {
        // With ranges, the coarse channel builds the pair's decoder, since the range is looked up
        // by the coarse byte; the fine channel adds nothing.
        if (fine(i)) return;
        if (!ranges(i).empty()) {
            auto v = open_close_ranges(i);
            const uint32_t f = coarse(i) ? partner(i, true) : no_decoder_channel;
            if (f != no_decoder_channel)
                out.push_back(ranged_decoder16(i, f, &AttributeState::iris, 0.1f, 1.0f, 0.9f, std::move(v)));
            else
                out.push_back(ranged_decoder8(i, &AttributeState::iris, 0.1f, 1.0f, 0.9f, std::move(v)));
        } else {
            linear(i, &AttributeState::iris, true, 0.1f, 1.0f);
        }
    }

    // Asks the whole personality, not only this element's channels.
    bool has_attribute(int32_t a) const { return a >= 0 && a < 64 && p->coarse_channel_of[a] != no_channel_index; }

    void zoom(uint32_t i, int& built) {
        if (built) return;
        float n = p->zoom_narrow, w = p->zoom_wide;
        // An unset limit is derived from the other with a spread of 20: wide 50 gives narrow 30,
        // and wide 15 gives 1, the floor.
        if (w != 0 && n == 0) n = std::max(w - 20, 1.0f);
        else if (n != 0 && w == 0) w = n + 20;
        else if (n == 0 && w == 0) {
            // With neither limit set, a head without pan that has a_col1 or a_cyan gets 1 to 20
            // degrees; other heads get 20 to 40.
            const bool plain = has_attribute(a_pan) || (!has_attribute(a_col1) && !has_attribute(a_cyan));
            n = plain ? 20 : 1;
            w = plain ? 40 : 20;
        }
        if (!ranges(i).empty()) {
            out.push_back(ranged_decoder8(i, &AttributeState::beamAngle, n, w, w - n, open_close_ranges(i)));
            built = 1;
        } else if (linear(i, &AttributeState::beamAngle, true, n, w)) {
            built = 1;
        }
    }

    static bool named(const PersonalityChannel* c, const char* name) {
        // The buffer is one byte longer than the field and zeroed, so a name that fills the field
        // still ends in a zero.
        char text[sizeof c->name + 1] = {};
        std::memcpy(text, c->name, sizeof c->name);
        return strcasecmp(text, name) == 0;
    }

    // Gathers the colour channels of the whole list before choosing one mixer, so the choice does
    // not depend on which of them comes first. The wheels follow the mix.
    void colours() {
        uint32_t A = no_decoder_channel, B = no_decoder_channel, C = no_decoder_channel;
        uint32_t W = no_decoder_channel, M = no_decoder_channel;
        for (uint32_t i : list) {
            // The mix uses the coarse byte of a pair alone.
            if (fine(i)) continue;
            const int32_t a = attribute(i);
            if (a == a_cyan) A = i;
            else if (a == a_magenta) B = i;
            else if (a == a_yellow) C = i;
            else if ((a == a_white || a == a_amber) && (p->options & 0x3000)) {
                // The channel's name, not its attribute number, decides between white and amber.
                if (named(def(i), "white")) W = i;
                else if (named(def(i), "amber")) M = i;
            }
        }
        const auto none = no_decoder_channel;
        if (A == none && B == none && C == none) {
            // Amber can build a mix without the three main channels, with or without white; white
            // alone builds none.
            if (M != none) out.push_back(colour_mixer(MixerKind::amber_white, {M, W}));
        } else if (p->options & 0x10) {
            // Option 0x10 reads the three channels as hue, saturation and value, and goes before
            // any white or amber.
            if (C != none) out.push_back(colour_mixer(MixerKind::hsv, {A, B, C}));
            else out.push_back(colour_mixer(MixerKind::hue_sat, {A, B}));
        } else if (W != none && M != none) {
            out.push_back(colour_mixer(MixerKind::rgbaw, {A, B, C, M, W}));
        } else if (W != none) {
            out.push_back(colour_mixer(MixerKind::rgbw, {A, B, C, W}));
        } else if (M != none) {
            out.push_back(colour_mixer(MixerKind::rgba, {A, B, C, M}));
        } else {
            // Option 0x2 chooses between additive and subtractive mixing only here; the mixes with
            // white or amber above are additive whatever it says.
            out.push_back(colour_mixer(p->options & 0x2 ? MixerKind::rgb : MixerKind::cmy, {A, B, C}));
        }
        // Wheels: only ranges that name a built-in colour filter the beam.
        for (uint32_t i : list) {
            const int32_t a = attribute(i);
            if (a != a_col1 && a != a_col2 && a != a_lime_uv) continue;
            std::vector<ColourEntry> entries;
            for (const AttributeRange* r : ranges(i)) {
                const uint32_t code = uint32_t(r->value);
                if (code < builtin_colour_base || code >= builtin_colour_base + builtin_colour_count) continue;
                const uint32_t rgb = gel_colour_rgb(code);   // 0xRRGGBB
                // Each colour byte becomes a factor from 0 to 1: 0xFF8000 gives 1, about 0.502 and
                // 0.
                entries.push_back({r->low, r->high, float((rgb >> 16) & 0xFF) / 255.0f,
                                   float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f});
            }
            out.push_back(colour_wheel_decoder(i, std::move(entries)));
        }
    }

    // Builds one decoder for a gobo wheel and folds the rotation into it when the element has a
    // channel of rotation_attribute. A wheel without ranges builds nothing.
    void gobo(uint32_t i, int32_t rotation_attribute) {
        const auto rs = ranges(i);
        if (rs.empty()) return;
        std::vector<GoboEntry> gobos;
        for (const AttributeRange* r : rs) {
            const uint16_t t = type_of(r);
            const uint8_t mode = t == 0x3000 ? 3 : t == 0x8000 ? 1 : t == 0x2000 ? 2 : 0;
            uint32_t code = uint32_t(r->value);
            char text[sizeof r->name + 1] = {};
            std::memcpy(text, r->name, sizeof r->name);
            // Code 0 means no gobo. It is given to a range named open in any letter case and to
            // the whole block from 0x2000000, which includes the open code.
            if (code == gobo_open_code || strcasecmp(text, "open") == 0 || (code >= 0x2000000 && code <= 0x2FFFFFF))
                code = 0;
            gobos.push_back({r->low, r->high, mode, code});
        }
        uint32_t rot = no_decoder_channel, rot_fine = no_decoder_channel;
        bool wide = false;
        for (uint32_t j : list) {
            if (attribute(j) != rotation_attribute) continue;
            // Either half of a pair marks the rotation as wide. If the fine half is not in the
            // list, rot_fine stays no_decoder_channel and the 8-bit form is built.
            if (fine(j)) rot_fine = j, wide = true;
            else rot = j, wide = wide || coarse(j);
        }
        if (rot != no_decoder_channel && rot != 0) {
            std::vector<RotationEntry> rotations;
            for (const AttributeRange* r : ranges(rot)) {
                const uint16_t t = type_of(r);
                const uint8_t kind = t == 0x6000 ? 1 : t == 0x4000 ? 2 : t == 0x2000 ? 3 : t == 0x3000 ? 4 : t == 0x5000 ? 5 : 0;
                // Ranges of other types turn nothing and are left out of the table.
                if (kind) rotations.push_back({r->low, r->high, kind});
            }
            const float base_speed = p->rot_speed_slow;
            // The span from the slow speed to the fast one, which counts as at least 2: slow 0.5
            // with fast 0 gives 1.5.
            const float scale = std::max(p->rot_speed_fast, 2.0f) - base_speed;
            out.push_back(gobo_rotation_decoder(i, rot, wide ? rot_fine : no_decoder_channel, std::move(gobos),
                                                std::move(rotations), base_speed, scale));
        } else {
            out.push_back(gobo_decoder(i, std::move(gobos)));
        }
    }

    // The list's order is the order of the decoders. The flags live for one build and keep
    // intensity, zoom and colour from being built again when more of their channels follow.
    void build() {
        int intensity_built = 0, zoom_built = 0;
        bool colour_done = false;
        for (uint32_t i : list) {
            switch (attribute(i)) {
                case a_intensity: intensity(i, intensity_built); break;
                case a_shutter: shutter(i); break;
                case a_iris: iris(i); break;
                case a_pan: linear(i, &AttributeState::pan); break;
                case a_tilt: linear(i, &AttributeState::tilt); break;
                case a_col1: case a_col2: case a_cyan: case a_magenta: case a_yellow: case a_white: case a_amber:
                case a_lime_uv:
                    if (!colour_done) colours(), colour_done = true;
                    break;
                case a_gobo1: gobo(i, a_rotate1); break;
                case a_gobo2: gobo(i, a_rotate2); break;
                case a_gobo3: gobo(i, a_rotate3); break;
                case a_gobo4: gobo(i, a_prism_rot); break;
                case a_zoom: zoom(i, zoom_built); break;
                default: break;
            }
        }
    }
};

}  // namespace

ElementTemplate::ElementTemplate(std::vector<uint32_t> channels, const Personality* p, uint32_t base)
    : channel_list(std::move(channels)) {
    // Builder refers to channel_list, so the list must be filled by now. Without a personality or
    // its channels there are no decoders, and apply leaves the state as it was.
    if (p && p->channels) Builder{p, base, channel_list, decoders}.build();
    // One past the highest channel, so channels 3, 7 and 5 need 8 bytes from the head pointer.
    for (uint32_t c : channel_list) byte_span = std::max(byte_span, c + 1);
}

ElementTemplate::ElementTemplate(const ElementTemplate& other)
    : channel_list(other.channel_list), byte_span(other.byte_span) {
    decoders.reserve(other.decoders.size());
    // The decoders are held by base pointer, so clone makes each copy with its real type and
    // tables.
    for (const auto& d : other.decoders) decoders.push_back(d->clone());
}

ElementTemplate& ElementTemplate::operator=(const ElementTemplate& other) {
    if (this == &other) return *this;
    // The copy is finished before anything here changes, so a failed allocation leaves this
    // template as it was.
    ElementTemplate copy(other);
    *this = std::move(copy);
    return *this;
}

// The head pointer needs byte_span readable bytes. The state is not reset first, and the colour
// decoders scale what they find, so the caller should start each decode from a fresh state.
void ElementTemplate::apply(const uint8_t* head, AttributeState& s) const {
    for (const auto& d : decoders) d->apply(head, s);
}

}  // namespace Vis
