#include "media/src/media_helpers.h"

#include <QRegularExpression>
#include <cstdlib>

QString media_short_name(const QString& path) {
    static const QRegularExpression bank_and_file("/(\\d+_*[^/]*/\\d+_.+)$");
    const QRegularExpressionMatch match = bank_and_file.match(path);
    return match.hasMatch() ? match.captured(1) : path;
}

float random_unit() { return float(std::rand() / 16383.0 - 1); }
