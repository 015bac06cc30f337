// Move ordering: the staged move picker of the node searches and the root ordering.
#pragma once

#include <cstdint>

#include "attack.h"
#include "board.h"
#include "list.h"

// Stage codes of pick_stage_table.
constexpr int pick_evasions = 1;
constexpr int pick_hash_move = 2;
constexpr int pick_captures = 3;
constexpr int pick_bad_captures = 4;
constexpr int pick_killers = 5;
constexpr int pick_quiets = 6;
constexpr int pick_qs_evasions = 7;
constexpr int pick_qs_captures = 8;
constexpr int pick_qs_checks = 9;
constexpr int pick_done = 10;

// Stage sequences, each ended by pick_done. Constant data shared by every thread.
constexpr int pick_stage_table[16] = {1, 10, 2, 3, 5, 6, 4, 10, 7, 10, 8, 9, 10, 8, 10, 0};
constexpr int pick_start_evasions = 0;
constexpr int pick_start_main = 2;
constexpr int pick_start_qs_evasions = 8;
constexpr int pick_start_qs_checks = 10;
constexpr int pick_start_qs_captures = 13;

// How the moves of a batch are vetted before they are returned.
constexpr int vet_as_is = 1;
constexpr int vet_legal = 2;
constexpr int vet_hash_move = 3;
constexpr int vet_good_capture = 4;
constexpr int vet_bad_capture = 5;
constexpr int vet_killer = 6;
constexpr int vet_quiet = 7;
constexpr int vet_qs_capture = 8;
constexpr int vet_qs_check = 9;

// Order scores, higher first.
constexpr int order_hash_move = 32766;
constexpr int order_good_capture = 4000;
constexpr int order_bad_capture = -28000;
constexpr int order_killer_first = 4;
constexpr int order_killer_second = 2;
constexpr int order_quiet = -24000;
constexpr int history_limit = 16384;  // scale of quiet_rate

struct move_picker_t {
    int hash_move;
    int killer_first;
    int killer_second;
    int stage_pos;
    int vet_kind;
    int next;
    int quiet_rate;  // cut rate of the move last returned (history_limit outside the quiet stage)
    board_t* board;
    const checkers_t* checkers;
    move_list_t batch;
    move_list_t bad_captures;
};

int mvv_lva(int move, const board_t* board);
// True for a capture or promotion that is good by capture_value's test.
bool capture_is_good(int move, const board_t* board);
int capture_value(int move, const board_t* board);
// A capture for ordering: destination occupied, or promotion / en passant.
bool move_is_capture(int move, const board_t* board);
// A stored move (table or killer slot) that can be played in the position.
bool move_is_possible(int move, board_t* board);

void note_moves(move_list_t* list, const board_t* board, int ply, int hash_move, int thread);
void note_moves_simple(move_list_t* list, const board_t* board);

void sort_init(move_picker_t* picker, board_t* board, const checkers_t* checkers, int ply,
               int hash_move, int thread);
int sort_next(move_picker_t* picker, int thread);

void qs_pick_init(move_picker_t* picker, board_t* board, const checkers_t* checkers,
                  bool with_checks);
int qs_pick_next(move_picker_t* picker);

// Orders a thread's root moves once per search.
void search_full_init(move_list_t* list, board_t* board, int thread);
