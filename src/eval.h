// Static evaluation: the score of a position for the side to move, from the
// thread's material and pawn caches, the board's piece-square sums, passed
// pawns, patterns, piece activity, king safety and the endgame draw rules.
#pragma once

#include <cstdint>

#include "board.h"
#include "material.h"
#include "pawn.h"

// Side to move.
constexpr int32_t tempo_bonus_opening = 20;
constexpr int32_t tempo_bonus_endgame = 10;
// The cheap terms decide when they already miss the window by this much.
constexpr int32_t early_exit_margin = 200;

// Passed pawns.
constexpr int32_t passer_opening_base = 12;
constexpr int32_t passer_opening_weight = 58;
constexpr int32_t passer_endgame_base = 22;
constexpr int32_t passer_unstoppable = 918;
constexpr int32_t passer_free = 183;
constexpr int32_t passer_blocked = 118;
constexpr int32_t passer_enemy_king_weight = 20;
constexpr int32_t passer_own_king_weight = 5;

// The promotion square of a colour is this or-ed with a file column.
inline constexpr int32_t promotion_rank_base[2] = {176, 64};

// Built by eval_init, read-only afterwards.
extern int32_t mobility_gain[2][256];
extern int32_t attacker_value[256];

extern const int32_t knight_anchor_bonus[2][64];
extern const int32_t invasion_bonus[16];
extern const int32_t attacker_count_scale[16];

// Room for every man of a position plus the terminator.
constexpr int32_t draw_list_size = 33;

void eval_init();
int eval(board_t* board, int alpha, int beta, int thread);

// The terms, each adding white's score minus black's to the two totals.
void eval_pattern(const board_t* board, int* opening, int* endgame);
void eval_passer(const board_t* board, const pawn_summary_t* pawns, int* opening, int* endgame);
bool passer_is_unstoppable(const board_t* board, int colour, int square);
void eval_piece(const board_t* board, const material_summary_t* material,
                const pawn_summary_t* pawns, int* opening, int* endgame);
void eval_king(const board_t* board, const material_summary_t* material, int* opening,
               int* endgame);
int shelter_file(const board_t* board, int file, int rank, int colour);
int storm_file(const board_t* board, int file, int colour);
int shelter_square(const board_t* board, int square, int colour);

// Endgame draw rules: lower scale entries (by colour) to 0.
void eval_draw(const board_t* board, const material_summary_t* material,
               const pawn_summary_t* pawns, int scale[2]);
// Squares of the men, the colour's first, 0-terminated, turned so that the
// colour moves up the board with its first pawn on files a-d.
void draw_init_list(int list[draw_list_size], const board_t* board, int colour);
bool draw_kpkr(const int* list, int turn);
bool draw_kpkn(const int* list);
bool draw_krpkr(const int* list);
