#pragma once
// The production test's sound: one player of its own, playing one file over and over until the
// test stops it. A new sound drops the one before.
#include <QString>

void play_test_sound(const QString& file);
// Drops the player, which ends the sound; nothing when none plays.
void stop_test_sound();
