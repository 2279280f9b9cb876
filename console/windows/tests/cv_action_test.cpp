/*
 * Drives CvAction and CvActionGroup through their public calls and compares the signals that come
 * out, as text and in order. ActionLog subscribes to one action and turns its signals into
 * strings; take() hands them over and empties the list, so a later check starts from nothing. The
 * first tests treat an action alone: legend and value text, encoder turns, presses and typed
 * values. The group tests then follow how checking one member unchecks another, which member is
 * current or remembered, and what happens when members are destroyed.
 */
#include "console/windows/cv_action.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

namespace {

// Every signal of one action, in the order it came, named with its argument.
struct ActionLog {
    QStringList events;

    // The name becomes a prefix, so that A.toggled 1 can be told from B.toggled 1. The lambdas
    // hold this, so a log must stay in place for as long as its action can emit.
    explicit ActionLog(CvAction& a, const QString& name = QString()) {
        const QString p = name.isEmpty() ? QString() : name + QLatin1Char('.');
        QObject::connect(&a, &CvAction::buttonActivated, [this, p](bool s) { events << p + QStringLiteral("activated %1").arg(s); });
        QObject::connect(&a, &CvAction::buttonHeld, [this, p] { events << p + QStringLiteral("held"); });
        QObject::connect(&a, &CvAction::encoderTurned, [this, p](float d) { events << p + QStringLiteral("turned %1").arg(d); });
        QObject::connect(&a, &CvAction::toggled, [this, p](bool c) { events << p + QStringLiteral("toggled %1").arg(c); });
        QObject::connect(&a, &CvAction::stateChanged, [this, p] { events << p + QStringLiteral("changed"); });
    }
    QStringList take() { return std::exchange(events, {}); }
};

TEST(CvAction, StartsActiveEnabledAndNotCheckable) {
    CvAction a(QStringLiteral("PAPER"), QStringLiteral("WORK"));
    ActionLog log(a);
    // 140 is 128 + 8 + 4: a new action starts with three state bits set, and StateCheckable is not
    // among them.
    EXPECT_EQ(a.state(), 140);
    EXPECT_EQ(a.buttonLine(0), QStringLiteral("PAPER"));
    EXPECT_EQ(a.buttonLine(1), QStringLiteral("WORK"));
    a.setChecked(true);
    EXPECT_FALSE(a.isChecked());
    EXPECT_TRUE(log.events.isEmpty());
    // StateChecked without StateCheckable means nothing.
    a.setStateBit(CvAction::StateChecked, true);
    EXPECT_FALSE(a.isChecked());
}

// A percentage is the fraction times 100 with at least two digits before the point: 0.05 gives
// 05.0%. Distance and angle are padded with spaces. The whole number form rounds halves away from
// zero, so 2.5 gives 3 and -2.5 gives -3.
TEST(CvAction, ValueFormsWriteTheValueLine) {
    struct Case {
        void (*apply)(CvAction&);
        const char16_t* text;
    };
    const Case cases[] = {
        {[](CvAction& a) { a.setEncoderPercent(0.5f); }, u"50.0%"},
        {[](CvAction& a) { a.setEncoderPercent(0.05f); }, u"05.0%"},
        {[](CvAction& a) { a.setEncoderPercent(1.0f); }, u"100.0%"},
        {[](CvAction& a) { a.setEncoderDistance(2.5f); }, u" 2.5m"},
        {[](CvAction& a) { a.setEncoderAngle(90.0f); }, u"  90\u00B0"},
        {[](CvAction& a) { a.setEncoderInt(2.5f); }, u"3"},
        {[](CvAction& a) { a.setEncoderInt(-2.5f); }, u"-3"},
        {[](CvAction& a) { a.setEncoderValue(3, 12.3456f); }, u"12.3"},
    };
    for (const Case& c : cases) {
        CvAction a;
        a.setEncoderText(QStringLiteral("PAN"), QStringLiteral("x"), QString());
        ActionLog log(a);
        c.apply(a);
        const QString expected = QString::fromUtf16(c.text);
        EXPECT_EQ(a.encoderLine(2), expected);
        EXPECT_EQ(a.encoderLine(0), QStringLiteral("PAN"));
        EXPECT_EQ(log.take(), QStringList{QStringLiteral("changed")}) << expected.toStdString();
        // The same text again repaints nothing.
        c.apply(a);
        EXPECT_TRUE(log.take().isEmpty()) << expected.toStdString();
    }
}

TEST(CvAction, LegendLinesOutsideTheirRangeAreIgnored) {
    CvAction a(QStringLiteral("A"), QStringLiteral("B"));
    a.setEncoderText(QStringLiteral("E0"), QStringLiteral("E1"), QStringLiteral("E2"));
    ActionLog log(a);
    a.setButtonText(2, QStringLiteral("X"));
    a.setEncoderText(3, QStringLiteral("X"));
    a.setButtonText(1, QStringLiteral("B"));
    a.setButtonText(QStringLiteral("A"), QStringLiteral("B"));
    a.setEncoderText(QStringLiteral("E0"), QStringLiteral("E1"), QStringLiteral("E2"));
    EXPECT_TRUE(log.take().isEmpty());
    EXPECT_EQ(a.buttonLine(2), QString());
    // Two lines change in one call, yet a listener is told only once.
    a.setEncoderText(QStringLiteral("E0"), QStringLiteral("N1"), QStringLiteral("N2"));
    EXPECT_EQ(log.take(), QStringList{QStringLiteral("changed")});
    EXPECT_EQ(a.encoderLine(1), QStringLiteral("N1"));
    EXPECT_EQ(a.encoderLine(2), QStringLiteral("N2"));
}

TEST(CvAction, SteppedEncoderSendsOneStepPerFifteenCounts) {
    CvAction a;
    a.setStateBit(CvAction::StateStepped, true);
    ActionLog log(a);
    for (int i = 0; i < 14; ++i) a.turn(1.0f);
    EXPECT_TRUE(log.take().isEmpty());
    a.turn(1.0f);
    EXPECT_EQ(log.take(), QStringList{QStringLiteral("turned 1")});
    // The count starts again.
    for (int i = 0; i < 14; ++i) a.turn(1.0f);
    EXPECT_TRUE(log.take().isEmpty());
    a.turn(-20.0f);   // 14 - 20 = -6: no step yet
    EXPECT_TRUE(log.take().isEmpty());
    a.turn(-9.0f);
    EXPECT_EQ(log.take(), QStringList{QStringLiteral("turned -1")});
    // Fine turns are truncated away at every turn.
    for (int i = 0; i < 400; ++i) a.turn(0.05f);
    EXPECT_TRUE(log.take().isEmpty());
}

TEST(CvAction, PlainEncoderPassesTheDeltaOn) {
    CvAction a;
    ActionLog log(a);
    // Without StateStepped nothing is counted or rounded, so even the 0.05 that a stepped encoder
    // loses arrives.
    a.turn(0.05f);
    a.turn(-3.0f);
    EXPECT_EQ(log.take(), (QStringList{QStringLiteral("turned 0.05"), QStringLiteral("turned -3")}));
}

TEST(CvAction, InactiveOrDisabledActionIgnoresAllInput) {
    // Each bit is cleared alone, because either one missing is enough to block input.
    for (int bit : {int(CvAction::StateActive), int(CvAction::StateEnabled)}) {
        CvAction a;
        a.setCheckable(true);
        a.setStateBit(bit, false);
        int floats = 0;
        // With a float receiver connected, the false from setValueFromText below comes from the
        // blocked action and not from the lack of a receiver.
        QObject::connect(&a, &CvAction::buttonSetFloat, [&](float) { ++floats; });
        ActionLog log(a);
        a.trigger(false);
        a.hold();
        a.turn(1.0f);
        EXPECT_FALSE(a.setValueFromText(QStringLiteral("50")));
        EXPECT_TRUE(log.events.isEmpty()) << bit;
        EXPECT_EQ(floats, 0);
        EXPECT_FALSE(a.isChecked());
    }
}

TEST(CvAction, PressesOfPlainAndCheckableActions) {
    CvAction plain;
    ActionLog plain_log(plain);
    plain.trigger(true);
    plain.hold();
    EXPECT_EQ(plain_log.take(), (QStringList{QStringLiteral("activated 1"), QStringLiteral("held")}));

    CvAction c;
    c.setCheckable(true);
    ActionLog log(c);
    // The argument is passed on by buttonActivated and does not choose the checked state: c
    // becomes checked because it was unchecked, and the next press unchecks it.
    c.trigger(true);
    EXPECT_EQ(log.take(), (QStringList{QStringLiteral("toggled 1"), QStringLiteral("activated 1"), QStringLiteral("changed")}));
    EXPECT_TRUE(c.isChecked());
    // Unchecking by a press reports no activation.
    c.trigger(false);
    EXPECT_EQ(log.take(), (QStringList{QStringLiteral("toggled 0"), QStringLiteral("changed")}));
    EXPECT_FALSE(c.isChecked());
}

TEST(CvAction, APressThatUnchecksAndMakesTheButtonPlainIsNotAlsoAnActivation) {
    CvAction c;
    c.setCheckable(true);
    c.setChecked(true, false);
    ActionLog log(c);
    // Qt calls slots in the order of connection, so the log records toggled 0 before this
    // handler's own change signal. The handler runs inside trigger: a press that asked only
    // afterwards whether the button is checkable would find it plain and report an activation as
    // well.
    QObject::connect(&c, &CvAction::toggled, [&c](bool on) {
        if (!on) c.setCheckable(false);
    });
    c.trigger(false);
    EXPECT_EQ(log.take(), (QStringList{QStringLiteral("toggled 0"), QStringLiteral("changed"), QStringLiteral("changed")}));
    // From now on it is a plain button: every press reports.
    c.trigger(true);
    EXPECT_EQ(log.take(), (QStringList{QStringLiteral("activated 1")}));
}

TEST(CvAction, TypedValuesGoToTheFloatReceiverFirst) {
    // The connected receivers decide the route. With a float receiver the text must be a finite
    // number, spaces around it allowed, and is refused otherwise. Without one, text that is not
    // empty goes to the string receiver; with neither, the call returns false.
    struct Case {
        bool float_receiver, string_receiver;
        const char* text;
        bool taken;
        const char* got;
    };
    const Case cases[] = {
        {true, false, "50", true, "float 50"},
        {true, true, " 2.5 ", true, "float 2.5"},
        {true, true, "abc", false, ""},       // never falls back on the text receiver
        {true, false, "nan", false, ""},      // no window value can take it
        {true, false, "inf", false, ""},
        {false, true, "abc", true, "string abc"},
        {false, true, "", false, ""},
        {false, false, "50", false, ""},
    };
    for (const Case& c : cases) {
        CvAction a;
        QString got;
        if (c.float_receiver) QObject::connect(&a, &CvAction::buttonSetFloat, [&](float v) { got = QStringLiteral("float %1").arg(v); });
        if (c.string_receiver) QObject::connect(&a, &CvAction::buttonSetString, [&](const QString& s) { got = QStringLiteral("string ") + s; });
        EXPECT_EQ(a.setValueFromText(QString::fromLatin1(c.text)), c.taken) << c.text;
        EXPECT_EQ(got, QString::fromLatin1(c.got)) << c.text;
    }
}

TEST(CvActionGroup, ExclusiveGroupKeepsOneMemberChecked) {
    CvAction a, b, c;
    ActionLog la(a, QStringLiteral("A")), lb(b, QStringLiteral("B"));
    CvActionGroup group(true);
    group.addAction(&a);
    // Joining makes A checkable, which gives the first change signal. As the first member of an
    // exclusive group it is then checked, which gives the other three.
    EXPECT_EQ(la.take(), (QStringList{QStringLiteral("A.changed"), QStringLiteral("A.toggled 1"),
                                      QStringLiteral("A.activated 0"), QStringLiteral("A.changed")}));
    group.addAction(&b);
    group.addAction(&c);
    EXPECT_TRUE(a.isChecked());
    EXPECT_FALSE(b.isChecked());
    EXPECT_TRUE(c.isCheckable());
    EXPECT_EQ(group.current(), &a);

    b.trigger(false);
    EXPECT_TRUE(b.isChecked());
    EXPECT_FALSE(a.isChecked());
    EXPECT_FALSE(c.isChecked());
    EXPECT_EQ(group.current(), &b);
    lb.take();

    // Pressing the checked member unchecks it and the group checks it again at once.
    b.trigger(false);
    EXPECT_TRUE(b.isChecked());
    // The group reacts to toggled 0 while the press is still running, so its own check nests
    // inside: toggled 1, activated 0 and the first changed belong to that check, the last changed
    // to the press.
    EXPECT_EQ(lb.take(), (QStringList{QStringLiteral("B.toggled 0"), QStringLiteral("B.toggled 1"),
                                      QStringLiteral("B.activated 0"), QStringLiteral("B.changed"),
                                      QStringLiteral("B.changed")}));
}

TEST(CvActionGroup, TemporaryMemberReturnsToTheEarlierOne) {
    CvAction a, b, t;
    t.setStateBit(CvAction::StateTemporary, true);
    CvActionGroup group(true);
    group.addAction(&a);
    group.addAction(&b);
    group.addAction(&t);
    b.trigger(false);
    t.trigger(false);
    EXPECT_TRUE(t.isChecked());
    EXPECT_FALSE(b.isChecked());
    EXPECT_EQ(group.previous(), &b);
    // This press unchecks t. An ordinary member would be checked again, but a temporary one hands
    // the check to previous(), here b.
    t.trigger(false);
    EXPECT_TRUE(b.isChecked());
    EXPECT_FALSE(t.isChecked());
    EXPECT_FALSE(a.isChecked());
    EXPECT_EQ(group.current(), &b);
    // The temporary member is never remembered, not even when it hands the check on.
    EXPECT_EQ(group.previous(), &b);
    // Going from b to t stores b; going from t to a stores nothing, so previous() is still b
    // although a is now current.
    t.trigger(false);
    a.trigger(false);
    EXPECT_TRUE(a.isChecked());
    EXPECT_EQ(group.previous(), &b);
}

TEST(CvActionGroup, EnabledStateReachesEveryMember) {
    CvAction a, b, late;
    CvActionGroup group(false);
    group.addAction(&a);
    group.addAction(&b);
    ActionLog la(a);
    group.setEnabled(false);
    EXPECT_FALSE(a.isEnabled());
    EXPECT_FALSE(b.isEnabled());
    EXPECT_EQ(la.take(), QStringList{QStringLiteral("changed")});
    group.setEnabled(false);
    EXPECT_TRUE(la.take().isEmpty());
    // A member takes on the group's enabled state when it joins, although a new action is enabled
    // by itself.
    group.addAction(&late);
    EXPECT_FALSE(late.isEnabled());
    // A non-exclusive group makes nobody checkable.
    EXPECT_FALSE(late.isCheckable());
    group.setEnabled(true);
    EXPECT_TRUE(late.isEnabled());
    EXPECT_TRUE(a.isEnabled());
}

TEST(CvActionGroup, SetExclusiveOnlyStoresTheFlag) {
    CvAction a;
    CvActionGroup group(false);
    group.addAction(&a);
    // Exclusivity takes effect as members are added, so a group made exclusive later neither makes
    // the present ones checkable nor checks one of them.
    group.setExclusive(true);
    EXPECT_FALSE(a.isCheckable());
    EXPECT_EQ(group.current(), nullptr);
}

TEST(CvActionGroup, AMemberArrivingCheckedIsUncheckedWhenTheGroupHasOne) {
    CvAction a, b;
    b.setCheckable(true);
    b.setChecked(true);
    CvActionGroup group(true);
    // a is checked for being first, so b has to give way when it joins, although it was checked
    // before.
    group.addAction(&a);
    group.addAction(&b);
    EXPECT_TRUE(a.isChecked());
    EXPECT_FALSE(b.isChecked());
    EXPECT_EQ(group.current(), &a);
}

TEST(CvActionGroup, DestroyedMembersLeaveTheGroup) {
    auto a = std::make_unique<CvAction>();
    auto b = std::make_unique<CvAction>();
    auto t = std::make_unique<CvAction>();
    t->setStateBit(CvAction::StateTemporary, true);
    CvActionGroup group(true);
    // The group gets bare pointers and does not own its members. It has to forget one that is
    // destroyed, or previous(), current() and actions() would point at freed memory.
    group.addAction(a.get());
    group.addAction(b.get());
    group.addAction(t.get());
    group.addAction(b.get());   // added twice: both entries go with it
    t->trigger(false);
    EXPECT_EQ(group.previous(), a.get());

    a.reset();
    EXPECT_EQ(group.previous(), nullptr);
    // a, b, t and b again made four entries; without a, three are left.
    EXPECT_EQ(group.actions().size(), 3);
    // With nothing remembered, unchecking the temporary member checks it again.
    t->trigger(false);
    EXPECT_TRUE(t->isChecked());

    // The current member goes: the first remaining one is checked.
    t.reset();
    EXPECT_EQ(group.current(), b.get());
    EXPECT_TRUE(b->isChecked());
    b.reset();
    EXPECT_TRUE(group.actions().isEmpty());
    EXPECT_EQ(group.current(), nullptr);
}

}  // namespace
