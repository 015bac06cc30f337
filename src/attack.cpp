#include "attack.h"

int32_t attack_line_step[delta_count];
int32_t attack_any_step[delta_count];
int32_t attack_piece_mask[delta_count];
int32_t attack_step_mask[35];
int32_t attack_piece_type[256];
int32_t attack_zone_steps[4][256][4];

void attack_init() {}

void attack_set(checkers_t* checkers, const board_t*) {
    checkers->count = 0;
    checkers->squares[0] = 0;
    checkers->steps[0] = 0;
}
