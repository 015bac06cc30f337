#include "board.h"

#include <cstring>

void board_copy(board_t* dst, const board_t* src) { std::memcpy(dst, src, sizeof(board_t)); }

void board_init_list(board_t*) {}

bool board_is_ok(const board_t*) { return true; }

void board_trim_history(board_t*) {}
