// Draw recognisers: the known draws with either side to move and their
// winning controls, the colour and file mirrors over random placements, and
// the KPK answers against an exact solution of the ending.
#include "recog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "summary_test_support.h"

namespace {

struct recog_case_t {
    const char* name;
    const char* fen;  // white to move; the case is also run with black to move
    bool draw_white_to_move;
    bool draw_black_to_move;
};

void PrintTo(const recog_case_t& expect, std::ostream* out) {
    *out << expect.name;
}

// clang-format off
const recog_case_t recog_cases[] = {
    {"BareKings", "8/8/8/3k4/8/8/8/4K3 w - - 0 1", true, true},
    {"WhiteBishopAlone", "4k3/8/8/8/8/8/8/2B1K3 w - - 0 1", true, true},
    {"BlackBishopAlone", "2b1k3/8/8/8/8/8/8/4K3 w - - 0 1", true, true},
    {"WhiteKnightAlone", "4k3/8/8/8/8/8/8/4KN2 w - - 0 1", true, true},
    {"BlackKnightAlone", "4kn2/8/8/8/8/8/8/4K3 w - - 0 1", true, true},
    // Not recognised here (the scale factors deal with them in the evaluation).
    {"KnightEach", "4kn2/8/8/8/8/8/8/4KN2 w - - 0 1", false, false},
    {"TwoKnights", "4k3/8/8/8/8/8/8/3NKN2 w - - 0 1", false, false},
    {"Rook", "4k3/8/8/8/8/8/8/4KR2 w - - 0 1", false, false},
    {"Queen", "4k3/8/8/8/8/8/8/3QK3 w - - 0 1", false, false},
    {"PawnEach", "4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1", false, false},
    // Bishops c1 and f8 are both dark; c1 and c8 are not.
    {"BishopsSameColour", "4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1", true, true},
    {"BishopsOppositeColours", "2b1k3/8/8/8/8/8/8/2B1K3 w - - 0 1", false, false},
    // KPK.
    {"PawnSixthKingBeside", "4k3/8/3KP3/8/8/8/8/8 w - - 0 1", false, true},
    {"PawnSeventhKingBehind", "4k3/4P3/3K4/8/8/8/8/8 w - - 0 1", true, false},
    {"KingInFrontOnSixth", "4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", false, false},
    {"DefenderBlocksEarly", "8/8/8/4k3/4P3/8/3K4/8 w - - 0 1", true, true},
    {"DefenderTwoAheadEarly", "8/8/4k3/8/4P3/3K4/8/8 w - - 0 1", true, true},
    {"FarKingsPawnRuns", "8/8/8/8/4P3/8/k7/7K w - - 0 1", false, false},
    {"RookPawnDefenderInCorner", "k7/8/8/8/P7/8/8/7K w - - 0 1", true, true},
    {"RookPawnDefenderShutsTheCFile", "8/2k5/K7/P7/8/8/8/8 w - - 0 1", true, true},
    // On the seventh the c-file rule holds only with the king shut in on a8;
    // from behind, the pawn queens (or the defender reaches b7 unnoticed).
    {"RookPawnSeventhKingShutIn", "K1k5/P7/8/8/8/8/8/8 w - - 0 1", true, true},
    {"RookPawnSeventhKingBehind", "2k5/P7/8/K7/8/8/8/8 w - - 0 1", false, false},
    // A black h-pawn is a white a-pawn seen from the other side.
    {"BlackRookPawnStalemateCorner", "8/8/8/8/8/7k/7p/7K w - - 0 1", true, true},
    // KBPK: h8 is dark, so only a dark-squared bishop can drive the king out.
    {"WrongBishopRookPawn", "6k1/8/8/7P/8/8/8/4KB2 w - - 0 1", true, true},
    {"RightBishopRookPawn", "6k1/8/8/7P/8/8/8/2B1K3 w - - 0 1", false, false},
    {"WrongBishopDefenderTooFar", "8/2k5/8/P7/8/8/8/2B1K3 w - - 0 1", false, false},
    {"WrongBishopDefenderNear", "8/1k6/8/P7/8/8/8/2B1K3 w - - 0 1", true, true},
    {"BlackWrongBishopRookPawn", "4k3/8/8/8/p7/8/8/1K5b w - - 0 1", true, true},
    {"BlackRightBishopRookPawn", "4k3/8/8/8/p7/8/8/1K4b1 w - - 0 1", false, false},
    {"BishopPawnNotRookFile", "6k1/8/8/6P1/8/8/8/4KB2 w - - 0 1", false, false},
};
// clang-format on

class RecogCases : public ::testing::TestWithParam<recog_case_t> {};

TEST_P(RecogCases, DrawWithEitherSideToMove) {
    const recog_case_t& expect = GetParam();
    const auto white = board_of(expect.fen);
    const auto black = board_of(fen_other_side(expect.fen));
    EXPECT_EQ(recog_draw(white.get(), 0), expect.draw_white_to_move) << "white to move";
    EXPECT_EQ(recog_draw(black.get(), 0), expect.draw_black_to_move) << "black to move";
}

INSTANTIATE_TEST_SUITE_P(Cases, RecogCases, ::testing::ValuesIn(recog_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Caches exist for all thread numbers, so any of them may ask.
TEST(RecogThreads, EveryThreadNumberAnswers) {
    const auto board = board_of("6k1/8/8/7P/8/8/8/4KB2 w - - 0 1");
    for (int thread = 0; thread < max_threads; thread++)
        EXPECT_TRUE(recog_draw(board.get(), thread)) << thread;
}

// A few men placed at random; kings apart, pawns off the end ranks and the
// side not to move not in check.
class random_placer_t {
   public:
    explicit random_placer_t(uint32_t seed) : random_(seed) {}

    // pieces: FEN letters of the men besides the kings.
    std::string place(const std::string& pieces) {
        for (;;) {
            board_t board;
            std::memset(&board, 0, sizeof board);
            for (int32_t square = 0; square < square_count; square++)
                board.content[square] = content_off_board;
            for (int32_t sq64 = 0; sq64 < 64; sq64++)
                board.content[square_by_sq64[sq64]] = content_empty;
            std::vector<std::pair<int32_t, int32_t>> men;  // square, piece
            const std::string all = "Kk" + pieces;
            bool ok = true;
            for (const char letter : all) {
                const int32_t piece = piece_of(letter);
                const int32_t square = square_by_sq64[random_() % 64];
                if (board.content[square] != content_empty) ok = false;
                if (piece_is_pawn(piece) && square_end_rank[square]) ok = false;
                if (!ok) break;
                board.content[square] = piece;
                men.push_back({square, piece});
            }
            if (!ok) continue;
            const int32_t side = static_cast<int32_t>(random_() % 2);
            const int32_t waiting_king = men[side == colour_white ? 1 : 0].first;
            if (vector_distance(men[0].first, men[1].first) <= 1) continue;
            if (attacked_by(board, men, waiting_king, side)) continue;
            board.side_to_move = side;
            return board_fen(&board, false, false);
        }
    }

   private:
    static int32_t piece_of(char letter) {
        for (int32_t kind = 0; kind < 12; kind++) {
            if (piece_letters[kind] == letter) return piece_by_kind12[kind];
        }
        return content_empty;
    }

    static bool attacked_by(const board_t& board,
                            const std::vector<std::pair<int32_t, int32_t>>& men, int32_t target,
                            int32_t colour) {
        for (const auto& [square, piece] : men) {
            if (!piece_has_colour(piece, colour)) continue;
            if (piece_is_pawn(piece)) {
                const int32_t step = pawn_step_by_colour[colour];
                if (target == square + step - 1 || target == square + step + 1) return true;
            } else if (attack_reaches(&board, square, target)) {
                return true;
            }
        }
        return false;
    }

    std::mt19937 random_;
};

TEST(RecogMirror, RandomPlacementsAgreeWithTheirMirrors) {
    test_eval_tables_init();
    random_placer_t placer(17);
    int32_t draws = 0, total = 0;
    for (const char* pieces : {"P", "p", "BP", "bp", "Bb", "B", "n", "Bp", "NP", "Rr"}) {
        for (int32_t count = 0; count < 2000; count++) {
            const std::string fen = placer.place(pieces);
            const auto board = board_of(fen);
            const bool draw = recog_draw(board.get(), 0);
            EXPECT_EQ(recog_draw(board_of(board_fen(board.get(), true, false)).get(), 0), draw)
                << fen;
            EXPECT_EQ(recog_draw(board_of(board_fen(board.get(), false, true)).get(), 0), draw)
                << fen;
            EXPECT_EQ(recog_draw(board_of(board_fen(board.get(), true, true)).get(), 0), draw)
                << fen;
            draws += draw ? 1 : 0;
            total++;
        }
    }
    EXPECT_GT(draws, 0);
    EXPECT_LT(draws, total);
}

// Exact KPK by retrograde analysis, white pawn, white to move or black to
// move; index by white king, black king, pawn sq64.
class kpk_solution_t {
   public:
    kpk_solution_t() : win_(2 * 64 * 64 * 64, 0), valid_(2 * 64 * 64 * 64, 0) {
        for (int32_t sq = 0; sq < 64; sq++) king_moves_[sq] = king_moves_of(sq);
        solve();
    }

    bool valid(int32_t turn, int32_t wk, int32_t bk, int32_t pawn) const {
        return valid_[index(turn, wk, bk, pawn)];
    }
    // turn 0: white to move.
    bool white_wins(int32_t turn, int32_t wk, int32_t bk, int32_t pawn) const {
        return win_[index(turn, wk, bk, pawn)];
    }

   private:
    static size_t index(int32_t turn, int32_t wk, int32_t bk, int32_t pawn) {
        return ((static_cast<size_t>(turn) * 64 + wk) * 64 + bk) * 64 + pawn;
    }
    static int32_t file_of(int32_t sq) { return sq & 7; }
    static int32_t rank_of(int32_t sq) { return sq >> 3; }
    static bool adjacent(int32_t a, int32_t b) {
        const int32_t df = std::abs(file_of(a) - file_of(b)),
                      dr = std::abs(rank_of(a) - rank_of(b));
        return df <= 1 && dr <= 1;
    }
    static bool pawn_attacks(int32_t pawn, int32_t sq) {
        return rank_of(sq) == rank_of(pawn) + 1 && std::abs(file_of(sq) - file_of(pawn)) == 1;
    }
    static std::vector<int32_t> king_moves_of(int32_t sq) {
        std::vector<int32_t> moves;
        for (int32_t dr = -1; dr <= 1; dr++) {
            for (int32_t df = -1; df <= 1; df++) {
                if (dr == 0 && df == 0) continue;
                const int32_t f = file_of(sq) + df, r = rank_of(sq) + dr;
                if (f >= 0 && f < 8 && r >= 0 && r < 8) moves.push_back(r * 8 + f);
            }
        }
        return moves;
    }
    const std::vector<int32_t>& king_moves(int32_t sq) const { return king_moves_[sq]; }

    // A piece of the given lines (queen: also diagonals) attacks sq, blocked
    // only by the white king.
    static bool line_attacks(int32_t piece, int32_t sq, int32_t wk, bool diagonals) {
        const int32_t df = file_of(sq) - file_of(piece), dr = rank_of(sq) - rank_of(piece);
        if (sq == piece) return false;
        const bool straight = df == 0 || dr == 0;
        const bool diagonal = std::abs(df) == std::abs(dr);
        if (!straight && !(diagonals && diagonal)) return false;
        const int32_t sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
        for (int32_t f = file_of(piece) + sf, r = rank_of(piece) + sr;
             f != file_of(sq) || r != rank_of(sq); f += sf, r += sr) {
            if (r * 8 + f == wk) return false;
        }
        return true;
    }

    // The new queen or rook wins unless Black takes it at once or has no move
    // while not in check (KQK and KRK are won otherwise).
    bool promotion_wins(int32_t wk, int32_t bk, int32_t square) const {
        if (adjacent(bk, square) && !adjacent(wk, square)) return false;
        for (const bool diagonals : {true, false}) {
            if (line_attacks(square, bk, wk, diagonals)) return true;
            for (const int32_t to : king_moves(bk)) {
                if (!adjacent(to, wk) && !line_attacks(square, to, wk, diagonals)) return true;
            }
        }
        return false;
    }

    void solve() {
        for (int32_t turn = 0; turn < 2; turn++) {
            for (int32_t wk = 0; wk < 64; wk++) {
                for (int32_t bk = 0; bk < 64; bk++) {
                    for (int32_t pawn = 8; pawn < 56; pawn++) {
                        if (wk == bk || wk == pawn || bk == pawn || adjacent(wk, bk)) continue;
                        // The side not to move must not be in check.
                        if (turn == 0 && pawn_attacks(pawn, bk)) continue;
                        valid_[index(turn, wk, bk, pawn)] = 1;
                    }
                }
            }
        }
        for (bool changed = true; changed;) {
            changed = false;
            for (int32_t wk = 0; wk < 64; wk++) {
                for (int32_t bk = 0; bk < 64; bk++) {
                    for (int32_t pawn = 8; pawn < 56; pawn++) {
                        if (valid_[index(0, wk, bk, pawn)] && !win_[index(0, wk, bk, pawn)] &&
                            white_to_move_wins(wk, bk, pawn)) {
                            win_[index(0, wk, bk, pawn)] = 1;
                            changed = true;
                        }
                        if (valid_[index(1, wk, bk, pawn)] && !win_[index(1, wk, bk, pawn)] &&
                            black_to_move_loses(wk, bk, pawn)) {
                            win_[index(1, wk, bk, pawn)] = 1;
                            changed = true;
                        }
                    }
                }
            }
        }
    }

    bool white_to_move_wins(int32_t wk, int32_t bk, int32_t pawn) const {
        for (const int32_t to : king_moves(wk)) {
            if (to == pawn || adjacent(to, bk)) continue;
            if (win_[index(1, to, bk, pawn)]) return true;
        }
        const int32_t ahead = pawn + 8;
        if (ahead != wk && ahead != bk) {
            if (ahead >= 56) {
                if (promotion_wins(wk, bk, ahead)) return true;
            } else if (win_[index(1, wk, bk, ahead)]) {
                return true;
            }
            if (rank_of(pawn) == 1 && pawn + 16 != wk && pawn + 16 != bk &&
                win_[index(1, wk, bk, pawn + 16)]) {
                return true;
            }
        }
        return false;
    }

    bool black_to_move_loses(int32_t wk, int32_t bk, int32_t pawn) const {
        bool any_move = false;
        for (const int32_t to : king_moves(bk)) {
            if (adjacent(to, wk) || pawn_attacks(pawn, to)) continue;
            if (to == pawn) {
                if (adjacent(wk, pawn)) continue;
                return false;  // pawn taken: draw
            }
            any_move = true;
            if (!win_[index(0, wk, to, pawn)]) return false;
        }
        return any_move || pawn_attacks(pawn, bk);  // no move: mate or stalemate
    }

    std::vector<int32_t> king_moves_[64];
    std::vector<uint8_t> win_;
    std::vector<uint8_t> valid_;
};

// Every KPK position the recogniser calls a draw is a draw with best play.
TEST(RecogKpk, EveryRecognisedDrawIsADraw) {
    test_eval_tables_init();
    const kpk_solution_t solution;
    int32_t recognised = 0;
    for (int32_t turn = 0; turn < 2; turn++) {
        for (int32_t wk = 0; wk < 64; wk++) {
            for (int32_t bk = 0; bk < 64; bk++) {
                for (int32_t pawn = 8; pawn < 56; pawn++) {
                    if (!solution.valid(turn, wk, bk, pawn)) continue;
                    // Also the black pawn, from the colour mirror of the squares.
                    int32_t p = square_by_sq64[pawn], a = square_by_sq64[wk],
                            d = square_by_sq64[bk];
                    if (square_column(p) >= 8) {
                        p ^= 15;
                        a ^= 15;
                        d ^= 15;
                    }
                    if (!kpk_draw(p, a, d, turn)) continue;
                    recognised++;
                    EXPECT_FALSE(solution.white_wins(turn, wk, bk, pawn))
                        << "king " << wk << " defender " << bk << " pawn " << pawn << " turn "
                        << turn;
                }
            }
        }
    }
    EXPECT_GT(recognised, 0);
}

}  // namespace
