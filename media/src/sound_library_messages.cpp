/*
 * Replaces ALSA's error handler with one that discards whatever it is given.
 */
#include "media/src/sound_library_messages.h"

#include <alsa/asoundlib.h>

namespace {

void drop_message(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void quiet_sound_library_messages() { snd_lib_error_set_handler(&drop_message); }
