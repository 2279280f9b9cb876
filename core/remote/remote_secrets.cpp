#include "core/remote/remote_secrets.h"

#include <string>

#include "core/input/setup_options.h"
#include "core/show/password_hash.h"

void take_remote_secrets() {
    for (uint32_t option : {opt_web_server_password, opt_wand_key}) {
        const char* text = setup_text_value(option);
        if (is_typed_password(text)) set_setup_text_value(option, stored_password(text).c_str());
    }
}

bool remote_secret_accepts(uint32_t option, const char* offered) {
    take_remote_secrets();
    const char* stored = setup_text_value(option);
    if (!stored[0]) return true;
    return offered && password_matches(stored, offered);
}
