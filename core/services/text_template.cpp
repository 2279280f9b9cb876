/*
 * Copies UTF-8 text line by line with markers replaced, either from file to file or from file to
 * memory. Both entry points open their files, set up a pair of streams and leave the copying to
 * apply_text_template.
 */
#include "core/services/text_template.h"

#include <QFile>

#include "core/input/console_log.h"

namespace {

bool open_text(QFile& file, QIODevice::OpenMode mode) {
    if (file.open(mode | QIODevice::Text)) return true;
    log_printf("Could not open %s", file.fileName().toUtf8().constData());
    return false;
}

}  // namespace

void apply_text_template(QTextStream& in, QTextStream& out, const TextReplacements& replacements) {
    QString line;
    // readLineInto tells an empty line from the end, so empty lines are kept.
    while (in.readLineInto(&line)) {
        // With (A, B) then (B, C) a line "A" comes out as "C". An empty marker is skipped because
        // QString::replace would insert the replacement around every character.
        for (const auto& [marker, replacement] : replacements)
            if (!marker.isEmpty()) line.replace(marker, replacement, Qt::CaseSensitive);
        out << line << '\n';
        // Flushed here so that text_template_bytes can return its array while the stream still
        // exists.
        out.flush();
    }
}

bool write_text_template(const QString& input_path, const QString& output_path, const TextReplacements& replacements) {
    QFile output(output_path);
    if (!open_text(output, QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QFile input(input_path);
    if (!open_text(input, QIODevice::ReadOnly)) return false;
    QTextStream in(&input), out(&output);
    in.setCodec("UTF-8");
    out.setCodec("UTF-8");
    apply_text_template(in, out, replacements);
    return true;
}

QByteArray text_template_bytes(const QString& input_path, const TextReplacements& replacements) {
    QFile input(input_path);
    if (!open_text(input, QIODevice::ReadOnly)) return QByteArray();
    QByteArray bytes;
    QTextStream in(&input), out(&bytes, QIODevice::WriteOnly);
    in.setCodec("UTF-8");
    out.setCodec("UTF-8");
    apply_text_template(in, out, replacements);
    return bytes;
}
