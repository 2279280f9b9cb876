/*
 * Answers what the current console user may control, record or change, and marks the channels
 * whose output that user blocks. The questions look up the record of current_user; no record means
 * no restriction. Group, cue and universe checks put their channels through head_check one by one
 * and refuse the whole on the first refusal. A change of user goes through switch_to, which renews
 * the marks in the slots' patch_flags and then sends the patch to the engine.
 */
#include "core/show/users.h"

#include <cstring>

#include "core/show/channel_slots.h"
#include "core/input/shell_state.h"
#include "core/show/engine_post_seam.h"
#include "core/show/groups.h"
#include "core/show/password_hash.h"
#include "core/show/programmer_seam.h"

UserProfile user_table[max_users + 1];
uint16_t current_user = 0;


namespace {

const UserProfile* user_record(uint32_t n) { return n >= 1 && n <= max_users ? &user_table[n] : nullptr; }
// Only users 1 to 10 have a record; 0 and any other number are no user and restrict nothing.
const UserProfile* current() { return user_record(current_user); }

// A number out of range, an empty table entry and a grid without an owner all give 0, so callers
// need just one test.
uint16_t exec_grid_owner(uint32_t n) {
    const ExecGrid* g = n >= 1 && n <= max_exec_grids ? exec_grid_table[n] : nullptr;
    return g ? g->owner_user : 0;
}

int head_check(const UserProfile& u, uint32_t ch) {
    ChannelSlot* s = slot_of(ch);
    // Groups are searched by the first channel of a head. Channel 12 with offset 2 is looked up as
    // 10, so each channel of a head gets the same answer.
    const uint32_t h = s ? ch - s->head_offset : ch;
    if (u.rights & user_super) return 1;
    const Group* g = group_at(u.group);
    if (u.rights & user_group_only) return g && group_has_member(g, h) ? 1 : 0;
    if (u.rights & user_exclude_group) return !g || !group_has_member(g, h) ? 1 : 0;
    return 0;
}

// False for a null user as well, so callers may use u freely once this has returned true.
bool head_limited(const UserProfile* u) { return u && (u->rights & (user_group_only | user_exclude_group)); }

void mark_head(uint32_t start, bool on) {
    ChannelSlot* s = slot_of(start);
    if (!s || !s->personality) return;
    // Covers the whole head from its first channel, but stops at the end of the valid channels.
    for (uint32_t k = 0; k < s->personality->channel_count && valid_channel(start + k); ++k) {
        if (on) channel_slot_table[start + k].patch_flags |= patch_user_reserved;
        else channel_slot_table[start + k].patch_flags &= ~patch_user_reserved;
    }
}

void switch_to(uint16_t n) {
    // The order matters. The block reads current_user, so that is set first; old marks are lifted
    // here because the block returns early for users who block nothing; the patch goes last so
    // that it carries the new marks.
    current_user = n;
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) s->patch_flags &= ~patch_user_reserved;
    apply_user_output_block();
    send_patch_to_engine();
}

}  // namespace

bool set_user_password(uint16_t user, const char* password) {
    if (user < 1 || user > max_users || !password) return false;
    UserProfile& u = user_table[user];
    // The plain field is emptied before the branch, so it reads as empty text whether a password
    // is set or cleared.
    u.password[0] = 0;
    if (!password[0]) {
        u.password_hash.clear();
        return true;
    }
    u.password_hash = hash_password(password);
    return true;
}

bool check_user_password(uint16_t user, const char* password) {
    if (user < 1 || user > max_users || !password) return false;
    const UserProfile& u = user_table[user];
    // With no hash stored, only an empty password matches.
    if (u.password_hash.empty()) return password[0] == 0;
    return password_matches(u.password_hash, password);
}

bool user_has_password(uint16_t user) { return user >= 1 && user <= max_users && !user_table[user].password_hash.empty(); }

int current_user_may_control_channel(uint32_t ch) {
    const UserProfile* u = current();
    return u ? head_check(*u, ch) : 1;
}

int user_may_control_channel(uint32_t ch, uint32_t user) {
    const UserProfile* u = user_record(user);
    return u ? head_check(*u, ch) : 1;
}

int current_user_may_use_group(uint32_t n) {
    const UserProfile* u = current();
    if (!head_limited(u)) return 1;
    const Group* g = group_at(n);
    // Only a user limited by group gets this far; for that user a missing group is refused, while
    // an existing empty one passes the loop.
    if (!g) return 0;
    for (uint32_t i = 0; i < g->member_count; ++i)
        if (!head_check(*u, g->members[i])) return 0;
    return 1;
}

int current_user_may_use_cue(uint32_t n) {
    const UserProfile* u = current();
    if (!head_limited(u)) return 1;
    // The range is tested before the table is indexed. An entry may name any channel of a head,
    // since head_check goes back to the head's start.
    const Cue* cue = n >= 1 && n <= max_cue_number ? cue_table[n] : nullptr;
    if (!cue) return 0;
    for (uint32_t i = 0; i < cue->entry_count; ++i)
        if (!head_check(*u, cue->entries[i].channel)) return 0;
    return 1;
}

int current_user_may_use_universe(uint32_t universe) {
    const UserProfile* u = current();
    if (!head_limited(u)) return 1;
    // Universes count from 0 and channels from 1: universe 0 is channels 1 to 512, universe 1 is
    // 513 to 1024. Unpatched channels are passed over, so an empty universe is allowed.
    for (uint32_t c = universe * 512 + 1; c <= universe * 512 + 512; ++c)
        if (valid_channel(c) && channel_slot_table[c].personality && !head_check(*u, c)) return 0;
    return 1;
}

int current_user_may_use_exec_grid(uint32_t n) {
    const UserProfile* u = current();
    if (!u) return 1;
    const uint16_t owner = exec_grid_owner(n);
    if (owner == 0) return 1;
    return owner == current_user || (u->rights & user_super) ? 1 : 0;
}

int recording_allowed() {
    // The console-wide lock comes first and holds for a Super User too.
    if (console_settings.programming_disabled) return 0;
    return user_may_program();
}

int user_may_program() {
    const UserProfile* u = current();
    return !u || (u->rights & (user_super | user_programmer)) ? 1 : 0;
}

int user_may_modify() {
    if (console_settings.modifications_disabled) return 0;
    const UserProfile* u = current();
    return !u || (u->rights & user_super) ? 1 : 0;
}

int set_current_user(uint32_t n) {
    if (n > max_users) return 0;
    // Nothing is marked or sent again for the user already current, so rights edited in that
    // user's record do not reach the marks through this call.
    if (n == current_user) return 1;
    switch_to(static_cast<uint16_t>(n));
    return 1;
}

int select_start_user() {
    // The lowest-numbered user with the start right wins.
    for (uint16_t n = 1; n <= max_users; ++n)
        if (user_table[n].rights & user_start) {
            if (n != current_user) switch_to(n);
            return 1;
        }
    if (current_user != 0) switch_to(0);
    return 0;
}

int apply_user_output_block() {
    const UserProfile* u = current();
    if (!u || (u->rights & user_super) || !(u->rights & user_block_output)) return 0;
    for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) s->patch_flags &= ~patch_user_reserved;
    const Group* g = group_at(u->group);
    if (u->rights & user_group_only) {
        // Marks everything first and then clears the group's heads. With no group nothing is
        // cleared, so all patched channels stay blocked; in the exclude branch a missing group
        // blocks nothing.
        for (ChannelSlot* s = patched_head_list; s; s = s->next_patched) s->patch_flags |= patch_user_reserved;
        for (uint32_t i = 0; g && i < g->member_count; ++i) mark_head(g->members[i], false);
    } else if (u->rights & user_exclude_group) {
        for (uint32_t i = 0; g && i < g->member_count; ++i) mark_head(g->members[i], true);
    }
    return 0;
}

void clear_user_table() {
    for (UserProfile& u : user_table) u = UserProfile{};
    // Set directly and not through switch_to, so this call neither changes channel marks nor sends
    // a patch.
    current_user = 0;
}
