/*
 * Writes one message in three stages, address, type tags and arguments, each begun on a four-byte
 * boundary. The byte position and the slot index advance separately, because a tag may use no
 * slot, one or two. The buffer is zeroed first, so string terminators and padding are never
 * written, only stepped over.
 */
#include "core/programmer/osc_encode.h"

#include <cstring>

namespace {

// Rounds up to a multiple of four: 5 becomes 8, 8 stays 8.
size_t align4(size_t n) { return (n + 3) & ~size_t(3); }

void put_be32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

}  // namespace

int osc_encode_message(uint8_t* out, size_t length, const char* address, const char* type_tags, const OscSlot* slots) {
    std::memset(out, 0, length);
    const size_t address_length = std::strlen(address);
    if (length <= address_length) return -1;
    std::memcpy(out, address, address_length);
    size_t p = align4(address_length + 1);
    const size_t tag_count = std::strlen(type_tags);
    // The 2 stands for the comma and the terminating zero.
    if (p + tag_count + 2 > length) return -2;
    out[p] = ',';
    std::memcpy(out + p + 1, type_tags, tag_count);
    p = align4(p + tag_count + 2);
    size_t slot = 0;
    for (const char* t = type_tags; *t; ++t) {
        switch (*t) {
            case 'i':
            case 'm': {
                // An 'm' argument points to four bytes that are copied in the order they stand;
                // only 'i' is turned to big-endian.
                if (p + 4 > length || (*t == 'm' && !slots[slot].pointer)) return -3;
                if (*t == 'i')
                    put_be32(out + p, slots[slot].word);
                else
                    std::memcpy(out + p, slots[slot].pointer, 4);
                ++slot;
                p += 4;
                break;
            }
            case 'f': {
                if (p + 4 > length) return -3;
                // The double is rebuilt from its two slots and narrowed, so the message carries a
                // four-byte float.
                const uint64_t bits = uint64_t(slots[slot + 1].word) << 32 | slots[slot].word;
                double d;
                std::memcpy(&d, &bits, 8);
                const float f = float(d);
                uint32_t w;
                std::memcpy(&w, &f, 4);
                put_be32(out + p, w);
                slot += 2;
                p += 4;
                break;
            }
            case 's': {
                const char* text = static_cast<const char*>(slots[slot++].pointer);
                if (!text) return -3;
                const size_t n = std::strlen(text);
                // One byte more than the text keeps its terminator: "abcd" takes 8 bytes, not 4.
                if (p + align4(n + 1) > length) return -3;
                std::memcpy(out + p, text, n);
                p += align4(n + 1);
                break;
            }
            case 'b': {
                const uint32_t size = slots[slot].word;
                const void* bytes = slots[slot + 1].pointer;
                slot += 2;
                // The stored size is the unpadded one: 5 bytes of data take 4 + 8 = 12 in the
                // message.
                if ((size && !bytes) || p + 4 + align4(size) > length) return -3;
                put_be32(out + p, size);
                std::memcpy(out + p + 4, bytes, size);
                p += 4 + align4(size);
                break;
            }
            case 'h':
            case 't':
            case 'd': {
                if (p + 8 > length) return -3;
                // The slots hold the low word first, the message the high word first, hence the
                // swapped order.
                put_be32(out + p, slots[slot + 1].word);
                put_be32(out + p + 4, slots[slot].word);
                slot += 2;
                p += 8;
                break;
            }
            // These tags are their own value: no bytes and no slot.
            case 'T':
            case 'F':
            case 'N':
            case 'I': break;
            default: return -4;
        }
    }
    return int(p);
}
