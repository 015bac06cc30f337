// The transposition table: sizing, clearing, the store and replacement rules,
// move-only cells, score conversion and concurrent use.

#include "trans.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t low_bits = 0x1234;  // every key of a cluster test shares it

uint64_t cluster_key(uint32_t n) {
    return (uint64_t(0xABC00000u + n) << 32) | low_bits;
}

class TransTest : public ::testing::Test {
   protected:
    void SetUp() override {
        trans_init(&table);
        trans_alloc_mb(&table, 4);
    }
    void TearDown() override { trans_free(&table); }

    // The cluster's index of the cell that holds the key, or -1.
    int slot_of(uint64_t key) {
        for (int i = 0; i < trans_cluster_size; i++)
            if (trans_cell_read(&table, low_bits + i).key == key) return i;
        return -1;
    }
    trans_entry_t cell(int i) { return trans_cell_read(&table, low_bits + i); }

    trans_table_t table;
};

TEST(TransSizing, HashOptionGivesPowerOfTwoCells) {
    struct {
        int megabytes;
        size_t cells;
    } cases[] = {
        {0, 1048576},     {1, 1048576},        {2, 1048576},     {3, 1048576},
        {-1, 1048576},    {INT_MIN, 1048576},  {4, 262144},      {5, 262144},
        {32, 2097152},    {1024, 67108864},    {1025, 67108864}, {2047, 67108864},
        {4096, 67108864}, {INT_MAX, 67108864},
    };
    for (const auto& c : cases) EXPECT_EQ(trans_cells_for_mb(c.megabytes), c.cells) << c.megabytes;
}

TEST(TransSizing, AllocationKeepsThreeSpareCells) {
    trans_table_t table;
    trans_init(&table);
    EXPECT_EQ(table.cells, nullptr);
    EXPECT_EQ(table.cell_count, 0u);
    trans_alloc_mb(&table, 5);
    EXPECT_EQ(table.cell_count, 262144u + 3);
    EXPECT_EQ(table.index_mask, 262143u);
    // The cluster of the last index reaches the last spare cell.
    trans_set_date(&table, 1);
    const uint64_t key = (uint64_t(7) << 32) | 0xFFFFFFFFu;
    for (uint32_t i = 0; i < 4; i++)
        trans_store(&table, key + (uint64_t(i) << 40), 100 + i, 5, bound_exact, 0);
    EXPECT_EQ(trans_cell_read(&table, table.cell_count - 1).move, 103);
    trans_free(&table);
    EXPECT_EQ(table.cells, nullptr);
    EXPECT_EQ(table.cell_count, 0u);
    EXPECT_EQ(table.index_mask, 0u);
}

TEST_F(TransTest, ClearEmptiesEveryCell) {
    trans_set_date(&table, 5);
    for (uint32_t i = 0; i < 1000; i++)
        trans_store(&table, uint64_t(i) * 0x9E3779B97F4A7C15ULL, 7, 3, bound_exact, 44);
    trans_clear(&table);
    EXPECT_EQ(table.generation, 0);
    EXPECT_EQ(table.current_cells.load(), 0u);
    for (uint32_t i = 0; i < table.cell_count; i++) {
        const trans_entry_t e = trans_cell_read(&table, i);
        ASSERT_EQ(e.key, 0u) << i;
        ASSERT_EQ(e.move, 0) << i;
        ASSERT_EQ(e.depth, empty_cell_depth) << i;
        ASSERT_EQ(e.gen_bound, 0) << i;
        ASSERT_EQ(e.score, 0) << i;
    }
}

TEST_F(TransTest, DateSetsStalenessAndRestartsCount) {
    trans_set_date(&table, 1);
    trans_store(&table, cluster_key(1), 1, 1, bound_exact, 0);
    EXPECT_EQ(table.current_cells.load(), 1u);
    trans_set_date(&table, 3);
    EXPECT_EQ(table.current_cells.load(), 0u);
    const int expected[16] = {3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4};
    for (int g = 0; g < 16; g++) EXPECT_EQ(table.staleness[g], expected[g]) << g;
}

TEST_F(TransTest, ProbeFindsStoredFields) {
    trans_set_date(&table, 1);
    int move, depth, bound, score;
    EXPECT_FALSE(trans_probe(&table, cluster_key(9), &move, &depth, &bound, &score));
    trans_store(&table, cluster_key(9), 0x1234, 17, bound_at_least, -2999);
    ASSERT_TRUE(trans_probe(&table, cluster_key(9), &move, &depth, &bound, &score));
    EXPECT_EQ(move, 0x1234);
    EXPECT_EQ(depth, 17);
    EXPECT_EQ(bound, bound_at_least);
    EXPECT_EQ(score, -2999);
    EXPECT_EQ(trans_generation_of(cell(0).gen_bound), 1);
    // A key that differs only in its high half is another position.
    EXPECT_FALSE(trans_probe(&table, cluster_key(10), &move, &depth, &bound, &score));
}

// Storing onto a cell that already has the key, by the depths and moves involved.
TEST_F(TransTest, StoreOverSameKey) {
    struct {
        const char* name;
        int old_move, old_depth, old_bound, old_score;
        int new_move, new_depth, new_bound, new_score;
        int move, depth, bound, score;
    } cases[] = {
        {"deeper cell keeps its result", 10, 9, bound_exact, 50, 20, 5, bound_at_most, -70, 10, 9,
         bound_exact, 50},
        {"deeper cell without move takes the move", 0, 9, bound_at_least, 50, 20, 5, bound_at_most,
         -70, 20, 9, bound_at_least, 50},
        {"equal depth replaces", 10, 5, bound_exact, 50, 20, 5, bound_at_most, -70, 20, 5,
         bound_at_most, -70},
        {"shallower cell replaced", 10, 3, bound_exact, 50, 20, 5, bound_at_most, -70, 20, 5,
         bound_at_most, -70},
        {"no new move keeps the old one", 10, 3, bound_exact, 50, 0, 5, bound_at_most, -70, 10, 5,
         bound_at_most, -70},
    };
    for (const auto& c : cases) {
        trans_clear(&table);
        trans_set_date(&table, 1);
        trans_store(&table, cluster_key(1), c.old_move, c.old_depth, c.old_bound, c.old_score);
        trans_set_date(&table, 2);
        trans_store(&table, cluster_key(1), c.new_move, c.new_depth, c.new_bound, c.new_score);
        int move, depth, bound, score;
        ASSERT_TRUE(trans_probe(&table, cluster_key(1), &move, &depth, &bound, &score)) << c.name;
        EXPECT_EQ(move, c.move) << c.name;
        EXPECT_EQ(depth, c.depth) << c.name;
        EXPECT_EQ(bound, c.bound) << c.name;
        EXPECT_EQ(score, c.score) << c.name;
        EXPECT_EQ(trans_generation_of(cell(0).gen_bound), 2) << c.name;
        EXPECT_EQ(table.current_cells.load(), 1u) << c.name;
        EXPECT_EQ(slot_of(cluster_key(1)), 0) << c.name;
    }
}

TEST_F(TransTest, EmptyCellsCountOnceIntoTheGeneration) {
    trans_set_date(&table, 1);
    for (uint32_t n = 0; n < 4; n++) trans_store(&table, cluster_key(n), 1, 2, bound_exact, 0);
    EXPECT_EQ(table.current_cells.load(), 4u);
    for (uint32_t n = 0; n < 4; n++) EXPECT_EQ(slot_of(cluster_key(n)), int(n));
    // Storing the same keys again brings no new cell in.
    for (uint32_t n = 0; n < 4; n++) trans_store(&table, cluster_key(n), 1, 3, bound_exact, 0);
    EXPECT_EQ(table.current_cells.load(), 4u);
    // A fifth key replaces a current cell: no new cell either.
    trans_store(&table, cluster_key(4), 1, 2, bound_exact, 0);
    EXPECT_EQ(table.current_cells.load(), 4u);
}

// The victim among four cells of other keys. The four are written at date 1,
// the current ones written again at date 2, and the new key comes at date 2.
TEST_F(TransTest, ReplacementWeights) {
    struct cell_spec {
        int depth, bound;
        bool current;
    };
    struct {
        const char* name;
        cell_spec cells[4];
        int victim;
    } cases[] = {
        {"equal weights: first of the cluster",
         {{4, 3, true}, {4, 3, true}, {4, 3, true}, {4, 3, true}},
         0},
        {"shallowest goes", {{5, 3, true}, {3, 3, true}, {7, 3, true}, {3, 3, true}}, 1},
        {"at equal depth the smaller bound goes",
         {{4, 3, true}, {4, 2, true}, {4, 1, true}, {4, 3, true}},
         2},
        {"an older search's deep cell goes before shallow current ones",
         {{1, 1, true}, {1, 1, true}, {63, 3, false}, {1, 1, true}},
         2},
        {"among older cells the shallowest goes",
         {{9, 3, false}, {2, 3, false}, {1, 1, true}, {5, 3, false}},
         1},
    };
    for (const auto& c : cases) {
        trans_clear(&table);
        trans_set_date(&table, 1);
        for (int i = 0; i < 4; i++) {
            trans_store(&table, cluster_key(i), 1, c.cells[i].depth, c.cells[i].bound, 0);
            ASSERT_EQ(slot_of(cluster_key(i)), i) << c.name;
        }
        trans_set_date(&table, 2);
        for (int i = 0; i < 4; i++)
            if (c.cells[i].current)
                trans_store(&table, cluster_key(i), 1, c.cells[i].depth, c.cells[i].bound, 0);
        trans_store(&table, cluster_key(99), 2, 1, bound_exact, 0);
        EXPECT_EQ(slot_of(cluster_key(99)), c.victim) << c.name;
    }
}

TEST_F(TransTest, OldestGenerationGoesFirstWhateverItsDepth) {
    for (int i = 0; i < 4; i++) {
        trans_set_date(&table, 1 + i);
        trans_store(&table, cluster_key(i), 1, 63 - 20 * i, bound_exact, 0);
    }
    trans_store(&table, cluster_key(99), 2, 1, bound_exact, 0);
    EXPECT_EQ(slot_of(cluster_key(99)), 0);
}

TEST_F(TransTest, EmptyCellsOutlastCurrentCellsAfterTheDateWraps) {
    // Generation 0 again, as after 16 searches: empty cells (generation 0, depth
    // 128) weigh as deep current cells and are kept.
    trans_set_date(&table, 0);
    trans_store(&table, cluster_key(1), 1, 63, bound_exact, 0);
    EXPECT_EQ(slot_of(cluster_key(1)), 0);
    trans_store(&table, cluster_key(2), 1, 1, bound_at_most, 0);
    EXPECT_EQ(slot_of(cluster_key(2)), 0);
    EXPECT_EQ(slot_of(cluster_key(1)), -1);
    EXPECT_EQ(table.current_cells.load(), 0u);
}

TEST_F(TransTest, MoveOnlyCells) {
    trans_set_date(&table, 1);
    trans_store_move(&table, cluster_key(1), 0x0A1C);
    trans_entry_t e = cell(0);
    EXPECT_EQ(e.key, cluster_key(1));
    EXPECT_EQ(e.move, 0x0A1C);
    EXPECT_EQ(e.depth, pv_cell_depth);
    EXPECT_EQ(trans_bound_of(e.gen_bound), bound_none);
    EXPECT_EQ(trans_generation_of(e.gen_bound), 1);
    EXPECT_EQ(e.score, -score_mate);
    EXPECT_EQ(table.current_cells.load(), 1u);

    // A search result meets the move-only cell as deeper: only the generation changes.
    trans_set_date(&table, 2);
    trans_store(&table, cluster_key(1), 0x0B2D, 12, bound_exact, 77);
    e = cell(0);
    EXPECT_EQ(e.move, 0x0A1C);
    EXPECT_EQ(e.depth, pv_cell_depth);
    EXPECT_EQ(trans_bound_of(e.gen_bound), bound_none);
    EXPECT_EQ(trans_generation_of(e.gen_bound), 2);
    EXPECT_EQ(e.score, -score_mate);

    // A move store over a cell with the key keeps its result and its move.
    trans_store(&table, cluster_key(2), 0, 7, bound_at_least, 300);
    trans_set_date(&table, 3);
    trans_store_move(&table, cluster_key(2), 0x0C3E);
    trans_store_move(&table, cluster_key(1), 0x0D00);
    int move, depth, bound, score;
    ASSERT_TRUE(trans_probe(&table, cluster_key(2), &move, &depth, &bound, &score));
    EXPECT_EQ(move, 0x0C3E);  // it had none
    EXPECT_EQ(depth, 7);
    EXPECT_EQ(bound, bound_at_least);
    EXPECT_EQ(score, 300);
    ASSERT_TRUE(trans_probe(&table, cluster_key(1), &move, &depth, &bound, &score));
    EXPECT_EQ(move, 0x0A1C);
    EXPECT_EQ(table.current_cells.load(), 2u);
}

TEST_F(TransTest, HashfullIsThousandthsAndNeverAboveAThousand) {
    trans_set_date(&table, 1);
    EXPECT_EQ(trans_hashfull(&table), 0.0);
    for (uint32_t i = 0; i < 2622; i++)
        trans_store(&table, (uint64_t(i) << 32) | (i * 100), 1, 1, bound_exact, 0);
    EXPECT_NEAR(trans_hashfull(&table), 2622.0 * 1000.0 / table.cell_count, 1e-9);
    trans_set_date(&table, 2);
    EXPECT_EQ(trans_hashfull(&table), 0.0);
    // Concurrent stores may count one cell twice; the figure stays a share.
    table.current_cells = table.cell_count + 500;
    EXPECT_EQ(trans_hashfull(&table), 1000.0);
}

TEST(TransScore, Conversion) {
    struct {
        int value, ply, table;
    } to_cases[] = {
        {3000, 7, 3000},
        {-3000, 7, -3000},
        {0, 9, 0},
        {3001, 2, 3081},
        {-3001, 2, -3081},
        {29744, 5, 29744},
        {-29744, 5, -29744},
        {29998, 1, 29999},
        {-29998, 1, -29999},
        {30000, 0, 30000},
        {29743, 0, 29743},
        // Saturation: a won score stays won and inside its band.
        {29000, 100, 29743},
        {-29000, 100, -29743},
        {3001, 1000, 29743},
        {-3001, 1000, -29743},
        // A mate score never leaves the 16-bit field.
        {30000, 5000, 32767},
        {-30000, 5000, -32767},
    };
    for (const auto& c : to_cases)
        EXPECT_EQ(score_to_table(c.value, c.ply), c.table) << c.value << " " << c.ply;

    struct {
        int table, ply, value;
    } from_cases[] = {
        {3081, 2, 3001},
        {-3081, 2, -3001},
        {29999, 1, 29998},
        {-29999, 1, -29998},
        {29744, 9, 29744},
        {-29744, 9, -29744},
        {2500, 9, 2500},
        {3500, 4, 3340},
        // Saturation: a won score seen far from the root stays won.
        {3050, 10, 3001},
        {-3050, 10, -3001},
        {29743, 1000, 3001},
        {-29743, 1000, -3001},
    };
    for (const auto& c : from_cases)
        EXPECT_EQ(score_from_table(c.table, c.ply), c.value) << c.table << " " << c.ply;
}

TEST(TransScore, WonScoresRoundTripAndFitTheField) {
    for (int ply = 0; ply < 256; ply++) {
        for (int v = -29743; v <= 29743; v += 37) {
            const int stored = score_to_table(v, ply);
            ASSERT_GE(stored, -32767);
            ASSERT_LE(stored, 32767);
            if (v > 3000) {
                ASSERT_GT(stored, 3000) << v << " " << ply;
            }
            if (v < -3000) {
                ASSERT_LT(stored, -3000) << v << " " << ply;
            }
            const int back = score_from_table(stored, ply);
            if (v > 3000) {
                ASSERT_TRUE(back > 3000 && back < 29744) << v << " " << ply;
            }
            if (v < -3000) {
                ASSERT_TRUE(back < -3000 && back > -29744) << v << " " << ply;
            }
            if (stored < 29743 && stored > -29743) {
                ASSERT_EQ(back, v) << v << " " << ply;
            }
        }
    }
}

// Every writer stores fields that determine each other and the key, so a probe
// that returned fields of two different writes would break the relation.
TEST(TransConcurrency, ProbesNeverMixTwoWrites) {
    trans_table_t table;
    trans_init(&table);
    trans_alloc_mb(&table, 4);
    trans_set_date(&table, 1);

    constexpr int writers = 6;
    constexpr int operations = 60000;
    constexpr uint32_t keys = 24;  // six keys per cluster index, four clusters that overlap
    // The high halves are scattered as real keys are: with near-equal ones a torn
    // read of two writes could pass the key check and look like a mix.
    auto key_of = [](uint32_t n) {
        return (uint64_t(0x9E3779B9u * (n + 1)) << 32) | (0x40 + (n & 3));
    };
    auto score_of = [](uint64_t key, int move) { return int((move * 7 + (key >> 32)) % 2000); };
    std::atomic<int> mixed{0};
    std::atomic<int> hits{0};

    std::vector<std::thread> threads;
    for (int w = 0; w < writers; w++) {
        threads.emplace_back([&, w] {
            uint32_t state = 0x9E3779B9u * (w + 1);
            for (int i = 0; i < operations; i++) {
                state = state * 1664525u + 1013904223u;
                const uint64_t key = key_of((state >> 8) % keys);
                const int move = 1 + int((state >> 4) & 0x3FFF);
                int m, d, b, s;
                if ((state >> 28) < 7) {
                    trans_store(&table, key, move, 1 + move % 63, 1 + move % 3,
                                score_of(key, move));
                } else if ((state >> 28) < 8) {
                    trans_store_move(&table, key, move);
                } else if (trans_probe(&table, key, &m, &d, &b, &s)) {
                    hits++;
                    const bool consistent =
                        d == pv_cell_depth
                            ? (b == bound_none && s == -score_mate)
                            : (d == 1 + m % 63 && b == 1 + m % 3 && s == score_of(key, m));
                    if (!consistent) mixed++;
                }
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_GT(hits.load(), 0);
    trans_free(&table);
}

}  // namespace
