// Check evasions: king steps, captures of the checker and interpositions.
#pragma once

#include "attack.h"
#include "board.h"
#include "list.h"

// Clears the list and appends the evasions of a side in check
// (checkers->count >= 1). With legal, only legal ones. With stop, returns true
// at the first evasion without appending it; false in every other case.
bool gen_evasions(move_list_t* list, board_t* board, const checkers_t* checkers, bool legal,
                  bool stop);
void gen_legal_evasions(move_list_t* list, board_t* board, const checkers_t* checkers);
