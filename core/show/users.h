#pragma once
// Console users of a show: up to ten, each with a name, a level, an optional head limit by group
// and a password kept only as a salted hash. User 0, and any number above 10, is no user: nothing
// is restricted.
#include <cstdint>
#include <string>

constexpr uint32_t user_group_only = 0x1;
constexpr uint32_t user_exclude_group = 0x2;
constexpr uint32_t user_super = 0x4;
constexpr uint32_t user_programmer = 0x8;
constexpr uint32_t user_operator = 0x10;
constexpr uint32_t user_start = 0x100;
constexpr uint32_t user_block_output = 0x200;

constexpr uint16_t max_users = 10;

struct UserProfile {
    uint16_t group;
    uint32_t rights;
    uint32_t words[2];
    char name[16];
    // The show file's password field: holds the salted hash in its text form, never the password.
    char password[16];
    std::string password_hash;  // "salt$digest", hex; what the show file stores for the field
};

extern UserProfile user_table[max_users + 1];
extern uint16_t current_user;

// Sets or checks a user's password; passwords are hashed with a fresh random salt and compared
// in constant time. An empty password clears it (no password asked).
bool set_user_password(uint16_t user, const char* password);
bool check_user_password(uint16_t user, const char* password);
bool user_has_password(uint16_t user);

int current_user_may_control_channel(uint32_t ch);
int user_may_control_channel(uint32_t ch, uint32_t user);
int current_user_may_use_group(uint32_t n);
int current_user_may_use_cue(uint32_t n);
int current_user_may_use_universe(uint32_t u);
int current_user_may_use_exec_grid(uint32_t n);
int recording_allowed();
int user_may_program();
int user_may_modify();
int set_current_user(uint32_t n);
int select_start_user();
int apply_user_output_block();
// Empties the table (new show).
void clear_user_table();
