#pragma once
// OSC messages written as one line of text: an address, then arguments separated by commas
// ("/pb/1,0.5" or "/label ,hello world,7"). Digits give an int, digits with '.' a float, anything
// else a string ("\," stands for a comma inside one).
#include <cstddef>
#include <cstdint>
#include <memory>

constexpr size_t osc_text_max = 99;

// The encoded message length, or 0 when the text does not start with '/' (after blanks). Only the
// first osc_text_max characters count; the arguments end at the first token that fails (a control
// character, a lone trailing backslash, an integer outside 32 bits).
size_t build_osc_text_message(const char* text, uint8_t* out, size_t capacity);

// One outgoing message built from its text form. build(false) also sends it (only while OSC
// transmit is on) and lets it go; build(true) keeps it for the caller to read.
class OscTextMessage {
public:
    explicit OscTextMessage(const char* text);
    OscTextMessage(const OscTextMessage&) = delete;
    OscTextMessage& operator=(const OscTextMessage&) = delete;
    // True when a message was built.
    bool build(bool build_only);
    const uint8_t* message() const { return built.get(); }
    size_t length() const { return built_length; }

private:
    char text[osc_text_max + 1];
    std::unique_ptr<uint8_t[]> built;
    size_t built_length = 0;
};
