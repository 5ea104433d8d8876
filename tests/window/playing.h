// Playing the window as its tests do: typing entries, letting each play back, and the opening
// every game begins with.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QString>
#include <QTest>

#include "form1.h"
#include "session_backdoor.h"

namespace selvarn {

// Processes events until the condition holds or the time has passed.
template <typename Condition>
bool WaitFor(Condition condition, int ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return condition();
}

// Processes events until the window has played back everything and nothing waits.
inline bool WaitUntilIdle(Form1& form, int ms = 5000) {
    return WaitFor([&] { return !form.busy(); }, ms);
}

// Types the text into the input line, presses the key and waits for the playback.
inline void Type(Form1& form, const QString& text, Qt::Key key = Qt::Key_Return,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClicks(form.Text2, text);
    QTest::keyClick(form.Text2, key, modifiers);
    ASSERT_TRUE(WaitUntilIdle(form)) << "the window never finished playing back";
}

// Puts the text into the input line whole, as a paste would, presses Enter and waits for the
// playback: for texts the test keyboard has no keys for.
inline void Enter(Form1& form, const QString& text) {
    form.Text2->setText(text);
    QTest::keyClick(form.Text2, Qt::Key_Return);
    ASSERT_TRUE(WaitUntilIdle(form)) << "the window never finished playing back";
}

// Two players, their names and the Enter after the instructions: player 1 at the trade menu.
inline void PlayOpening(Form1& form) {
    for (const char* entry : {"2", "Ada", "Bo", ""}) {
        Type(form, QString::fromUtf8(entry));
    }
    ASSERT_EQ(form.game().Phase, Phase::Trade);
    ASSERT_EQ(form.game().CurrentPlayer, 1);
    ASSERT_TRUE(form.Command1->isEnabled());
}

// From the build menu of player 1 to the question of whom to attack, with the jedi to do it.
// The attack on player 2 then writes its lines, a beep and a pause of a second, the next line, a
// beep and two seconds, then the battle's result.
inline void PlayToAnAttackTarget(Form1& form) {
    ASSERT_EQ(form.game().Phase, Phase::Build);
    Rules(form).Players[1].Rank = 2;  // attacks are open from the second rank on
    Rules(form).Players[1].Jedi = 5;
    for (const char* entry : {"8", "J"}) {
        Type(form, QString::fromUtf8(entry));
    }
    ASSERT_EQ(form.game().Phase, Phase::AttackTarget);
}

// The log's text as the rules have it, for comparing with what the window played back.
inline QString RulesLog(Form1& form) {
    const std::u16string_view text = form.session().log().text();
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace selvarn
