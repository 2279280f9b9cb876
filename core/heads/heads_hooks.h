#pragma once
// The calls the fixture library makes up into the layers above it: reading a head file and saving
// a head type made by a conversion into the heads folder (the show and status files), and telling the linked consoles that a head type is gone (the show-data
// sync). Each is a function pointer that a program's wiring or the file layer fills; while it is
// empty the call does nothing and gives the neutral result.
#include <cstdint>
#include <string>
#include <vector>

struct Personality;

// name, result, parameters, the subsystem that will own it
#define CORVANE_HEADS_HOOKS(X)                                                                      \
    X(read_head_file, Personality*, (const char* path), "show files")                               \
    X(save_companion_head_file, int, (Personality* p), "show files")                                \
    X(load_companion_head_type, Personality*, (const Personality* p), "show files")                 \
    X(send_remove_personality, void, (uint32_t id), "show-data sync")

struct HeadsHooks {
#define CORVANE_HEADS_HOOK_MEMBER(name, result, params, owner) result(*name) params = nullptr;
    CORVANE_HEADS_HOOKS(CORVANE_HEADS_HOOK_MEMBER)
#undef CORVANE_HEADS_HOOK_MEMBER
};

// The hooks; a program's wiring or a test fills its members.
HeadsHooks& heads_hooks();
// Appends the name of every hook still empty.
void list_unconnected_heads_hooks(std::vector<std::string>& out);

// A head type read from a head file outside the registry (null while no reader is connected).
Personality* read_head_file_detached(const char* path);
void send_remove_personality(uint32_t id);
