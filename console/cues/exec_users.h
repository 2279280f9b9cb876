#pragma once
// Execute-only mode, the execute password, the key lock, user switching by item and the quit
// request that the main window's close, the Close special and a MAX page's CLOSE cell lead to.
#include <cstdint>

// Window 27 alone, sized to its grid; leaving it asks the execute password.
bool execute_only();
void set_execute_only(bool on);

// The execute password is kept only as a salted hash; empty clears it.
void set_exec_password(const char* password);
bool exec_password_set();
// Compared without regard to case. Wrong entries are throttled: after three in a row each
// further check is refused until a wait (10 s, doubling up to 5 min) has passed on the engine
// clock; refused checks count as wrong and say so on the command line.
bool check_exec_password(const char* typed);

// The marker file in the data folder that lets a quit in execute-only mode go without a question.
inline constexpr const char* quit_marker_file = "quitnoconfirm";

void request_quit();
// The answers of the password, quit and user dialogs; false for a code not handled here.
bool exec_users_answer(int id, uint16_t pending);
// Grid options Set Password and Set User.
void exec_ask_new_password(int id);
void exec_ask_grid_user(int id);

void exec_reset_users();
