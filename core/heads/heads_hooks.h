#pragma once
// The calls the fixture library makes up into the layers above it: reading a head file's summary
// for the head index, loading a two-part head's companion type, and saving
// a head type made by a conversion into the heads folder (the show and status files), and telling the linked consoles that a head type is gone (the show-data
// sync). Each is a function pointer that a program's wiring or the file layer fills; while it is
// empty the call does nothing and gives the neutral result.
#include <cstdint>
#include <string>
#include <vector>

struct Personality;
struct HeadIndexEntry;

// name, result, parameters, the subsystem that will own it
#define CORVANE_HEADS_HOOKS(X)                                                                      \
    X(read_head_summary, bool, (const char* path, HeadIndexEntry* entry), "show files")              \
    X(save_companion_head_file, int, (Personality* p), "show files")                                \
    X(load_companion_head_type, Personality*, (const Personality* p), "show files")                 \
    X(send_remove_personality, int, (uint32_t id), "show-data sync")

struct HeadsHooks {
#define CORVANE_HEADS_HOOK_MEMBER(name, result, params, owner) result(*name) params = nullptr;
    CORVANE_HEADS_HOOKS(CORVANE_HEADS_HOOK_MEMBER)
#undef CORVANE_HEADS_HOOK_MEMBER
};

// The hooks; a program's wiring or a test fills its members.
HeadsHooks& heads_hooks();
// Appends the name of every hook still empty.
void list_unconnected_heads_hooks(std::vector<std::string>& out);

// An index entry's names, numbers and attribute table from a head file's summary; false when the
// file gives none (or no reader is connected).
bool read_head_summary(const char* path, HeadIndexEntry* entry);
int send_remove_personality(uint32_t id);
