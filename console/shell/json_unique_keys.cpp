/*
 * Scans JSON text once, byte by byte, for an object that repeats a key. A stack holds one Level
 * for each open brace or bracket, so equal keys in different objects do not clash: {"a":{"a":1}}
 * passes, {"a":1,"a":2} does not.
 */
#include "console/shell/json_unique_keys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QString>
#include <vector>

namespace {

// A key as the reader would see it: the quoted text read alone, escapes and all.
QString key_text(const QByteArray& quoted) {
    const QJsonDocument d = QJsonDocument::fromJson("[" + quoted + "]");
    return d.isArray() && !d.array().isEmpty() ? d.array().first().toString() : QString::fromUtf8(quoted);
}

struct Level {
    bool object;
    bool expect_key;
    QSet<QString> keys;
};

}  // namespace

bool json_keys_unique(const QByteArray& text) {
    std::vector<Level> levels;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            const int start = i;
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
            if (i >= text.size()) return true;   // unterminated: not JSON
            if (!levels.empty() && levels.back().object && levels.back().expect_key) {
                // The next string is a value; only a comma in this object makes a key due again.
                levels.back().expect_key = false;
                const QString key = key_text(text.mid(start, i - start + 1));
                if (levels.back().keys.contains(key)) return false;
                levels.back().keys.insert(key);
            }
        } else if (c == '{' || c == '[') {
            levels.push_back({c == '{', c == '{', {}});
        } else if (c == '}' || c == ']') {
            if (levels.empty()) return true;
            levels.pop_back();
        } else if (c == ',') {
            if (!levels.empty() && levels.back().object) levels.back().expect_key = true;
        }
    }
    return true;
}
