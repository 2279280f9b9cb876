#pragma once
// Salted SHA-256 of a password as "salt$digest" in hex, and its constant-time check.
#include <string>

std::string hash_password(const char* password);
bool password_matches(const std::string& stored, const char* password);
