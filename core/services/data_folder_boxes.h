#pragma once
// The data-folder check's messages as message boxes, for the three programs alike.

// On a platform that shows windows, the check's critical messages (one with an OK button, one
// with Abort) and its Yes/No question become message boxes, each text also going to standard
// error; run_location_dialog, when given, is the move dialog. Without a screen (the offscreen or
// minimal platform) nothing changes: the texts go to standard error only. Call it after the
// application object exists and before startup_data_folder_check.
void install_data_folder_message_boxes(bool (*run_location_dialog)() = nullptr);
