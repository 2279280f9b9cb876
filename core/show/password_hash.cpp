// Kept apart from the show headers: Qt's keyword macros would clash with their field names.
#include "core/show/password_hash.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

#include <cctype>
#include <cstring>

namespace {

// The salt goes in before the password; both making and checking a hash depend on this order.
QByteArray digest(const QByteArray& salt, const char* password) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(salt);
    h.addData(password, static_cast<int>(std::strlen(password)));
    return h.result();
}

}  // namespace

std::string hash_password(const char* password) {
    QByteArray salt(16, 0);
    for (int i = 0; i < salt.size(); ++i) salt[i] = static_cast<char>(QRandomGenerator::system()->bounded(256));
    // The stored text is 32 hex digits of salt, a dollar sign and 64 hex digits of digest, 97
    // characters in all.
    return (salt.toHex() + "$" + digest(salt, password).toHex()).toStdString();
}

bool password_matches(const std::string& stored, const char* password) {
    const size_t dollar = stored.find('$');
    if (dollar == std::string::npos || !password) return false;
    const QByteArray salt = QByteArray::fromHex(QByteArray::fromStdString(stored.substr(0, dollar)));
    const QByteArray expected = QByteArray::fromHex(QByteArray::fromStdString(stored.substr(dollar + 1)));
    const QByteArray actual = digest(salt, password);
    // The sizes must agree before the loop below, which indexes both arrays by the length of
    // actual.
    if (salt.isEmpty() || expected.size() != actual.size()) return false;
    unsigned char diff = 0;
    // Differences are gathered over all bytes instead of stopping at the first, so the time taken
    // does not show where they differ.
    for (int i = 0; i < actual.size(); ++i) diff |= static_cast<unsigned char>(actual[i] ^ expected[i]);
    return diff == 0;
}

bool is_password_hash(const char* text) {
    if (!text) return false;
    const char* dollar = std::strchr(text, '$');
    if (!dollar || dollar == text || !dollar[1]) return false;
    // A second dollar sign fails here too, as it is not a hex digit.
    for (const char* p = text; *p; ++p)
        if (p != dollar && !std::isxdigit(static_cast<unsigned char>(*p))) return false;
    return std::strlen(dollar + 1) == 64;
}

bool is_typed_password(const char* text) { return text && text[0] && !is_password_hash(text); }

// Text already in hashed form is kept as it is, so storing it again does not hash it twice; empty
// text stays empty.
std::string stored_password(const char* text) {
    if (!text) return {};
    return is_typed_password(text) ? hash_password(text) : std::string(text);
}
