/*
 * Fills the lookup from piece code to material value; value_init must run before it is read.
 */
#include "value.h"

#include "piece.h"

int32_t piece_value[256];

void value_init() {
    for (int32_t piece = 0; piece < 256; piece++) piece_value[piece] = -1;
    piece_value[content_empty] = 0;
    piece_value[content_off_board] = 0;
    const int32_t value_by_type[6] = {value_pawn, value_knight, value_bishop,
                                      value_rook, value_queen,  value_king};
    // Two consecutive kinds share a type: 6 and 7 both shift to 3, the rook.
    for (int32_t kind = 0; kind < 12; kind++)
        piece_value[piece_by_kind12[kind]] = value_by_type[kind >> 1];
}
