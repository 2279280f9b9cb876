// The language table: its lines, its limits and the lookup by letter pair.
#include "console/windows/language_file.h"

#include "core/input/setup_options.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include <gtest/gtest.h>

namespace {

// Runs in a working folder of its own, where the language files are looked for.
class LanguageFile : public ::testing::Test {
protected:
    void SetUp() override {
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }
    void TearDown() override {
        set_setup_value(opt_country, 0);
        load_language_file();
        QDir::setCurrent(previous);
    }
    void write(const char* name, const std::string& text) {
        QFile f(dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.data(), qint64(text.size()));
    }
    int load_for(int country) {
        set_setup_value(opt_country, uint32_t(country));
        return load_language_file();
    }
    QTemporaryDir dir;
    QString previous;
};

TEST_F(LanguageFile, TranslatesByItsSourceLines) {
    static const char text[] =
        "<uk>Quit\n<de>Beenden und dann noch viel mehr\r"
        "<uk>Lonely\n"                          // no translation: dropped
        "<uk>First\n<uk>Second\n<de>Zweite\n"   // the second source replaces the first
        "<uk>Go\n<de>x\n"                       // a one-character text: the line is ignored
        "<uk>a>b>Deep\n<de>Tief\n"              // the text starts after the last '>'
        "<uk>\xc3\x84rger\n<de>\xc3\x84rger!\n"
        "<uk>Stop\0<de>Halt\n";                 // a zero byte ends a line too
    write("lang_d.txt", std::string(text, sizeof text - 1));
    ASSERT_EQ(load_for(3), 1);
    struct Case {
        const char* text;
        size_t length;
        const char* result;
    } cases[] = {
        {"QUIT", 20, "Beenden und dann no"},
        {"quit", 0, "Beenden und dann noch viel mehr"},
        {"Lonely", 20, "Lonely"},
        {"First", 20, "First"},
        {"Second", 20, "Zweite"},
        {"Go", 20, "Go"},
        {"Deep", 20, "Tief"},
        {"Stop", 20, "Halt"},
        {"Q", 20, "Q"},
        {"9Quit", 20, "9Quit"},
        {"", 20, ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(translate_text(c.text, c.length), c.result) << c.text;
    // A text not beginning with two letters A to Z is never found.
    EXPECT_STREQ(translate_text("\xc3\x84rger", 20), "\xc3\x84rger");
}

TEST_F(LanguageFile, CutsNeverSplitACharacter) {
    write("lang_ru.txt", "<uk>Yes\n<ru>\xd0\x94\xd0\xb0\n");
    ASSERT_EQ(load_for(8), 1);
    EXPECT_STREQ(translate_text("Yes", 4), "\xd0\x94");   // three bytes allowed: one character of two
    EXPECT_STREQ(translate_text("Yes", 3), "\xd0\x94");
    EXPECT_STREQ(translate_text("Yes", 2), "");
}

TEST_F(LanguageFile, EntriesBeyondTheLimitAreIgnored) {
    std::string text;
    for (int n = 0; n < language_max_entries + 1; ++n)
        text += "<uk>Ab" + std::to_string(n) + "\n<fr>T" + std::to_string(n) + "\n";
    write("lang_f.txt", text);
    ASSERT_EQ(load_for(2), 1);
    EXPECT_STREQ(translate_text("ab0", 20), "T0");
    EXPECT_STREQ(translate_text("Ab2999", 20), "T2999");
    EXPECT_STREQ(translate_text("Ab3000", 20), "Ab3000");
}

TEST_F(LanguageFile, CountryChangesLoadAndFree) {
    write("lang_d.txt", "<uk>Quit\n<de>Beenden\n");
    ASSERT_EQ(load_for(3), 1);
    EXPECT_STREQ(translate_text("Quit", 20), "Beenden");
    EXPECT_EQ(load_for(0), 0);
    EXPECT_STREQ(translate_text("Quit", 20), "Quit");
    EXPECT_EQ(load_for(3), 1);
    EXPECT_EQ(load_for(4), 0);   // lang_e.txt is missing
    write("lang_i.txt", "");
    EXPECT_EQ(load_for(6), 0);   // empty
    EXPECT_EQ(language_file_name(1), nullptr);
    EXPECT_STREQ(language_file_name(7), "lang_nl.txt");
}

}  // namespace
