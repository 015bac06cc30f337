/* A bitbase library for the tests that answers scores no search can hold, and
   the last ones it can, so the engine's bound is seen from both sides. */

#include <limits.h>

#define FAKE_NO_RESULT 99999

/* The piece codes of the ending's one further man, alone in slot 1. */
#define FAKE_QUEEN 2
#define FAKE_ROOK 3
#define FAKE_BISHOP 4

int load_egbb_5men(const char* directory, int cache_size, int mode) {
    (void)directory;
    (void)cache_size;
    (void)mode;
    return 1;
}

int probe_egbb_5men(int side, int white_king, int black_king, int piece1, int square1, int piece2,
                    int square2, int piece3, int square3) {
    (void)white_king;
    (void)black_king;
    (void)square1;
    (void)square2;
    (void)square3;
    if (piece2 != 0 || piece3 != 0) return FAKE_NO_RESULT;
    const int white = side == 0;
    switch (piece1) {
        case FAKE_ROOK:
            return white ? INT_MIN : INT_MAX;
        case FAKE_QUEEN:
            return white ? 29999 : -29999;
        case FAKE_BISHOP:
            return white ? 30000 : -30000;
        default:
            return FAKE_NO_RESULT;
    }
}
