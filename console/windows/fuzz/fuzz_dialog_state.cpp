// Any dialog-state message from a linked console: read it as the mirror does, every string and
// the fast dialog's option words included.
#include <cstddef>
#include <cstdint>

#include "console/windows/dialog_state_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DialogStateMessage m;
    if (!parse_dialog_state_message(data, size, m)) return 0;
    char text[16];
    int strings = 0;
    while (dialog_state_string(m, strings, text, sizeof text) >= 0) ++strings;
    uint16_t words[dialog_state_max_fast_options];
    for (int last = 0; last < strings; ++last)
        dialog_state_option_words(m, last, words, m.count < dialog_state_max_fast_options ? m.count : dialog_state_max_fast_options);
    return 0;
}
