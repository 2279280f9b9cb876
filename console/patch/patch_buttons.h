#pragma once
// The PATCH window's soft buttons and encoder buttons: their labels, and what a press does.

// Labels soft buttons 200-219 and encoder buttons 400-419 for the current view.
void update_patch_soft_buttons();
// The legends of encoders 400-407 (the universe, the list filter, the test and scrolling).
void update_patch_encoder_legends();
// A press of soft button 200-211 or encoder button 400-407 (command 303). 1 when it acted.
int patch_item_command(int button);
// A turn of encoder 400-407: the Channels view's universe (400), the test level (402) and
// scrolling (405) and the auto palettes (407). 1 when it acted.
int patch_encoder_turned(int encoder);
// The cursor moved: a running channel test follows it to the cursor's channel (Channels view), a
// running head test to the cursor row's head (Heads and DMX views).
int follow_patch_test_to_cursor();
