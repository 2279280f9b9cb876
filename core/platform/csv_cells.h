#pragma once
// The one writer of CSV cells for the files the console writes for spreadsheets. A cell never
// starts with = + - or @, which a spreadsheet would run as a formula: such a text gets a leading '.
// A negative number (-12, -1.5) is no formula and is written as it stands.
#include <cstddef>
#include <string>
#include <string_view>

// The field from position to the next ',' (at most out_length - 1 characters kept); returns the
// position after the comma or of the end. No quoting; callers cut lines first.
size_t read_csv_field(const char* line, size_t position, char* out, size_t out_length);

// Always in quotes, quotes doubled, control characters dropped (the RDM report's label cells).
std::string csv_quoted_cell(std::string_view text);
// In quotes only when it holds a comma, a quote or a line break, quotes then doubled; otherwise
// as it stands, so plain names stay as the paperwork programs expect them.
std::string csv_cell(std::string_view text);
// The text of one cell as either writer left it: surrounding quotes taken off, doubled quotes
// made single; a cell without quotes as it stands.
std::string csv_cell_text(std::string_view cell);
