/*
 * Fills the two square tables, which read as zero until square_init has run; off-board cells then
 * map to -1 and carry no end-rank flag.
 */
#include "square.h"

int32_t sq64_by_square[square_count];
uint8_t square_end_rank[square_count];

void square_init() {
    for (int32_t square = 0; square < square_count; square++) sq64_by_square[square] = -1;
    for (int32_t sq64 = 0; sq64 < sq64_count; sq64++) sq64_by_square[square_by_sq64[sq64]] = sq64;
    for (int32_t square = 0; square < square_count; square++) {
        const int32_t row = square_row(square);
        square_end_rank[square] =
            (square_is_ok(square) && (row == row_first || row == row_last)) ? 1 : 0;
    }
}
