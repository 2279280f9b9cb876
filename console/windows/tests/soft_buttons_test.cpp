/*
 * Writes texts, windows and parameters to soft buttons and encoders through the free functions,
 * then reads them back from the widgets' faces or through the text, owner and step readers. The
 * fixture builds a panel host with a bank of buttons and puts one page window in front, because a
 * console window behind the front one has its writes dropped. Modifier keys, bank size, encoder
 * resolution, window list, message queue and hooks are process-wide, so they are put back before
 * and after a test. Setup options and the language table are outside that reset, and a test that
 * changes them restores them itself.
 */
#include "console/windows/soft_button_faces.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/windows/language_file.h"
#include "console/windows/tests/panel_host.h"
#include "console/windows/tests/soft_button_bank.h"
#include "console/windows/tests/widget_test_application.h"
#include "console/windows/window_manager.h"
#include "console/windows/window_messages.h"
#include "console/windows/window_records.h"
#include "core/input/key_codes.h"
#include "core/input/panel_encoders.h"
#include "core/input/setup_options.h"
#include "core/input/subsystem_hooks.h"

namespace {

// Key state is global: a key left down by one test would make the next one read or paint another
// face.
void release_modifier_keys() {
    set_key_down(key_shift, 0);
    set_key_down(key_ctrl, 0);
}
// The window most writes here are made for. SetUp puts it in front, without which those writes
// would be ignored.
constexpr int page_window = 12;

class SoftButtons : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before the first widget is created, so this comes ahead
        // of the host and the bank.
        widget_test_application();
        reset_subsystem_hooks();
        reset_window_manager();
        clear_window_messages();
        release_modifier_keys();
        // With 12 buttons the bank covers ids 200 to 211; a test that needs a higher id raises the
        // count itself.
        soft_button_bank_count = 12;
        panel_high_resolution_encoders = false;
        host = std::make_unique<PanelHost>();
        bank = std::make_unique<SoftButtonBank>(host.get());
        // The record is cleared first and given its id afterwards, and the window joins the list
        // once its record is filled in.
        clear_window_record(page_window);
        console_window_table[page_window].id = page_window;
        window_list_push_front(page_window);
    }
    void TearDown() override {
        // The bank was built on the host's pointer, so it goes first, while the host still exists.
        bank.reset();
        host.reset();
        reset_window_manager();
        clear_window_messages();
        reset_subsystem_hooks();
        release_modifier_keys();
        soft_button_bank_count = 12;
        panel_high_resolution_encoders = false;
    }

    // Reads the button faces, not the encoder faces, of a widget. The lookup is dereferenced
    // unchecked, so the id must have a widget.
    static const ButtonFace& face(int id, int slot = face_normal) { return SoftButtonBank::at(id)->faces[slot]; }

    // Declared ahead of the bank: members are destroyed in reverse order, which keeps the host
    // alive longer than the bank here too.
    std::unique_ptr<PanelHost> host;
    std::unique_ptr<SoftButtonBank> bank;
};

TEST_F(SoftButtons, SlowEncoderHandsOutWholeUnitsOf24AndKeepsTheRemainder) {
    struct Case {
        bool slow, high_resolution;
        int32_t counts, taken, kept;
    };
    // Division truncates towards zero and the remainder keeps its sign: 50 = 2 * 24 + 2, and -30 =
    // -1 * 24 - 6. Counts short of a unit, 20 or -23, give 0 and are kept whole. If either flag is
    // off, all 50 counts are handed out and nothing is kept.
    const Case cases[] = {
        {true, true, 50, 2, 2},   {true, true, -30, -1, -6}, {true, true, 20, 0, 20},
        {true, true, -23, 0, -23}, {true, false, 50, 50, 0},  {false, true, 50, 50, 0},
    };
    for (const Case& c : cases) {
        // Writing the legend also drops the slow setting left by the case before, so each case
        // starts from a plain encoder.
        set_encoder_legend(403, "Pan", "", "", page_window, 7, 0, 0);
        if (c.slow) set_encoder_slow(403);
        panel_high_resolution_encoders = c.high_resolution;
        // Drops the remainder of the case before; the 2 kept from the first case would otherwise
        // turn -30 into -28.
        clear_encoder_steps(403);
        ASSERT_NE(add_encoder_steps(403, c.counts), nullptr);
        uint32_t param = 0;
        EXPECT_EQ(take_encoder_steps(403, param, page_window), c.taken) << c.counts << " slow " << c.slow;
        // The parameter is delivered even when no whole unit was taken, as with 20 counts.
        EXPECT_EQ(param, 7u);
        EXPECT_EQ(SoftButtonBank::at(403)->encoderSteps, c.kept) << c.counts << " slow " << c.slow;
    }
    // A new legend makes the encoder a plain one again.
    set_encoder_slow(403);
    // The last case leaves high resolution on, so a still slow encoder would give 0 for 5 counts
    // and keep them. Getting 5 back shows that the legend cleared the setting.
    set_encoder_legend(403, "Tilt", "", "", page_window, 7, 0, 0);
    clear_encoder_steps(403);
    add_encoder_steps(403, 5);
    uint32_t param = 0;
    EXPECT_EQ(take_encoder_steps(403, param, page_window), 5);
}

TEST_F(SoftButtons, AnEncoderWithoutWidgetGivesNoStepsAndParameterFFFF) {
    // Starts at 0 so that 0xFFFF can come from nowhere but the call.
    uint32_t param = 0;
    EXPECT_EQ(add_encoder_steps(430, 3), nullptr);
    EXPECT_EQ(take_encoder_steps(430, param, page_window), 0);
    EXPECT_EQ(param, 0xFFFFu);
    // A stuck encoder saturates rather than wrapping to the other direction.
    add_encoder_steps(400, INT32_MAX);
    // In 32 bits, INT32_MAX + 10 would wrap to -2147483639, a long turn the other way.
    add_encoder_steps(400, 10);
    EXPECT_EQ(take_encoder_steps(400, param, page_window), INT32_MAX);
}

TEST_F(SoftButtons, BankButtonsBeyondTheLayoutsCountAreIgnored) {
    // Id 213 is number 13 counted from 200, outside a bank of 12 and inside one of 16.
    set_soft_button(213, "GO", "", "", page_window, 13, 2);
    EXPECT_STREQ(face(213).text[0], "");
    EXPECT_EQ(face(213).window, 0);
    soft_button_bank_count = 16;
    set_soft_button(213, "GO", "", "", page_window, 13, 2);
    EXPECT_STREQ(face(213).text[0], "GO");
    // One plain write fills the SHIFT face as well, so a separate SHIFT text has to be written
    // after it.
    EXPECT_STREQ(face(213, face_shift).text[0], "GO");
    EXPECT_EQ(face(213).window, page_window);
    EXPECT_EQ(face(213).param, 13u);
    EXPECT_EQ(face(213).style, 2u);
}

TEST_F(SoftButtons, WindowZeroWritesTheBankAndItsTwoCopies) {
    // The copies lie 20 and 40 ids above the main button and need widgets of their own to be
    // written and read.
    for (int copy : {225, 245}) bank->add(host.get(), copy, soft_button_kind_bank);
    set_soft_button(205, "CLEAR", "ALL", "", 0, 5, 1);
    for (int id : {205, 225, 245}) {
        EXPECT_STREQ(face(id).text[0], "CLEAR") << id;
        EXPECT_STREQ(face(id, face_shift).text[1], "ALL") << id;
        EXPECT_EQ(face(id).param, 5u) << id;
    }
    // A window's own page goes to the main bank only.
    set_soft_button(205, "EDIT", "", "", page_window, 5, 1);
    EXPECT_STREQ(face(205).text[0], "EDIT");
    EXPECT_STREQ(face(225).text[0], "CLEAR");
}

TEST_F(SoftButtons, LinesAreCutTo19Characters) {
    // S is the 19th letter. The null second line is accepted and stored as an empty text.
    set_soft_button(201, "ABCDEFGHIJKLMNOPQRSTUVWXY", nullptr, "", page_window, 1, 0);
    EXPECT_STREQ(face(201).text[0], "ABCDEFGHIJKLMNOPQRS");
    EXPECT_STREQ(face(201).text[1], "");
    set_encoder_legend(401, "ABCDEFGHIJKLMNOPQRSTUVWXY", "", "", page_window, 1, 0, 0);
    EXPECT_STREQ(SoftButtonBank::at(401)->encoderFaces[face_normal].legend[0], "ABCDEFGHIJKLMNOPQRS");
}

TEST_F(SoftButtons, TheModifiersPickTheFaceThatIsReadAndSent) {
    set_soft_button(202, "NORMAL", "", "", page_window, 1, 0);
    set_soft_button_shifted(202, "SHIFT", "", "", page_window, 2, 0);
    // Window 109 is not in front, yet its CTRL face is stored: the cases below read it back.
    set_soft_button_ctrl(202, "CTRL", "", "", 109, 3, 0);
    struct Case {
        bool override_shown;
        int shift, ctrl;
        const char* line;
    };
    // SHIFT wins when both keys are down. The override replaces the unmodified face alone, so a
    // held modifier still shows its own text.
    const Case cases[] = {
        {false, 1, 1, "SHIFT"}, {false, 0, 1, "CTRL"}, {false, 0, 0, "NORMAL"},
        {true, 1, 0, "SHIFT"},  {true, 0, 1, "CTRL"},  {true, 0, 0, "OVER"},
    };
    for (const Case& c : cases) {
        if (c.override_shown)
            set_soft_button_override(202, "OVER", "", "", page_window, 4, 0);
        else
            clear_soft_button_override(202);
        set_key_down(key_shift, uint8_t(c.shift));
        set_key_down(key_ctrl, uint8_t(c.ctrl));
        EXPECT_STREQ(soft_button_face_texts(202).lines[0], c.line);
        // The normal texts ignore both the modifiers and the override, unlike the face texts
        // above.
        EXPECT_STREQ(soft_button_normal_texts(202).lines[0], "NORMAL");
    }
    // Reading an id without a widget gives empty texts.
    EXPECT_STREQ(soft_button_face_texts(260).lines[0], "");
}

TEST_F(SoftButtons, OnlyTheFrontWindowOwnsAndWritesTheBankAndTheEncoders) {
    EXPECT_EQ(soft_button_in_window(200, page_window), 1);
    EXPECT_EQ(soft_button_in_window(200, 13), 0);
    EXPECT_EQ(soft_button_in_window(200, 109), 0);
    set_soft_button(200, "OWN", "", "", page_window, 0, 2);
    set_encoder_legend(404, "Own", "", "", page_window, 4, 0, 0);
    // A window behind the front one writes nothing: its legends would stay on the front window's.
    set_soft_button(200, "LATE", "", "", 13, 0, 0);
    // This function takes the window as its last argument, after the parameter.
    set_soft_button_plain(200, "LATE", "", "", 0, 13);
    attach_encoder(404, 13, 9);
    set_encoder_legend(404, "Late", "", "", 13, 9, 0, 0);
    EXPECT_EQ(soft_button_owner(200, page_window), page_window);
    EXPECT_STREQ(soft_button_normal_texts(200).lines[0], "OWN");
    EXPECT_EQ(encoder_owner(404, page_window), page_window);
    EXPECT_STREQ(encoder_legend_texts(404).lines[0], "Own");
    uint32_t param = 0;
    add_encoder_steps(404, 3);
    // A window that does not own the encoder gets 0 and consumes nothing: the 3 steps are still
    // there for the owner in the next call.
    EXPECT_EQ(take_encoder_steps(404, param, 13), 0);
    EXPECT_EQ(take_encoder_steps(404, param, page_window), 3);
    // Ids that are no console window (0, the dialogs) still write the panel's own buttons.
    set_soft_button(201, "ANY", "", "", 0, 0, 0);
    EXPECT_STREQ(soft_button_normal_texts(201).lines[0], "ANY");
}

TEST_F(SoftButtons, AnEncoderCommandIsForwardedToTheEncodersWindowWithTheButtonId) {
    set_encoder_legend(402, "Zoom", "", "", page_window, 2, 0, 0);
    SoftButton* b = SoftButtonBank::at(402);
    EXPECT_EQ(b->handleWindowMessage(message_command, command_encoder, 0), 1);
    ASSERT_EQ(queued_window_messages(), 1);
    // Looks at the waiting message without removing it, which is why the queue is cleared before
    // the next check. The read position is reduced to a slot of the ring first.
    const WindowMessage& m = window_message_queue.entries[window_message_queue.read % window_ring_slots];
    EXPECT_EQ(m.window, page_window);
    EXPECT_EQ(m.code, command_encoder);
    EXPECT_EQ(m.parameter, 402);
    clear_window_messages();
    // Another command, or an encoder attached to no window, forwards nothing.
    EXPECT_EQ(b->handleWindowMessage(message_command, command_soft_button, 0), 0);
    set_encoder_legend(402, "", "", "", 0, 0, 0, 0);
    b->handleWindowMessage(message_command, command_encoder, 0);
    EXPECT_EQ(queued_window_messages(), 0);
}

TEST_F(SoftButtons, WritingAnUnchangedFaceDoesNotRepaint) {
    host->show();
    SoftButton* b = SoftButtonBank::at(206);
    b->setGeometry(0, 0, 80, 40);
    b->show();
    host->watch(b);
    // Lets the paints caused by showing the widgets happen now, so that the first count below
    // starts from a quiet button.
    QCoreApplication::processEvents();
    auto paints_after = [&](auto write) {
        host->clear_paints();
        write();
        QCoreApplication::processEvents();
        return host->paints.size();
    };
    // The same write runs twice: the first changes the face and paints, the second finds it equal
    // and does not.
    auto page = [] { set_soft_button(206, "MOVE", "", "", page_window, 6, 0); };
    EXPECT_EQ(paints_after([] {}), 0);
    EXPECT_GE(paints_after(page), 1);
    EXPECT_EQ(paints_after(page), 0);
    // The encoder texts compare face 0 only: putting back a changed SHIFT face does not repaint.
    SoftButton* e = SoftButtonBank::at(406);
    // Placed from x 100, clear of the button that ends at 79, so the two watched widgets do not
    // overlap.
    e->setGeometry(100, 0, 60, 60);
    e->show();
    host->watch(e);
    auto texts = [] { set_encoder_texts(406, "Pan", "", "", 0, 0, page_window); };
    EXPECT_GE(paints_after(texts), 1);
    EXPECT_GE(paints_after([] { set_encoder_shift_legend(406, "Fine", "", "", page_window, 406, 0); }), 1);
    EXPECT_EQ(paints_after(texts), 0);
    // The SHIFT legend was rewritten all the same: skipping the repaint does not skip the store.
    EXPECT_STREQ(e->encoderFaces[face_shift].legend[0], "Pan");
}

TEST_F(SoftButtons, EncoderIdsHaveTheirPhysicalPositions) {
    // Ids 400 to 407 run backwards, position 407 - id, so 405 gives 2. From 408 to 411 the
    // position is id - 400. Ids outside the range give -1, even for a widget of the encoder kind.
    const int expected[][2] = {{400, 7}, {405, 2}, {406, 1}, {407, 0}, {408, 8}, {411, 11}, {412, -1}, {200, -1}};
    for (const auto& e : expected) EXPECT_EQ(SoftButton(nullptr, e[0], soft_button_kind_encoder).encoderIndex, e[1]);
}

TEST_F(SoftButtons, ALoadedLanguageTranslatesABankButtonsTwoLinesTogether) {
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    // The language file is found through the current directory, so this must precede the load.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    QFile file(folder.path() + "/lang_d.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<uk>SAVE SHOW\n<de>Show speichern\n<uk>LOAD SHOW\n<de>Laden\n<uk>Pan\n<de>Schwenk\n");
    file.close();
    // The country option selects which language file is read and has to be set before loading.
    set_setup_value(opt_country, 3);
    ASSERT_EQ(load_language_file(), 1);

    const struct {
        const char *line1, *line2, *shown1, *shown2;
    } cases[] = {
        {"SAVE", "SHOW", "SHOW", "SPEICHERN"},   // one blank: two lines
        {"Load", "show", "LADEN", ""},           // none: line 1 alone, whatever the case typed
        {"Pan", "Tilt", "SCHWENK", "TILT"},      // no joined entry: each line alone
    };
    // "SAVE" and "SHOW" are joined to "SAVE SHOW", found, and the translation is split at its
    // blank. "Pan Tilt" has no entry, so "Pan" is translated alone and "Tilt" stays. Bank texts
    // end up in capitals.
    for (const auto& c : cases) {
        set_soft_button(203, c.line1, c.line2, "", page_window, 3, 0);
        EXPECT_STREQ(face(203).text[0], c.shown1) << c.line1;
        EXPECT_STREQ(face(203).text[1], c.shown2) << c.line1;
    }
    // Encoder legends are looked up line by line and keep their case.
    set_encoder_legend(402, "Pan", "Tilt", "", page_window, 2, 0, 0);
    EXPECT_STREQ(SoftButtonBank::at(402)->encoderFaces[face_normal].legend[0], "Schwenk");
    EXPECT_STREQ(SoftButtonBank::at(402)->encoderFaces[face_normal].legend[1], "Tilt");

    // Reloading with country 0 drops the table, which would otherwise translate the texts of later
    // tests. The old directory is restored before the temporary folder is deleted at the end of
    // the scope.
    set_setup_value(opt_country, 0);
    load_language_file();
    QDir::setCurrent(previous);
    set_soft_button(203, "Pan", "", "", page_window, 3, 0);
    EXPECT_STREQ(face(203).text[0], "Pan");   // without a table nothing changes
}

TEST_F(SoftButtons, IntensityAlwaysOnXKeepsEncoderXForTheGroupAndIntensityWindows) {
    // The hook's lambda captures nothing, so the list is static. It outlives the test and is
    // emptied for a repeated run.
    static std::vector<int> stale;
    stale.clear();
    set_subsystem_hook(SubsystemHook::mark_encoder_display_stale, [](const HookArgs& a) {
        stale.push_back(a.a);
        return 1;
    });
    set_setup_value(31, 0x4);   // "Encoder mode": intensity always on X
    const EncoderFace& x = SoftButtonBank::at(407)->encoderFaces[face_normal];
    // Neither the legend nor the attachment of an ordinary window reaches encoder X under this
    // option; holding SHIFT lets the same legend through.
    set_encoder_legend(407, "Pan", "", "", page_window, 1, 0, 0);
    attach_encoder(407, page_window, 1);
    EXPECT_EQ(x.window, 0);
    EXPECT_TRUE(stale.empty());
    set_key_down(key_shift, 1);
    set_encoder_legend(407, "Pan", "", "", page_window, 1, 0, 0);
    EXPECT_STREQ(x.legend[0], "Pan");
    set_key_down(key_shift, 0);
    clear_window_record(7);
    console_window_table[7].id = 7;
    window_list_push_front(7);   // INTENSITY in front: its blank page resends the displays
    ASSERT_GT(stale.size(), 1u);
    // The number of resends from the blank page does not matter here; keeping one entry gives the
    // next comparison a fixed start.
    stale.resize(1);
    set_encoder_legend(407, "Level", "", "", 7, 1, 0, 0);
    EXPECT_STREQ(x.legend[0], "Level");
    // Encoder X is position 0 on the panel's displays; plain texts do not resend it.
    EXPECT_EQ(stale, (std::vector<int>{0, 0}));
    set_encoder_texts(407, "Dim", "", "", 0, 0, 7);
    // The CTRL legend does resend its display: encoder 406 adds position 1, while the plain texts
    // before it added nothing.
    set_encoder_ctrl_legend(406, "Layout", "", "", 109, 1, 0);
    EXPECT_EQ(stale, (std::vector<int>{0, 0, 1}));
    // The fixture does not reset setup options, and this one would block later writes to encoder
    // X.
    set_setup_value(31, 0);
}

}  // namespace
