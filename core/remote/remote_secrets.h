#pragma once
// The web server password and the wireless key of SETUP are kept only as salted hashes: what the
// operator types is replaced by its hash on the next pass, before anything compares with it.
// The wireless key is compared without regard to case, so its lower-cased text is what is hashed.
// GUI thread (the setup options are its).
#include <cstdint>

// Hashes a secret option whose text is still as typed.
void take_remote_secrets();
// True when the option holds no secret, or the offered text is it.
bool remote_secret_accepts(uint32_t option, const char* offered);
