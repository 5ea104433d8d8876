// Buying and selling greenhouses and water at the turn's prices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace selvarn::testing {
namespace {

// Drives the trade menu for player 1, who holds 3 greenhouses, 30 litres of water and 200 credits,
// and checks the console trace, the stocks and the phase. A trade takes two entries: the choice
// moves the game from the trade phase to one of four question phases, and the amount either
// completes the trade and returns to the menu or is refused. The Trade helper makes both entries,
// so the game must be in the trade phase when it is called. Tests that run several cases set that
// phase again, since a refusal can leave the question open.
constexpr const char* kBuyGreenhouses = "Hvor mangen drivhus vil du kjøpe?";
constexpr const char* kSellGreenhouses = "Hvor mangen drivhus vil du selge?";
constexpr const char* kBuyWater = "Hvor mangen liter vann vil du kjøpe?";
constexpr const char* kSellWater = "Hvor mangen liter vann vil du selge?";

// The greenhouses are set before the menu is opened, so that the market display and the later sums
// start from the same stock of 3.
struct TradingTest : GameFixture {
    void SetUp() override {
        Register({"Ola", "Kari"});
        P(1).Greenhouses = 3;
        AtTradeMenu(1);  // greenhouses at 20.2, water at 3.4
    }

    // Answers the trade menu with `choice` and then the amount question with `amount`.
    void Trade(const std::string& choice, const std::string& amount) {
        game.OK(choice, true);
        // Removes the choice's echo and the question, so index 0 of the trace is the echo of the
        // amount.
        console.clear();
        game.OK(amount, true);
    }
};

TEST_F(TradingTest, MenuChoicesAskForTheAmount) {
    struct Case {
        std::string entry;
        Phase phase;
        const char* question;
    };
    // The choice is read as a number, not compared as text: a leading blank, "1.0" and the
    // hexadecimal "&H4" all work. A comma ends the number, so "1,5" is choice 1, whereas "1.5" is
    // a fraction and matches nothing.
    const Case cases[] = {
        {"1", Phase::BuyGreenhouses, kBuyGreenhouses},
        {"1.0", Phase::BuyGreenhouses, kBuyGreenhouses},
        {" 1", Phase::BuyGreenhouses, kBuyGreenhouses},
        {"1,5", Phase::BuyGreenhouses, kBuyGreenhouses},
        {"2", Phase::SellGreenhouses, kSellGreenhouses},
        {"2.0", Phase::SellGreenhouses, kSellGreenhouses},
        {" 2", Phase::SellGreenhouses, kSellGreenhouses},
        {"3", Phase::BuyWater, kBuyWater},
        {"4", Phase::SellWater, kSellWater},
        {"&H4", Phase::SellWater, kSellWater},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("entry \"" + c.entry + "\"");
        // The case before left the game at an amount question, where the next choice would be
        // taken as an amount.
        game.Phase = Phase::Trade;
        console.clear();
        game.OK(c.entry, true);
        EXPECT_EQ(console.trace(),
                  (std::vector<std::string>{"E " + c.entry, std::string("P ") + c.question}));
        EXPECT_EQ(game.Phase, c.phase);
    }
}

TEST_F(TradingTest, ChoicesOutsideTheMenuAreIgnored) {
    // Choices are not rounded: 4.0001 is not 4, and 0.1 is not the 0 that ends trading. Such an
    // entry is echoed and nothing else happens, not even a repeated menu.
    for (const std::string entry : {"1.5", "5", "-1", "0.1", "10", "4.0001"}) {
        SCOPED_TRACE("entry \"" + entry + "\"");
        console.clear();
        game.OK(entry, true);
        EXPECT_EQ(console.trace(), (std::vector<std::string>{"E " + entry}));
        EXPECT_EQ(game.Phase, Phase::Trade);
    }
    EXPECT_EQ(P(1).Credits, 200);
}

TEST_F(TradingTest, ChoiceZeroEndsTradingAndRunsTheYearEnd) {
    // An empty entry, a word and minus zero are all read as 0, so plain OK without typing ends the
    // trading too.
    for (const std::string entry : {"", "0", "abc", "-0"}) {
        SCOPED_TRACE("entry \"" + entry + "\"");
        // Each pass runs into the build phase, so the trade menu has to be opened again.
        AtTradeMenu(1);
        random.push({0.5F, 0.5F, 0.5F, 0.5F, 0.5F});
        // The count grows with each pass of the loop, so the check below compares with the value
        // just before the entry.
        const std::size_t reseeds = random.reseeds();
        game.OK(entry, true);
        // Stops the test here if the trace is too short; the indexing below would otherwise read
        // past its end.
        ASSERT_GE(console.trace().size(), 4U);
        // The re-entry adds its own echo, then the year end's two empty lines follow.
        EXPECT_EQ(console.trace()[0], "E " + entry);
        EXPECT_EQ(console.trace()[1], "E ");
        EXPECT_EQ(console.trace()[2], "P ");
        EXPECT_EQ(console.trace()[3], "P ");
        EXPECT_EQ(random.reseeds(), reseeds + 1);
        // All five pushed values are used up by the year end, so a change in how many it draws
        // shows here.
        EXPECT_EQ(random.left(), 0U);
        EXPECT_EQ(game.Phase, Phase::Build);
    }
}

TEST_F(TradingTest, ATradeShowsTheReportAgainAfterItsOwnEcho) {
    Trade("1", "3");
    ASSERT_GE(console.trace().size(), 4U);
    EXPECT_EQ(console.trace()[0], "E 3");
    // The empty entry is made by the game itself to show the market again. It comes after the echo
    // of the amount, so the player's entry stays first.
    EXPECT_EQ(console.trace()[1], "E ");
    EXPECT_EQ(console.trace()[2], "M 1");
    EXPECT_EQ(console.trace()[3], "P ");
    EXPECT_TRUE(console.printed("Prospectors Ola, spiller 1"));
    EXPECT_EQ(console.trace().back(),
              "P 1.Kjøp drivhus  2.Selg drivhus  3.Kjøp vann  4.Selg vann (Skriv 0 for neste)");
    EXPECT_EQ(game.Phase, Phase::Trade);
    // Showing the market again must neither draw nor reseed, or a trade would disturb the random
    // sequence of the game.
    EXPECT_EQ(random.draws(), 0U);
    EXPECT_EQ(random.reseeds(), 0U);
}

TEST_F(TradingTest, AmountsAreRoundedHalvesToEven) {
    struct Case {
        std::string choice;
        std::string amount;
        double greenhouses;
        double water;
        double credits;
    };
    // 3 greenhouses, 30 litres, 200 credits; greenhouses at 20.2, water at 3.4.
    const Case cases[] = {
        {"1", "3", 6, 30, 200 - 20.2 * 3},
        {"1", "2.5", 5, 30, 200 - 20.2 * 2},
        {"1", "3.5", 7, 30, 200 - 20.2 * 4},
        {"1", "", 3, 30, 200},
        {"1", "abc", 3, 30, 200},
        {"1", "-2", 1, 30, 200 + 20.2 * 2},
        {"1", "-5", -2, 30, 200 + 20.2 * 5},
        {"2", "3", 0, 30, 200 + 20.2 * 3},
        {"2", "-2", 5, 30, 200 - 20.2 * 2},
        {"2", "2,9", 1, 30, 200 + 20.2 * 2},
        {"3", "10", 3, 40, 200 - 3.4 * 10},
        {"3", "0.5", 3, 30, 200},
        {"3", "1.5", 3, 32, 200 - 3.4 * 2},
        {"4", "30", 3, 0, 200 + 3.4 * 30},
        {"4", "-10", 3, 40, 200 - 3.4 * 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("choice " + c.choice + ", amount \"" + c.amount + "\"");
        // Stocks and credits are put back for each case, as the expected values are worked out
        // from 3, 30 and 200 and not from the previous result.
        P(1).Greenhouses = 3;
        P(1).Water = 30;
        P(1).Credits = 200;
        game.Phase = Phase::Trade;
        Trade(c.choice, c.amount);
        EXPECT_EQ(P(1).Greenhouses, c.greenhouses);
        EXPECT_EQ(P(1).Water, c.water);
        // 20.2 and 3.4 have no exact binary form, so the credits are compared within a few units
        // in the last place; the stocks are whole numbers and can be compared exactly.
        EXPECT_DOUBLE_EQ(P(1).Credits, c.credits);
        EXPECT_EQ(game.Phase, Phase::Trade);
        EXPECT_EQ(console.trace()[1], "E ");  // the display is printed again, even for 0
    }
}

TEST_F(TradingTest, SellingMoreThanHeldIsRefusedAndTheQuestionStands) {
    Trade("2", "4");
    // No empty entry appears in this trace: a refused sale repeats only the question, not the
    // market.
    EXPECT_EQ(console.trace(), (std::vector<std::string>{"E 4", "P Du har ikke så mangen drivhus",
                                                         "P Hvor mangen drivhus vil du selge?"}));
    EXPECT_EQ(game.Phase, Phase::SellGreenhouses);
    EXPECT_EQ(P(1).Greenhouses, 3);
    EXPECT_EQ(P(1).Credits, 200);
    // The next entry is a new amount to sell: the whole stock is accepted.
    console.clear();
    game.OK("3", true);
    EXPECT_EQ(P(1).Greenhouses, 0);
    EXPECT_DOUBLE_EQ(P(1).Credits, 200 + 20.2 * 3);
    EXPECT_EQ(game.Phase, Phase::Trade);
}

TEST_F(TradingTest, WaterIsComparedUnroundedWithTheStock) {
    // The amount is rounded but the stock is not. Typing 30 asks for more than 29.6, and typing
    // 29.6 itself becomes 30 and fails the same way; 29 is the most that can be sold.
    P(1).Water = 29.6;  // the table shows 30
    game.Phase = Phase::Trade;
    Trade("4", "30");
    EXPECT_EQ(console.trace(),
              (std::vector<std::string>{"E 30", "P Du har ikke så mye vann",
                                        "P Hvor mangen liter vann vil du selge?"}));
    EXPECT_EQ(game.Phase, Phase::SellWater);
    EXPECT_EQ(P(1).Water, 29.6);
    console.clear();
    game.OK("29.6", true);  // rounds to 30 again: refused
    EXPECT_EQ(game.Phase, Phase::SellWater);
    console.clear();
    game.OK("29", true);
    // 29.6 - 29 keeps the rounding error of the larger number, which is more than EXPECT_DOUBLE_EQ
    // allows next to 0.6, hence the wider tolerance.
    EXPECT_NEAR(P(1).Water, 0.6, 1e-12);
    EXPECT_EQ(game.Phase, Phase::Trade);
}

TEST_F(TradingTest, AStockBeyondAnyTypableAmountSendsARefusedSaleBackToTheMarket) {
    // Below -32768 no amount a player can type is small enough to sell: asking again would keep
    // the player at the question for good, so the refusal leads back to the market instead.
    struct Case {
        std::string choice;
        const char* refusal;
        // A pointer to the member lets one loop set and check either stock.
        double Player::*stock;
    };
    const Case cases[] = {
        {"2", "P Du har ikke så mangen drivhus", &Player::Greenhouses},
        {"4", "P Du har ikke så mye vann", &Player::Water},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        // Even the smallest amount, -32768, is greater than -65536, so the sale is refused like
        // any sale above the stock.
        P(1).*c.stock = -65536;
        P(1).Credits = 200;
        game.Phase = Phase::Trade;
        Trade(c.choice, "-32768");
        ASSERT_GE(console.trace().size(), 4U);
        EXPECT_EQ(console.trace()[0], "E -32768");
        EXPECT_EQ(console.trace()[1], c.refusal);
        EXPECT_EQ(console.trace()[2], "E ");  // the re-entry's echo, then the market again
        EXPECT_EQ(console.trace()[3], "M 1");
        EXPECT_EQ(console.lines().back(),
                  "1.Kjøp drivhus  2.Selg drivhus  3.Kjøp vann  4.Selg vann (Skriv 0 for neste)");
        EXPECT_EQ(game.Phase, Phase::Trade);
        EXPECT_EQ(P(1).*c.stock, -65536);
        EXPECT_EQ(P(1).Credits, 200);
    }
    // At -32768 itself the smallest amount still fits, and the question stands as usual.
    P(1).Greenhouses = -32768;
    game.Phase = Phase::Trade;
    // 0 is more than -32768 and is refused, but an entry of -32768 would still be accepted, so the
    // player is not stuck.
    Trade("2", "0");
    EXPECT_EQ(console.trace(), (std::vector<std::string>{"E 0", "P Du har ikke så mangen drivhus",
                                                         "P Hvor mangen drivhus vil du selge?"}));
    EXPECT_EQ(game.Phase, Phase::SellGreenhouses);
}

TEST_F(TradingTest, BuyingWithTooLittleMoneyRunsIntoDebt) {
    P(1).Credits = 50;
    Trade("1", "3");
    // 50 - 3 * 20.2 = -10.6. Unlike a sale, which is held to the stock, a purchase is not held to
    // the credits.
    EXPECT_DOUBLE_EQ(P(1).Credits, -10.6);
    EXPECT_EQ(P(1).Greenhouses, 6);
    // The row shows rounded figures: 20.2 as 20, 3.4 as 3 and -10.6 as -11. The last field is 13
    // wide, one more than the others, so ten blanks follow the three characters.
    EXPECT_TRUE(
        console.printed("6           20          3           30          -11" + Blanks(10)));
}

TEST_F(TradingTest, TheTradeUsesTheExactPriceNotTheShownOne) {
    AtTradeMenu(1, 22.5, 3.6);
    Trade("1", "2");
    // 200 - 2 * 22.5 = 155; the price rounded to 22 would leave 156. For the water below, 155 - 5
    // * 3.6 = 137, where a price of 4 would leave 135.
    EXPECT_DOUBLE_EQ(P(1).Credits, 155);
    game.Phase = Phase::Trade;
    Trade("3", "5");
    EXPECT_DOUBLE_EQ(P(1).Credits, 137);
}

TEST_F(TradingTest, AmountsOutsideSixteenBitsAreRefusedWithTheQuestionAgain) {
    struct Case {
        std::string choice;
        const char* question;
    };
    const Case cases[] = {
        {"1", kBuyGreenhouses},
        {"2", kSellGreenhouses},
        {"3", kBuyWater},
        {"4", kSellWater},
    };
    for (const Case& c : cases) {
        for (const std::string amount :
             {"32768", "32767.5", "-32769", "-32768.6", "1E9", "-1E999"}) {
            SCOPED_TRACE("choice " + c.choice + ", amount " + amount);
            game.Phase = Phase::Trade;
            game.OK(c.choice, true);
            const Phase phase = game.Phase;
            console.clear();
            game.OK(amount, true);
            // For sales too only the question comes back, without the complaint about the stock:
            // the range test comes before the comparison with what is held.
            EXPECT_EQ(console.trace(),
                      (std::vector<std::string>{"E " + amount, std::string("P ") + c.question}));
            EXPECT_EQ(game.Phase, phase);
            EXPECT_EQ(P(1).Credits, 200);
            EXPECT_EQ(P(1).Greenhouses, 3);
            EXPECT_EQ(P(1).Water, 30);
        }
    }
}

TEST_F(TradingTest, TheLargestSixteenBitAmountsAreTraded) {
    Trade("1", "32767");
    // The amount is limited to sixteen bits, but the stock is not: 32770 is held in full.
    EXPECT_EQ(P(1).Greenhouses, 3 + 32767);
    game.Phase = Phase::Trade;
    Trade("3", "-32768.5");  // rounds to -32768
    // Buying -32768 litres takes them from the stock, giving -32738, and pays 3.4 for each litre.
    EXPECT_EQ(P(1).Water, 30 - 32768);
    EXPECT_DOUBLE_EQ(P(1).Credits, 200 - 20.2 * 32767 + 3.4 * 32768);
    // Selling -32768 is buying 32768.
    game.Phase = Phase::Trade;
    Trade("2", "-32768");
    // 32768 does not fit in sixteen signed bits, so the sign must be turned in a wider type; the
    // stock ends at 65538.
    EXPECT_EQ(P(1).Greenhouses, 3 + 32767 + 32768);
}

}  // namespace
}  // namespace selvarn::testing
