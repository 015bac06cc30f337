/*
 * Writes a packed move as text and works out which piece a promotion makes. The code has no colour
 * bit, so move_promote takes the colour from the destination rank, and move_to_string lower-cases
 * the letter so that both sides print alike.
 */
#include "move.h"

#include <cctype>

#include "piece.h"

int move_promote(move_code_t move) {
    assert(move_is_promotion(move));
    const int32_t colour = (square_rank(move_to(move)) == 7) ? white_bit : black_bit;
    return promote_type_by_code[move_promo_index(move)] | colour;
}

bool move_to_string(move_code_t move, char* text, int size) {
    if (size < move_string_size) return false;
    // Tested first, as code 11 would otherwise print as a move between two squares.
    if (move == null_move_code) {
        const char null_text[] = "null";
        for (int32_t index = 0; index < 5; index++) text[index] = null_text[index];
        return true;
    }
    const int32_t from = move_from(move), to = move_to(move);
    text[0] = static_cast<char>('a' + square_file(from));
    text[1] = static_cast<char>('1' + square_rank(from));
    text[2] = static_cast<char>('a' + square_file(to));
    text[3] = static_cast<char>('1' + square_rank(to));
    text[4] = '\0';
    if (move_is_promotion(move)) {
        text[4] = static_cast<char>(
            std::tolower(static_cast<unsigned char>(piece_to_char(move_promote(move)))));
        text[5] = '\0';
    }
    return true;
}
