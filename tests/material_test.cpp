// Material summary: worked values of every field, colour symmetry, and the
// per-thread cache (full-key confirmation, counters, transparency).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "summary_test_support.h"

namespace {

// Checks the material summary that material_comp_info works out from a board and that
// material_get_info serves from a per-thread cache. The helper computed gives a fresh summary,
// which the tests compare with hand-worked rows, with the summary of the colour-swapped board and
// with what the cache returns. One table of rows feeds both the value test and a mirror test, and
// random games add further positions. The cache tests work on the global material_cache array, so
// their fixture clears it before each test and puts the full size back afterwards.
struct material_expect_t {
    const char* name;
    const char* fen;
    // 0 stands for material that has no ending code of its own, such as two knights against a bare
    // king.
    int32_t ending_code;
    int32_t ending_flags;
    // Index 0 is White and index 1 is Black, here and in scale_factor: a white bishop and pawn
    // against a bare king expect {pawns_only, 0}.
    int32_t side_flags[2];
    int32_t scale_factor[2];
    // Rises from 0 in the start position to 256 with bare kings. The rows fit 256 * (24 - m) / 24,
    // rounded, where a minor piece adds 1 to m, a rook 2 and a queen 4. With a rook each, m is 4
    // and the phase 213.
    int32_t game_phase;
    // White minus Black, so a lone black bishop gives -325. Two knights against a pawn give 2 *
    // 315 - 80 = 550, and the 30 for pieces against a pawn makes 580.
    int32_t opening_score;
    int32_t endgame_score;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing row would be printed as raw bytes.
void PrintTo(const material_expect_t& expect, std::ostream* out) {
    *out << expect.name;
}

material_summary_t computed(const board_t* board) {
    material_summary_t summary;
    // The filler makes a field that material_comp_info leaves unwritten stand out. Zeroed memory
    // would hide it, since many rows expect 0.
    std::memset(&summary, 0xAA, sizeof summary);
    material_comp_info(&summary, board);
    return summary;
}

// The fields that describe the material, not the slot.
void expect_same_summary(const material_summary_t& got, const material_summary_t& want,
                         const std::string& where) {
    // EXPECT rather than ASSERT lets one failure list all the fields that differ, each with the
    // position or case named in where.
    EXPECT_EQ(got.ending_code, want.ending_code) << where;
    EXPECT_EQ(got.ending_flags, want.ending_flags) << where;
    EXPECT_EQ(got.side_flags[0], want.side_flags[0]) << where;
    EXPECT_EQ(got.side_flags[1], want.side_flags[1]) << where;
    EXPECT_EQ(got.scale_factor[0], want.scale_factor[0]) << where;
    EXPECT_EQ(got.scale_factor[1], want.scale_factor[1]) << where;
    EXPECT_EQ(got.game_phase, want.game_phase) << where;
    EXPECT_EQ(got.opening_score, want.opening_score) << where;
    EXPECT_EQ(got.endgame_score, want.endgame_score) << where;
}

// Each row becomes a test of its own, named after the row, so row names must be unique and made of
// letters, digits or underscores.
class MaterialValues : public ::testing::TestWithParam<material_expect_t> {};

TEST_P(MaterialValues, EveryFieldAsWorkedOut) {
    const material_expect_t& expect = GetParam();
    const auto board = board_of(expect.fen);
    const material_summary_t summary = computed(board.get());
    EXPECT_EQ(summary.ending_code, expect.ending_code);
    EXPECT_EQ(summary.ending_flags, expect.ending_flags);
    EXPECT_EQ(summary.side_flags[0], expect.side_flags[0]);
    EXPECT_EQ(summary.side_flags[1], expect.side_flags[1]);
    EXPECT_EQ(summary.scale_factor[0], expect.scale_factor[0]);
    EXPECT_EQ(summary.scale_factor[1], expect.scale_factor[1]);
    EXPECT_EQ(summary.game_phase, expect.game_phase);
    EXPECT_EQ(summary.opening_score, expect.opening_score);
    EXPECT_EQ(summary.endgame_score, expect.endgame_score);
}

constexpr int32_t recog = ending_try_recog;
// The flag follows from the men alone. In the rows that expect it the bishops stand on c1 and f8,
// which are both dark squares, so it does not tell that the bishops really run on opposite
// colours.
constexpr int32_t opposite = ending_opposite_bishops;
constexpr int32_t pawns_only = side_bishops_pawns;
// Expected for a bishop with pawns against a bishop, but also for a side that has just pawns
// against pieces. A bishop and pawn against a bare king get only the first of the two bits.
constexpr int32_t single = side_bishops_pawns | side_single_bishop;
// Set on the side that faces the force, not on the side that has it: with queen and rook against
// queen, Black carries the flag. With a queen each and nothing more, neither side does.
constexpr int32_t king_danger = side_king_safety;

// clang-format off
const material_expect_t material_cases[] = {
    {"StartPosition", start_position_fen, 0, 0, {king_danger, king_danger}, {16, 16}, 0, 0, 0},
    {"BareKings", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", ending_kk, recog, {0, 0}, {2, 2}, 256, 0, 0},
    {"KnightAlone", "4k3/8/8/8/8/8/8/4KN2 w - - 0 1", ending_knk, recog, {0, 0}, {0, 2}, 245, 315, 300},
    {"BlackBishopAlone", "4kb2/8/8/8/8/8/8/4K3 w - - 0 1", ending_kkb, recog, {0, 0}, {2, 0}, 245, -325, -325},
    {"TwoKnightsAgainstKing", "4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", 0, 0, {0, 0}, {0, 2}, 235, 630, 600},
    // The lone pawn gives the knights a mating chance; the pawn side keeps 8
    // against a minor piece. The extra pieces against a pawn earn 30.
    {"TwoKnightsAgainstPawn", "4k3/4p3/8/8/8/8/8/3NKN2 w - - 0 1", 0, 0, {0, single}, {1, 8}, 235, 580, 540},
    {"KnightsEachSide", "4kn2/8/8/8/8/8/8/4KN2 w - - 0 1", ending_knkn, 0, {0, 0}, {0, 0}, 235, 0, 0},
    {"RookEach", "4k3/8/8/8/8/8/8/r3K2R w - - 0 1", ending_krkr, 0, {0, 0}, {0, 0}, 213, 0, 0},
    {"QueenEach", "3qk3/8/8/8/8/8/8/3QK3 w - - 0 1", ending_kqkq, 0, {0, 0}, {0, 0}, 171, 0, 0},
    {"QueenAgainstPawn", "4k3/8/8/8/8/8/p7/3QK3 w - - 0 1", ending_kqkp, 0, {0, single}, {16, 16}, 213, 925, 890},
    {"BishopAndPawn", "4k3/8/8/8/8/8/4P3/4KB2 w - - 0 1", ending_kbpk, recog, {pawns_only, 0}, {16, 2}, 245, 405, 415},
    {"BlackBishopAndPawn", "4k3/4p3/8/8/8/8/8/4K1b1 w - - 0 1", ending_kkbp, recog, {0, pawns_only}, {2, 16}, 245, -405, -415},
    {"BishopsAgainstKnight", "4k1n1/8/8/8/8/8/8/2B1KB2 w - - 0 1", 0, 0, {0, 0}, {8, 0}, 224, 385, 410},
    {"RookPawnAgainstRook", "4k3/8/8/8/8/8/4P3/r3K2R w - - 0 1", ending_krpkr, 0, {0, 0}, {16, 2}, 213, 80, 90},
    // D = 3 - 1: the rook and pawn cannot count on a win against rook and bishop.
    {"RookPawnAgainstRookBishop", "4k3/8/8/8/8/8/4P3/rb2K2R w - - 0 1", 0, 0, {0, 0}, {8, 2}, 203, -275, -265},
    {"AllMinorsNoHeavies", "1nb1kbn1/pppppppp/8/8/8/8/PPPPPPPP/1NB1KBN1 w - - 0 1", 0, 0, {0, 0}, {16, 16}, 171, 0, 0},
    {"KnightForTwoPawns", "4k3/pp6/8/8/8/8/8/4KN2 w - - 0 1", 0, 0, {0, single}, {0, 16}, 245, 185, 150},
    {"OppositeBishopsPawnEach", "4kb2/4p3/8/8/8/8/4P3/2B1K3 w - - 0 1", 0, opposite, {single, single}, {4, 4}, 235, 0, 0},
    // Three pawns apart: no opposite-bishops flag.
    {"BishopsPawnGapThree", "4kb2/8/8/8/8/8/PPP5/2B1K3 w - - 0 1", 0, 0, {single, 0}, {16, 0}, 235, 240, 270},
    {"BishopsPawnGapTwo", "4kb2/8/8/8/8/8/PP6/2B1K3 w - - 0 1", 0, opposite, {single, 0}, {16, 0}, 235, 160, 180},
    {"KnightPawnAgainstRook", "4k2r/8/8/8/8/8/4P3/4KN2 w - - 0 1", 0, 0, {side_knight_pawn, 0}, {4, 2}, 224, -135, -140},
    // Two knights and a pawn count as two knights: 4, whatever the defence.
    {"TwoKnightsPawnAgainstRook", "4k2r/8/8/8/8/8/4P3/3NKN2 w - - 0 1", 0, 0, {0, 0}, {4, 2}, 213, 210, 190},
    {"BishopPairEach", "2b1kb2/8/8/8/8/8/8/2B1KB2 w - - 0 1", 0, 0, {0, 0}, {2, 2}, 213, 0, 0},
    {"BishopPairWhite", "4k3/8/8/8/8/8/8/2B1KB2 w - - 0 1", 0, 0, {0, 0}, {16, 2}, 235, 700, 710},
    {"QueenAndRookAgainstQueen", "3qk3/8/8/8/8/8/8/3QK2R w - - 0 1", 0, 0, {0, king_danger}, {16, 2}, 149, 500, 500},
    {"QueenAndKnightAgainstQueen", "3qk3/8/8/8/8/8/8/3QK1N1 w - - 0 1", 0, 0, {0, king_danger}, {2, 2}, 160, 315, 300},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, MaterialValues, ::testing::ValuesIn(material_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The code of the same material with the colours swapped.
int32_t ending_mirror(int32_t code) {
    // Indexed by code, and its own inverse: 2 gives 3 and 3 gives 2. Codes 0, 1, 8, 11, 14 and 19
    // map to themselves because both sides have the same men or the code names no ending.
    static constexpr int32_t mirror[28] = {0,  1,  3,  2,  5,  4,  7,  6,  8,  10, 9,  11, 13, 12,
                                           14, 16, 15, 18, 17, 19, 21, 20, 23, 22, 25, 24, 27, 26};
    // There is no range check, so a new ending code needs a new entry in the table before the
    // mirror tests meet it.
    return mirror[code];
}

void expect_colour_mirror(const board_t* board) {
    // The mirrored position goes through FEN text into a second board, which therefore gets its
    // own piece counts and key instead of a patched copy of the first.
    const auto mirrored = board_of(board_fen(board, true, false));
    const material_summary_t a = computed(board);
    const material_summary_t b = computed(mirrored.get());
    const std::string where = board_fen(board, false, false);
    EXPECT_EQ(b.ending_code, ending_mirror(a.ending_code)) << where;
    EXPECT_EQ(b.ending_flags, a.ending_flags) << where;
    // Values kept per side change places, the phase stays, and the two scores change sign because
    // they count White minus Black.
    EXPECT_EQ(b.side_flags[0], a.side_flags[1]) << where;
    EXPECT_EQ(b.side_flags[1], a.side_flags[0]) << where;
    EXPECT_EQ(b.scale_factor[0], a.scale_factor[1]) << where;
    EXPECT_EQ(b.scale_factor[1], a.scale_factor[0]) << where;
    EXPECT_EQ(b.game_phase, a.game_phase) << where;
    EXPECT_EQ(b.opening_score, -a.opening_score) << where;
    EXPECT_EQ(b.endgame_score, -a.endgame_score) << where;
}

TEST(MaterialMirror, WorkedCasesMirrorTheirSummary) {
    for (const material_expect_t& expect : material_cases) {
        SCOPED_TRACE(expect.name);
        // The temporary board lives until the end of the full expression, so the raw pointer stays
        // valid for the whole call.
        expect_colour_mirror(board_of(expect.fen).get());
    }
}

TEST(MaterialMirror, RandomGamesMirrorTheirSummary) {
    // No expected values are known for these positions, so only the relation between a board and
    // its mirror is tested.
    random_games(7, 20, 300, [](const board_t* board) { expect_colour_mirror(board); });
}

// Every ending code appears for its material, whatever the placement.
TEST(MaterialEndings, EachCodeFromItsMen) {
    // The codes are plain numbers rather than the named constants, so renumbering the constants
    // fails here. The table in ending_mirror relies on the same numbers.
    struct ending_case_t {
        const char* fen;
        int32_t code;
    };
    // clang-format off
    const ending_case_t cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 1},   {"4k3/8/8/8/8/8/8/4KB2 w - - 0 1", 2},
        {"4kb2/8/8/8/8/8/8/4K3 w - - 0 1", 3},  {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", 4},
        {"4kn2/8/8/8/8/8/8/4K3 w - - 0 1", 5},  {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 6},
        {"4k3/4p3/8/8/8/8/8/4K3 w - - 0 1", 7}, {"3qk3/8/8/8/8/8/8/3QK3 w - - 0 1", 8},
        {"4k3/4p3/8/8/8/8/8/3QK3 w - - 0 1", 9}, {"3qk3/8/8/8/8/8/4P3/4K3 w - - 0 1", 10},
        {"r3k3/8/8/8/8/8/8/4K2R w - - 0 1", 11}, {"4k3/4p3/8/8/8/8/8/4K2R w - - 0 1", 12},
        {"r3k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 13}, {"4kb2/8/8/8/8/8/8/4KB2 w - - 0 1", 14},
        {"4k3/4p3/8/8/8/8/8/4KB2 w - - 0 1", 15}, {"4kb2/8/8/8/8/8/4P3/4K3 w - - 0 1", 16},
        {"4k3/8/8/8/8/8/4P3/4KB2 w - - 0 1", 17}, {"4kb2/4p3/8/8/8/8/8/4K3 w - - 0 1", 18},
        {"4kn2/8/8/8/8/8/8/4KN2 w - - 0 1", 19}, {"4k3/4p3/8/8/8/8/8/4KN2 w - - 0 1", 20},
        {"4kn2/8/8/8/8/8/4P3/4K3 w - - 0 1", 21}, {"4k3/8/8/8/8/8/4P3/4KN2 w - - 0 1", 22},
        {"4kn2/4p3/8/8/8/8/8/4K3 w - - 0 1", 23}, {"r3k3/8/8/8/8/8/4P3/4K2R w - - 0 1", 24},
        {"r3k3/4p3/8/8/8/8/8/4K2R w - - 0 1", 25}, {"4kb2/8/8/8/8/8/4P3/4KB2 w - - 0 1", 26},
        {"4kb2/4p3/8/8/8/8/8/4KB2 w - - 0 1", 27},
        // Neighbours of the table that are no ending of it.
        {"4k3/8/8/8/8/8/8/4KR2 w - - 0 1", 0},   {"4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1", 0},
        {"4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1", 0}, {"r3k3/8/8/8/8/8/4P3/4KN2 w - - 0 1", 0},
        {"4kn2/8/8/8/8/8/8/4KB2 w - - 0 1", 0},  {"4k3/8/8/8/8/8/3P4/4KQ2 w - - 0 1", 0},
    };
    // clang-format on
    for (const ending_case_t& ending : cases) {
        EXPECT_EQ(computed(board_of(ending.fen).get()).ending_code, ending.code) << ending.fen;
    }
}

// The recogniser flag on boards of pawns or heavy pieces goes only with the
// four endings the recognisers test.
TEST(MaterialEndings, TryRecogOnlyForRecognisedEndings) {
    struct flag_case_t {
        const char* fen;
        bool try_recog;
    };
    // clang-format off
    const flag_case_t cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", true},     {"4kb2/4p3/8/8/8/8/8/4K3 w - - 0 1", true},
        {"4kb2/8/8/8/8/8/8/4KB2 w - - 0 1", true},     {"4kn2/8/8/8/8/8/8/4KB2 w - - 0 1", false},
        {"4k3/8/8/8/8/8/8/4KR2 w - - 0 1", false},     {"4k3/4p3/8/8/8/8/8/4KN2 w - - 0 1", false},
        {"4k3/8/8/8/8/8/4P3/4KN2 w - - 0 1", false},   {"4kb2/8/8/8/8/8/8/4KN2 w - - 0 1", false},
    };
    // clang-format on
    for (const flag_case_t& flag : cases) {
        const material_summary_t summary = computed(board_of(flag.fen).get());
        // Only this one bit is looked at, so other bits in ending_flags cannot upset the result.
        EXPECT_EQ((summary.ending_flags & ending_try_recog) != 0, flag.try_recog) << flag.fen;
    }
}

class MaterialCache : public ::testing::Test {
   protected:
    void SetUp() override {
        test_eval_tables_init();
        // The caches are global and outlast a test. Counters left over from an earlier test would
        // break the exact counts expected below, on whichever thread number they stand.
        for (int number = 0; number < max_threads; number++) material_clear(number);
    }
    void TearDown() override {
        // Back to the full size for the other tests.
        material_cache[thread].entry_count = material_cache_entries;
        // The mask picks the slot from the key, so it must stay one less than a power-of-two entry
        // count. Both are restored before the clear, which then runs on the full size.
        material_cache[thread].index_mask = material_cache_entries - 1;
        material_clear(thread);
    }
    const int thread = 0;
};

TEST_F(MaterialCache, SameMaterialElsewhereHitsTheSlot) {
    const auto first = board_of("4k3/8/8/8/8/8/4P3/4KB2 w - - 0 1");
    const auto second = board_of("8/1k6/8/5B2/2P5/8/8/7K b - - 0 1");
    // With different keys the second probe could not hit, and the counters below would say nothing
    // about placement.
    ASSERT_EQ(first->composition_key, second->composition_key);
    material_summary_t a, b;
    material_get_info(&a, first.get(), thread);
    material_get_info(&b, second.get(), thread);
    const material_cache_t& cache = material_cache[thread];
    // The first probe misses and stores into an empty slot; the second finds that entry although
    // the squares and the side to move differ. That makes two probes, one hit, one store and no
    // overwrite.
    EXPECT_EQ(cache.probe_count, 2u);
    EXPECT_EQ(cache.hit_count, 1u);
    EXPECT_EQ(cache.store_count, 1u);
    EXPECT_EQ(cache.filled, 1u);
    EXPECT_EQ(cache.overwrite_count, 0u);
    expect_same_summary(b, computed(second.get()), "hit");
}

// A key that differs from a stored one only in low bits outside the index
// mask lands in the same slot with the same high half: it must still miss.
TEST_F(MaterialCache, LowHalfOfTheKeyIsConfirmed) {
    const auto stored = board_of("4k3/8/8/8/8/8/8/4KN2 w - - 0 1");
    auto other = board_of("4k3/8/8/8/8/8/8/4KR2 w - - 0 1");
    // Flipping bit 20 leaves the upper 32 bits equal. The board still holds a rook, so a false hit
    // would return the knight's ending code 4 where the fresh summary has 0.
    other->composition_key = stored->composition_key ^ (1ULL << 20);
    material_summary_t summary;
    material_get_info(&summary, stored.get(), thread);
    material_get_info(&summary, other.get(), thread);
    expect_same_summary(summary, computed(other.get()), "same slot, same high half");
    EXPECT_EQ(material_cache[thread].hit_count, 0u);
    // One overwrite proves that both keys really fell into the same slot. Without it the miss
    // could come from two different slots.
    EXPECT_EQ(material_cache[thread].overwrite_count, 1u);
}

// A key of 0 must not be taken for an empty slot.
TEST_F(MaterialCache, ZeroKeyDoesNotHitAnEmptySlot) {
    auto board = board_of("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    board->composition_key = 0;
    material_summary_t summary;
    material_get_info(&summary, board.get(), thread);
    expect_same_summary(summary, computed(board.get()), "first probe");
    EXPECT_EQ(material_cache[thread].hit_count, 0u);
    // The first probe has to miss and store, which counts the slot as filled. The second must then
    // hit, so a key of 0 is cached like any other.
    EXPECT_EQ(material_cache[thread].filled, 1u);
    material_get_info(&summary, board.get(), thread);
    expect_same_summary(summary, computed(board.get()), "second probe");
    EXPECT_EQ(material_cache[thread].hit_count, 1u);
}

// Caches exist for every thread number that a rise of the thread count can
// bring into play, whatever the count at allocation.
TEST_F(MaterialCache, EveryThreadNumberHasItsOwnCache) {
    const auto board = board_of("4k3/8/8/8/8/8/4P3/4KB2 w - - 0 1");
    for (int number = 0; number < max_threads; number++) {
        // ASSERT stops the test here, before the probe below would work on a cache without slots.
        ASSERT_NE(material_cache[number].entries, nullptr) << number;
        EXPECT_EQ(material_cache[number].entry_count, material_cache_entries);
        material_summary_t summary;
        material_get_info(&summary, board.get(), number);
        expect_same_summary(summary, computed(board.get()), std::to_string(number));
        // A cache shared between numbers would already show 2 probes on the second round of the
        // loop.
        EXPECT_EQ(material_cache[number].probe_count, 1u) << number;
    }
}

TEST_F(MaterialCache, AllocatingAgainKeepsTheSlotsAndEmptiesThem) {
    const auto board = board_of(start_position_fen);
    material_summary_t summary;
    material_get_info(&summary, board.get(), thread);
    // The pointer is kept to show that a second material_alloc reuses the same memory.
    material_summary_t* entries = material_cache[thread].entries;
    material_alloc();
    EXPECT_EQ(material_cache[thread].entries, entries);
    EXPECT_EQ(material_cache[thread].probe_count, 0u);
    material_get_info(&summary, board.get(), thread);
    // The same position was stored before the second allocation, so a slot that kept its content
    // would give a hit.
    EXPECT_EQ(material_cache[thread].hit_count, 0u);
}

// Over random games the cached summary is always the fresh one, with the
// normal cache and with a single slot that every key shares.
TEST_F(MaterialCache, CachedEqualsFreshOverRandomGames) {
    for (const uint32_t mask : {material_cache_entries - 1, 0u}) {
        // Count and mask change together: a mask of 0 gives one entry, and each key then indexes
        // slot 0. The clear follows the change, so the counters start from 0 in both rounds.
        material_cache[thread].entry_count = mask + 1;
        material_cache[thread].index_mask = mask;
        material_clear(thread);
        random_games(11, 30, 300, [&](const board_t* board) {
            material_summary_t summary;
            material_get_info(&summary, board, thread);
            expect_same_summary(summary, computed(board), board_fen(board, false, false));
        });
        const material_cache_t& cache = material_cache[thread];
        // A probe either hits or stores, and a store either fills an empty slot or overwrites one.
        // The two sums catch a path that forgets a counter or counts twice.
        EXPECT_EQ(cache.probe_count, cache.hit_count + cache.store_count);
        EXPECT_EQ(cache.store_count, cache.filled + cache.overwrite_count);
        // Without any hit the comparison above would only set fresh summaries against fresh ones.
        EXPECT_GT(cache.hit_count, 0u);
        if (mask == 0) {
            // The first store fills the only slot, and later stores count as overwrites.
            EXPECT_EQ(cache.filled, 1u);
        }
    }
}

}  // namespace
