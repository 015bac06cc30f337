// Transposition table. Shared by every search thread without a lock: each cell
// is two relaxed atomic words, the key XOR the data and the data, so a cell
// torn between two writers fails the key test and simply misses.

#include "trans.h"

#include <cassert>
#include <cstdlib>
#include <new>

#include "option.h"
#include "util.h"

trans_table_t trans_table;

namespace {

constexpr int score_field_max = 32767;
constexpr int score_field_min = -32767;
constexpr size_t cells_per_mb = 65536;  // 16-byte cells in one megabyte

// Data word layout: move bits 0-15, depth 16-23, gen_bound 24-31, score 32-47.
inline uint64_t pack(int move, int depth, int gen_bound, int score) {
    // Each field is cut to its width before the shift: score -1 becomes 0xFFFF in bits 32-47,
    // where plain sign extension would also set bits 48-63.
    return uint64_t(uint16_t(move)) | uint64_t(uint8_t(depth)) << 16 |
           uint64_t(uint8_t(gen_bound)) << 24 | uint64_t(uint16_t(int16_t(score))) << 32;
}
inline int data_move(uint64_t data) {
    return int(data & 0xFFFF);
}
inline int data_depth(uint64_t data) {
    return int((data >> 16) & 0xFF);
}
inline int data_gen_bound(uint64_t data) {
    return int((data >> 24) & 0xFF);
}
inline int data_score(uint64_t data) {
    return int(int16_t(uint16_t(data >> 32)));
}

inline uint64_t cell_data(const trans_cell_t* cell, uint64_t* check) {
    *check = cell->check.load(std::memory_order_relaxed);
    return cell->data.load(std::memory_order_relaxed);
}
inline void cell_write(trans_cell_t* cell, uint64_t key, uint64_t data) {
    cell->check.store(key ^ data, std::memory_order_relaxed);
    cell->data.store(data, std::memory_order_relaxed);
}

inline int clamp_field(int score) {
    return score > score_field_max   ? score_field_max
           : score < score_field_min ? score_field_min
                                     : score;
}

// Within the won band a converted score keeps its sign and its band.
inline int clamp_won(int score, int sign) {
    // A won score of 3100 taken down by 200 is 2900 and comes back as 3001; with sign -1 the
    // mirror case gives -3001.
    int magnitude = sign * score;
    if (magnitude <= score_win_edge) magnitude = score_win_edge + 1;
    if (magnitude >= score_mate_edge) magnitude = score_mate_edge - 1;
    return sign * magnitude;
}

// Takes the generation the cell held before the write, so a cell rewritten within one generation
// is not counted again.
void count_new_cell(trans_table_t* table, int gen_bound) {
    if (trans_generation_of(gen_bound) != table->generation)
        table->current_cells.fetch_add(1, std::memory_order_relaxed);
}

// The cell of the cluster that has the key, else the replacement victim; *found says which.
trans_cell_t* cluster_find(trans_table_t* table, uint64_t key, uint64_t* data, bool* found) {
    assert(table->cells != nullptr);
    // A cluster may start at any index and neighbouring clusters overlap; the one at index_mask
    // runs into the three spare cells past the power of two.
    trans_cell_t* cluster = &table->cells[uint32_t(key) & table->index_mask];
    uint64_t datas[trans_cluster_size];
    for (int i = 0; i < trans_cluster_size; i++) {
        uint64_t check;
        datas[i] = cell_data(&cluster[i], &check);
        if ((check ^ datas[i]) == key) {
            *found = true;
            *data = datas[i];
            return &cluster[i];
        }
    }
    int best = 0;
    int best_weight = 0;
    for (int i = 0; i < trans_cluster_size; i++) {
        const int gen_bound = data_gen_bound(datas[i]);
        // Depth and bound take off at most 4 * 255 + 3 = 1023, less than one generation's 1024, so
        // an older cell goes before any newer one. Within a generation the shallowest goes first,
        // and the bound (at most 3) only settles equal depths.
        const int weight = table->staleness[trans_generation_of(gen_bound)] * 1024 -
                           trans_bound_of(gen_bound) - 4 * data_depth(datas[i]);
        // Weights can all be negative, so the first cell is taken whatever its weight; ties stay
        // with the lower index.
        if (i == 0 || weight > best_weight) {
            best = i;
            best_weight = weight;
        }
    }
    *found = false;
    *data = datas[best];
    return &cluster[best];
}

}  // namespace

size_t trans_cells_for_mb(int megabytes) {
    if (megabytes < trans_min_mb) megabytes = trans_default_mb;
    if (megabytes > trans_max_mb) megabytes = trans_max_mb;
    const size_t limit = size_t(megabytes) * cells_per_mb;
    // Rounds down to a power of two, which index_mask needs: 100 MB gives a limit of 6,553,600
    // cells and a result of 4,194,304, or 64 MB.
    size_t cells = 1;
    while (cells * 2 <= limit) cells *= 2;
    return cells;
}

// Forgets the cells pointer without freeing it, so a table that holds cells needs trans_free
// first. With cell_count 0 the clear writes no cell.
void trans_init(trans_table_t* table) {
    table->cells = nullptr;
    table->cell_count = 0;
    table->index_mask = 0;
    trans_set_date(table, 0);
    trans_clear(table);
}

void trans_alloc_mb(trans_table_t* table, int megabytes) {
    assert(table->cells == nullptr);
    const size_t cells = trans_cells_for_mb(megabytes);
    const size_t count = cells + trans_cluster_size - 1;
    void* memory = my_malloc(count * sizeof(trans_cell_t));
    table->cells = static_cast<trans_cell_t*>(memory);
    // malloc gives raw memory, so the atomics are constructed in place before trans_clear stores
    // into them; that call also needs cell_count already set.
    for (size_t i = 0; i < count; i++) new (&table->cells[i]) trans_cell_t{};
    table->cell_count = uint32_t(count);
    table->index_mask = uint32_t(cells - 1);
    trans_clear(table);
}

void trans_free(trans_table_t* table) {
    std::free(table->cells);
    table->cells = nullptr;
    table->cell_count = 0;
    table->index_mask = 0;
}

// generation and staleness are plain ints, so no thread may be storing while the date changes.
void trans_set_date(trans_table_t* table, int date) {
    assert(date >= 0 && date < trans_generations);
    table->generation = date;
    // Age in generations, wrapping at 16: on date 2, generation 15 is (2 - 15 + 16) % 16 = 3 old.
    // The added 16 keeps the remainder from going negative.
    for (int g = 0; g < trans_generations; g++)
        table->staleness[g] = (date - g + trans_generations) % trans_generations;
    table->current_cells.store(0, std::memory_order_relaxed);
}

void trans_clear(trans_table_t* table) {
    trans_set_date(table, 0);
    const uint64_t empty = pack(0, empty_cell_depth, 0, 0);
    for (uint32_t i = 0; i < table->cell_count; i++) cell_write(&table->cells[i], 0, empty);
}

// The outputs are written only on a hit. The score comes back as stored, in table form for
// score_from_table, and the cell's generation is not refreshed.
bool trans_probe(const trans_table_t* table, uint64_t key, int* move, int* depth, int* bound,
                 int* score) {
    assert(table->cells != nullptr);
    const trans_cell_t* cluster = &table->cells[uint32_t(key) & table->index_mask];
    for (int i = 0; i < trans_cluster_size; i++) {
        uint64_t check;
        const uint64_t data = cell_data(&cluster[i], &check);
        if ((check ^ data) == key) {
            *move = data_move(data);
            *depth = data_depth(data);
            *bound = trans_bound_of(data_gen_bound(data));
            *score = data_score(data);
            return true;
        }
    }
    return false;
}

void trans_store(trans_table_t* table, uint64_t key, int move, int depth, int bound, int score) {
    assert(depth >= 0 && depth < 256);
    assert(bound >= bound_none && bound <= bound_exact);
    bool found;
    uint64_t data;
    trans_cell_t* cell = cluster_find(table, key, &data, &found);
    const int gen = table->generation << 4;
    const int gen_bound = data_gen_bound(data);
    count_new_cell(table, gen_bound);
    if (found && data_depth(data) > depth) {
        // A deeper result stands; it only joins this search and gains a move it lacked.
        const int old_move = data_move(data);
        data = pack(old_move != 0 ? old_move : move, data_depth(data),
                    gen | trans_bound_of(gen_bound), data_score(data));
    } else {
        // A result without a move keeps the one known for this position. When nothing was found,
        // the old data belongs to another key and its move must not be carried over.
        if (found && move == 0) move = data_move(data);
        data = pack(move, depth, gen | bound, clamp_field(score));
    }
    cell_write(cell, key, data);
}

void trans_store_move(trans_table_t* table, uint64_t key, int move) {
    bool found;
    uint64_t data;
    trans_cell_t* cell = cluster_find(table, key, &data, &found);
    const int gen = table->generation << 4;
    count_new_cell(table, data_gen_bound(data));
    if (found) {
        const int old_move = data_move(data);
        data = pack(old_move != 0 ? old_move : move, data_depth(data),
                    gen | trans_bound_of(data_gen_bound(data)), data_score(data));
    } else {
        // bound_none says that the score bounds nothing. Depth 129 gives weight -516 in the
        // current generation, below the -511 of an exact cell at depth 127, so the move outlasts
        // such results.
        data = pack(move, pv_cell_depth, gen | bound_none, -score_mate);
    }
    cell_write(cell, key, data);
}

trans_entry_t trans_cell_read(const trans_table_t* table, uint32_t index) {
    assert(index < table->cell_count);
    uint64_t check;
    const uint64_t data = cell_data(&table->cells[index], &check);
    trans_entry_t entry;
    entry.key = check ^ data;
    entry.move = uint16_t(data_move(data));
    entry.depth = uint8_t(data_depth(data));
    entry.gen_bound = uint8_t(data_gen_bound(data));
    entry.score = int16_t(data_score(data));
    return entry;
}

double trans_hashfull(const trans_table_t* table) {
    if (table->cell_count == 0) return 0.0;
    const double full = double(table->current_cells.load(std::memory_order_relaxed)) * 1000.0 /
                        double(table->cell_count);
    return full > 1000.0 ? 1000.0 : full;
}

// Makes mate and won scores relative to this node instead of the root: mated at ply 10 is -29990,
// stored from ply 4 as -29994 and read at ply 2 as -29992, mated at ply 8.
int score_to_table(int value, int ply) {
    if (value > score_mate_edge) return clamp_field(value + ply);
    if (value > score_win_edge && value < score_mate_edge)
        return clamp_won(value + win_ply_step * ply, 1);
    if (value < -score_mate_edge) return clamp_field(value - ply);
    if (value < -score_win_edge && value > -score_mate_edge)
        return clamp_won(value - win_ply_step * ply, -1);
    return value;
}

// Undoes score_to_table for the reader's ply. A clamped won score does not come back exactly:
// 29700 at ply 5 is stored as 29743 and returns as 29543.
int score_from_table(int score, int ply) {
    if (score > score_mate_edge) return score - ply;
    if (score > score_win_edge && score < score_mate_edge)
        return clamp_won(score - win_ply_step * ply, 1);
    if (score < -score_mate_edge) return score + ply;
    if (score < -score_win_edge && score > -score_mate_edge)
        return clamp_won(score + win_ply_step * ply, -1);
    return score;
}

void trans_alloc(trans_table_t* table) {
    trans_alloc_mb(table, option_get_int("Hash"));
}
