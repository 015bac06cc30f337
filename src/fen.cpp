#include "fen.h"

void board_from_fen(board_t* board, const char*) { board_init_list(board); }
