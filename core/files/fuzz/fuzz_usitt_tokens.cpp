// Feeds arbitrary lines to the USITT ASCII tokenizer: never more than the token limit, every
// text terminated inside its field, and every keyword token naming one of the keywords.
#include "core/files/patch_exchange.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    UsittToken tokens[usitt_max_tokens + 1];
    std::memset(tokens, 0x5a, sizeof tokens);
    const int n = tokenize_usitt_line(line.c_str(), tokens);
    if (n < 0 || n > usitt_max_tokens) std::abort();
    if (tokens[usitt_max_tokens].code != 0x5a5a5a5au) std::abort();  // nothing past the limit
    for (int i = 0; i < n; ++i) {
        if (!std::memchr(tokens[i].text, 0, sizeof tokens[i].text)) std::abort();
        const uint32_t code = tokens[i].code;
        if (!(code >= 1 && code <= usitt_maker_shared) && code != usitt_decimal && code != usitt_hex && code != usitt_text)
            std::abort();
    }
    return 0;
}
