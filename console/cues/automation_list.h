#pragma once
// The show's automations as the MACRO window's AUTOM view edits them: one row per automation in
// list order and a last "End" row, nine columns (trigger source and three parameters, function
// and three parameters, description).
#include <cstdint>

struct Automation;
struct SelectChoice;
struct WindowCell;

inline constexpr uint32_t automation_columns = 9;

uint32_t automation_count();
// The n-th automation (0-based) or null.
Automation* automation_at(uint32_t n);

void automation_cell(WindowCell* cell, uint32_t item);
int automation_prompt(int* kind, char* prompt, const SelectChoice** list, int* count, int* choice, uint32_t item);
int automation_set_item(uint32_t item);
int automation_copy_item(uint32_t destination, uint32_t item);
int automation_remove_item(uint32_t item);

