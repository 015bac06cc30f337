#include "recog.h"

bool recog_draw(const board_t* board, int thread) {
    (void)board;
    (void)thread;
    return false;
}

bool kpk_draw(int32_t pawn, int32_t attacking_king, int32_t defending_king, int32_t turn) {
    (void)pawn;
    (void)attacking_king;
    (void)defending_king;
    (void)turn;
    return false;
}

bool kbpk_draw(int32_t pawn, int32_t bishop, int32_t defending_king) {
    (void)pawn;
    (void)bishop;
    (void)defending_king;
    return false;
}
