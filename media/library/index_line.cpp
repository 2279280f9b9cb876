/*
 * Splits a line of index.csv at its commas into an IndexLine and joins one back into text. Reading
 * is lenient with numbers, where unreadable text becomes 0, but strict with the two file names,
 * which must already have the form the writer gives them. Writing passes each name through
 * index_safe_name, so a later split finds the same fields.
 */
#include "media/library/index_line.h"

#include "media/library/media_naming.h"
#include "media/src/file_utils.h"

#include <QStringList>
#include <cmath>

namespace {

unsigned field_number(const QString& text) {
    bool ok = false;
    const unsigned n = text.trimmed().toUInt(&ok);
    return ok ? n : 0;
}

// Cuts the fraction, so 29.97 gives 29 and 0.5 gives 0. Larger rates stop at the top of the
// unsigned range, since converting such a double is undefined.
unsigned field_rate(const QString& text) {
    bool ok = false;
    const double rate = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(rate) || rate <= 0) return 0;
    return rate >= 4294967295.0 ? 4294967295u : unsigned(rate);
}

}  // namespace

bool is_index_file_name(const QString& name) { return is_safe_file_name(name) && index_safe_name(name) == name; }

IndexLineKind parse_index_line(const QString& text, IndexLine* line) {
    if (text.startsWith(QLatin1Char('#'))) return IndexLineKind::skipped;
    const QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() < 9) return IndexLineKind::skipped;
    IndexLine out;
    out.library = field_number(fields[0]);
    out.element = field_number(fields[1]);
    out.thumbnailFile = fields[2];
    out.name = fields[3];
    out.width = field_number(fields[4]);
    out.height = field_number(fields[5]);
    out.length = field_number(fields[6]);
    out.frameRate = field_rate(fields[7]);
    out.mediaFile = fields[8];
    // The caller's line is written only for an entry; for the other kinds it keeps what it held.
    if (!is_index_file_name(out.thumbnailFile) || !is_index_file_name(out.mediaFile)) return IndexLineKind::badFileName;
    *line = out;
    return IndexLineKind::entry;
}


QString format_index_line(const IndexLine& line) {
    // Joined, not filled in with arg(): a name holding "%1" must stay as it is.
    const QStringList fields{QString::number(line.library),   QString::number(line.element),
                             index_safe_name(line.thumbnailFile), index_safe_name(line.name),
                             QString::number(line.width),     QString::number(line.height),
                             QString::number(line.length),    QString::number(line.frameRate),
                             index_safe_name(line.mediaFile)};
    return fields.join(QLatin1Char(',')) + QLatin1Char('\n');
}
