#pragma once
// Salted SHA-256 of a password as "salt$digest" in hex, and its constant-time check.
#include <string>

std::string hash_password(const char* password);
bool password_matches(const std::string& stored, const char* password);
// True for text in the form hash_password writes (a hex salt, "$", the 64 hex digits of the
// digest), so a stored hash is never hashed again.
bool is_password_hash(const char* text);
// True for a password as typed: not empty and not yet in the stored form.
bool is_typed_password(const char* text);
// What is kept of a password: its hash when typed, else the text as it is (empty or a hash).
std::string stored_password(const char* text);
