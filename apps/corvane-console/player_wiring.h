#pragma once
// The media server inside the console: the one Player of the process, driven by a universe of the
// console's own output, shown and hidden from the Media Player menu, started again at program
// start when the saved settings say it ran (unless a start-guard file says the last start hung),
// and the player's entry of the media-server table kept across show loads.
void connect_embedded_player_to_console();
class PlayerManager;
// The holder of the current player, made by connect_embedded_player_to_console and kept for the run.
PlayerManager* embedded_player_manager();
class DmxInput;
// What the player reads its control channels from: the console's output.
DmxInput& embedded_player_dmx_input();
