// Restarting a failed base: bankruptcy when the workers are gone, debt relief past 1000 credits.
#include "game.h"
#include "numbers.h"
#include "rules.h"
#include "text.h"

namespace selvarn {

void Game::Bankrupt(std::int16_t player) {
    Player& record = Players[static_cast<std::size_t>(player)];
    PrintLine("");
    PrintLine("");
    PrintLine("");
    PrintLine("Viktig melding!");
    PrintLine("");
    PrintLine(std::string(RankTitle(record.Rank)) + " " + record.Name + " har gått konkurs");
    PrintLine("Deres medarbeidere sluttet dette året og firmaet har ikke selget en");
    PrintLine("kilo gull siden.");
    PrintLine("");
    PrintLine("(For spiller " + WholeText(player) + ":)");
    PrintLine("Du vil nå få tilbake alt som du hadde i begynelsen!");
    PrintLine("");
    PrintLine("(Trykk Enter for å forsette)");
    GiveStartingKit(record, kStartingCredits);
    // The next Enter runs the year end again for the restarted base: it is judged on its own
    // workforce's need, not on the need of the workforce it lost, or a base that had 20 workers
    // or more would starve again at every Enter and the game could never go on.
    GreenhousesNeeded = record.Workers * kGreenhousesPerWorker;
}

void Game::DebtRelief(std::int16_t player) {
    Player& record = Players[static_cast<std::size_t>(player)];
    GiveStartingKit(record, kDebtReliefCredits);
    PrintLine("");
    PrintLine("");
    PrintLine("Viktig melding");
    PrintLine("");
    PrintLine("Alle arbeiderenne til " + record.Name + " har");
    PrintLine("sluttet pga gjelden din. Du måtte selge alt du hadde");
    PrintLine("Du er nå i samme situasjon som i begynnelsen");
    PrintLine("");
    PrintLine("");
    console_.beep();
    console_.pause(2000);
}

}  // namespace selvarn
