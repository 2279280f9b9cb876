#pragma once
// The whole show as the save writes it, into memory instead of a file.
#include <string>

std::string show_as_text();
