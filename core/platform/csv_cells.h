#pragma once
// The one writer of CSV cells for the files the console writes for spreadsheets. A cell never
// starts with = + - or @, which a spreadsheet would run as a formula: such a text gets a leading '.
#include <string>
#include <string_view>

// Always in quotes, quotes doubled, control characters dropped (the RDM report's label cells).
std::string csv_quoted_cell(std::string_view text);
// In quotes only when it holds a comma, a quote or a line break, quotes then doubled; otherwise
// as it stands, so plain names stay as the paperwork programs expect them.
std::string csv_cell(std::string_view text);
// The text of one cell as either writer left it: surrounding quotes taken off, doubled quotes
// made single; a cell without quotes as it stands.
std::string csv_cell_text(std::string_view cell);
