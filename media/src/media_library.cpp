/*
 * Indexes numbered files in numbered bank folders into one hash, filled at construction and
 * rebuilt by each rescan; lookups and counts read that hash, not the disk.
 */
#include "media/src/media_library.h"

#include <QDir>
#include <QRegularExpression>

namespace {

// The leading number of a name, -1 when it has none or it is above 255.
int leading_number(const QString& name) {
    // Takes at most three digits, so "1234_x" reads as 123.
    static const QRegularExpression number("^(\\d{1,3})");
    const QRegularExpressionMatch m = number.match(name);
    if (!m.hasMatch()) return -1;
    const int n = m.captured(1).toInt();
    return n <= 255 ? n : -1;
}

}  // namespace

MediaLibrary::MediaLibrary(const QString& root) : root_(root) { rescan(); }

void MediaLibrary::rescan() {
    paths_.clear();
    const QDir dir(root_);
    for (const QFileInfo& bank : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const int folder = leading_number(bank.fileName());
        if (folder < 0) continue;
        for (const QFileInfo& item : QDir(bank.filePath()).entryInfoList(QDir::Files, QDir::Name)) {
            const int file = leading_number(item.fileName());
            const int key = folder * 65536 + file;
            // Name order settles duplicates: "002_a" comes before "02_b" and keeps the number 2;
            // in folder 1 its key is 65538.
            if (file >= 0 && !paths_.contains(key)) paths_.insert(key, item.filePath());
        }
    }
}

QString MediaLibrary::filePath(int folder, int file) const { return paths_.value(folder * 65536 + file); }

int MediaLibrary::elementCount(int folder) const {
    int n = 0;
    // Hash order doesn't group a folder's keys, so this walks them all; skipped duplicates don't
    // count.
    for (auto it = paths_.cbegin(); it != paths_.cend(); ++it)
        if (it.key() / 65536 == folder) ++n;
    return n;
}
