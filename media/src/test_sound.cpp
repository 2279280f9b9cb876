#include "media/src/test_sound.h"

#include "media/src/audio_playback.h"

namespace {

// A plain pointer: a player left at the program's end is not destroyed after the application.
AudioPlayback* player = nullptr;

}  // namespace

void play_test_sound(const QString& file) {
    stop_test_sound();
    player = new AudioPlayback;
    player->play(file, 1.0f);
    player->setLoop(true);
}

void stop_test_sound() {
    delete player;
    player = nullptr;
}
