// Move ordering: the staged move picker and the root ordering.

#include "sort.h"

int mvv_lva(int, const board_t*) { return 0; }
bool capture_is_good(int, const board_t*) { return true; }
int capture_value(int, const board_t*) { return 0; }
bool move_is_capture(int, const board_t*) { return false; }
bool move_is_possible(int, board_t*) { return false; }
void note_moves(move_list_t*, const board_t*, int, int, int) {}
void note_moves_simple(move_list_t*, const board_t*) {}
void sort_init(move_picker_t* picker, board_t* board, const checkers_t* checkers, int, int hash_move,
               int) {
  picker->board = board;
  picker->checkers = checkers;
  picker->hash_move = hash_move;
  picker->batch.count = 0;
  picker->next = 0;
}
int sort_next(move_picker_t*, int) { return 0; }
void qs_pick_init(move_picker_t* picker, board_t* board, const checkers_t* checkers, bool) {
  picker->board = board;
  picker->checkers = checkers;
  picker->batch.count = 0;
  picker->next = 0;
}
int qs_pick_next(move_picker_t*) { return 0; }
void search_full_init(move_list_t*, board_t*, int) {}
