#pragma once
// Connects the tool windows: the CURVE EDITOR's widget for window 41.
void connect_tool_windows();
