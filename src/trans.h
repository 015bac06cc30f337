// Transposition table: one lock-free table shared by every search thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Scores, from the side to move's view, in centipawns.
constexpr int score_mate = 30000;       // mate at ply 0; mated at ply p scores p - 30000
constexpr int score_mate_edge = 29744;  // beyond it: mate scores
constexpr int score_win_edge = 3000;    // between it and the mate edge: won-position scores
constexpr int win_ply_step = 40;        // a won score loses this much per ply from the root

// Bounds, shared with the search's best lines. Bit 0: upper bound, bit 1: lower bound.
constexpr int bound_none = 0;  // the cell carries a move only
constexpr int bound_at_most = 1;
constexpr int bound_at_least = 2;
constexpr int bound_exact = 3;

// Depths above every search depth, read unsigned.
constexpr int empty_cell_depth = 128;  // written by trans_clear
constexpr int pv_cell_depth = 129;     // written by trans_store_move

constexpr int trans_cluster_size = 4;
constexpr int trans_generations = 16;

// "Hash" is clamped to this range where it is read; below the minimum the 16 MB default holds.
constexpr int trans_min_mb = 4;
constexpr int trans_max_mb = 1024;
constexpr int trans_default_mb = 16;

// One cell as its fields read. The table keeps each cell in two atomic words,
// `check` = key XOR data and `data`, so a cell torn by two writers simply misses.
struct trans_entry_t {
    uint64_t key;
    uint16_t move;
    uint8_t depth;
    uint8_t gen_bound;  // bits 4-7 generation, bits 0-1 bound
    int16_t score;      // table form (score_to_table)
};

struct trans_cell_t {
    std::atomic<uint64_t> check;
    std::atomic<uint64_t> data;
};

struct trans_table_t {
    trans_cell_t* cells;
    uint32_t cell_count;  // 2^k + 3, so the cluster of the last index fits; 0 when unallocated
    uint32_t index_mask;  // 2^k - 1
    int generation;       // 0..15, the date
    int staleness[trans_generations];
    std::atomic<uint32_t> current_cells;  // cells brought into the current generation
};

extern trans_table_t trans_table;

void trans_init(trans_table_t* table);
void trans_alloc(trans_table_t* table);  // sized from option "Hash"
// The sizing rule of trans_alloc for a given "Hash" value.
void trans_alloc_mb(trans_table_t* table, int megabytes);
void trans_free(trans_table_t* table);
void trans_set_date(trans_table_t* table, int date);
void trans_clear(trans_table_t* table);

// Cells a "Hash" value gives (power of two, without the three spare cells).
size_t trans_cells_for_mb(int megabytes);

bool trans_probe(const trans_table_t* table, uint64_t key, int* move, int* depth, int* bound,
                 int* score);
void trans_store(trans_table_t* table, uint64_t key, int move, int depth, int bound, int score);
void trans_store_move(trans_table_t* table, uint64_t key, int move);

// The cell at `index` as its fields read (tests and diagnostics).
trans_entry_t trans_cell_read(const trans_table_t* table, uint32_t index);

// "info hashfull" in thousandths, never above 1000.
double trans_hashfull(const trans_table_t* table);

int score_to_table(int value, int ply);
int score_from_table(int score, int ply);

inline int trans_bound_of(int gen_bound) {
    return gen_bound & 3;
}
inline int trans_generation_of(int gen_bound) {
    return gen_bound >> 4;
}
