/*
 * Fills a board from FEN text in one left-to-right pass, with a single index that also serves as
 * the error position. The squares are read first because castling rights and the en passant target
 * are checked against them, and the side to move comes before the en passant field because it
 * decides the rank expected there. Malformed text in these fields ends the process, while a
 * well-formed right or target that the pieces don't support is dropped silently. The move clock is
 * optional, and whatever follows it is ignored.
 */
#include "fen.h"

#include "util.h"

// Callers rely on this not returning: they have no recovery path, and the parser would otherwise
// step past the terminator. The position is a byte offset counted from 0.
[[noreturn]] static void fen_error(int32_t position) {
    my_fatal("board_from_fen(): bad FEN (pos=%d)\n", position);
}

// The piece of a FEN letter, or 0. Bytes of any value are safe here.
static int32_t fen_piece(unsigned char letter) {
    for (int32_t kind = 0; kind < 12; kind++) {
        if (letter == static_cast<unsigned char>(piece_letters[kind])) return piece_by_kind12[kind];
    }
    return 0;
}

static bool fen_is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

void board_from_fen(board_t* board, const char* fen) {
    assert(board != nullptr && fen != nullptr);
    const unsigned char* text = reinterpret_cast<const unsigned char*>(fen);

    // Everything starts as off-board and only the 64 real squares are then opened, so a border
    // remains that neighbour lookups can read.
    for (int32_t square = 0; square < square_count; square++)
        board->content[square] = content_off_board;
    for (int32_t sq64 = 0; sq64 < sq64_count; sq64++)
        board->content[square_by_sq64[sq64]] = content_empty;
    board->side_to_move = -1;
    board->castle_rights = 0;
    board->ep_target = 0;
    board->halfmove_clock = 0;

    // Every check below reads text[i] only while no earlier byte was the terminator.
    int32_t i = 0;
    for (int32_t rank = 7; rank >= 0; rank--) {
        int32_t file = 0;
        while (file < 8) {
            const unsigned char c = text[i];
            if (c >= '1' && c <= '8') {
                const int32_t run = c - '0';
                // A run may not cross the h-file: after four pieces, '5' gives 4 + 5 = 9 and is
                // rejected. A rank that is too short fails too, since '/' is neither a digit nor a
                // piece.
                if (file + run > 8) fen_error(i);
                file += run;
            } else if (const int32_t piece = fen_piece(c); piece != 0 && c != '\0') {
                board->content[square_make(file, rank)] = piece;
                file++;
            } else {
                fen_error(i);
            }
            i++;
        }
        if (rank > 0) {
            if (text[i] != '/') fen_error(i);
            i++;
        }
    }

    if (text[i] != ' ') fen_error(i);
    i++;
    if (text[i] == 'w') {
        board->side_to_move = colour_white;
    } else if (text[i] == 'b') {
        board->side_to_move = colour_black;
    } else {
        fen_error(i);
    }
    i++;
    if (text[i] != ' ') fen_error(i);
    i++;

    const int32_t* content = board->content;
    if (text[i] == '-') {
        i++;
    } else {
        struct castle_letter_t {
            unsigned char letter;
            int32_t right, king_square, king, rook_square, rook;
        };
        static constexpr castle_letter_t castle_letters[4] = {
            {'K', castle_white_king_side, square_e1, white_king, square_h1, white_rook},
            {'Q', castle_white_queen_side, square_e1, white_king, square_a1, white_rook},
            {'k', castle_black_king_side, square_e8, black_king, square_h8, black_rook},
            {'q', castle_black_queen_side, square_e8, black_king, square_a8, black_rook},
        };
        // One pass in this fixed order accepts "Kq" but not "qK", whose 'K' is left over and fails
        // the space check below.
        for (const castle_letter_t& castle : castle_letters) {
            if (text[i] != castle.letter) continue;
            if (content[castle.king_square] == castle.king &&
                content[castle.rook_square] == castle.rook) {
                board->castle_rights |= castle.right;
            }
            // The letter is consumed even when the right was refused.
            i++;
        }
    }
    if (text[i] != ' ') fen_error(i);
    i++;

    if (text[i] == '-') {
        i++;
    } else {
        if (text[i] < 'a' || text[i] > 'h') fen_error(i);
        const int32_t file = text[i] - 'a';
        i++;
        const unsigned char rank_digit = (board->side_to_move == colour_white) ? '6' : '3';
        if (text[i] != rank_digit) fen_error(i);
        i++;
        const int32_t me = board->side_to_move;
        const int32_t target = square_make(file, rank_digit - '1');
        // Flipping the lowest rank bit leads from the target to the pawn that just advanced two
        // squares: e6 to e5, e3 to e4.
        const int32_t pawn = target ^ 16;
        // The target is kept only if a pawn of the side to move stands beside the advanced pawn,
        // so e3 after 1. e4 from the start position is dropped. On the a- and h-files one
        // neighbour is a border square and never matches.
        if (content[target] == content_empty && content[pawn] == pawn_by_colour[me ^ 1] &&
            (content[pawn - 1] == pawn_by_colour[me] || content[pawn + 1] == pawn_by_colour[me])) {
            board->ep_target = target;
        }
    }

    // Saturated: every clock above 100 means the same to the draw rules, and
    // the clock sizes the key history.
    if (text[i] == ' ' && fen_is_digit(text[i + 1])) {
        int32_t clock = 0;
        for (int32_t j = i + 1; fen_is_digit(text[j]); j++) {
            clock = clock * 10 + (text[j] - '0');
            // Testing after each digit keeps a long number from overflowing.
            if (clock > halfmove_clock_max) {
                clock = halfmove_clock_max;
                break;
            }
        }
        board->halfmove_clock = clock;
    }

    board_init_list(board);
}
