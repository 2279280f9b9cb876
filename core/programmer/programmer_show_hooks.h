#pragma once
// Fills the show hooks that call the programmer and the playbacks (the show model's patch and
// selection edits reach the programmer through them).
void install_programmer_show_hooks();
