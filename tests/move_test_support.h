// Shared by the move tests: start-up tables, boards from FEN, and move lists
// as text, so expectations read as moves.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "board.h"
#include "list.h"
#include "move.h"
#include "move_do.h"
#include "move_gen.h"
#include "test_support.h"

inline std::unique_ptr<board_t> board_of(const char* fen) {
    test_tables_init();
    return test_board(fen);
}

// In list order, space-separated.
inline std::string list_text(const move_list_t& list) {
    std::string text;
    for (int32_t index = 0; index < list.count; index++) {
        if (index > 0) text += ' ';
        text += move_text(list.moves[index]);
    }
    return text;
}

inline std::vector<uint16_t> list_moves(const move_list_t& list) {
    return std::vector<uint16_t>(list.moves, list.moves + list.count);
}

inline std::vector<uint16_t> sorted(std::vector<uint16_t> moves) {
    std::sort(moves.begin(), moves.end());
    return moves;
}

// The pseudo-legal move of gen_moves with this text; no_move if none.
inline move_code_t find_move(const board_t* board, const std::string& text) {
    move_list_t list;
    gen_moves(&list, board);
    for (int32_t index = 0; index < list.count; index++) {
        if (move_text(list.moves[index]) == text) return list.moves[index];
    }
    return no_move;
}
