// Selvarn: a hot-seat economic strategy game for two to six players, each with a base on the Moon.
#include "game_main.h"

int main(int argc, char* argv[]) {
    return selvarn::RunGame(argc, argv);
}
