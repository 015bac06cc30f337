// Shared by the material, pawn and recogniser tests: start-up tables, boards
// from FEN, colour and file mirrors of a position, and random legal games.
#pragma once

#include <cctype>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "board.h"
#include "fen.h"
#include "list.h"
#include "material.h"
#include "move_do.h"
#include "move_gen.h"
#include "pawn.h"
#include "piece.h"
#include "square.h"
#include "test_support.h"

inline std::unique_ptr<board_t> board_of(const std::string& fen) {
    test_eval_tables_init();
    return test_board(fen.c_str());
}

// The placement, side and castling of a board as FEN (no en passant), turned
// by the mirrors: colour_flip swaps the colours and the ranks, file_flip the
// files a..h. A file mirror drops castling rights.
inline std::string board_fen(const board_t* board, bool colour_flip, bool file_flip) {
    std::string fen;
    for (int32_t rank = 7; rank >= 0; rank--) {
        int32_t empty = 0;
        for (int32_t file = 0; file < 8; file++) {
            const int32_t from_rank = colour_flip ? 7 - rank : rank;
            const int32_t from_file = file_flip ? 7 - file : file;
            const int32_t piece = board->content[square_make(from_file, from_rank)];
            if (piece == content_empty) {
                empty++;
                continue;
            }
            if (empty > 0) fen += static_cast<char>('0' + empty);
            empty = 0;
            char letter = piece_to_char(piece);
            if (colour_flip) {
                letter = std::isupper(static_cast<unsigned char>(letter))
                             ? static_cast<char>(std::tolower(static_cast<unsigned char>(letter)))
                             : static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
            }
            fen += letter;
        }
        if (empty > 0) fen += static_cast<char>('0' + empty);
        if (rank > 0) fen += '/';
    }
    const int32_t side = board->side_to_move ^ (colour_flip ? 1 : 0);
    fen += side == colour_white ? " w " : " b ";
    std::string castle;
    if (!file_flip) {
        const int32_t rights = board->castle_rights;
        const int32_t white = colour_flip ? rights >> 2 : rights & 3;
        const int32_t black = colour_flip ? rights & 3 : rights >> 2;
        if (white & 1) castle += 'K';
        if (white & 2) castle += 'Q';
        if (black & 1) castle += 'k';
        if (black & 2) castle += 'q';
    }
    fen += castle.empty() ? "-" : castle;
    fen += " - 0 1";
    return fen;
}

// A FEN with the other side to move.
inline std::string fen_other_side(std::string fen) {
    const size_t space = fen.find(' ');
    fen[space + 1] = fen[space + 1] == 'w' ? 'b' : 'w';
    return fen;
}

// Plays random legal games on one board and calls visit(board) before every
// move, so the keys are the incrementally kept ones.
template <typename visit_t>
void random_games(uint32_t seed, int32_t games, int32_t plies, visit_t visit) {
    std::mt19937 random(seed);
    for (int32_t game = 0; game < games; game++) {
        auto board = board_of(start_position_fen);
        for (int32_t ply = 0; ply < plies; ply++) {
            visit(board.get());
            move_list_t list;
            gen_legal_moves(&list, board.get());
            if (list.count == 0) break;
            const int32_t pick = static_cast<int32_t>(random() % static_cast<uint32_t>(list.count));
            undo_record_t undo;
            board_trim_history(board.get());
            move_do(board.get(), static_cast<move_code_t>(list.moves[pick]), &undo);
        }
    }
}
