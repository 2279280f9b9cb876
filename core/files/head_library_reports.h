#pragma once
// The three report files about the whole head library for the people who maintain it:
// heads/person_errors.csv, heads/multi.csv and heads/summary.csv.

// 1 when written; 0, with nothing written and no message, when one of them cannot be opened.
int write_head_library_reports();
