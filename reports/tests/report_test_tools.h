#pragma once
// What the report tests share: the modal dialogs they answer, files read back, poppler's tools.
#include <QString>
#include <QStringList>
#include <string>

// Answers the modal dialogs that open next, one answer each in turn: a file dialog gets the path
// and is accepted, a message box's text is kept and it is closed.
void answer_file_dialog(const QString& path);
void answer_message_box(QString* text, QString* title = nullptr);
// The text of a file, "" when it cannot be read.
std::string file_text(const QString& path);
// What a program prints (stdout), or "" when it cannot be started.
std::string run_tool(const QString& program, const QStringList& arguments);
