// The engine's own board library, set up in the test process, as the judge of
// the moves the engine process answers with.
#pragma once

#include <set>
#include <sstream>
#include <string>

#include "board.h"
#include "fen.h"
#include "list.h"
#include "move.h"
#include "move_do.h"
#include "move_gen.h"
#include "move_legal.h"
#include "test_support.h"

inline void oracle_init() {
    test_tables_init();
}

// The board after a FEN and the UCI move texts (blank separated).
inline board_t oracle_board(const std::string& fen, const std::string& moves = "") {
    oracle_init();
    board_t board;
    board_from_fen(&board, fen.c_str());
    std::istringstream words(moves);
    std::string text;
    while (words >> text) {
        const move_code_t move = move_from_uci(&board, text.c_str());
        if (move == no_move) {
            ADD_FAILURE() << "oracle: " << text << " is not legal";
            break;
        }
        undo_record_t undo;
        move_do(&board, move, &undo);
    }
    return board;
}

inline std::set<std::string> oracle_legal_moves(board_t board) {
    move_list_t list;
    gen_legal_moves(&list, &board);
    std::set<std::string> texts;
    for (int i = 0; i < list.count; i++) texts.insert(move_text(list.moves[i]));
    return texts;
}
