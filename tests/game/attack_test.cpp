// Sending all of a base's jedi against another base.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace selvarn::testing {
namespace {

// Plays attacks through the game's OK entry point and compares the recorded console trace, the
// phase and both bases' holdings with fixed expectations. An attack passes through three phases:
// choice 8 in Build leads to ConfirmAttack, J leads to AttackTarget, and a valid number fights the
// battle and leaves AfterAttack, from which the next entry returns to the menu. The fixture's
// ToTarget replays the first two steps, so a test can set up holdings and then type a target.
// Traces are compared line by line, so the order of entries, texts, beeps and pauses is part of
// what is checked.
constexpr const char* kWarning = "P Ops, dette nummere finnes ikke! Skriv på ny!";
// The texts must match the game's output character for character, spelling included, and carry the
// "P " mark that the trace puts before printed lines.
constexpr const char* kReproach =
    "P IDIOT! Tror du at du kan angrpe deg selv? Hahah, den var god, velg ikke deg selv neste "
    "gang!";

struct AttackTest : GameFixture {
    void SetUp() override {
        Register({"Ola", "Kari", "Per"});
        // Rank 2 is the lowest rank at which choice 8 opens an attack; at rank 1 it would just
        // show the menu again.
        P(1).Rank = 2;
        AtBuildMenu(1);
    }

    // Build choice 8 and the confirmation J: the game waits for the target.
    void ToTarget() {
        // Setting the phase directly lets a loop call this again after a refusal or a finished
        // battle.
        game.Phase = Phase::Build;
        game.OK("8", true);
        game.OK("J", true);
        // Cleared so that the trace under test starts with the echo of the target entry.
        console.clear();
    }

    // The list of the other bases and the question, as the confirmation writes them.
    static std::vector<std::string> TargetList() {
        // Player 1 attacks in the tests that use this list, so it is left out and the others keep
        // their own player numbers.
        return {"P ", "P ", "P 2 = Kari", "P 3 = Per", "P ", "P Hvem vil du angripe? Skriv nummer"};
    }

    std::vector<std::string> Menu(const std::string& credits) const {
        // Rank 2 gives the "Small Team" header and eight rows; tests that change the credits pass
        // the rounded figure.
        return BuildMenuTrace("Small Team Ola, spiller 1", "3.193625", 8, credits);
    }

    // The entry of a target and the battle's opening, with its fixed drums.
    static std::vector<std::string> BattleOpening(const std::string& entry) {
        // The entry appears twice because the battle line repeats the typed text, not the number
        // read from it.
        return {"E " + entry,  "P Sender alle jedier til base " + entry,
                "B",           "S 1000",
                "P ANGRIPER!", "B",
                "S 2000"};
    }
};

TEST_F(AttackTest, ChoiceEightAsksForConfirmationWithTheWeaponCost) {
    game.OK("8", true);
    EXPECT_EQ(console.trace(),
              (std::vector<std::string>{"E 8",
                                        "P Dette vil også koste deg kr. 10 pr. jedi for våpen, "
                                        "dvs 50 kreditter. Vil du virkelig angrpe? (J eller N)"}));
    EXPECT_EQ(game.Phase, Phase::ConfirmAttack);
    // 40000 does not fit a signed 16-bit integer (at most 32767), so this fails if the count or
    // the cost of 400000 is squeezed into one.
    P(1).Jedi = 40000;
    AtBuildMenu(1);
    game.OK("8", true);
    EXPECT_TRUE(console.printed(
        "Dette vil også koste deg kr. 10 pr. jedi for våpen, dvs 400000 kreditter. Vil du "
        "virkelig angrpe? (J eller N)"));
}

TEST_F(AttackTest, OnlyJOrLowerCaseJConfirms) {
    for (const std::string entry : {"J", "j"}) {
        SCOPED_TRACE("entry \"" + entry + "\"");
        game.Phase = Phase::ConfirmAttack;
        console.clear();
        game.OK(entry, true);
        std::vector<std::string> expected = {"E " + entry};
        const std::vector<std::string> list = TargetList();
        Append(expected, list);
        EXPECT_EQ(console.trace(), expected);
        EXPECT_EQ(game.Phase, Phase::AttackTarget);
    }
    // The answer is compared as exact text: a space around J or a longer word counts as no.
    // Declining costs nothing, so credits and jedi keep their starting values.
    for (const std::string entry : {" J", "J ", "JA", "ja", "N", "", "1"}) {
        SCOPED_TRACE("entry \"" + entry + "\"");
        game.Phase = Phase::ConfirmAttack;
        console.clear();
        game.OK(entry, true);
        std::vector<std::string> expected = {"E " + entry, "E "};
        const std::vector<std::string> menu = Menu("200");
        Append(expected, menu);
        EXPECT_EQ(console.trace(), expected);
        EXPECT_EQ(game.Phase, Phase::Build);
        EXPECT_EQ(P(1).Credits, 200);
        EXPECT_EQ(P(1).Jedi, 5);
    }
}

TEST_F(AttackTest, AnUnknownTargetIsRefusedAndTheListShownAgain) {
    // With three players, 4 is just past the end. Fractions such as 1.5 and 2.5 are refused,
    // neither rounded nor cut to a valid number.
    for (const std::string entry : {"0", "4", "1.5", "abc", "", "-2", "2.5"}) {
        SCOPED_TRACE("entry \"" + entry + "\"");
        ToTarget();
        game.OK(entry, true);
        // After the warning the trace continues as if J had been entered again, which brings the
        // list back and keeps the phase at AttackTarget.
        std::vector<std::string> expected = {"E " + entry, kWarning, "B", "S 500", "E J"};
        const std::vector<std::string> list = TargetList();
        Append(expected, list);
        EXPECT_EQ(console.trace(), expected);
        EXPECT_EQ(game.Phase, Phase::AttackTarget);
        EXPECT_EQ(P(1).Credits, 200);
        EXPECT_EQ(P(2).Credits, 200);
    }
    // This pause follows the switch, unlike those of the battle; it is the fourth trace entry,
    // after echo, warning and beep.
    game.PauseMs = 0;
    ToTarget();
    game.OK("9", true);
    ASSERT_GE(console.trace().size(), 4U);
    EXPECT_EQ(console.trace()[3], "S 0");
}

TEST_F(AttackTest, AttackingYourOwnBaseIsMockedWithoutBeepOrPause) {
    ToTarget();
    game.OK("1", true);
    std::vector<std::string> expected = {"E 1", kReproach, "E J"};
    const std::vector<std::string> list = TargetList();
    Append(expected, list);
    EXPECT_EQ(console.trace(), expected);
    EXPECT_EQ(game.Phase, Phase::AttackTarget);
    // The weapons are paid for when a battle is fought, so a refused target leaves the credits
    // alone.
    EXPECT_EQ(P(1).Credits, 200);
}

TEST_F(AttackTest, EqualJediWinAndTheWholeSequenceRunsInOrder) {
    // Odd amounts make the halving visible: 201 gives 100.5 and 31 gives 15.5, with no rounding in
    // the stored values.
    P(2).Credits = 201;
    P(2).Water = 31;
    P(2).Greenhouses = 7;
    ToTarget();
    game.OK("2", true);
    std::vector<std::string> expected = BattleOpening("2");
    Append(expected, {
                         "P Gratulerer, du slo dem! Du fikk sprengt alle drivhusene deres",
                         "P du stjal 100.5 kreditter av dem, og du fikk tatt",
                         "P 15.5 liter vann",
                         "P ",
                         "P 1 av jediene som du sendte ut overlevde",
                         "B",
                         "P (Press Enter)",
                     });
    EXPECT_EQ(console.trace(), expected);
    EXPECT_EQ(game.Phase, Phase::AfterAttack);
    // Five against five leaves 5 - 5 + 1 = 1 survivor, so a tie goes to the attacker.
    EXPECT_EQ(P(1).Jedi, 1);
    EXPECT_EQ(P(1).Credits, 200 - 50 + 100.5);
    EXPECT_EQ(P(1).Water, 30 + 15.5);
    EXPECT_EQ(P(2).Jedi, 0);
    EXPECT_EQ(P(2).Credits, 100.5);
    EXPECT_EQ(P(2).Water, 15.5);
    EXPECT_EQ(P(2).Greenhouses, 0);
    EXPECT_EQ(P(3).Credits, 200);

    // Any entry then returns to the menu.
    console.clear();
    game.OK("x", true);
    std::vector<std::string> back = {"E x", "E "};
    const std::vector<std::string> menu = Menu("250");  // 250.5 goes to the even 250
    Append(back, menu);
    EXPECT_EQ(console.trace(), back);
    EXPECT_EQ(game.Phase, Phase::Build);
}

// 12 against 4 leaves 12 - 4 + 1 = 9. Weapons are charged for all 12 sent, 120 credits, before
// half of the target's 200 is added.
TEST_F(AttackTest, TheStrongerSideSurvivesWithTheDifferencePlusOne) {
    P(1).Jedi = 12;
    P(3).Jedi = 4;
    ToTarget();
    game.OK("3", true);
    EXPECT_TRUE(console.printed("9 av jediene som du sendte ut overlevde"));
    EXPECT_EQ(P(1).Jedi, 9);
    EXPECT_EQ(P(1).Credits, 200 - 120 + 100);
    EXPECT_EQ(P(3).Jedi, 0);
}

// Zero against zero is still a tie, so the formula yields 0 - 0 + 1 = 1 jedi although none was
// sent. The weapons cost 0, so credits go from 200 to 300.
TEST_F(AttackTest, AnAttackerWithoutJediPaysNothingAndBeatsAnEmptyBase) {
    P(1).Jedi = 0;
    P(2).Jedi = 0;
    ToTarget();
    game.OK("2", true);
    EXPECT_TRUE(console.printed("1 av jediene som du sendte ut overlevde"));
    EXPECT_EQ(P(1).Jedi, 1);
    EXPECT_EQ(P(1).Credits, 300);
    EXPECT_EQ(P(1).Water, 45);
    EXPECT_EQ(P(2).Credits, 100);
}

TEST_F(AttackTest, ALostBattleCostsTheWeaponsAndAllJedi) {
    // One more than the attacker's five is enough to lose; the defender then keeps all six jedi
    // and its other holdings.
    P(2).Jedi = 6;
    ToTarget();
    game.OK("2", true);
    std::vector<std::string> expected = BattleOpening("2");
    Append(expected, {
                         "P Beklager, men alle jediene dine døde i slaget",
                         "P Ingen vente hjem",
                         "B",
                         "P (Trykk Enter)",
                     });
    EXPECT_EQ(console.trace(), expected);
    EXPECT_EQ(game.Phase, Phase::AfterAttack);
    EXPECT_EQ(P(1).Jedi, 0);
    EXPECT_EQ(P(1).Credits, 150);
    EXPECT_EQ(P(1).Water, 30);
    EXPECT_EQ(P(2).Jedi, 6);
    EXPECT_EQ(P(2).Credits, 200);
    EXPECT_EQ(P(2).Water, 30);
    EXPECT_EQ(P(2).Greenhouses, 5);

    console.clear();
    game.OK("", true);
    EXPECT_EQ(console.trace().back(), "P Hva vil du gjøre? (0 for neste) ");
    EXPECT_TRUE(console.printed("Du har 150 kreditter"));
}

// The loot is half of the balance whatever its sign: -301 / 2 = -150.5 goes to the attacker, who
// ends at 200 - 50 - 150.5 = -0.5.
TEST_F(AttackTest, ATargetInDebtPassesHalfItsDebt) {
    P(2).Credits = -301;
    ToTarget();
    game.OK("2", true);
    EXPECT_TRUE(console.printed("du stjal -150.5 kreditter av dem, og du fikk tatt"));
    EXPECT_EQ(P(2).Credits, -150.5);
    EXPECT_EQ(P(1).Credits, 200 - 50 - 150.5);
}

TEST_F(AttackTest, HalvesUseTheLocaleSeparator) {
    game.DecimalSeparator = ",";
    P(2).Credits = 0.5;
    P(2).Water = 0.25;
    ToTarget();
    game.OK("2", true);
    EXPECT_TRUE(console.printed("du stjal 0,25 kreditter av dem, og du fikk tatt"));
    EXPECT_TRUE(console.printed("0,125 liter vann"));
}

TEST_F(AttackTest, TheBattleLineRepeatsTheEntryAsTyped) {
    // Each of these reads as 2: spaces are ignored, "2,7" stops at the comma and "&H2" is
    // hexadecimal. The printed line must still show the raw text.
    for (const std::string entry : {" 2", "2.0", "2,7", "&H2", "2 "}) {
        SCOPED_TRACE("entry \"" + entry + "\"");
        P(2).Jedi = 0;
        ToTarget();
        game.OK(entry, true);
        EXPECT_TRUE(console.printed("Sender alle jedier til base " + entry));
        EXPECT_EQ(game.Phase, Phase::AfterAttack);
    }
}

TEST_F(AttackTest, TheBattlePausesAreFixedWhateverTheSwitch) {
    // Zero would silence a pause that follows the switch, so the 1000 and 2000 below show that the
    // battle ignores it.
    game.PauseMs = 0;
    ToTarget();
    game.OK("3", true);
    std::vector<std::string> sounds;
    for (const std::string& call : console.trace()) {
        if (call == "B" || call.rfind("S ", 0) == 0) {
            sounds.push_back(call);
        }
    }
    EXPECT_EQ(sounds, (std::vector<std::string>{"B", "S 1000", "B", "S 2000", "B"}));
}

TEST_F(AttackTest, AnAttackFromTheLastPlayerListsTheOthers) {
    P(3).Rank = 2;
    AtBuildMenu(3);
    game.OK("8", true);
    console.clear();
    game.OK("j", true);
    EXPECT_EQ(console.trace(),
              (std::vector<std::string>{"E j", "P ", "P ", "P 1 = Ola", "P 2 = Kari", "P ",
                                        "P Hvem vil du angripe? Skriv nummer"}));
}

TEST_F(AttackTest, AReturnToTheMenuRunsTheDebtTest) {
    // The credits start above the limit, and the weapons for five jedi take them to -1010. The
    // menu prints that figure first, then the debt relief sets 100.
    P(1).Credits = -960;
    ToTarget();
    P(2).Jedi = 6;
    game.OK("2", true);  // loses, paying 50: -1010
    console.clear();
    game.OK("", true);
    EXPECT_TRUE(console.printed("Du har -1010 kreditter"));
    EXPECT_TRUE(console.printed("Viktig melding"));
    EXPECT_EQ(P(1).Credits, 100);
    EXPECT_EQ(game.Phase, Phase::Build);
}

}  // namespace
}  // namespace selvarn::testing
