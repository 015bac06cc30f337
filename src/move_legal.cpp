/*
 * Decides whether a pseudo-legal move exposes the mover's own king, and turns UCI text into a
 * move. pseudo_is_legal picks its test by the kind of move: en passant is played and taken back, a
 * king move needs an unattacked target, and any other man is tested for a pin. move_from_uci
 * builds no move itself but looks for the text's squares in the output of gen_legal_moves, which
 * in turn relies on pseudo_is_legal.
 */
#include "move_legal.h"

#include <cassert>

#include "attack.h"
#include "list.h"
#include "move_do.h"
#include "move_gen.h"
#include "piece.h"
#include "square.h"

bool pseudo_is_legal(int move, board_t* board) {
    const int32_t me = board->side_to_move, opponent = me ^ 1;
    const int32_t from = move_from(move), to = move_to(move);
    const int32_t* content = board->content;

    // Two men leave their squares at once: simplest to play it and look.
    if (move_is_en_passant(move)) {
        // With a white king on a5, pawns on d5 and e5 and a black rook on h5, neither pawn is
        // pinned alone, yet the capture opens the whole rank.
        undo_record_t undo;
        move_do(board, static_cast<move_code_t>(move), &undo);
        const bool attacked = is_attacked(board, board->piece_list[me][0], opponent);
        move_undo(board, static_cast<move_code_t>(move), &undo);
        return !attacked;
    }

    // This also settles castling, whose landing square add_castle_moves does not test for attack.
    if (piece_is_king(content[from])) return !is_attacked(board, to, opponent);

    // Pinned: on a line to the own king with nothing between, and an enemy
    // slider of that line behind it.
    const int32_t king = board->piece_list[me][0];
    const int32_t step = attack_line_step[king - from + delta_offset];
    if (step == 0) return true;
    int32_t square = from + step;
    while (content[square] == content_empty) square += step;
    if (square != king) return true;
    square = from - step;
    while (content[square] == content_empty) square -= step;
    const int32_t pinner = content[square];
    if ((pinner & colour_bit(opponent)) == 0 ||
        (pinner & attack_step_mask[step + attack_step_offset]) == 0) {
        return true;
    }
    // A pinned man may still move along the pin: with the king on e1 and the pinner on e8, a rook
    // on e4 may go to e6 but not to d4.
    return attack_line_step[king - to + delta_offset] == step;
}

namespace {

// -1 unless c is in first..last.
inline int32_t char_index(char c, char first, char last) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= static_cast<unsigned char>(first) && u <= static_cast<unsigned char>(last))
               ? u - first
               : -1;
}

}  // namespace

move_code_t move_from_uci(board_t* board, const char* text) {
    if (board == nullptr || text == nullptr) return no_move;
    // Counting stops at six, enough to know that the text is too long without reading to its end.
    int32_t length = 0;
    while (length < 6 && text[length] != '\0') length++;
    if (length != 4 && length != 5) return no_move;

    const int32_t from_file = char_index(text[0], 'a', 'h'),
                  from_rank = char_index(text[1], '1', '8');
    const int32_t to_file = char_index(text[2], 'a', 'h'), to_rank = char_index(text[3], '1', '8');
    if (from_file < 0 || from_rank < 0 || to_file < 0 || to_rank < 0) return no_move;
    int32_t promo = -1;
    if (length == 5) {
        switch (text[4]) {
            case 'n':
                promo = promo_knight;
                break;
            case 'b':
                promo = promo_bishop;
                break;
            case 'r':
                promo = promo_rook;
                break;
            case 'q':
                promo = promo_queen;
                break;
            default:
                return no_move;
        }
    }
    const int32_t from64 = 8 * from_rank + from_file, to64 = 8 * to_rank + to_file;

    move_list_t list;
    gen_legal_moves(&list, board);
    for (int32_t index = 0; index < list.count; index++) {
        const move_code_t move = list.moves[index];
        if (move_from64(move) != from64 || move_to64(move) != to64) continue;
        // A letter on a move that does not promote is refused, so e2e4q names nothing.
        if (move_is_promotion(move) ? move_promo_index(move) == promo : promo < 0) return move;
    }
    return no_move;
}
