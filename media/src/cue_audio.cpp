/*
 * Turns the audio text of cue steps into actions on one sound player per playback. play_step_audio
 * fetches a step's text, parse_audio_data parses it and carries it out, and a jump first searches
 * back through the stack for a file and an offset. The players live in the shared playback state;
 * play, jump and device make a missing one, and it stays until a close or the final clean-up.
 */
#include "media/src/cue_audio.h"

#include "core/input/console_log.h"
#include "core/input/setup_options.h"
#include "core/services/file_access.h"
#include "core/show/cue_table.h"
#include "core/programmer/playback_stack_fields.h"
#include "core/programmer/playback_tables.h"
#include "core/services/data_paths.h"
#include "media/src/audio_playback.h"
#include "media/src/media_log.h"

#include <QString>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// The table holds untyped pointers, so nothing but an AudioPlayback may be stored in it. Null
// means either no player yet or a playback out of range.
AudioPlayback* player_of(uint16_t p) {
    return p < playback_count ? static_cast<AudioPlayback*>(playback_state.audio_player[p]) : nullptr;
}

// p must be below playback_count: the store into the table does not check it.
AudioPlayback* make_player(uint16_t p) {
    if (!player_of(p)) playback_state.audio_player[p] = new AudioPlayback;
    return player_of(p);
}

// Cue sounds live in the show's audio folder, where the file manager copies them.
QString show_audio_file(const QString& name) { return show_file_path("audio/" + name); }

void drop_player(uint16_t p) {
    AudioPlayback* player = player_of(p);
    if (!player) return;
    // The entry is cleared before the delete, so the table never points to a player being
    // destroyed.
    playback_state.audio_player[p] = nullptr;
    delete player;
}

}  // namespace

// The first match wins, and prefixes beat file names: "jump.wav" is a jump and "dev2.wav" selects
// device 2, while "device.wav" has no number after "dev" and is played as a file.
CueAudioCommand parse_cue_audio_text(const char* text) {
    CueAudioCommand c;
    if (!text || !text[0]) return c;
    if (strcasecmp(text, "stop") == 0 || strcasecmp(text, "close") == 0) {
        c.kind = strcasecmp(text, "stop") == 0 ? CueAudioCommand::stop : CueAudioCommand::close;
        return c;
    }
    int a = 0, b = 0;
    // %i also reads octal and hexadecimal, so "dev010" means device 8.
    if (strncasecmp(text, "dev", 3) == 0 && std::sscanf(text + 3, "%i", &a) == 1) {
        c.kind = CueAudioCommand::device;
        c.number = a;
        return c;
    }
    if (strncasecmp(text, "jump", 4) == 0) {
        c.kind = CueAudioCommand::jump;
        return c;
    }
    if (strncasecmp(text, "param", 5) == 0 && std::sscanf(text + 5, "%i,%i", &a, &b) == 2) {
        // "param1,80" sets volume 80; another first number leaves the kind at none and is not
        // tried as a file name.
        if (a == 1) {
            c.kind = CueAudioCommand::volume;
            c.number = b;
        }
        return c;
    }
    // A dot is what marks a file name; text without one that matched nothing above asks for
    // nothing.
    if (std::strchr(text, '.')) c.kind = CueAudioCommand::play;
    return c;
}

bool cue_audio_jump_target(const CueStack* s, uint16_t step, uint32_t frame_type, std::string* file, float* seconds) {
    const CueStep* here = stack_step_at(s, step);
    if (!here || !(here->step_flags & step_timecode)) return false;
    for (int i = step; i >= 0; --i) {
        const CueStep& st = s->steps[i];
        const CueAudioCommand c = parse_cue_audio_text(st.audio_text);
        if (c.kind == CueAudioCommand::stop || c.kind == CueAudioCommand::close) return false;
        const char* text = st.audio_text;
        // Texts starting with "gain" are passed over, even when a dot makes them look like a file.
        if (c.kind != CueAudioCommand::play || strncasecmp(text, "gain", 4) == 0) continue;
        if (!(st.step_flags & step_timecode)) return false;
        if (text[0] == ' ') ++text;
        int64_t d = int64_t(here->trigger_time) - int64_t(st.trigger_time);
        // A sound step timed later than this one gives a negative distance; the file then starts
        // at its beginning.
        if (d < 0) d = 0;
        if (stack_has_a(s, sa_external_timecode)) {
            // Seconds x 100 + frames: the frames become hundredths.
            const int64_t rate = frame_type == 1 || frame_type == 2 ? 30 : frame_type == 3 ? 24 : 25;
            // At 25 frames a distance of 1212 is 12 seconds and 12 frames: 1200 + 12 * 100 / 25 =
            // 1248, or 12.48 seconds. Types 1 and 2 count 30 frames, type 3 counts 24, others 25.
            d = d / 100 * 100 + d % 100 * 100 / rate;
        }
        *file = text;
        *seconds = float(double(d) / 100);
        return true;
    }
    return false;
}

int parse_audio_data(uint16_t p, const char* text) {
    if (p >= playback_count || !text) return 0;
    log_printf("parse_audio_data(%s)", text);
    // One leading blank is dropped, as in the jump search, so both ways lead to the same file
    // name.
    if (text[0] == ' ') ++text;
    const CueAudioCommand c = parse_cue_audio_text(text);
    switch (c.kind) {
    case CueAudioCommand::none: return 0;
    case CueAudioCommand::stop: {
        AudioPlayback* player = player_of(p);
        if (!player) return 0;
        player->stop();
        return 1;
    }
    case CueAudioCommand::close:
        if (player_of(p)) {
            log_printf("deleting pb_audio_playback");
            drop_player(p);
        }
        return 0;
    case CueAudioCommand::device:
        // Makes the player if needed, so a device can be chosen before the first sound.
        if (c.number >= 0) make_player(p)->setDevice(uint(c.number));
        return 0;
    case CueAudioCommand::volume:
        if (!player_of(p)) return 0;
        player_of(p)->setVolume(float(c.number) / 100.0f);
        return 1;
    case CueAudioCommand::jump: {
        const CueStack* s = playback_state.stack[p];
        std::string file;
        float offset = 0;
        if (!s || !cue_audio_jump_target(s, playback_state.current_step[p], setup_value(opt_frame_type), &file, &offset))
            return 0;
        // The name found by the search becomes part of a path too, so it passes the same test as a
        // played one.
        if (!is_plain_file_name(file.c_str())) {
            if (media_log_enabled(LogCategory::E)) media_log(LogCategory::E, "Refused cue sound name '%s'", file.c_str());
            return 0;
        }
        AudioPlayback* player = player_of(p);
        if (player) player->stop();
        else player = make_player(p);
        player->play(show_audio_file(QString::fromStdString(file)), offset, 100000.0f, 1.0f);
        return 1;
    }
    case CueAudioCommand::play:
        // A show's text names a file inside the audio folder, never a path out of it.
        if (!is_plain_file_name(text)) {
            if (media_log_enabled(LogCategory::E)) media_log(LogCategory::E, "Refused cue sound name '%s'", text);
            return 0;
        }
        make_player(p)->play(show_audio_file(QString::fromUtf8(text)), 1.0f);
        return 1;
    }
    return 0;
}

void play_step_audio(uint16_t p, uint16_t step) {
    if (p >= playback_count) return;
    const CueStep* st = stack_step_at(playback_state.stack[p], step);
    if (st && st->audio_text) parse_audio_data(p, st->audio_text);
}

void stop_audio_player(uint16_t p) {
    // The player is kept for the next sound; a close is what deletes it.
    if (AudioPlayback* player = player_of(p)) player->stop();
}

void close_cue_audio_players() {
    for (uint16_t p = 0; p < playback_count; ++p) drop_player(p);
}
