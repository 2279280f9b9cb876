#pragma once
// Text files copied line by line with marker strings replaced: the visualiser's shader sources
// get their tuning values this way. UTF-8 in and out; every line ends in a line feed.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QTextStream>

// (marker, replacement), applied in list order to each line, each to the result of the last.
using TextReplacements = QList<QPair<QString, QString>>;

void apply_text_template(QTextStream& in, QTextStream& out, const TextReplacements& replacements);
// False (and "Could not open <path>" in the log) when a file cannot be opened; the output is
// opened first, so it stays created and empty when the input is missing.
bool write_text_template(const QString& input_path, const QString& output_path, const TextReplacements& replacements);
// The same into bytes; empty when the input cannot be opened.
QByteArray text_template_bytes(const QString& input_path, const TextReplacements& replacements);
