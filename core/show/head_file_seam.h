#pragma once
// Loading a head type by its head-file name ("generic_dimmer", "generic_vdim_8ele"). The head
// index finds the file and the show files read it; until they are wired the loader is a hook whose
// default knows the built-in generic dimmer.
#include "core/heads/personality.h"

using HeadTypeLoader = Personality* (*)(const char* name);
void set_head_type_loader(HeadTypeLoader loader);
Personality* load_head_type_file(const char* name);
