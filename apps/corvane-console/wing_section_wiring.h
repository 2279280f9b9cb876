#pragma once
// The wing section pages reach the heads, cues, programmer and console windows they show, and the
// panel's extra buttons the SETUP views, and the playback keys the wings' modes and the playbacks.
void connect_wing_sections_to_console();
