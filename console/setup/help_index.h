#pragma once
// The manuals' help index: "<manual folder>/<name>/index.idx" of each of the three manuals maps help keys
// to pages and anchors ("corvane/intro" -> "corvane/index.html#intro"); topics (window titles,
// key names, menu entries) become keys, and every console key has its help topic.
#include <QString>
#include <cstdint>

// The folder holding a manual's folder: the working folder's "manual" when a folder of that
// manual is installed there, else ":/manual", the copy the program carries.
QString manual_folder(const QString& manual);
// Reads one manual's index into the lookup table; without the file only "<manual>/_contents" is set.
void load_help_index(const QString& manual);
// The page of a key "<manual>/<key>", or an empty text.
QString help_page_of(const QString& key);
void clear_help_index();
// "_" + the topic with runs of "/" and blanks as one "_", "(", ")", "+", "," and "@" dropped,
// lower case, at most 199 characters.
QString help_topic_key(const char* topic);
// The help topic of a console key code 0-536 ("" for none).
const char* key_help_topic(uint32_t code);
