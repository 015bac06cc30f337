// Making and unmaking moves: PolyGlot keys along played games, and the
// fields move_do sets for each kind of move, undone exactly by move_undo.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "move_legal.h"
#include "move_test_support.h"

namespace {

// The FEN tests have a struct of the same name with other fields; the unnamed namespaces keep the
// two types apart.
struct key_case_t {
    std::string moves;
    uint64_t key;
};

// Each data line holds moves, a semicolon and a hexadecimal key; empty lines and lines starting
// with # are skipped. A file that cannot be opened gives an empty vector, which the caller's size
// check turns into a failure.
std::vector<key_case_t> load_key_cases() {
    std::vector<key_case_t> cases;
    std::ifstream file(VELKOR_TEST_DATA "/polyglot-keys.txt");
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t separator = line.find(';');
        key_case_t entry;
        entry.moves = line.substr(0, separator);
        // The marker stands for no moves at all, so that entry checks the key of the start
        // position itself.
        if (entry.moves.find("(start)") != std::string::npos) entry.moves.clear();
        entry.key = std::stoull(line.substr(separator + 1), nullptr, 16);
        cases.push_back(entry);
    }
    return cases;
}

TEST(PolyglotKeys, AlongThePublishedGames) {
    const std::vector<key_case_t> cases = load_key_cases();
    ASSERT_GE(cases.size(), 9u);
    for (const key_case_t& entry : cases) {
        auto board = board_of(start_position_fen);
        std::vector<uint64_t> keys;
        std::stringstream moves(entry.moves);
        std::string text;
        while (moves >> text) {
            const move_code_t move = move_from_uci(board.get(), text.c_str());
            ASSERT_NE(move, no_move) << text << " in " << entry.moves;
            // Taken before move_do, because the history stores the key of the position a move
            // leaves, not of the one it reaches.
            keys.push_back(board->position_key);
            undo_record_t undo;
            move_do(board.get(), move, &undo);
            ASSERT_TRUE(board_is_ok(board.get())) << entry.moves;
        }
        EXPECT_EQ(board->position_key, entry.key) << entry.moves;
        // One key for each move played: none may be dropped along the way. The lengths must agree
        // before the loop below indexes both arrays.
        ASSERT_EQ(board->key_history_len, static_cast<int32_t>(keys.size()));
        for (size_t i = 0; i < keys.size(); i++)
            EXPECT_EQ(board->key_history[i], keys[i]) << entry.moves;
    }
}

// ---------------------------------------------------------------------------

struct played_t {
    // The board after the move, with a copy from before it for comparison. The undo record is
    // filled only when the move was found.
    std::unique_ptr<board_t> board;
    std::unique_ptr<board_t> before;
    undo_record_t undo;
    move_code_t move;
};

// Sets up the position, keeps a copy, then finds and makes the move. It uses EXPECT throughout,
// since gtest's ASSERT macros return without a value and cannot stand in a function that returns
// one.
played_t play(const char* fen, const char* text) {
    played_t played;
    played.board = board_of(fen);
    played.before = std::make_unique<board_t>();
    board_copy(played.before.get(), played.board.get());
    played.move = find_move(played.board.get(), text);
    EXPECT_NE(played.move, no_move) << text;
    // A move that was not found is already reported above and must not reach move_do.
    if (played.move != no_move) move_do(played.board.get(), played.move, &played.undo);
    EXPECT_TRUE(board_is_ok(played.board.get())) << fen << " " << text;
    return played;
}

// Takes the move back on the played board, so tests look at the new position first and call it
// once per move.
bool undone_exactly(played_t* played) {
    move_undo(played->board.get(), played->move, &played->undo);
    const board_t* a = played->board.get();
    const board_t* b = played->before.get();
    // Compares every byte in front of key_history, then only the entries in use. Those past the
    // length may differ: after e2e4 and its undo the length is 0 again, but the first entry may
    // still hold the stored key. A field placed behind key_history in board_t would escape the
    // comparison.
    return std::memcmp(a, b, offsetof(board_t, key_history)) == 0 &&
           std::memcmp(a->key_history, b->key_history, sizeof(uint64_t) * a->key_history_len) == 0;
}

TEST(MoveDo, PawnDoubleStepFromTheStart) {
    played_t played = play(start_position_fen, "e2e4");
    const board_t* board = played.board.get();
    // A double step alone sets no target; an enemy pawn must stand beside the arrival square.
    EXPECT_EQ(board->ep_target, 0);
    EXPECT_EQ(board->halfmove_clock, 0);
    EXPECT_EQ(board->last_mover, white_pawn);
    // Stays 0 for a move that neither captures nor promotes.
    EXPECT_EQ(board->material_change_square, 0);
    EXPECT_EQ(board->side_to_move, colour_black);
    ASSERT_EQ(board->key_history_len, 1);
    EXPECT_EQ(board->key_history[0], 0x463B96181691FC9CULL);
    EXPECT_EQ(board->position_key, 0x823C9B50FD114196ULL);
    EXPECT_TRUE(undone_exactly(&played));
}

TEST(MoveDo, KnightMoveCountsTheClock) {
    played_t played = play("4k3/8/8/8/8/8/8/4K1N1 w - - 7 30", "g1f3");
    EXPECT_EQ(played.board->halfmove_clock, 8);
    EXPECT_EQ(played.board->last_mover, white_knight);
    EXPECT_TRUE(undone_exactly(&played));
}

TEST(MoveDo, DoubleStepBesideAnEnemyPawnSetsEnPassant) {
    played_t played = play("4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1", "e2e4");
    EXPECT_EQ(played.board->ep_target, square_e3);
    // board_is_ok checked the key with its en-passant term; the next move drops it.
    undo_record_t undo;
    const move_code_t reply = find_move(played.board.get(), "e8d8");
    move_do(played.board.get(), reply, &undo);
    EXPECT_EQ(played.board->ep_target, 0);
    EXPECT_TRUE(board_is_ok(played.board.get()));
    move_undo(played.board.get(), reply, &undo);
    EXPECT_EQ(played.board->ep_target, square_e3);
    EXPECT_TRUE(undone_exactly(&played));
}

// The only capture where the taken man is not on the arrival square: the pawn lands on e3 and
// removes the one on e4.
TEST(MoveDo, EnPassantTakesThePawnBehind) {
    // White pawns a2, h2, e4, g5: e4 is not the last of its list.
    played_t played = play("4k3/8/8/6P1/3pP3/8/P6P/4K3 b - e3 0 1", "d4e3");
    const board_t* board = played.board.get();
    EXPECT_TRUE(played.undo.was_capture);
    EXPECT_EQ(played.undo.taken_square, square_e4);
    EXPECT_EQ(played.undo.taken_piece, white_pawn);
    EXPECT_EQ(played.undo.taken_slot, 2);
    EXPECT_EQ(board->content[square_e4], content_empty);
    EXPECT_EQ(board->material_change_square, square_e3);
    // The white pawn list was a2, h2, e4, g5. Removing slot 2 moves the last entry, g5, into the
    // gap; the undo must put e4 back in slot 2 and not at the end.
    EXPECT_EQ(board->pawn_list[colour_white][2], square_g5);
    EXPECT_TRUE(undone_exactly(&played));
    EXPECT_EQ(played.board->pawn_list[colour_white][2], square_e4);
}

struct promotion_case_t {
    const char* move;
    int32_t list[7];  // white piece list after the move, 0-terminated
};

class Promotion : public ::testing::TestWithParam<promotion_case_t> {};

// King e1, queen a1, rook h1, bishop c1, knight g1.
TEST_P(Promotion, NewPieceFollowsItsGrade) {
    const promotion_case_t& entry = GetParam();
    played_t played = play("4k3/P7/8/8/8/8/8/Q1B1K1NR w - - 0 1", entry.move);
    // Seven entries cover the six pieces and the 0 behind them, so a list left too long fails as
    // well.
    for (int32_t i = 0; i < 7; i++)
        EXPECT_EQ(played.board->piece_list[colour_white][i], entry.list[i]) << i;
    EXPECT_EQ(played.board->material_change_square, square_a8);
    EXPECT_EQ(played.board->last_mover, white_pawn);
    EXPECT_EQ(played.board->halfmove_clock, 0);
    EXPECT_TRUE(undone_exactly(&played));
}

// The new piece goes behind those of its own kind and pushes the lower ones back. A queen on a8
// takes slot 2, after a1, and h1, c1 and g1 each move up by one; a knight goes last and moves
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Pieces, Promotion,
    ::testing::Values(
        promotion_case_t{"a7a8q",
                         {square_e1, square_a1, square_a8, square_h1, square_c1, square_g1, 0}},
        promotion_case_t{"a7a8r",
                         {square_e1, square_a1, square_h1, square_a8, square_c1, square_g1, 0}},
        promotion_case_t{"a7a8b",
                         {square_e1, square_a1, square_h1, square_c1, square_a8, square_g1, 0}},
        promotion_case_t{"a7a8n",
                         {square_e1, square_a1, square_h1, square_c1, square_g1, square_a8, 0}}));

TEST(MoveDo, CapturingPromotionRecordsBothMen) {
    // Black pieces: king e8, rooks a8 and h8 (a8 first by square order).
    played_t played = play("r3k2r/1P6/8/8/8/8/P7/4K3 w - - 0 1", "b7a8q");
    EXPECT_TRUE(played.undo.was_capture);
    EXPECT_EQ(played.undo.taken_piece, black_rook);
    EXPECT_EQ(played.undo.taken_slot, 1);
    // White's pawns are a2 in slot 0 and b7 in slot 1, so the undo has to bring the pawn back to
    // slot 1.
    EXPECT_EQ(played.undo.promoted_pawn_slot, 1);
    EXPECT_EQ(played.board->piece_list[colour_black][1], square_h8);
    EXPECT_EQ(played.board->content[square_a8], white_queen);
    // The rook taken on a8 ends Black's queen-side right, and no other right was set.
    EXPECT_EQ(played.board->castle_rights, 0);
    EXPECT_TRUE(undone_exactly(&played));
}

TEST(MoveDo, KingSideCastling) {
    played_t played = play("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 3 1", "e1g1");
    const board_t* board = played.board.get();
    const board_t* before = played.before.get();
    EXPECT_EQ(board->content[square_g1], white_king);
    EXPECT_EQ(board->content[square_f1], white_rook);
    EXPECT_EQ(board->content[square_e1], content_empty);
    EXPECT_EQ(board->content[square_h1], content_empty);
    // Both men keep their slots; only the squares stored there change.
    EXPECT_EQ(board->slot[square_g1], before->slot[square_e1]);
    EXPECT_EQ(board->slot[square_f1], before->slot[square_h1]);
    EXPECT_EQ(board->castle_rights, castle_black_king_side | castle_black_queen_side);
    // Castling is neither a capture nor a pawn move, so the clock goes on from 3 to 4.
    EXPECT_EQ(board->halfmove_clock, 4);
    // The key change built by hand: the turn, the two lost rights looked up as one combined index,
    // and the old and new squares of king and rook. XOR both removes and adds a term, so their
    // order does not matter.
    const uint64_t change = hash_turn_key() ^
                            hash_castling_keys[castle_white_king_side | castle_white_queen_side] ^
                            hash_piece_key(kind_white_king, square_to_sq64(square_e1)) ^
                            hash_piece_key(kind_white_king, square_to_sq64(square_g1)) ^
                            hash_piece_key(kind_white_rook, square_to_sq64(square_h1)) ^
                            hash_piece_key(kind_white_rook, square_to_sq64(square_f1));
    EXPECT_EQ(board->position_key, before->position_key ^ change);
    EXPECT_TRUE(undone_exactly(&played));
}

struct rights_case_t {
    const char* fen;
    const char* move;
    int32_t rights;
};

class CastlingRights : public ::testing::TestWithParam<rights_case_t> {};

TEST_P(CastlingRights, LostByTheSquaresAMoveTouches) {
    const rights_case_t& entry = GetParam();
    played_t played = play(entry.fen, entry.move);
    EXPECT_EQ(played.board->castle_rights, entry.rights) << entry.move;
    EXPECT_TRUE(undone_exactly(&played));
}

const char* const all_rights_fen = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";

// The rights left of 15, with White's king and queen side as 1 and 2 and Black's as 4 and 8. A
// move clears the rights of both squares it touches: a1a8 loses 2 and 8 and leaves 5, h8h1 loses 4
// and 1 and leaves 10.
INSTANTIATE_TEST_SUITE_P(
    Moves, CastlingRights,
    ::testing::Values(
        rights_case_t{all_rights_fen, "h1h2", 14}, rights_case_t{all_rights_fen, "a1b1", 13},
        rights_case_t{all_rights_fen, "e1e2", 12}, rights_case_t{all_rights_fen, "e1c1", 12},
        rights_case_t{all_rights_fen, "a1a8", 5}, rights_case_t{all_rights_fen, "h1h8", 10},
        rights_case_t{"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", 3},
        rights_case_t{"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "h8h1", 10},
        rights_case_t{"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "a8a5", 7}));

TEST(MoveDo, LongGameNeverPassesTheHistory) {
    // Knights shuffling back and forth: no capture, no pawn move, so every
    // key stays in the history until the capacity forces a cut.
    auto board = board_of(start_position_fen);
    const char* const cycle[4] = {"g1f3", "b8c6", "f3g1", "c6b8"};
    uint64_t previous = 0;
    // Enough moves to fill the history and then run on for as long again.
    for (int32_t ply = 0; ply < 2 * key_history_capacity + 10; ply++) {
        previous = board->position_key;
        const move_code_t move = move_from_uci(board.get(), cycle[ply % 4]);
        ASSERT_NE(move, no_move);
        undo_record_t undo;
        // Only board_is_ok is asked for here, not an exact undo. The move is then made again below
        // to carry the game on.
        if (board->key_history_len == key_history_capacity) {
            // At the limit a move and its undo still leave a sound board.
            move_do(board.get(), move, &undo);
            ASSERT_TRUE(board_is_ok(board.get()));
            move_undo(board.get(), move, &undo);
            ASSERT_TRUE(board_is_ok(board.get()));
        }
        move_do(board.get(), move, &undo);
        ASSERT_LE(board->key_history_len, key_history_capacity);
        ASSERT_TRUE(board_is_ok(board.get())) << ply;
        // Even after a cut the newest key must be the last entry.
        ASSERT_EQ(board->key_history[board->key_history_len - 1], previous);
    }
    // The repetition test's reach: the position four plies back is there.
    EXPECT_EQ(board->key_history[board->key_history_len - 4], board->position_key);
}

}  // namespace
