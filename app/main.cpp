/*
 * Starts the program by handing its arguments and run_game to run_runtime.
 */
#include "game/game.h"
#include "runtime/process/run_runtime.h"

int main(int argc, char** argv) { run_runtime(argc, argv, run_game); }
