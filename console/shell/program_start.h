#pragma once
// What the console program does before its main window exists: the Qt attributes that must be
// set before the application object, and the application style sheet.
#include <QString>

// High-DPI pixmaps and scaling, and one OpenGL context shared by every window.
void set_application_attributes();
// Sets the file's text (up to its first zero byte, read as Latin-1) as the application's style
// sheet; a file that does not open leaves the style sheet as it is. True when it opened.
bool apply_application_style_sheet(const QString& path);
