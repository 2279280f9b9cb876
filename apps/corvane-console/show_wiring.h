#pragma once
// Connects the show model's hooks whose owners the console program has.
void connect_show_to_console();
