// Perft of the reference positions: leaf counts of the legal move tree, with
// every move's board checked on the way (derived fields after move_do, an
// exact restore after move_undo, no move that leaves the king attacked).
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "move_test_support.h"

namespace {

// Depth budgets: the deepest listed depth whose count stays below the limit.
constexpr uint64_t checked_leaf_limit = 250000;
// The higher limit suits the plain count, which does no per-move checks and does not play the last
// ply.
constexpr uint64_t counted_leaf_limit = 5000000;

// One line of the data file: the FEN, then a leaf count for each depth, starting at depth 1.
struct perft_case_t {
    std::string name;
    std::string fen;
    std::vector<uint64_t> counts;  // counts[d - 1] for depth d
};

// Blank lines and lines starting with '#' are skipped and take no number in the case names.
std::vector<perft_case_t> load_cases() {
    std::vector<perft_case_t> cases;
    std::ifstream file(VELKOR_TEST_DATA "/perft.txt");
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::stringstream fields(line);
        std::string field;
        perft_case_t entry;
        std::getline(fields, entry.fen, ';');
        while (!entry.fen.empty() && entry.fen.back() == ' ') entry.fen.pop_back();
        // The depth label is read only to get past it; a count's place in the line gives its
        // depth. So "D1 20 ;D2 400" yields counts {20, 400}, and the file must list depths from 1
        // without gaps.
        while (std::getline(fields, field, ';')) {
            std::stringstream depth_count(field);
            std::string depth;
            uint64_t count = 0;
            depth_count >> depth >> count;
            entry.counts.push_back(count);
        }
        entry.name = "position" + std::to_string(cases.size() + 1);
        cases.push_back(entry);
    }
    return cases;
}

// Stops at the first count above the limit, so 20, 400, 8902, 197281, 4865609 give depth 4 for
// 250000 and 5 for 5000000. The result is 0 when no depth fits, which both tests reject.
int32_t depth_within(const perft_case_t& entry, uint64_t limit) {
    int32_t depth = 0;
    while (depth < static_cast<int32_t>(entry.counts.size()) && entry.counts[depth] <= limit)
        depth++;
    return depth;
}

bool same_board(const board_t* a, const board_t* b) {
    // Entries at and beyond the history length are free space.
    if (std::memcmp(a, b, offsetof(board_t, key_history)) != 0) return false;
    return std::memcmp(a->key_history, b->key_history, sizeof(uint64_t) * a->key_history_len) == 0;
}

class checked_perft_t {
   public:
    // Slots are indexed by remaining depth, hence the extra one. The vector never grows later, so
    // pointers into it stay valid during the recursion.
    explicit checked_perft_t(int32_t depth) : copies_(depth + 1) {}

    // Returns the leaf count below this board. After a failure the loops stop early and the count
    // is partial, so failure() has to be looked at first.
    uint64_t run(board_t* board, int32_t depth) {
        if (depth == 0) return 1;
        move_list_t list;
        gen_legal_moves(&list, board);
        uint64_t leaves = 0;
        for (int32_t index = 0; index < list.count && failure_.empty(); index++) {
            const move_code_t move = list.moves[index];
            // Deeper calls write only to lower slots, so this copy is still intact when the move
            // is undone.
            board_t* before = &copies_[depth];
            board_copy(before, board);
            path_.push_back(move_text(move));

            undo_record_t undo;
            move_do(board, move, &undo);
            const int32_t mover = before->side_to_move;
            if (!board_is_ok(board)) fail("derived fields wrong after move_do");
            if (board->key_history_len != before->key_history_len + 1 ||
                board->key_history[before->key_history_len] != before->position_key) {
                fail("key history not pushed");
            }
            // The mover's king is the first entry of its piece list, and mover ^ 1 is the
            // opponent.
            if (is_attacked(board, board->piece_list[mover][0], mover ^ 1))
                fail("own king left attacked");
            // A faulty board is not searched further, but the move is still undone.
            if (failure_.empty()) leaves += run(board, depth - 1);
            move_undo(board, move, &undo);
            if (!same_board(board, before)) fail("board not restored by move_undo");
            path_.pop_back();
        }
        return leaves;
    }

    const std::string& failure() const { return failure_; }

   private:
    // Keeps the first failure only, so faults that follow from it while the recursion unwinds
    // don't hide the cause. The path must still hold the failing move here, so it is popped after
    // the last check.
    void fail(const char* what) {
        if (!failure_.empty()) return;
        failure_ = what;
        failure_ += " after";
        for (const std::string& move : path_) failure_ += " " + move;
    }

    std::vector<board_t> copies_;
    std::vector<std::string> path_;
    std::string failure_;
};

// Counts the last ply from the length of the move list instead of playing it. The depth must be at
// least 1, as 0 would recurse past the end test.
uint64_t perft(board_t* board, int32_t depth) {
    move_list_t list;
    gen_legal_moves(&list, board);
    if (depth == 1) return static_cast<uint64_t>(list.count);
    uint64_t leaves = 0;
    for (int32_t index = 0; index < list.count; index++) {
        undo_record_t undo;
        move_do(board, list.moves[index], &undo);
        leaves += perft(board, depth - 1);
        move_undo(board, list.moves[index], &undo);
    }
    return leaves;
}

class Perft : public ::testing::TestWithParam<perft_case_t> {};

TEST_P(Perft, EveryNodeKeepsTheBoardExact) {
    const perft_case_t& entry = GetParam();
    const int32_t depth = depth_within(entry, checked_leaf_limit);
    ASSERT_GT(depth, 0);
    auto board = board_of(entry.fen.c_str());
    checked_perft_t checked(depth);
    const uint64_t leaves = checked.run(board.get(), depth);
    // Comes before the count comparison, because a failed walk returns a partial count.
    ASSERT_EQ(checked.failure(), "") << entry.fen;
    EXPECT_EQ(leaves, entry.counts[depth - 1]) << entry.fen << " depth " << depth;
}

TEST_P(Perft, DeeperCountsMatch) {
    const perft_case_t& entry = GetParam();
    const int32_t depth = depth_within(entry, counted_leaf_limit);
    ASSERT_GT(depth, 0);
    auto board = board_of(entry.fen.c_str());
    // All depths share one board, so each relies on the one before having undone its moves.
    for (int32_t d = 1; d <= depth; d++) {
        EXPECT_EQ(perft(board.get(), d), entry.counts[d - 1]) << entry.fen << " depth " << d;
    }
}

std::string case_name(const ::testing::TestParamInfo<perft_case_t>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(ReferencePositions, Perft, ::testing::ValuesIn(load_cases()), case_name);

TEST(PerftData, FileHasThePositions) {
    // A missing or unreadable file would otherwise pass with no cases.
    EXPECT_GE(load_cases().size(), 6u);
}

}  // namespace
