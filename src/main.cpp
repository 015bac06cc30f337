#include "attack.h"
#include "hash.h"
#include "move_do.h"
#include "pawn.h"
#include "piece.h"
#include "square.h"
#include "util.h"
#include "value.h"
#include "vector.h"

int main() {
    util_init();
    my_random_init();
    square_init();
    piece_init();
    pawn_init_bit();
    value_init();
    vector_init();
    attack_init();
    move_do_init();
    hash_init();
    return 0;
}
