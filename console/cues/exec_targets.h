#pragma once
// Exec grid items follow a store object that moves to another number.
#include <cstdint>

// Exec item types that name store objects.
inline constexpr uint16_t exec_type_cue_stack = 2, exec_type_cue = 3;

// The first item of each cell, of that type and aimed at from (0-based), now aims at to; each
// changed grid is reported. 1.
int renumber_exec_targets(uint16_t type, uint32_t from, uint32_t to);
