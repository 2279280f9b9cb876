#pragma once
// Loading a head type by its head-file name ("generic_dimmer", "generic_vdim_8ele"). The built-in
// generic dimmer and head types already loaded answer here; reading a head file is the show
// files' business, whose reader the program installs (register_personality_records). Without it
// only those answer.
#include "core/heads/personality.h"

using HeadTypeLoader = Personality* (*)(const char* name);
void set_head_type_loader(HeadTypeLoader loader);
Personality* load_head_type_file(const char* name);
