#pragma once
// Connects the tool windows and the background jobs: the CURVE EDITOR's widget for window 41, and
// the head library update asked of the report server.
void connect_tool_windows();
