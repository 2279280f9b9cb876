// Any dialog-state message from a linked console: read it as the mirror does, every string and
// the fast dialog's option words included, then apply it to the mirrored dialogs (no widgets: the
// dialogs' state alone).
#include <cstddef>
#include <cstdint>

#include "console/windows/dialog_state_message.h"
#include "console/windows/remote_dialog_state.h"
#include "console/windows/select_dialog.h"
#include "core/input/subsystem_hooks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DialogStateMessage m;
    if (!parse_dialog_state_message(data, size, m)) return 0;
    char text[16];
    int strings = 0;
    while (dialog_state_string(m, strings, text, sizeof text) >= 0) ++strings;
    uint16_t words[dialog_state_max_fast_options];
    for (int last = 0; last < strings; ++last)
        dialog_state_option_words(m, last, words, m.count < dialog_state_max_fast_options ? m.count : dialog_state_max_fast_options);

    set_subsystem_hook(SubsystemHook::remote_control_active, [](const HookArgs&) { return 1; });
    apply_remote_dialog_state(data, size);
    // An operator's keys in the mirrored choice list stay inside its choices and bits.
    for (int key : {13, 17, 25, 23, 13}) select_dialog_command(300, 0x800000 | key);
    return 0;
}
