#pragma once
// Exec grid items follow a store object that moves to another number.
#include <cstdint>

// Exec item types that name store objects.
inline constexpr uint16_t exec_type_cue_stack = 2, exec_type_cue = 3;

// Items of that type aimed at from (0-based) now aim at to; their grids count a change.
void renumber_exec_targets(uint16_t type, uint32_t from, uint32_t to);
