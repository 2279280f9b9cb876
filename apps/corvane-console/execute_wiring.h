#pragma once
// Connects the EXECUTE windows 27, 39 and 40: their type, the shell's page and grid-mode calls,
// the presses of exec items from keys, wings and macro buttons, the quit request and the
// once-a-pass clearing of the OSC-string message.
void connect_execute_windows();
