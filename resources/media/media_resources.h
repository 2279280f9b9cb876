#pragma once
// The media player's own files (its test card), compiled into the programs that host the player.
void load_media_resources();
