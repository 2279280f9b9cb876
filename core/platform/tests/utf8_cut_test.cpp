#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/platform/utf8_cut.h"

namespace {

struct CutCase {
    const char* text;
    size_t limit;
    const char* kept;
};

TEST(Utf8Cut, KeepsWholeCharactersWithinTheLimit) {
    const CutCase cases[] = {
        {"abc", 5, "abc"},                              // shorter than the limit
        {"abcdef", 3, "abc"},                           // plain ASCII
        {"a\xc3\xa9z", 2, "a"},                         // inside a 2-byte character
        {"a\xc3\xa9z", 3, "a\xc3\xa9"},                 // right after it
        {"\xe2\x82\xac\xe2\x82\xac", 4, "\xe2\x82\xac"},   // inside the second 3-byte character
        {"\xf0\x9f\x92\xa1x", 3, ""},                   // inside a 4-byte character at the start
        {"ab", 0, ""},
    };
    for (const CutCase& c : cases) {
        const size_t n = utf8_cut_length(c.text, std::strlen(c.text), c.limit);
        EXPECT_EQ(std::string(c.text, n), c.kept) << c.text << " limit " << c.limit;
    }
}

}  // namespace
