// Shared by the test suites: the engine's start-up tables, built once per
// process in the engine's own order, boards from FEN, and moves as text.
#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "attack.h"
#include "board.h"
#include "eval.h"
#include "fen.h"
#include "hash.h"
#include "material.h"
#include "move.h"
#include "move_do.h"
#include "pawn.h"
#include "piece.h"
#include "pst.h"
#include "square.h"
#include "value.h"
#include "vector.h"

// The tables the engine builds at start-up, and the piece-square table a
// board's sums are read from.
inline void test_tables_init() {
    static const bool done = [] {
        square_init();
        piece_init();
        pawn_init_bit();
        value_init();
        vector_init();
        attack_init();
        move_do_init();
        hash_init();
        pst_init();
        return true;
    }();
    (void)done;
}

// As well the evaluation's tables and every thread's pawn and material cache,
// as the engine's first position command builds them.
inline void test_eval_tables_init() {
    test_tables_init();
    static const bool done = [] {
        pawn_init();
        pawn_alloc();
        material_init();
        material_alloc();
        eval_init();
        return true;
    }();
    (void)done;
}

// Zero-filled, so untouched entries compare equal in byte-wise checks. The
// caller builds the tables first.
inline std::unique_ptr<board_t> test_board(const char* fen) {
    auto board = std::make_unique<board_t>();
    std::memset(board.get(), 0, sizeof(board_t));
    board_from_fen(board.get(), fen);
    return board;
}

inline std::string move_text(int move) {
    char text[move_string_size];
    move_to_string(static_cast<move_code_t>(move), text, sizeof text);
    return text;
}
