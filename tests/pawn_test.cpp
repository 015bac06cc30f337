// Pawn structure: worked values of the terms, the colour and file mirrors,
// and the per-thread cache (full-key confirmation, transparency).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "summary_test_support.h"

namespace {

struct pawn_expect_t {
    const char* name;
    const char* fen;
    int32_t opening_score;
    int32_t endgame_score;
    int32_t pawn_flags[2];
    int32_t passer_files[2];
    int32_t lone_file_pawn[2];
};

void PrintTo(const pawn_expect_t& expect, std::ostream* out) {
    *out << expect.name;
}

pawn_summary_t computed(const board_t* board) {
    pawn_summary_t summary;
    std::memset(&summary, 0xAA, sizeof summary);
    pawn_comp_info(&summary, board);
    return summary;
}

void expect_same_summary(const pawn_summary_t& got, const pawn_summary_t& want,
                         const std::string& where) {
    EXPECT_EQ(got.opening_score, want.opening_score) << where;
    EXPECT_EQ(got.endgame_score, want.endgame_score) << where;
    for (int32_t colour = 0; colour < 2; colour++) {
        EXPECT_EQ(got.pawn_flags[colour], want.pawn_flags[colour]) << where;
        EXPECT_EQ(got.passer_files[colour], want.passer_files[colour]) << where;
        EXPECT_EQ(got.lone_file_pawn[colour], want.lone_file_pawn[colour]) << where;
    }
}

class PawnValues : public ::testing::TestWithParam<pawn_expect_t> {};

TEST_P(PawnValues, EveryFieldAsWorkedOut) {
    const pawn_expect_t& expect = GetParam();
    const pawn_summary_t summary = computed(board_of(expect.fen).get());
    EXPECT_EQ(summary.opening_score, expect.opening_score);
    EXPECT_EQ(summary.endgame_score, expect.endgame_score);
    for (int32_t colour = 0; colour < 2; colour++) {
        SCOPED_TRACE(colour == 0 ? "white" : "black");
        EXPECT_EQ(summary.pawn_flags[colour], expect.pawn_flags[colour]);
        EXPECT_EQ(summary.passer_files[colour], expect.passer_files[colour]);
        EXPECT_EQ(summary.lone_file_pawn[colour], expect.lone_file_pawn[colour]);
    }
}

// Files as passer bits.
constexpr int32_t file_c = 4, file_d = 8, file_e = 16, file_f = 32;

// clang-format off
const pawn_expect_t pawn_cases[] = {
    {"NoPawns", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0, {0, 0}, {0, 0}, {0, 0}},
    {"StartPosition", start_position_fen, 0, 0, {1, 1}, {0, 0}, {0, 0}},
    // e2 isolated behind its own pawn (-10, -20), control d3 f3 +6; e3 doubled
    // (-10, -20), isolated and open (-20, -20), passed, control d4 f4 +12.
    {"DoubledOnOneFile", "4k3/8/8/8/8/4P3/4P3/4K3 w - - 0 1", -22, -60, {1, 0}, {file_e, 0}, {6 * 16 + 8, 0}},
    // Isolated, open, passed: -20 both phases, control d6 20 + f6 15.
    {"LonePassedPawn", "4k3/8/8/4P3/8/8/8/4K3 w - - 0 1", 15, -20, {0, 0}, {file_e, 0}, {8 * 16 + 8, 0}},
    // d4 and f6 are both passed and isolated; each contests one capture square
    // of the other and takes half of its bonus there: e5 10 -> 5, e4 7 -> 4.
    {"ContestedSquareHalfBonus", "4k3/8/5p2/8/3P4/8/8/4K3 w - - 0 1", 3, 0, {0, 0}, {file_d, file_f},
     {7 * 16 + 7, 6 * 16 + 9}},
    // White a-pawns stopped from the side by b4: no lone-file pawn.
    {"LoneFileStoppedFromTheSide", "4k3/8/8/8/1p6/P7/P7/4K3 w - - 0 1", -34, -40, {1, 0}, {0, 0}, {0, 0}},
    // e3 cannot advance past f5's control while d4 is ahead: backward, open.
    {"BackwardPawn", "4k3/8/8/5p2/3P4/4P3/8/4K3 w - - 0 1", 17, 10, {0, 0}, {file_d, 0}, {0, 0}},
    // d5 has c4 behind it against e6: candidate on row 8 (+20, +40).
    {"CandidatePawn", "4k3/8/4p3/3P4/2P5/8/8/4K3 w - - 0 1", 76, 60, {0, 0}, {file_c, 0}, {0, 0}},
    // d2 with a neighbour two rows ahead: free path, not backward.
    {"FirstRowPawnFree", "4k3/8/8/8/2P5/8/3P4/4K3 w - - 0 1", 21, 0, {1, 0}, {file_c | file_d, 0}, {0, 0}},
    // The same with e5 covering d4: backward.
    {"FirstRowPawnCovered", "4k3/8/8/4p3/2P5/8/3P4/4K3 w - - 0 1", 9, 10, {1, 0}, {file_c, 0}, {0, 0}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, PawnValues, ::testing::ValuesIn(pawn_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(PawnTables, PasserWeightsAndControlBonus) {
    test_eval_tables_init();
    const int32_t weights[16] = {0, 0, 0, 0, 0, 0, 0, 26, 77, 154, 256, 0, 0, 0, 0, 0};
    for (int32_t row = 0; row < 16; row++) EXPECT_EQ(passer_rank_weight[row], weights[row]) << row;
    EXPECT_EQ(pawn_control_bonus[colour_white][square_to_sq64(square_d7)], 25);
    EXPECT_EQ(pawn_control_bonus[colour_white][square_to_sq64(square_a5)], 3);
    EXPECT_EQ(pawn_control_bonus[colour_white][square_to_sq64(square_h3)], 1);
    EXPECT_EQ(pawn_control_bonus[colour_white][square_to_sq64(square_c2)], 0);
    for (int32_t sq64 = 0; sq64 < 64; sq64++) {
        EXPECT_EQ(pawn_control_bonus[colour_black][sq64],
                  pawn_control_bonus[colour_white][sq64 ^ 56])
            << sq64;
    }
}

// Rook-file pawns, where a single term or two can be told apart.
TEST(PawnTerms, SinglePawnTermsAddUp) {
    struct term_case_t {
        const char* fen;
        int32_t opening, endgame;
    };
    const term_case_t cases[] = {
        // h2 isolated and open, passed, control g3 2.
        {"4k3/8/8/8/8/8/7P/4K3 w - - 0 1", -18, -20},
        // h2 and h3: h2 isolated, not open, control g3 2; h3 doubled, isolated, open, control g4 4.
        {"4k3/8/8/8/8/7P/7P/4K3 w - - 0 1", -10 + 2 - 10 - 20 + 4, -20 - 20 - 20},
        // Pawns blocked by an enemy pawn are not open: isolated -10 each;
        // control g6 10 for White, g5 4 for Black.
        {"4k3/8/7p/7P/8/8/8/4K3 w - - 0 1", (-10 + 10) - (-10 + 4), 0},
    };
    for (const term_case_t& term : cases) {
        const pawn_summary_t summary = computed(board_of(term.fen).get());
        EXPECT_EQ(summary.opening_score, term.opening) << term.fen;
        EXPECT_EQ(summary.endgame_score, term.endgame) << term.fen;
    }
}

void expect_mirrors(const board_t* board) {
    const pawn_summary_t plain = computed(board);
    const std::string where = board_fen(board, false, false);

    const pawn_summary_t colour = computed(board_of(board_fen(board, true, false)).get());
    EXPECT_EQ(colour.opening_score, -plain.opening_score) << where;
    EXPECT_EQ(colour.endgame_score, -plain.endgame_score) << where;
    for (int32_t side = 0; side < 2; side++) {
        EXPECT_EQ(colour.pawn_flags[side], plain.pawn_flags[side ^ 1]) << where;
        EXPECT_EQ(colour.passer_files[side], plain.passer_files[side ^ 1]) << where;
        EXPECT_EQ(colour.lone_file_pawn[side], plain.lone_file_pawn[side ^ 1]) << where;
    }

    const pawn_summary_t file = computed(board_of(board_fen(board, false, true)).get());
    EXPECT_EQ(file.opening_score, plain.opening_score) << where;
    EXPECT_EQ(file.endgame_score, plain.endgame_score) << where;
    for (int32_t side = 0; side < 2; side++) {
        EXPECT_EQ(file.pawn_flags[side], plain.pawn_flags[side]) << where;
        EXPECT_EQ(file.passer_files[side], byte_mirror[plain.passer_files[side]]) << where;
        const int32_t lone = plain.lone_file_pawn[side];
        const int32_t lone_mirrored = lone == 0 ? 0 : (lone & 0xF0) | (15 - (lone & 15));
        EXPECT_EQ(file.lone_file_pawn[side], lone_mirrored) << where;
    }
}

TEST(PawnMirror, WorkedCasesMirrorTheirSummary) {
    for (const pawn_expect_t& expect : pawn_cases) {
        SCOPED_TRACE(expect.name);
        expect_mirrors(board_of(expect.fen).get());
    }
}

TEST(PawnMirror, RandomGamesMirrorTheirSummary) {
    random_games(5, 20, 300, [](const board_t* board) { expect_mirrors(board); });
}

class PawnCache : public ::testing::Test {
   protected:
    void SetUp() override {
        test_eval_tables_init();
        pawn_clear(thread);
    }
    void TearDown() override {
        pawn_cache[thread].entry_count = pawn_cache_entries;
        pawn_cache[thread].index_mask = pawn_cache_entries - 1;
        pawn_clear(thread);
    }
    const int thread = 3;
};

TEST_F(PawnCache, LowHalfOfTheKeyIsConfirmed) {
    const auto stored = board_of("4k3/8/8/4P3/8/8/8/4K3 w - - 0 1");
    auto other = board_of("4k3/8/8/8/8/8/PPP5/4K3 w - - 0 1");
    other->pawn_layout_key = stored->pawn_layout_key ^ (1ULL << 30);
    pawn_summary_t summary;
    pawn_get_info(&summary, stored.get(), thread);
    pawn_get_info(&summary, other.get(), thread);
    expect_same_summary(summary, computed(other.get()), "same slot, same high half");
    EXPECT_EQ(pawn_cache[thread].hit_count, 0u);
    EXPECT_EQ(pawn_cache[thread].overwrite_count, 1u);
}

// A board without pawns has key 0; a slot filled for it and then reused must
// not answer for key 0 once another layout took it.
TEST_F(PawnCache, ZeroKeyIsAFilledSlotOnlyAfterAStore) {
    const auto bare = board_of("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    ASSERT_EQ(bare->pawn_layout_key, 0u);
    auto other = board_of("4k3/8/8/4P3/8/8/8/4K3 w - - 0 1");
    other->pawn_layout_key = 1ULL << 40;  // slot 0, like key 0
    pawn_summary_t summary;
    pawn_get_info(&summary, bare.get(), thread);
    EXPECT_EQ(pawn_cache[thread].hit_count, 0u);
    EXPECT_EQ(pawn_cache[thread].filled, 1u);
    pawn_get_info(&summary, bare.get(), thread);
    EXPECT_EQ(pawn_cache[thread].hit_count, 1u);
    pawn_get_info(&summary, other.get(), thread);
    expect_same_summary(summary, computed(other.get()), "slot 0 taken over");
    pawn_get_info(&summary, bare.get(), thread);
    expect_same_summary(summary, computed(bare.get()), "key 0 again");
    EXPECT_EQ(pawn_cache[thread].hit_count, 1u);
}

TEST_F(PawnCache, EveryThreadNumberHasItsOwnCache) {
    const auto board = board_of(start_position_fen);
    for (int number = 0; number < max_threads; number++) {
        ASSERT_NE(pawn_cache[number].entries, nullptr) << number;
        EXPECT_EQ(pawn_cache[number].entry_count, pawn_cache_entries);
        pawn_clear(number);
        pawn_summary_t summary;
        pawn_get_info(&summary, board.get(), number);
        expect_same_summary(summary, computed(board.get()), std::to_string(number));
        EXPECT_EQ(pawn_cache[number].probe_count, 1u) << number;
    }
}

TEST_F(PawnCache, CachedEqualsFreshOverRandomGames) {
    for (const uint32_t mask : {pawn_cache_entries - 1, 0u}) {
        pawn_cache[thread].entry_count = mask + 1;
        pawn_cache[thread].index_mask = mask;
        pawn_clear(thread);
        random_games(13, 30, 300, [&](const board_t* board) {
            pawn_summary_t summary;
            pawn_get_info(&summary, board, thread);
            expect_same_summary(summary, computed(board), board_fen(board, false, false));
        });
        const pawn_cache_t& cache = pawn_cache[thread];
        EXPECT_EQ(cache.probe_count, cache.hit_count + cache.store_count);
        EXPECT_EQ(cache.store_count, cache.filled + cache.overwrite_count);
        EXPECT_GT(cache.hit_count, 0u);
    }
}

}  // namespace
