#pragma once
// File-exists tests that treat built-in resources (":/...") as files, and the case-blind finder.
#include <QString>

#include <cstddef>

bool file_or_resource_exists(const QString& path);
// True when the path is a resource or exists; else, when a plain file in its folder has its name
// in another case, the path becomes that file's path.
bool find_file_ignoring_case(QString& path);
