// MIDI into the console: the map file's grammar, matching and byte references, a note through a
// map file going a playback, MSC cues and quarter-frame timecode.
#include "core/remote/midi_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>

#include <arpa/inet.h>

#include "core/engine/engine_clock.h"
#include "core/output/artnet.h"
#include "core/output/output_seams.h"
#include "core/output/tests/peer_tools.h"
#include "core/output/tests/private_network.h"
#include "core/input/board_test.h"
#include "core/input/command_line_messages.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"
#include "core/programmer/playback_tables.h"
#include "core/programmer/stack_tests.h"
#include "core/programmer/tests/playback_fixture.h"
#include "core/services/data_paths.h"
#include "core/services/record_memory.h"

namespace {

// Takes just the first pattern_length numbers, as ints, so that a failed comparison prints them
// readably.
std::vector<int> pattern_of(const MidiMapEntry& e) { return std::vector<int>(e.pattern, e.pattern + e.pattern_length); }

// Covers what a line keeps and what it drops, including the limits of 20 pattern numbers and 39
// command characters.
TEST(MidiMap, LinesGiveTheirPatternAndCommand) {
    struct Case {
        std::string line;
        std::vector<int> pattern;
        std::string command;
    };
    // A number joins the pattern when a comma or the opening quote ends it, so the 127 closing
    // "144,60,127" is lost. An empty field, or one without digits, counts 0. Numbers keep their
    // low eight bits: 300 - 256 = 44. Of 22 numbers the last two are dropped, yet the command
    // after them is still read; text after the closing quote is ignored.
    const Case cases[] = {
        {"144,60,\"1G\"", {144, 60}, "1G"},
        {"144,60\"1G\"", {144, 60}, "1G"},
        {"144,60,127", {144, 60}, ""},
        {"\"5R\"", {}, "5R"},
        {"", {}, ""},
        {"a note, then", {0}, ""},
        {"176,,\"%2,x,L\" trailing", {176, 0}, "%2,x,L"},
        {"300,1,\"x\"", {44, 1}, "x"},
        {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,\"G\"",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, "G"},
        {"1,\"" + std::string(60, 'A') + "\"", {1}, std::string(39, 'A')},
    };
    for (const Case& c : cases) {
        const MidiMapEntry e = parse_midi_map_line(c.line.data(), c.line.size());
        EXPECT_EQ(pattern_of(e), c.pattern) << c.line;
        EXPECT_EQ(std::string(e.command), c.command) << c.line;
    }
}

// The pattern's 144 is 0x90, and 0x94 is the same note-on status on channel 5, so it matches;
// note-off 0x80 does not. For a controller the channel counts: 176 is 0xb0 and refuses 0xb1.
TEST(MidiMap, NotesMatchOnEveryChannelOtherStatusesExactly) {
    // The lengths 7 and 6 take in the closing comma; without it the last number would not enter
    // the pattern.
    const MidiMapEntry note = parse_midi_map_line("144,60,", 7), controller = parse_midi_map_line("176,7,", 6);
    const uint8_t note_ch5[] = {0x94, 60, 100}, note_off[] = {0x80, 60, 0}, cc_ch2[] = {0xb1, 7, 1}, cc[] = {0xb0, 7, 9};
    EXPECT_TRUE(midi_entry_matches(note, note_ch5, 3));
    EXPECT_FALSE(midi_entry_matches(note, note_off, 3));
    EXPECT_FALSE(midi_entry_matches(note, note_ch5, 1)) << "shorter than the pattern";
    EXPECT_FALSE(midi_entry_matches(controller, cc_ch2, 3));
    EXPECT_TRUE(midi_entry_matches(controller, cc, 3));
    // %n stands for byte n counted from 0, in decimal with at least two digits: byte 2 of the
    // controller message is 9 and becomes 09.
    EXPECT_EQ(expand_midi_template("1,%2L", cc, 3), "1,09L");
    // The status 0x94 prints as 148. %3 points past a three-byte message and gives nothing, so the
    // text ends at the slash.
    EXPECT_EQ(expand_midi_template("%0/%1/%2/%3", note_ch5, 3), "148/60/100/");
    // A % with no digit after it stands for byte 0, here 176.
    EXPECT_EQ(expand_midi_template("%xG", cc, 3), "176xG");
    EXPECT_EQ(expand_midi_template("%%1G", cc, 3), "176%1G") << "the character after a lone % is text";
    EXPECT_EQ(expand_midi_template("5%", cc, 3), "5176");
}

// Each quarter frame carries its piece number in the high four bits and its value in the low four.
// The time is published after pieces 0 to 7 in unbroken order, so a half-received time never
// shows.
TEST(MidiTimecode, QuarterFramesSetTheTimecodeOnlyWhenComplete) {
    reset_mtc_decoder();
    engine::timecode_value = 0;
    // 01:02:03 frame 4 at 25 frames a second.
    const uint8_t pieces[8] = {4, 0, 3, 0, 2, 0, 1, 1 << 1};
    auto send = [&](int k) { EXPECT_TRUE(decode_mtc_quarter_frame(0xf1, uint8_t(k << 4 | pieces[k]))); };
    // Piece 4 after piece 2 breaks the run, so reaching piece 7 in the next loop completes nothing
    // and the value stays 0. Each piece is still accepted as a quarter frame.
    for (int k : {0, 1, 2, 4}) send(k);   // out of order: the run starts again
    for (int k : {5, 6, 7}) send(k);
    EXPECT_EQ(engine::timecode_value.load(), 0);
    for (int k = 0; k < 8; ++k) send(k);
    // The value packs the time as frames + 100 per second + 6000 per minute + 360000 per hour: 4 +
    // 300 + 12000 + 360000 = 372304.
    EXPECT_EQ(engine::timecode_value.load(), 4 + 3 * 100 + 2 * 6000 + 1 * 360000);
    // Frame 25 at 25 frames a second is no frame.
    const uint8_t bad[8] = {9, 1, 3, 0, 2, 0, 1, 1 << 1};
    // Pieces 0 and 1 give 9 + 1 * 16 = 25, one past the last frame number, 24. The whole time is
    // refused and the earlier value stays.
    for (int k = 0; k < 8; ++k) decode_mtc_quarter_frame(0xf1, uint8_t(k << 4 | bad[k]));
    EXPECT_EQ(engine::timecode_value.load(), 4 + 3 * 100 + 2 * 6000 + 1 * 360000);
    // 0xf0 is not the quarter-frame status, so the decoder reports it as not its own.
    EXPECT_FALSE(decode_mtc_quarter_frame(0xf0, 0));
}

// The same eight pieces are run twice: under the reset settings nothing may leave, with the
// generation set to 3 one packet must.
TEST(MidiTimecode, ACompleteTimeIsSentOnAsArtNetTimecodeWhenRetransmitting) {
    REQUIRE_PRIVATE_NETWORK();
    reset_setup_values();
    reset_output_seams();
    reset_artnet_state();
    output_engine.ip_address = inet_addr("127.0.0.1");
    output_engine.subnet_mask = inet_addr("255.0.0.0");
    Listener broadcast("127.255.255.255", 6454);
    ASSERT_EQ(open_artnet_socket(), 1);
    reset_mtc_decoder();
    // 10:20:30 frame 12 at 30 frames a second, SMPTE chosen as the frame type.
    const uint8_t pieces[8] = {12, 0, 14, 1, 4, 1, 10, 3 << 1};
    auto run = [&] {
        for (int k = 0; k < 8; ++k) decode_mtc_quarter_frame(0xf1, uint8_t(k << 4 | pieces[k]));
    };
    run();
    EXPECT_TRUE(broadcast.quiet()) << "sent on only when the generation is Art-Net (retransmit)";
    set_setup_value(opt_timecode_generation, 3);
    set_setup_value(opt_frame_type, 1);
    run();
    const auto packet = broadcast.take();
    ASSERT_TRUE(packet);
    // Bytes 14 to 18 are read below, so the packet must hold at least 19.
    ASSERT_GE(packet->size(), 19u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet->data()), 7), "Art-Net");
    // The operation code travels low byte first, so its high byte is at index 9.
    EXPECT_EQ((*packet)[9], 0x97) << "OpTimeCode";
    // Frames come first, then seconds, minutes and hours. The pieces give 14 + 1 * 16 = 30 seconds
    // and 4 + 1 * 16 = 20 minutes.
    EXPECT_EQ(std::vector<int>(packet->begin() + 14, packet->begin() + 19), (std::vector<int>{12, 30, 20, 10, 3}));
    reset_artnet_state();
    reset_setup_values();
}

TEST(MidiStatus, LastMessageTexts) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* text;
    };
    // The first case depends on there being no map loaded.
    reset_midi_map();
    // A leading 0x7f marks show control, whose text leaves out the first three bytes and prints
    // the rest in hexadecimal: '1', '.', '5' show as 312e35. The other message of six bytes is
    // printed whole after "Rx".
    const Case cases[] = {
        {{0x90, 60, 100}, "No map file"},
        {{0x7f, 1, 2, 1, 1, '1', '.', '5', 0xf7}, "MSC 0101312e35f7"},
        {{1, 2, 3, 4, 5, 6}, "Rx 010203040506"},
    };
    for (const Case& c : cases) {
        std::memcpy(last_midi_message.bytes, c.bytes.data(), c.bytes.size());
        last_midi_message.length = uint16_t(c.bytes.size());
        char out[40] = "";
        format_last_midi_message(out, sizeof out);
        EXPECT_STREQ(out, c.text);
    }
    // The record is shared by the tests of this program, so it is emptied for the next one.
    last_midi_message = LastMidiMessage{};
}

// The service command's typed MIDI message: every comma, blank or NUL ends a byte, a number with
// no separator after it is dropped, and no more than 220 bytes are taken.
TEST(MidiTestText, SeparatorsEndTheBytes) {
    struct Case {
        std::string text;
        std::vector<uint8_t> bytes;
    };
    reset_midi_map();
    set_setup_value(opt_midi_in_type, 1);
    // In "144, 60," the comma ends 144 and the blank ends an empty byte, hence the 0 between them.
    // The explicit length 7 keeps the NUL in the string, and that NUL ends the 60. Other
    // characters are skipped without ending a number: x1y2 reads as 12. 400 keeps its low eight
    // bits, 144.
    const Case cases[] = {
        {"144,60,127", {144, 60}},
        {"144,60,127,", {144, 60, 127}},
        {"144, 60,", {144, 0, 60}},
        {std::string("144 60\0", 7), {144, 60}},
        {"x1y2,3", {12}},
        {"400,", {400 & 0xff}},
    };
    for (const Case& c : cases) {
        // Emptied before each case, so bytes left by the case before cannot make this one pass.
        last_midi_message = LastMidiMessage{};
        EXPECT_EQ(handle_midi_test_text(c.text.data(), c.text.size()), 1) << c.text;
        EXPECT_EQ(std::vector<uint8_t>(last_midi_message.bytes, last_midi_message.bytes + last_midi_message.length), c.bytes)
            << c.text;
    }
    // 300 commas would be 300 zero bytes, more than are taken; the call must still report success.
    const std::string many(300, ',');
    EXPECT_EQ(handle_midi_test_text(many.data(), many.size()), 1);
    last_midi_message = LastMidiMessage{};
    reset_setup_values();
    reset_midi_map();
}

// The service command's typed MSC message: hexadecimal pairs by position, any other character
// counting 0, an unpaired last character dropped, the bytes handled as a received MSC message.
TEST(MidiTestText, HexPairsBecomeTheShowControlMessage) {
    struct Case {
        std::string text;
        std::vector<uint8_t> bytes;
    };
    // Upper and lower case read alike. In the second case "z1" is 0 and 1, so byte 01, the same as
    // in the first; in the third the lone A after F7 has no partner and goes.
    const Case cases[] = {
        {"7F7F020201F7", {0x7f, 0x7f, 2, 2, 1, 0xf7}},
        {"7f7f0202z1f7", {0x7f, 0x7f, 2, 2, 1, 0xf7}},
        {"7F7F020201F7A", {0x7f, 0x7f, 2, 2, 1, 0xf7}},
        {"7F7F0202013132F7", {0x7f, 0x7f, 2, 2, 1, 0x31, 0x32, 0xf7}},
    };
    for (const Case& c : cases) {
        last_midi_message = LastMidiMessage{};
        EXPECT_EQ(handle_msc_test_text(c.text.data(), c.text.size()), 1) << c.text;
        EXPECT_EQ(std::vector<uint8_t>(last_midi_message.bytes, last_midi_message.bytes + last_midi_message.length), c.bytes)
            << c.text;
    }
    // 1000 digits would be 500 bytes; what is checked is that such a text still returns 1.
    const std::string long_text(1000, '7');
    EXPECT_EQ(handle_msc_test_text(long_text.data(), long_text.size()), 1);
    last_midi_message = LastMidiMessage{};
}

// The status line's timecode text by the timecode and MIDI settings; simulation counts from the
// moment it is switched on, running or stopped.
TEST(MidiStatus, TimecodeStatusTexts) {
    struct Case {
        uint16_t state;
        uint32_t decode, generation, in, out;
        const char* text;
    };
    // State bit 4 shows the simulated time ahead of the other settings, with or without bit 8; bit
    // 8 alone shows nothing. Generation 3 puts "RE" before the source's name. With decode 2 there
    // is no timecode source, so the MIDI text stands alone; with 1 or 5 it follows the time. The
    // message itself is printed when MIDI in is on: output alone leaves its place empty.
    const Case cases[] = {
        {0x4, 2, 0, 0, 0, "SIMTC <1/02/03.04>"},
        {0xc, 0, 0, 1, 0, "SIMTC <1/02/03.04>"},
        {0x8, 2, 0, 0, 0, ""},
        {0, 4, 3, 0, 0, "RE WTC <1/02/03.04>"},
        {0, 4, 0, 0, 0, "WTC <1/02/03.04>"},
        {0, 3, 0, 0, 0, "ATC <1/02/03.04>"},
        {0, 2, 0, 0, 0, ""},
        {0, 2, 1, 0, 0, "GEN TC <1/02/03.04>"},
        {0, 2, 0, 1, 0, "MIDI <Rx 010203040506>"},
        {0, 2, 0, 0, 1, "MIDI <>"},
        {0, 0, 3, 0, 0, "RE TC <1/02/03.04>"},
        {0, 1, 0, 1, 0, "TC <1/02/03.04> Rx 010203040506"},
        {0, 5, 0, 0, 1, "TC <1/02/03.04> "},
    };
    reset_setup_values();
    const uint8_t message[] = {1, 2, 3, 4, 5, 6};
    std::memcpy(last_midi_message.bytes, message, sizeof message);
    last_midi_message.length = sizeof message;
    // 372304 is 1 * 360000 + 2 * 6000 + 3 * 100 + 4, shown as 1/02/03.04.
    engine::timecode_value = 372304;
    for (const Case& c : cases) {
        engine::timecode_state = c.state;
        set_setup_value(opt_timecode_decode, c.decode);
        set_setup_value(opt_timecode_generation, c.generation);
        set_setup_value(opt_midi_in_type, c.in);
        set_setup_value(opt_midi_out_type, c.out);
        // Starts out non-empty, so the cases that expect "" prove that the function writes an
        // empty text and does not just return.
        char out[200] = "x";
        format_timecode_status(out, sizeof out);
        EXPECT_STREQ(out, c.text) << "state " << c.state << " decode " << c.decode;
    }
    engine::timecode_state = 0;
    engine::timecode_value = 0;
    last_midi_message = LastMidiMessage{};
    reset_setup_values();
}

// Gives each test a show folder of its own, where it writes miditable.txt. The map is reset first
// and read at a later message, so the file must be written before the first message that needs it.
struct MidiPlaybacks : playback_test::PlaybackFixture {
    PlaybackStateTable& ps = playback_state;
    std::string folder;
    void SetUp() override {
        PlaybackFixture::SetUp();
        reset_setup_values();
        reset_midi_map();
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
        char name[] = "/tmp/cv-midi-XXXXXX";
        folder = mkdtemp(name);
        set_setup_text_value(opt_show_file_path, folder.c_str());
        apply_setup_side_effects();
    }
    void TearDown() override {
        reset_midi_map();
        // rmdir removes empty folders only, so the map file goes first. A test that wrote none
        // just makes this remove fail, without harm.
        std::remove((folder + "/miditable.txt").c_str());
        ::rmdir(folder.c_str());
        // The settings are reset and applied again so that the show path no longer points at the
        // deleted folder.
        reset_setup_values();
        apply_setup_side_effects();
        PlaybackFixture::TearDown();
    }
};

TEST_F(MidiPlaybacks, ANoteInTheMapGoesThePlayback) {
    std::ofstream(folder + "/miditable.txt") << "144,60,\"1G\"\n176,7,\"2,%2L\"\n";
    loaded(0, 2);
    loaded(1, 2);
    const uint8_t note[] = {0x92, 60, 100}, cc[] = {0xb0, 7, 50};
    EXPECT_EQ(handle_midi_input(3, note, 3), 0) << "MIDI in is off";
    // Setting 120 switches MIDI in on. The map's 144 matches the 0x92 message on channel 3, and
    // its command 1G starts the first playback, index 0.
    set_setup_value(120, 1);
    EXPECT_EQ(handle_midi_input(3, note, 3), 1);
    EXPECT_TRUE(ps.active[0]);
    EXPECT_EQ(handle_midi_input(1, cc, 3), 1);
    // The template "2,%2L" becomes "2,50L" for the second playback, index 1. 50 percent of 255 is
    // 127.5, cut to 127.
    EXPECT_EQ(ps.fader_level[1], 127);
    set_setup_value(120, 2);
    set_setup_value(121, 4);
    // A value of 100 would move the fader if it were acted on, so a level still at 127 shows that
    // the message was refused.
    const uint8_t cc_full[] = {0xb0, 7, 100};
    EXPECT_EQ(handle_midi_input(1, cc_full, 3), 0) << "another channel than the one asked for";
    EXPECT_EQ(ps.fader_level[1], 127);
}

// The map takes one block of the show memory, an entry for every line; with no room the message
// is not acted on and the next one loads the map.
TEST_F(MidiPlaybacks, TheMapIsOneShowMemoryBlockOfEveryLine) {
    std::ofstream(folder + "/miditable.txt") << "\n144,60,\"1G\"\nwords\n";
    loaded(0, 2);
    set_setup_value(120, 1);
    const uint8_t note[] = {0x90, 60, 100};
    // Armed after loaded, so the one failing allocation is the map's own.
    fail_next_show_allocations(1);
    EXPECT_EQ(handle_midi_input(1, note, 3), 0);
    // The table stays without entries after the failure, which is what makes the next message try
    // the load again.
    EXPECT_EQ(midi_map_table.entries, nullptr);
    EXPECT_FALSE(ps.active[0]);
    EXPECT_EQ(handle_midi_input(1, note, 3), 1);
    ASSERT_NE(midi_map_table.entries, nullptr);
    // The empty line and the line of words get entries too, so the note's entry is at index 1,
    // with the two pattern numbers 144 and 60.
    EXPECT_EQ(midi_map_table.count, 3u);
    EXPECT_EQ(midi_map_table.entries[1].pattern_length, 2u);
    EXPECT_TRUE(ps.active[0]);
}

// In the board test's test mode a message is only shown and steps the board test's MIDI check,
// whatever the MIDI in settings; outside it the check is never stepped and the map is read.
TEST_F(MidiPlaybacks, TestModeOnlyShowsTheMessageAndStepsTheBoardTest) {
    std::ofstream(folder + "/miditable.txt") << "144,60,\"1G\"\n";
    loaded(0, 2);
    // Static because the hook below is a lambda without captures and could not reach a local
    // counter.
    static int steps;
    set_subsystem_hook(SubsystemHook::board_test_midi_step, [](const HookArgs&) { return ++steps; });
    struct Case {
        bool test_mode;
        uint32_t in_type;
        int result, steps;
        bool playback_on;
    };
    // The first two rows differ only in the MIDI in setting and expect the same, since test mode
    // goes ahead of it. The last two show the usual path: refused when off, the playback started
    // when on.
    const Case cases[] = {
        {true, 0, 1, 1, false},
        {true, 1, 1, 1, false},
        {false, 0, 0, 0, false},
        {false, 1, 1, 0, true},
    };
    // Two bytes are enough for the pattern 144,60; the board test text shows the absent third byte
    // as 00.
    const uint8_t note[] = {0x90, 60};
    for (const Case& c : cases) {
        steps = 0;
        // Stopped by hand, so a playback started by one row cannot pass for the result of another.
        ps.active[0] = false;
        last_midi_message = LastMidiMessage{};
        clear_command_line_message();
        set_setup_value(opt_midi_in_type, c.in_type);
        board_test_active = c.test_mode;
        EXPECT_EQ(handle_midi_input(5, note, 2), c.result) << c.test_mode << c.in_type;
        EXPECT_EQ(steps, c.steps) << c.test_mode << c.in_type;
        EXPECT_EQ(bool(ps.active[0]), c.playback_on) << c.test_mode << c.in_type;
        if (c.test_mode) {
            EXPECT_EQ(current_command_line_message().text, "Board test mode.  MIDI 90 3c 00 chan 5");
            EXPECT_EQ(last_midi_message.length, 0u) << "test mode keeps no record";
        }
    }
    // The flag and the hook are global, and either one left set would change how later tests see a
    // message.
    board_test_active = false;
    set_subsystem_hook(SubsystemHook::board_test_midi_step, nullptr);
}

TEST_F(MidiPlaybacks, MscGoTestsTheCueOrTheStackStep) {
    make_cue(1, {{1, 255}});
    // The message is given without its leading 0xf0. The fourth byte is the command format, the
    // fifth the command, 1 for GO and 2 for STOP, then the cue number as text up to 0xf7. The
    // number 1.5 here tests cue 1.
    const uint8_t go_one_five[] = {0x7f, 0x01, 0x02, 0x01, 0x01, '1', '.', '5', 0xf7};
    EXPECT_EQ(handle_msc_input(go_one_five, sizeof go_one_five), 0);
    tick();
    EXPECT_EQ(get_cue_test_level(1), 255) << "Normal mode: cue 1 tested at full";
    // A cue list of 0.5 names no stack: nothing happens, the cue is not tested either.
    const uint8_t stop_in_list_half[] = {0x7f, 0x01, 0x02, 0x01, 0x02, '1', 0, '.', '5', 0, 0xf7};
    // A 0 byte divides the cue number from the cue list: '1', then '.5'. Had the list been
    // ignored, this STOP would have brought the level to 0.
    EXPECT_EQ(handle_msc_input(stop_in_list_half, sizeof stop_in_list_half), 0);
    tick();
    EXPECT_EQ(get_cue_test_level(1), 255) << "the list names no stack: cue 1 is not stopped";
    // Twelve nines are far beyond 32 bits, where the largest value is 4294967295; the number must
    // be taken without acting on a cue.
    const uint8_t huge[] = {0x7f, 0x01, 0x02, 0x01, 0x01, '9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9', '9', 0xf7};
    EXPECT_EQ(handle_msc_input(huge, sizeof huge), 0);
    // The fourth byte is 2 instead of 1, another command format, so nothing is carried out, yet
    // the message is recorded.
    const uint8_t other_format[] = {0x7f, 0x01, 0x02, 0x02, 0x01, '1', 0xf7};
    EXPECT_EQ(handle_msc_input(other_format, sizeof other_format), 0);
    EXPECT_EQ(last_midi_message.length, sizeof other_format) << "kept for the status text";
    const uint8_t stop[] = {0x7f, 0x01, 0x02, 0x01, 0x02, '1', 0xf7};
    handle_msc_input(stop, sizeof stop);
    tick();
    EXPECT_EQ(get_cue_test_level(1), 0);
    // A timed GO carries five time bytes before its cue number, and then acts as STOP does.
    handle_msc_input(go_one_five, sizeof go_one_five);
    tick();
    // Makes sure the cue is up again; otherwise the 0 expected below could be left over from the
    // STOP above.
    ASSERT_EQ(get_cue_test_level(1), 255);
    // The bytes 0, 0, 2, 0, 0 are the time and have to be stepped over for the '1' to be read as
    // the cue number.
    const uint8_t timed_go[] = {0x7f, 0x01, 0x02, 0x01, 0x04, 0, 0, 2, 0, 0, '1', 0xf7};
    handle_msc_input(timed_go, sizeof timed_go);
    tick();
    EXPECT_EQ(get_cue_test_level(1), 0) << "a timed GO acts at level 0";
}

}  // namespace
