/*
 * Turns a head type into a fixture prototype stored in the room. The channels are split into
 * per-element lists first, which also sets the colour-mix and master flags of the description;
 * then shape, options and name decide type, kind and style, and the sizes are filled in from the
 * head file, from the name or from the style's proportions. The builder finally creates the
 * fixture and gives its elements their lenses. The size steps depend on their order, because 0
 * means "not known yet" throughout and a later step fills what an earlier one left at 0.
 */
#include "vis/fixture_templates.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "core/heads/personality.h"
#include "core/input/console_log.h"
#include "media/src/file_utils.h"
#include "vis/fixture_styles.h"
#include "vis/room.h"
#include "vis/textures.h"

namespace {

// The most cells a head of the library is drawn with.
constexpr uint32_t max_head_cells = 4096;

enum : int32_t { a_intensity = 0, a_shutter = 2, a_pan = 4, a_tilt = 5, a_col1 = 6, a_zoom = 13, a_cyan = 16 };

// The text fields are fixed-size arrays that may be filled to the last byte without a terminator,
// so the length is bounded by the field size.
std::string text_of(const char* s, size_t n) { return std::string(s, strnlen(s, n)); }
std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

bool is_colour_mix(int32_t a) { return a >= 16 && a <= 18; }

void master_flags(Vis::FixtureSpec& spec, int32_t a) {
    if (a == a_intensity) spec.masterIntensity = 1;
    else if (a == a_zoom) spec.masterZoom = 1;
    else if (a == a_shutter) spec.masterShutter = 1;
}

bool has_attribute(const Personality* p, int32_t a) { return p->coarse_channel_of[a] != no_channel_index; }

// Millimetres to metres. Zero and negative values both become 0, which the sizing code reads as
// "not given".
float mm(int16_t v) { return v > 0 ? float(v) / 1000.0f : 0.0f; }

uint32_t shape_style(uint32_t shape) { return vis_shape_style(shape); }

}  // namespace

uint32_t vis_shape_style(uint32_t shape) {
    // Indexed by shape - 16, so shape 18 gives style 11 and shape 24 gives style 15. Shapes 17 and
    // 20 hold 0 here because vis_fixture_spec sets their styles itself.
    static const uint32_t table[] = {1, 0, 11, 10, 0, 14, 13, 12, 15};
    return shape >= 16 && shape <= 24 ? table[shape - 16] : 0;
}

bool vis_is_generic(const Personality* p, const char* short_name) {
    return p && strcasecmp(text_of(p->manufacturer, sizeof p->manufacturer).c_str(), "generic") == 0 &&
           strcasecmp(text_of(p->short_name, sizeof p->short_name).c_str(), short_name) == 0;
}

uint32_t vis_split_element_channels(const Personality* p, Vis::FixtureSpec& spec,
                                    std::vector<Vis::ElementTemplate>& templates) {
    std::vector<std::vector<uint32_t>> lists;
    const uint32_t n = p->channel_count;
    const uint32_t multi = p->options & (person_elements_before | person_elements_after | person_repeat);
    if (multi) {
        const uint32_t E = p->element_count;
        const bool repeat = p->options & person_repeat;
        const uint32_t P = repeat ? n : p->part_channels;
        // First channel of the body. With 2 elements of 3 channels and a body of 5, elements
        // placed before the body take 0-2 and 3-5 and the body 6-10; placed after it, the body
        // takes 0-4 and the elements 5-7 and 8-10.
        const uint32_t f = (p->options & person_elements_before) ? E * p->part_channels : 0;
        uint32_t s = 0;
        // A repeating head has no body channels; its empty body list keeps element k on list k.
        std::vector<uint32_t> body;
        if (!repeat) {
            for (uint32_t j = 0; j < n; ++j) {
                body.push_back(f + j);
                master_flags(spec, p->channels[j].attribute);
                if (is_colour_mix(p->channels[j].attribute)) spec.colourMix = 1;
            }
            if (p->options & person_elements_after) s = n;
        }
        templates.emplace_back(body, p, f);
        lists.push_back(body);
        // Elements can be described by a separate head type; without one the head's own channel
        // table serves.
        const Personality* part = p->other_part ? p->other_part : p;
        for (uint32_t i = 0; i < E; ++i) {
            std::vector<uint32_t> list;
            for (uint32_t k = 0; k < P; ++k) list.push_back(s + i * P + k);
            templates.emplace_back(list, part, s + i * P);
            lists.push_back(std::move(list));
        }
        // P comes from this head but the table from the part, which may be shorter, so both limits
        // are needed to stay inside the channel array.
        for (uint32_t k = 0; k < P && k < part->channel_count; ++k)
            if (is_colour_mix(part->channels[k].attribute)) spec.colourMix = 1;
    }
    // Here the channels themselves name their element, and number 0 is the body. The lists grow to
    // the highest number met, so a skipped number leaves an empty list and the later elements keep
    // their index.
    if (p->options & person_duplicate) {
        std::vector<std::vector<uint32_t>> by_element;
        for (uint32_t j = 0; j < n; ++j) {
            const uint32_t e = p->channels[j].element;
            if (e >= by_element.size()) by_element.resize(e + 1);
            by_element[e].push_back(j);
            if (is_colour_mix(p->channels[j].attribute)) spec.colourMix = 1;
        }
        for (const auto& list : by_element) templates.emplace_back(list, p, 0), lists.push_back(list);
        if (!by_element.empty())
            for (uint32_t j : by_element[0]) master_flags(spec, p->channels[j].attribute);
    }
    // A plain head gets two lists: the full one for the body and one without pan and tilt for its
    // single element, since the movement belongs to the body.
    if (lists.empty()) {
        std::vector<uint32_t> all, beam;
        for (uint32_t j = 0; j < n; ++j) {
            const int32_t a = p->channels[j].attribute;
            all.push_back(j);
            if (a != a_pan && a != a_tilt) beam.push_back(j);
            if (is_colour_mix(a)) spec.colourMix = 1;
        }
        templates.emplace_back(all, p, 0);
        templates.emplace_back(beam, p, 0);
        lists = {all, beam};
    }
    // The body list is not an element: five lists mean four elements. A lone body list still
    // counts as one element.
    return lists.size() < 2 ? 1 : uint32_t(lists.size() - 1);
}

bool vis_fixture_spec(const Personality* p, Vis::FixtureSpec& spec, std::vector<Vis::ElementTemplate>& templates,
                      uint32_t* element_count) {
    // The reset has to come before the split, which writes its flags into the description. The
    // templates are appended to what the caller passed, and both they and the element count are
    // filled in even when the result is false.
    spec = Vis::FixtureSpec{};
    const uint32_t elements = vis_split_element_channels(p, spec, templates);
    if (element_count) *element_count = elements;
    if (vis_is_generic(p, "camera") || vis_is_generic(p, "bitmap") || vis_is_generic(p, "movement")) return false;
    spec.personalityId = p->id;

    const std::string short_name = text_of(p->short_name, sizeof p->short_name);
    const std::string name = lower(short_name);
    const bool pan_tilt = has_attribute(p, a_pan) || has_attribute(p, a_tilt);
    const uint32_t shape = p->shape;
    // Type for shapes that do not fix it themselves: 0x200 without pan and tilt, 0x100 with a
    // moving yoke, 0x300 when the head moves in another way.
    auto rule_d = [&] { return !pan_tilt ? 0x200u : (p->options & person_moving_yoke) ? 0x100u : 0x300u; };
    // A mismatch is logged and nothing more; the shape still decides the type.
    auto moving_check = [&] {
        if (!pan_tilt) log_printf_plain("%s is a moving head but has no pan or tilt channels", short_name.c_str());
    };
    switch (shape) {
        case 1: spec.type = 0x100, spec.kind = 1, spec.style = 3, moving_check(); break;
        case 2: spec.type = 0x100, spec.kind = 3, spec.style = 4, moving_check(); break;
        case 3: spec.type = 0x100, spec.kind = 2, spec.style = 5, moving_check(); break;
        case 4: spec.type = 0x100, spec.kind = 4, spec.style = 6, moving_check(); break;
        case 5: spec.type = 0x1100, spec.kind = 4, spec.style = 1, moving_check(); break;
        case 6: spec.type = 0x1100, spec.kind = 4, spec.style = 7, moving_check(); break;
        case 7: spec.type = 0x1400, spec.kind = 2, spec.style = 2, moving_check(); break;
        case 17: spec.type = 0x300, spec.kind = 1, spec.style = 9, moving_check(); break;
        case 20:
            spec.type = 0x200, spec.kind = 5, spec.style = 8;
            if (pan_tilt) log_printf_plain("%s is a static head but has pan or tilt channels", short_name.c_str());
            break;
        case 18: case 21: case 22: case 23: case 24: spec.type = rule_d(), spec.kind = 3, spec.style = shape_style(shape); break;
        case 19: spec.type = rule_d(), spec.kind = 1, spec.style = 10; break;
        // Kind and style stay 0 here, which leaves them to the options, attributes and name
        // further down.
        default: spec.type = rule_d(); break;
    }
    // Bit 0x1000 marks a multi-element fixture. Shapes 5, 6 and 7 carry it already, even with a
    // single element.
    if (elements >= 2) spec.type |= 0x1000;
    const auto moving_kind = [&] { return (spec.type & 0x100) || (spec.type & 0x1400) == 0x1400; };
    if ((spec.type & 0x1000) && spec.kind == 0 && spec.style == 0) spec.style = moving_kind() ? 6 : 1;

    spec.columns = p->grid_width ? p->grid_width : (elements ? elements : 1);
    spec.rows = p->grid_height ? p->grid_height : 1;
    // A damaged head file must not ask for millions of cells: the grid is cut to what a head has.
    if (uint64_t(spec.columns) * spec.rows > max_head_cells) {
        // The columns are kept as far as possible and the rows give way: 100 x 100 becomes 100 x
        // 40, as 4096 / 100 is 40. The product above is taken in 64 bits so that huge counts
        // cannot wrap round to a small one.
        const uint32_t columns = std::min<uint32_t>(spec.columns, max_head_cells);
        const uint32_t rows = std::max<uint32_t>(1, std::min<uint32_t>(spec.rows, max_head_cells / columns));
        log_printf_plain("%s: %u x %u cells cut to %u x %u", short_name.c_str(), unsigned(spec.columns),
                         unsigned(spec.rows), unsigned(columns), unsigned(rows));
        spec.columns = columns, spec.rows = rows;
    }
    spec.plotWord1 = p->power_position;
    spec.plotWord2 = p->controls_position;

    float opening = mm(p->opening_width), total = mm(p->total_height);
    float bw = 0, bh = 0, bd = 0, hw = 0, hh = 0, hd = 0;
    // Width and depth must both be present for the base to count; a height alone is ignored and
    // the base height falls back to a fifth of the total.
    if (p->base_width > 0 && p->base_depth > 0) {
        bw = mm(p->base_width), bh = mm(p->base_height), bd = mm(p->base_depth);
    }
    if (bw == 0 && bh == 0 && bd == 0) bh = total / 5;
    const float head_height = mm(p->head_height);
    if (head_height > 0) {
        hw = mm(p->head_width);
        hh = head_height;
        // A panel of type 0x1100 and style 1 gets square cells: 0.6 wide with 6 columns and 4 rows
        // is 0.6 / 6 * 4 = 0.4 deep.
        hd = (spec.type == 0x1100 && spec.style == 1) ? hw / float(spec.columns) * float(spec.rows) : head_height / 1.3f;
    } else if (spec.type == 0x1100 && spec.style == 1) {
        if (opening == 0) opening = 0.045f;
        bh = 0.05f;
        hw = opening * float(spec.columns) * 1.5f;
        hh = 0.1f;
        hd = opening * float(spec.rows) * 1.5f;
        bw = bd = std::max(hw, hd) * 0.5f;
        if (total == 0) total = hd > 0.1f ? hd + 0.075f : 0.175f;
    }
    auto has_head = [&] { return hw + hh + hd > 0; };

    const uint32_t plain_type = spec.type & ~0x1000u;
    if (spec.type == 0x1400 || plain_type == 0x100) {
        // Heavier heads move more slowly: a weight of 20 gives 0.2 - 0.05 = 0.15. The 0.12 is for
        // heads without a weight.
        spec.panTiltSpeed = p->weight > 0 ? 0.2f - p->weight / 400.0f : 0.12f;
        const std::string maker = text_of(p->manufacturer, sizeof p->manufacturer);
        spec.panOffset = (contains(maker, "Clay Paky") && contains(name, "aspot 1200")) ? -45 : 0;
        bool led = false;
        if (spec.kind == 0) {
            // The first match wins, so the order matters: a name with both "led" and "spot"
            // becomes a spot of kind 1, while one with "led" and "wash" becomes kind 4.
            if (contains(name, "spot")) spec.kind = 1, spec.style = 3;
            else if (contains(name, "beam")) spec.kind = 2, spec.style = 5;
            else if ((p->options & person_rgb_mixing) || contains(name, "led")) spec.kind = 4, spec.style = 6, led = true;
            else if (contains(name, "wash")) spec.kind = 3, spec.style = 4;
            else spec.kind = 1, spec.style = 3;
        } else if (spec.kind == 4 && head_height == 0) {
            if (spec.style == 0) spec.style = 6;
            led = true;
        }
        if (led && head_height == 0) {
            // The fixed sizes are the same proportions at a total of 0.37: 0.37 * 2 / 5 = 0.148.
            // Setting hh here also keeps the name-based estimate below from running.
            if (total > 0) hh = total * 2 / 5, hw = hd = total * 5 / 6;
            else total = 0.37f, hh = 0.148f, hw = hd = 0.30833334f;
        }
        if (hh == 0) {
            bool head_step_only = false;
            if (total == 0) {
                // These numbers must be tried before the smaller ones, because "1500" also
                // contains "500" and "3000" contains "300". A match brings its own base size, so
                // the base defaults below are skipped.
                for (const char* big : {"1200", "1500", "2000", "2500", "3000", "3500"})
                    if (contains(name, big)) {
                        bw = 0.45f, bh = 0.15f, bd = 0.45f, total = 0.8f;
                        head_step_only = true;
                        break;
                    }
                if (!head_step_only) {
                    total = 0.66f;
                    if (contains(name, "700")) total = 0.7f;
                    else if (contains(name, "500") || contains(name, "550") || contains(name, "575") || contains(name, "600"))
                        total = 0.6f;
                    else if (contains(name, "250") || contains(name, "300")) total = 0.45f;
                    else if (contains(name, "150") || contains(name, "100")) total = 0.3f;
                }
            }
            if (!head_step_only) {
                if (bw == 0) bw = total * 0.5f;
                if (bh == 0) bh = total / 5;
                if (bd == 0) bd = total * 0.5f;
            }
            // The head gets what is left after one and a half base heights. A name with "575" and
            // no sizes gives total 0.6, base height 0.12, head height 0.6 - 0.18 = 0.42 and head
            // width and depth 0.21.
            hh = total - bh * 1.5f;
            if (hw == 0) hw = hh * 0.5f;
            if (hd == 0) hd = hw;
        }
        // Half the diagonal of the head's side, which is the reach of its corners from the centre
        // when it tilts. yokeA is the height then left between base and head; for the 0.6 head
        // above that is 0.6 - 0.235 - 0.12 - 0.21, about 0.035. It is kept just above 0 when the
        // parts do not fit the total.
        spec.yokeB = std::sqrt((hd / 2) * (hd / 2) + (hh / 2) * (hh / 2));
        spec.yokeA = total - spec.yokeB - bh - hh / 2;
        if (spec.yokeA < 0) spec.yokeA = 0.001f;
        spec.yokeC = 0.6f * hd;
        spec.panRange = p->pan_range ? p->pan_range : 540;
        spec.tiltRange = p->tilt_range ? p->tilt_range : 240;
        if (spec.style == 0 && spec.kind == 4) spec.style = 6;
    } else if (spec.type == 0x300) {
        spec.kind = 1, spec.style = 9;
        spec.panRange = p->pan_range ? p->pan_range : 180;
        spec.tiltRange = p->tilt_range ? p->tilt_range : 120;
        spec.panTiltSpeed = 0.9f;
        // A missing base height replaces all three base sizes. The fallbacks that follow then give
        // a depth of 0.582 * 0.35 = 0.2037 and an opening of 0.15 * 0.7 = 0.105.
        if (bh == 0) bw = 0.238f, bh = 0.15f, bd = 0.582f;
        hd = head_height > 0 ? head_height : bd * 0.35f;
        hw = hh = 0;
        if (opening == 0) opening = std::min(bw, bh) * 0.7f;
    } else if (plain_type == 0x200) {
        if (spec.style == 0) spec.style = shape_style(shape);
        // Reached with kind 0 when the shape named no kind. Colour attributes or options make it
        // kind 4, and a style already set by the shape is kept.
        if (spec.kind == 0) {
            if (has_attribute(p, a_col1) || has_attribute(p, a_cyan) || (p->options & (0x100 | 0x200 | 0x400 | 0x10000))) {
                spec.kind = 4;
                if (spec.style == 0) spec.style = 1;
            } else if (spec.style == 10) {
                spec.kind = 1;
            } else {
                spec.kind = 3;
                if (spec.style == 0) spec.style = 11;
            }
        }
    }
    // An inverted axis is carried as a negative range, so this must follow the steps that fill in
    // the default ranges.
    if (p->options2 & person2_pan_invert) spec.panRange = -spec.panRange;
    if (p->options2 & person2_tilt_invert) spec.tiltRange = -spec.tiltRange;

    bool head_size = has_head();
    if (spec.style != 0) {
        // Moving heads scale their style from the head height, static ones from the total height.
        // When that is 0 the style's fixed sizes apply.
        const float x = moving_kind() ? hh : total;
        const Vis::StyleBody b = Vis::fixtureStyleBody(x, spec.style);
        spec.lensDepth = b.lensDepth;
        if (opening == 0) {
            const float r = Vis::fixtureStyleLensRadius(b.width, spec.style);
            if (r != 0) opening = 2 * r;
        }
        if (spec.style == 1) {
            // With no head size the base box becomes the head and the base is cleared, so the same
            // box is not kept twice. Sizes taken from the style leave head_size false, which lets
            // a multi-element head be sized from its cells further down.
            if (!head_size) {
                if (bh != 0) {
                    hw = bw, hh = bh, hd = bd;
                    bw = bh = bd = 0;
                    head_size = true;
                } else if (b.width != 0) {
                    hw = b.width, hh = b.height, hd = b.depth;
                }
            }
            spec.lensDepth = hh * 0.5f;
        } else if (!head_size && b.width != 0) {
            hw = b.width, hh = b.height, hd = b.depth;
        }
    }

    const bool multi = spec.type & 0x1000;
    const float description_length =
        parse_length_metres(QString::fromUtf8(p->description, int(strnlen(p->description, sizeof p->description))));
    if (!multi) {
        // A single element of style 8 is a cube with the lens opening as its edge. The description
        // text can supply that length; otherwise it is 0.07.
        if (spec.style == 8) {
            opening = description_length != 0 ? description_length : 0.07f;
            hw = hh = hd = opening;
            spec.columns = spec.rows = 1;
            bw = bh = bd = 0;
        } else if (opening == 0) {
            opening = spec.style == 3 ? hw * 0.5f : std::min(hd, hw);
        }
    } else if (spec.style == 8) {
        // A row of elements along z, two openings per element. A length of 1 with 8 elements gives
        // openings of 1 / 16 = 0.0625; with neither length nor opening known, 8 elements at 0.07
        // make 1.12. The rows follow the element count here, not the head file's grid.
        float L = total;
        if (L == 0) L = description_length;
        if (L == 0) {
            if (opening == 0) opening = 0.07f;
            L = float(elements) * 2 * opening;
        }
        if (opening == 0) opening = L / float(elements * 2);
        hw = hh = opening;
        hd = L;
        spec.columns = 1;
        spec.rows = elements;
        bw = bh = bd = 0;
    } else {
        if (!head_size && spec.style == 1) hh = 0.2f, hw = opening * float(spec.columns), hd = opening * float(spec.rows);
        if (spec.type == 0x1100 && opening != 0 && spec.style != 1 && spec.style != 7)
            opening = spec.style == 3 ? hw * 0.5f : std::min(hd, hw);
    }
    spec.opening = opening;
    spec.baseWidth = bw, spec.baseHeight = bh, spec.baseDepth = bd;
    spec.headWidth = hw, spec.headHeight = hh, spec.headDepth = hd;

    if (multi && p->element_order < 16) {
        const uint32_t n = p->element_order;
        // The head file keeps the order bits in other places: its bit 0 becomes bit 2, bit 1
        // becomes bit 0, bit 2 becomes bit 1 and bit 3 stays. Order 5 thus turns into 6,
        // column-major with rows from the first. Values of 16 and above leave the default order.
        spec.cellOrder = ((n >> 1) & 1) | (((n >> 2) & 1) << 1) | ((n & 1) << 2) | (n & 8);
    }
    return true;
}

void vis_build_fixture_template(Vis::Room& room, const Personality* p) {
    if (!p || !p->channels) return;
    Vis::FixtureSpec spec;
    std::vector<Vis::ElementTemplate> templates;
    uint32_t elements = 1;
    if (!vis_fixture_spec(p, spec, templates, &elements)) return;
    std::unique_ptr<Vis::Fixture> prototype = Vis::createFixture(spec);
    if (!prototype) {
        log_printf_plain("Could not create fixture template. Head:%s type:%s",
                         text_of(p->short_name, sizeof p->short_name).c_str(), Vis::fixture_type_name(spec.type & 0xff00));
        return;
    }
    const std::vector<uint32_t> lenses = Vis::lensTextureNumbers(spec.style, int(elements), false);
    Vis::LensSpec lens{spec.kind, spec.opening};
    if (spec.type & 0x1000) {
        float px = spec.headWidth / float(std::max<uint32_t>(spec.columns, 1));
        float pz = spec.headDepth / float(std::max<uint32_t>(spec.rows, 1));
        if (spec.style == 8) {
            // Style 8 counts gaps, matching fixtureStyleCells. The subtraction is done in 64
            // signed bits because an unsigned 0 - 1 would wrap to a huge divisor.
            px = spec.headWidth / float(std::max<int64_t>(int64_t(spec.columns) - 1, 1));
            pz = spec.headDepth / float(std::max<int64_t>(int64_t(spec.rows) - 1, 1));
        }
        // A side without extent borrows the pitch of the other, so that the minimum below is not 0
        // just because one side is flat.
        if (px == 0) px = pz;
        if (pz == 0) pz = px;
        if (lens.diameter == 0) lens.diameter = std::min(px, pz);
    }
    auto defaults = [&](size_t i) {
        Vis::AttributeState s;
        // Textures repeat when there are more elements than numbers: with three of them, element 4
        // takes number 1.
        s.gobo = lenses.empty() ? 0 : lenses[i % lenses.size()];
        return s;
    };
    const uint32_t style = spec.style;
    // These styles have independent elements, each with its own lens texture. The others have one
    // main element, and their parts hang below it as sub-elements sharing the first texture.
    if (style == 1 || style == 2 || style == 7 || style == 8) {
        for (uint32_t i = 0; i < elements; ++i) prototype->setElement(i, lens, defaults(i));
    } else {
        prototype->setElement(0, lens, defaults(0));
        if (elements >= 2)
            for (uint32_t i = 0; i < elements; ++i) prototype->setSubElement(i, lens, defaults(0));
    }
    room.setFixtureTemplate(spec.personalityId, std::move(prototype), templates);
}
