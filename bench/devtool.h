// The developer tool's command table. A command is one word ("perft") or two
// ("bench perft"); it gets the arguments after its words and returns the exit
// code. Commands of other files register themselves with a static
// devtool_registration, so each file adds its commands without touching this one.
#pragma once

#include <string>

#include "board.h"

using devtool_run_t = int (*)(int argc, char** argv);

struct devtool_command_t {
    const char* name;
    devtool_run_t run;
    const char* usage;  // arguments, for the help text
};

void devtool_register(const devtool_command_t& command);

struct devtool_registration {
    devtool_registration(const char* name, devtool_run_t run, const char* usage) {
        devtool_register({name, run, usage});
    }
};

// The engine's start-up tables, in the engine's order; once.
void devtool_tables_init();
// The evaluation's tables and every thread's pawn and material cache, as the
// engine's first position command builds them; once.
void devtool_eval_tables_init();

// A position from words: one word holding a whole FEN, several words forming
// one, or "startpos". Words are taken up to the first that reads as a UCI move
// (if stop_at_move); *used tells how many. Ends the process on a bad FEN.
void devtool_board(board_t* board, int argc, char** argv, bool stop_at_move, int* used);

// Plays the UCI moves on the board; false (with a message) at the first one
// that is not legal.
bool devtool_play(board_t* board, int argc, char** argv);
