// Recognisers of drawn endings with very little material, asked directly by
// the search so that such nodes score 0 without a search or an evaluation.
#pragma once

#include <cstdint>

#include "board.h"

// True: the position is a recognised draw. The thread selects the material cache.
bool recog_draw(const board_t* board, int thread);
// Squares normalised: a white pawn on files a..d. turn 0 when the pawn side
// is to move, 1 when the defending side is.
bool kpk_draw(int32_t pawn, int32_t attacking_king, int32_t defending_king, int32_t turn);
bool kbpk_draw(int32_t pawn, int32_t bishop, int32_t defending_king);
