/*
 * Replaces typed secrets in the setup options with hashes and checks offers against them. Hashing
 * and checking both go through comparable, so a wireless key matches in whatever case it is typed.
 */
#include "core/remote/remote_secrets.h"

#include <cctype>
#include <string>

#include "core/input/setup_options.h"
#include "core/show/password_hash.h"

namespace {

// The text as hashed and compared: the wireless key without its case.
std::string comparable(uint32_t option, const char* text) {
    std::string t = text ? text : "";
    if (option == opt_wireless_key)
        for (char& c : t) c = char(std::tolower(static_cast<unsigned char>(c)));
    return t;
}

}  // namespace

void take_remote_secrets() {
    for (uint32_t option : {opt_web_server_password, opt_wireless_key}) {
        const char* text = setup_text_value(option);
        if (is_typed_password(text)) set_setup_text_value(option, stored_password(comparable(option, text).c_str()).c_str());
    }
}

bool remote_secret_accepts(uint32_t option, const char* offered) {
    // Hashed first, so a secret typed since the last pass is not compared as plain text.
    take_remote_secrets();
    const char* stored = setup_text_value(option);
    if (!stored[0]) return true;
    return offered && password_matches(stored, comparable(option, offered).c_str());
}
