// Static evaluation: colour and file symmetry, known draws, and the values
// that pin the formulas of the passed-pawn, pattern, piece and king terms.
#include "eval.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "attack.h"
#include "board.h"
#include "fen.h"
#include "hash.h"
#include "list.h"
#include "material.h"
#include "move_do.h"
#include "move_gen.h"
#include "pawn.h"
#include "piece.h"
#include "pst.h"
#include "square.h"
#include "test_support.h"
#include "util.h"
#include "value.h"
#include "vector.h"

namespace {

// The widest window used as a matter of course. A score read through it is the reference for the
// narrow windows, which are placed around it.
constexpr int full_alpha = -32767;
constexpr int full_beta = 32767;

// SetUp runs once, after main has started and before the first test. The tests may therefore set
// up boards and evaluate without preparing anything, while code that runs during static
// initialisation must not, because the tables are not filled yet.
class EvalEnvironment : public ::testing::Environment {
   public:
    void SetUp() override {
        util_init();
        test_eval_tables_init();
    }
};

// The variable exists so that the call happens while the program loads, before the tests are run.
// The test framework takes ownership of the object, so nothing here deletes it.
const ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new EvalEnvironment);

// Hands out four static boards in turn, so the caller frees nothing, but a board lasts only until
// the fourth later call: the calls numbered 0 and 4 both get boards[0]. The counter is not
// guarded, so this belongs to single-threaded tests; random_games() allocates its own board
// instead.
board_t* make_board(const std::string& fen) {
    static board_t boards[4];
    static int next = 0;
    board_t* board = &boards[next++ & 3];
    board_from_fen(board, fen.c_str());
    return board;
}

// The result is from the view of the side to move, and the last argument picks the set of caches,
// here number 0. The board is taken from the ring in make_board() and cannot be reached
// afterwards.
int eval_full(const std::string& fen) {
    return eval(make_board(fen), full_alpha, full_beta, 0);
}

// FEN text of a board, for failure messages.
std::string board_to_fen(const board_t* board) {
    std::string fen;
    for (int rank = 7; rank >= 0; rank--) {
        // Length of the current run of empty squares. It is written out before the next man and at
        // the end of the rank, and a run of zero writes nothing, since a FEN has no digit 0.
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            const int piece = board->content[square_make(file, rank)];
            if (piece == content_empty) {
                empty++;
                continue;
            }
            if (empty != 0) fen += char('0' + empty);
            empty = 0;
            fen += piece_letters[kind12_by_piece[piece]];
        }
        if (empty != 0) fen += char('0' + empty);
        if (rank != 0) fen += '/';
    }
    fen += board->side_to_move == 0 ? " w " : " b ";
    const char* letters = "KQkq";
    std::string castle;
    // Bits 0 and 1 are white's two rights, bits 2 and 3 black's. A value of 9 (binary 1001) gives
    // "Kq", and no bit at all gives the dash below.
    for (int bit = 0; bit < 4; bit++) {
        if (board->castle_rights & (1 << bit)) castle += letters[bit];
    }
    fen += castle.empty() ? "-" : castle;
    fen += ' ';
    // Square 0 stands for "none" here, as it does in the piece lists.
    if (board->ep_target == 0) {
        fen += '-';
    } else {
        fen += char('a' + square_file(board->ep_target));
        fen += char('1' + square_rank(board->ep_target));
    }
    // The two counters are fixed text, so a position set up again from a failure message starts
    // with a half-move clock of 0, whatever the board's clock was.
    return fen + " 0 1";
}

// The board turned over (ranks flipped, colours swapped) or reflected a..h,
// record and all: the piece lists keep their order, so that exchanges among
// equal men are played out in the mirrored order too.
void mirror_board(board_t* dst, const board_t* src, bool files) {
    // A square keeps its file in the low four bits and its rank in the high four. The exclusive or
    // turns the chosen half n into 15 - n, 5 into 10 for example, so the same flip applied twice
    // gives the square back. Playing squares land on playing squares because the board lies
    // centred in the 16 by 16 grid.
    const int32_t flip = files ? 0x0F : 0xF0;
    // The copy brings over whatever is not rewritten below, such as the off-board cells and the
    // half-move clock. From here on squares are read from src and written to dst, so the two must
    // be different boards.
    board_copy(dst, src);
    for (int32_t square = 0; square < 256; square++) {
        int32_t piece = src->content[square];
        if (!square_is_ok(square)) continue;
        // The twelve kinds come in pairs that differ in the lowest bit, the colour, so ^ 1 turns a
        // white man into the same black man. An empty square has no kind and stays as it is.
        if (!files && piece != content_empty) piece = piece_by_kind12[kind12_by_piece[piece] ^ 1];
        dst->content[square ^ flip] = piece;
        // The slot number moves along unchanged. That fits the lists below, which are copied index
        // by index: the man at entry i is still at entry i.
        dst->slot[square ^ flip] = src->slot[square];
    }
    for (int colour = 0; colour < 2; colour++) {
        const int to = files ? colour : colour ^ 1;
        for (int i = 0; i < 32; i++) {
            const int32_t square = src->piece_list[colour][i];
            // A 0 marks an unused entry and must remain 0. Flipped, it would become 0xF0 and be
            // taken for a square.
            dst->piece_list[to][i] = square == 0 ? 0 : square ^ flip;
        }
        for (int i = 0; i < 16; i++) {
            const int32_t square = src->pawn_list[colour][i];
            dst->pawn_list[to][i] = square == 0 ? 0 : square ^ flip;
        }
        dst->piece_list_len[to] = src->piece_list_len[colour];
        dst->pawn_list_len[to] = src->pawn_list_len[colour];
        // A file mirror moves the bits to column 15 - column; a colour flip moves them to the
        // other colour. The bits themselves are not turned even when the ranks are, which is right
        // because they count ranks from each colour's own side.
        for (int column = 0; column < 16; column++) {
            dst->pawn_rank_bits[to][column ^ (files ? 15 : 0)] =
                src->pawn_rank_bits[colour][column];
        }
    }
    for (int kind = 0; kind < 12; kind++)
        dst->kind_count[files ? kind : kind ^ 1] = src->kind_count[kind];
    if (!files) {
        dst->side_to_move = src->side_to_move ^ 1;
        // Swaps the two pairs of bits. White with both rights and black with the king's side is 7
        // (0111); it becomes (3 << 2) | 1 = 13 (1101), white with the king's side and black with
        // both.
        dst->castle_rights = ((src->castle_rights & 3) << 2) | ((src->castle_rights >> 2) & 3);
    } else {
        // After a file mirror a king from the e-file stands on the d-file, where no castling right
        // can apply. Callers pass boards without rights, so nothing that counts in the score is
        // lost.
        dst->castle_rights = 0;
    }
    dst->ep_target = src->ep_target == 0 ? 0 : src->ep_target ^ flip;
    dst->material_change_square = 0;
    dst->last_mover = 0;
    // The piece-square sums are built again from the mirrored squares rather than derived from the
    // old sums, so the comparison also covers the symmetry of the table itself.
    dst->pst_opening = 0;
    dst->pst_endgame = 0;
    for (int32_t square = 0; square < 256; square++) {
        const int32_t piece = dst->content[square];
        if (!square_is_ok(square) || piece == content_empty) continue;
        dst->pst_opening +=
            pst_value(kind12_by_piece[piece], sq64_by_square[square], phase_opening);
        dst->pst_endgame +=
            pst_value(kind12_by_piece[piece], sq64_by_square[square], phase_endgame);
    }
    // The keys come last because they are computed from the finished record. With the keys copied
    // from src, the mirror would pass for the source position, and a cached summary of the wrong
    // board could answer for it.
    dst->position_key = hash_key(dst);
    dst->pawn_layout_key = hash_pawn_layout_key(dst);
    dst->composition_key = hash_composition_key(dst);
    // A failure here returns from this function only. The loops that lead here look at
    // HasFatalFailure() to stop.
    ASSERT_TRUE(board_is_ok(dst));
}

// Every window the search may pass: the full one and narrow ones that make the
// early exit fire on either side.
void expect_mirror_equal(board_t* board, std::mt19937& random, bool files) {
    // One record shared by all calls, so this check is for one thread at a time.
    static board_t mirror;
    mirror_board(&mirror, board, files);
    // The two scores are compared without a change of sign: a colour flip also hands the move to
    // the other side, and the score is from the mover's view.
    const int full = eval(board, full_alpha, full_beta, 0);
    ASSERT_EQ(full, eval(&mirror, full_alpha, full_beta, 0)) << board_to_fen(board);
    for (int trial = 0; trial < 3; trial++) {
        // Alpha lies from 600 below the full score to 600 above it, and beta 1 to 3 higher. With a
        // full score of 20 and a draw of 0, the window starts at -580 and the score is far above
        // it; with a draw of 1200 it starts at 620 and the score is far below. A narrow result may
        // differ from the full one; what must hold is that both boards give the same.
        const int alpha = full + static_cast<int>(random() % 1201) - 600;
        const int beta = alpha + 1 + static_cast<int>(random() % 3);
        ASSERT_EQ(eval(board, alpha, beta, 0), eval(&mirror, alpha, beta, 0))
            << board_to_fen(board) << " window " << alpha << " " << beta;
    }
}

// Plays random legal games and checks every position reached; each call has a
// board of its own, so threads may play at once.
template <typename Check>
void random_games(const std::vector<std::string>& starts, int games, int plies, uint32_t seed,
                  Check check) {
    // The checks draw from this same generator, so a check that takes random numbers changes the
    // moves chosen after it. Runs with the same seed repeat the same games only if their checks
    // draw alike.
    std::mt19937 random(seed);
    std::unique_ptr<board_t> board_record(new board_t);
    board_t* board = board_record.get();
    for (int game = 0; game < games; game++) {
        // The starts are used in rotation: 40 games over five starts play each of them eight
        // times.
        board_from_fen(board, starts[game % starts.size()].c_str());
        for (int ply = 0; ply < plies; ply++) {
            // The check comes before the move list, so a position without a legal move, mate or
            // stalemate, is checked as well before the game ends.
            check(board, random);
            // A fatal assertion inside the check leaves only the check. Without this line the
            // games would go on and repeat the failure at every ply.
            if (::testing::Test::HasFatalFailure()) return;
            move_list_t list;
            gen_legal_moves(&list, board);
            // An empty list must end the game before the remainder below, which would otherwise
            // divide by zero. A clock of 100 half-moves is the fifty-move limit.
            if (list.count == 0 || board->halfmove_clock >= 100) break;
            // move_do() needs a record to fill, but games run forward only, so it is dropped after
            // each move.
            undo_record_t undo;
            move_do(board, list.moves[random() % list.count], &undo);
        }
    }
}

// Between them the starts cover full castling rights, rights for white alone, none at all with
// both kings castled long, and a pure pawn ending. The last two have no rights from the first ply,
// so the file-mirror test has positions to check at once.
const std::vector<std::string> game_starts = {
    start_position_fen,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n2n2/2pp4/3P4/2PBPN2/PP1N1PPP/R2QK2R w KQ - 0 9",
    "2kr3r/ppq2ppp/2n1bn2/2b1p3/4P3/2NB1N2/PPPQ1PPP/2KR3R w - - 0 12",
    "8/5pk1/6p1/3P4/1p6/1P3KP1/8/8 w - - 0 40",
};

// Random men crowded around both kings: queen and rook attacks from every
// side, checks included, the side not to move never in check.
std::string random_king_attack(std::mt19937& random) {
    // Draws whole positions until one is usable. A rejected one is dropped completely and the
    // generator simply runs on, so the outcome still depends on the seed alone.
    while (true) {
        // Plain 0 means an empty square here. It is later copied into cells and compared with
        // content_empty, so the two have to be the same value.
        int content[64] = {};
        // Puts a man on a free square, within three files and ranks of `near`, or anywhere when
        // `near` is negative. It gives up silently after 50 tries, so a position can have fewer
        // men than were asked for.
        auto place = [&](int piece, int near) {
            for (int tries = 0; tries < 50; tries++) {
                int sq64;
                if (near >= 0) {
                    // The remainder minus 3 gives a shift of -3 to 3. Near g1 (file 6) a shift of
                    // 2 gives file 8, off the board, and that try is used up; file and rank must
                    // be tested before they are joined, or the square would wrap into the next
                    // rank.
                    int file = (near & 7) + static_cast<int>(random() % 7) - 3;
                    int rank = (near >> 3) + static_cast<int>(random() % 7) - 3;
                    if (file < 0 || file > 7 || rank < 0 || rank > 7) continue;
                    sq64 = rank * 8 + file;
                } else {
                    sq64 = static_cast<int>(random() % 64);
                }
                if (content[sq64] != 0) continue;
                // A pawn cannot stand on the first or last rank, which are the numbers 0 to 7 and
                // 56 to 63.
                if ((piece == white_pawn || piece == black_pawn) && (sq64 < 8 || sq64 >= 56))
                    continue;
                content[sq64] = piece;
                return;
            }
        };
        const int white_king_sq = static_cast<int>(random() % 64);
        int black_king_sq = static_cast<int>(random() % 64);
        if (black_king_sq == white_king_sq) continue;
        int dr = (black_king_sq >> 3) - (white_king_sq >> 3),
            df = (black_king_sq & 7) - (white_king_sq & 7);
        // Kings on touching squares would attack each other, whoever is to move, so the draw
        // starts again.
        if (dr >= -1 && dr <= 1 && df >= -1 && df <= 1) continue;
        content[white_king_sq] = white_king;
        content[black_king_sq] = black_king;
        const int attackers[] = {white_queen,  black_queen,  white_rook,   black_rook,
                                 white_bishop, black_bishop, white_knight, black_knight};
        for (int piece : attackers) {
            // One or two queens of each colour, and none or one of the other pieces. With the six
            // pawns below and the king a side has at most twelve men, and a second queen is still
            // possible as a promoted pawn.
            int copies = static_cast<int>(random() % 2) +
                         (piece == white_queen || piece == black_queen ? 1 : 0);
            for (int i = 0; i < copies; i++) {
                const int target = piece_colour(piece) == 0 ? black_king_sq : white_king_sq;
                // Three out of four pieces are aimed at the enemy king's surroundings; the fourth
                // goes anywhere, so long lines and blocked ones occur too.
                place(piece, random() % 4 == 0 ? -1 : target);
            }
        }
        for (int i = 0; i < 6; i++) {
            // About half of the pawns are placed near their own king, where they form shelters of
            // irregular shape and stand in the way of attackers.
            place(white_pawn, random() % 2 ? white_king_sq : -1);
            place(black_pawn, random() % 2 ? black_king_sq : -1);
        }
        std::string fen;
        for (int rank = 7; rank >= 0; rank--) {
            int empty = 0;
            for (int file = 0; file < 8; file++) {
                int piece = content[rank * 8 + file];
                if (piece == 0) {
                    empty++;
                    continue;
                }
                if (empty != 0) fen += char('0' + empty);
                empty = 0;
                fen += piece_letters[kind12_by_piece[piece]];
            }
            if (empty != 0) fen += char('0' + empty);
            if (rank != 0) fen += '/';
        }
        // A colour to move whose opponent is not in check and that has at
        // most two checkers: the set-up refuses anything else and ends the process.
        int cells[256];
        // The cells around the 64 squares hold the off-board mark, which is not empty, so a walk
        // along a line stops at the edge without a test of its own.
        for (int& cell : cells) cell = content_off_board;
        for (int sq64 = 0; sq64 < 64; sq64++) cells[square_by_sq64[sq64]] = content[sq64];
        auto count_attackers = [&](int king_sq64, int colour) {
            const int king = square_by_sq64[king_sq64];
            int count = 0;
            for (int from = 0; from < 256; from++) {
                const int piece = cells[from];
                if (piece == content_empty || piece == content_off_board ||
                    piece_colour(piece) != colour)
                    continue;
                // The difference between two squares may be negative; the offset makes it an
                // index. The range is tested before the mask is read, as differences outside the
                // table would read past its ends.
                const int delta = king - from + delta_offset;
                if (delta < 0 || delta >= delta_count || (piece & attack_piece_mask[delta]) == 0)
                    continue;
                // The mask only says that such a man could reach the king on an empty board. The
                // walk then goes step by step from the man towards the king and counts him if the
                // first cell that is not empty is the king's. A man who arrives with his first
                // step is counted without any cell being looked at.
                const int step = attack_any_step[delta];
                int walk = from + step;
                while (walk != king && cells[walk] == content_empty) walk += step;
                if (walk == king) count++;
            }
            return count;
        };
        // A random side is tried first so that both colours get the move, then each side in turn.
        // If neither fits, the outer loop draws a new position.
        for (int side : {static_cast<int>(random() % 2), 0, 1}) {
            const int own_king = side == 0 ? white_king_sq : black_king_sq;
            const int other_king = side == 0 ? black_king_sq : white_king_sq;
            // The first call counts the mover's men that attack the other king, which must be
            // none; the second counts the checkers of the mover's own king. One or two are
            // allowed, so positions in check and in double check are part of the sample.
            if (count_attackers(other_king, side) == 0 &&
                count_attackers(own_king, side ^ 1) <= 2) {
                // No castling and no en passant square, which is what allows the file-mirror test
                // to use these positions without a filter.
                return fen + (side == 0 ? " w - - 0 1" : " b - - 0 1");
            }
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Symmetry
// ---------------------------------------------------------------------------

TEST(EvalMirror, ColourMirrorOfRandomGames) {
    random_games(game_starts, 40, 160, 12345, [](board_t* board, std::mt19937& random) {
        expect_mirror_equal(board, random, false);
    });
}

TEST(EvalMirror, ColourMirrorOfKingAttacks) {
    std::mt19937 random(777);
    for (int i = 0; i < 4000; i++) {
        // The board comes from the ring, while the mirror has a record of its own, so the two
        // cannot collide.
        board_t* board = make_board(random_king_attack(random));
        expect_mirror_equal(board, random, false);
        if (HasFatalFailure()) return;
    }
}

TEST(EvalMirror, FileMirrorWithoutCastlingRights) {
    random_games(game_starts, 40, 160, 99, [](board_t* board, std::mt19937& random) {
        // Positions with rights are passed over, but the game goes on, so they are picked up once
        // the rights are gone.
        if (board->castle_rights == 0) expect_mirror_equal(board, random, true);
    });
    std::mt19937 random(4242);
    for (int i = 0; i < 2000; i++) {
        board_t* board = make_board(random_king_attack(random));
        expect_mirror_equal(board, random, true);
        if (HasFatalFailure()) return;
    }
}

// Cached summaries give the same score as summaries computed afresh.
TEST(EvalCache, CachedScoreEqualsFreshScore) {
    random_games(game_starts, 10, 120, 2024, [](board_t* board, std::mt19937&) {
        // Cache set 0 is left filled from ply to ply, and successive positions often share pawns
        // or material, so this call can be served by stored summaries. Set 1 is emptied before
        // each use and has to compute them. An entry stored under too weak a key would show as a
        // difference.
        const int cached = eval(board, full_alpha, full_beta, 0);
        material_clear(1);
        pawn_clear(1);
        ASSERT_EQ(cached, eval(board, full_alpha, full_beta, 1)) << board_to_fen(board);
    });
}

// ---------------------------------------------------------------------------
// Draws
// ---------------------------------------------------------------------------

struct score_case_t {
    const char* name;
    const char* placement;  // the FEN up to the side to move
    bool draw;
};

// Scored 0 whichever side is to move; the controls beside them are not.
TEST(EvalDraw, KnownDrawsScoreZeroEitherSideToMove) {
    // Most draws are followed by a control that differs in little: a pawn more, the bishop on the
    // other colour, or a king nearer or farther. A rule that is too broad therefore fails as
    // surely as one that is missing.
    const score_case_t cases[] = {
        {"knight alone", "8/8/8/4k3/8/8/8/1N2K3", true},
        {"knight and pawn", "8/8/8/4k3/8/8/4P3/1N2K3", false},
        {"bishop alone", "8/8/8/4k3/8/8/8/2B1K3", true},
        {"two knights", "8/8/8/4k3/8/8/8/1N2KN2", true},
        {"two knights against a pawn", "8/8/8/4k3/4p3/8/8/1N2KN2", false},
        {"bishops of one colour", "5b2/8/8/4k3/8/8/8/2B1K3", true},
        {"two bishops", "8/8/8/4k3/8/8/8/2B1KB2", false},
        {"rook pawns, wrong bishop", "6k1/8/8/8/7P/3B4/7P/K7", true},
        {"rook pawns, right bishop", "6k1/8/8/4B3/7P/8/7P/K7", false},
        {"rook and pawn, king in front", "8/1k6/1P6/8/8/8/r7/4K2R", true},
        {"rook and pawn, king away", "8/8/1P6/8/8/5k2/r7/4K2R", false},
        {"queen against rook pawn", "8/PK6/8/8/8/8/7q/7k", true},
        {"queen against rook pawn, king near", "8/PK6/8/2k5/8/8/7q/8", false},
        {"rook against pawn", "K7/8/8/8/8/6k1/7p/3R4", true},
        {"rook against pawn, king near", "8/8/8/8/8/6k1/7p/3R3K", false},
    };
    for (const score_case_t& test : cases) {
        // The placement is completed with either side to move. A draw has to be exactly 0 both
        // times, so not even the bonus for the move may be left.
        for (const char* side : {" w - - 0 1", " b - - 0 1"}) {
            const std::string fen = std::string(test.placement) + side;
            const int score = eval_full(fen);
            if (test.draw) {
                EXPECT_EQ(score, 0) << test.name << ": " << fen;
            } else {
                EXPECT_NE(score, 0) << test.name << ": " << fen;
            }
        }
    }
}

// Expected factors for each side's winning chances: 0 means that this side's advantage counts for
// nothing, which need not hold for the other side.
struct draw_case_t {
    const char* name;
    const char* fen;
    int white_scale;  // -1: as the material summary gives it
    int black_scale;
};

// The scale entries eval_draw leaves, from the summaries' own factors.
TEST(EvalDraw, RulesLowerTheRightScaleEntries) {
    // Means that the entry must equal the factor found by material_comp_info(), whatever that is.
    // It is negative so that it cannot be confused with an expected factor of 0.
    constexpr int keep = -1;
    const draw_case_t cases[] = {
        {"rook pawns, wrong bishop", "6k1/8/8/8/7P/3B4/7P/K7 w - - 0 1", 0, keep},
        {"rook pawns, right bishop", "6k1/8/8/4B3/7P/8/7P/K7 w - - 0 1", keep, keep},
        {"king and pawn", "8/8/4k3/8/8/4P3/4K3/8 w - - 0 1", keep, keep},
        {"rook and pawn, king in front", "8/1k6/1P6/8/8/8/r7/4K2R b - - 0 1", 0, 0},
        {"rook and pawn, king on the corner, rook on the long side",
         "1k6/7r/1P6/8/8/8/8/3RK3 w - - 0 1", 0, 0},
        {"rook and pawn, king on the corner, rook on the short side",
         "1k6/r7/1P6/8/8/8/8/3RK3 w - - 0 1", keep, keep},
        {"rook against an h-pawn, white to move", "K7/8/8/8/8/6k1/7p/3R4 w - - 0 1", 0, 0},
        {"rook against an h-pawn, black to move", "K7/8/8/8/8/6k1/7p/3R4 b - - 0 1", 0, 0},
        // The king in the corner holds the rook pawn: black cannot win, white still can.
        {"rook against an h-pawn, king near", "8/8/8/8/8/6k1/7p/3R3K b - - 0 1", keep, 0},
        {"opposite bishops, bishop on the path", "7k/3b4/8/3P4/8/8/8/2B1K3 w - - 0 1", 0, 0},
        {"bishops of one colour, bishop on the path", "7k/8/3b4/3P4/8/8/8/2B1K3 w - - 0 1", keep,
         keep},
        {"bishop against pawn, bishop covers the path", "7k/8/8/3P4/b7/8/8/4K3 w - - 0 1", 0, 0},
        {"bishop against pawn, bishop behind its king", "8/8/8/1k1P4/b7/8/8/4K3 w - - 0 1", keep,
         keep},
        {"knight guards the b-pawn's square", "7k/8/nP6/8/8/8/8/4K3 w - - 0 1", 0, 0},
        {"knight guards the corner of an a-pawn", "7k/8/Pn6/8/8/8/8/4K3 w - - 0 1", keep, keep},
        {"knight and a-pawn, king in the corner", "k7/P7/8/8/8/8/8/4K1N1 w - - 0 1", 0, 0},
        {"knight and a-pawn, pawn behind", "k7/8/P7/8/8/8/8/4K1N1 w - - 0 1", keep, keep},
        {"queen against a7, defender far", "8/PK6/8/8/8/8/7q/7k b - - 0 1", 0, 0},
        {"queen against a7, defender near", "8/PK6/8/2k5/8/8/7q/8 b - - 0 1", keep, keep},
        {"black c-pawns, king in front, dark bishop", "5b1k/8/8/2p5/2p5/8/2K5/7N w - - 0 1", keep,
         0},
        {"black c-pawns, king in front, light bishop", "4b2k/8/8/2p5/2p5/8/2K5/7N w - - 0 1", keep,
         keep},
        {"knight and pawn, king in front", "4k3/8/4K3/8/8/4n3/4p3/7R w - - 0 1", keep, keep},
        {"knight and pawn against a piece, king in front", "8/8/8/3k4/8/4n3/4p3/4K2R w - - 0 1",
         keep, keep},
        {"knight and pawn, king in front of an unadvanced pawn",
         "8/8/8/3k4/4p3/4n3/8/4K2R w - - 0 1", keep, 0},
    };
    for (const draw_case_t& test : cases) {
        board_t* board = make_board(test.fen);
        material_summary_t material;
        pawn_summary_t pawns;
        material_comp_info(&material, board);
        pawn_comp_info(&pawns, board);
        // eval_draw() changes this copy; the factors in the summary stay as they were and serve as
        // the expected values for `keep`.
        int scale[2] = {material.scale_factor[0], material.scale_factor[1]};
        eval_draw(board, &material, &pawns, scale);
        EXPECT_EQ(scale[0], test.white_scale == keep ? material.scale_factor[0] : test.white_scale)
            << test.name;
        EXPECT_EQ(scale[1], test.black_scale == keep ? material.scale_factor[1] : test.black_scale)
            << test.name;
    }
}

// The list tests read at most five entries: a summary that names an ending
// the board does not hold leaves the scale alone and reads nothing stale.
TEST(EvalDraw, EndingCodeThatDoesNotFitTheBoardIsIgnored) {
    board_t* board = make_board(start_position_fen);
    material_summary_t material;
    pawn_summary_t pawns;
    material_comp_info(&material, board);
    pawn_comp_info(&pawns, board);
    // The loop relies on the ending codes being consecutive numbers from ending_kqkp to
    // ending_kbkbp. Each is forced onto the start position, whose many men fit none of these small
    // endings.
    for (int code = ending_kqkp; code <= ending_kbkbp; code++) {
        material.ending_code = static_cast<uint8_t>(code);
        int scale[2] = {16, 16};
        eval_draw(board, &material, &pawns, scale);
        EXPECT_EQ(scale[0], 16) << code;
        EXPECT_EQ(scale[1], 16) << code;
    }
}

TEST(EvalDraw, ListIsNormalisedForThePawnSide) {
    struct list_case_t {
        const char* fen;
        int colour;
        std::vector<int> squares;
    };
    // The order is the pawn side's king, its piece if there is one, its pawn, then the other king
    // and his piece. In the second case both halves of each square are mirrored: the king on g3
    // becomes b6, the pawn on h2 a7, the white king on a8 h1 and the rook on d1 e8.
    const list_case_t cases[] = {
        // White pawn on the b-file: unchanged.
        {"1k6/7r/1P6/8/8/8/8/3RK3 w - - 0 1",
         colour_white,
         {square_e1, square_d1, square_b6, square_b8, square_h7}},
        // Black pawn on h2: files and ranks mirrored, the pawn on a7.
        {"K7/8/8/8/8/6k1/7p/3R4 b - - 0 1",
         colour_black,
         {square_b6, square_a7, square_h1, square_e8}},
    };
    for (const list_case_t& test : cases) {
        int list[draw_list_size];
        draw_init_list(list, make_board(test.fen), test.colour);
        std::vector<int> got;
        // The list ends with a 0, which is no square; the loop has no other bound.
        for (int i = 0; list[i] != 0; i++) got.push_back(list[i]);
        EXPECT_EQ(got, test.squares) << test.fen;
    }
}

// ---------------------------------------------------------------------------
// Passed pawns
// ---------------------------------------------------------------------------

TEST(EvalPasser, OpeningValueByRow) {
    // The value starts at 12 and reaches 70 on the seventh rank. On the fifth the weight is 77 of
    // 256, as in the endgame cases below, which fits 12 + (58 * 77 + 128) / 256 = 29.
    const struct {
        const char* fen;
        int opening;
    } cases[] = {
        {"k7/8/8/8/8/8/4P3/K7 w - - 0 1", 12}, {"k7/8/8/8/8/4P3/8/K7 w - - 0 1", 12},
        {"k7/8/8/8/4P3/8/8/K7 w - - 0 1", 18}, {"k7/8/8/4P3/8/8/8/K7 w - - 0 1", 29},
        {"k7/8/4P3/8/8/8/8/K7 w - - 0 1", 47}, {"k7/4P3/8/8/8/8/8/K7 w - - 0 1", 70},
    };
    for (const auto& test : cases) {
        board_t* board = make_board(test.fen);
        pawn_summary_t pawns;
        // eval_passer() takes the passed pawns from this summary, so it has to be computed first.
        pawn_comp_info(&pawns, board);
        int opening = 0, endgame = 0;
        eval_passer(board, &pawns, &opening, &endgame);
        EXPECT_EQ(opening, test.opening) << test.fen;
    }
}

TEST(EvalPasser, EndgameValueFollowsTheRace) {
    // In the bracket each step of the enemy king from the square before the pawn adds 20, and each
    // step of the own king takes off 5. With the pawn on e5 that square is e6: a king on a8 is 4
    // steps away, giving 22 + (77 * (183 + 80 - 25) + 128) / 256 = 94; on b8 it is 3 steps away,
    // giving 22 + (77 * (183 + 60 - 25) + 128) / 256 = 88.
    const struct {
        const char* name;
        const char* fen;
        int endgame;
    } cases[] = {
        // Unstoppable: 22 + (77 * (918 + 20 * 4 - 5 * 5) + 128) / 256.
        {"king outside the square", "k7/8/8/4P3/8/8/8/K7 w - - 0 1", 315},
        // The tempo brings the king in: free push, 183.
        {"king inside the square by the tempo", "k7/8/8/4P3/8/8/8/K7 b - - 0 1", 94},
        {"king one file nearer", "1k6/8/8/4P3/8/8/8/K7 w - - 0 1", 88},
        // A knight that takes on the push square: 118, and no race against a piece.
        {"push square taken by a knight", "k2n4/8/8/4P3/8/8/8/K7 w - - 0 1", 74},
        // Escorted although its own king blocks it: 22 + 918 + 20 * 2.
        {"king on the promotion square", "3K4/3P1k2/8/8/8/8/8/8 w - - 0 1", 980},
        // A rook pawn behind its own king is never unstoppable: 22 + 118 + 20 * 2.
        {"rook pawn under its king", "K7/P1k5/8/8/8/8/8/8 w - - 0 1", 180},
    };
    for (const auto& test : cases) {
        board_t* board = make_board(test.fen);
        pawn_summary_t pawns;
        pawn_comp_info(&pawns, board);
        int opening = 0, endgame = 0;
        eval_passer(board, &pawns, &opening, &endgame);
        EXPECT_EQ(endgame, test.endgame) << test.name;
    }
}

// ---------------------------------------------------------------------------
// Patterns and pieces
// ---------------------------------------------------------------------------

struct term_case_t {
    // Both values are white's minus black's, so a fault in black's camp counts as positive.
    const char* name;
    const char* fen;
    int opening;
    int endgame;
};

TEST(EvalPattern, FixedPlacements) {
    // Both bishops of the second case are shut in by the same pawns, yet the penalty of 100 is
    // taken once. The third case shows the sign: a trapped black bishop is worth 50 to white.
    const term_case_t cases[] = {
        {"start position", start_position_fen, 0, 0},
        {"trapped bishop counted once", "1B2k3/B1p5/1p6/8/8/8/8/4K3 w - - 0 1", -100, -100},
        {"black bishop trapped on h3", "4k3/8/8/8/6P1/7b/8/4K3 w - - 0 1", 50, 50},
        {"bishop behind a blocked d-pawn", "4k3/8/8/8/8/3n4/3P4/2B1K3 w - - 0 1", -55, 0},
        {"bishop behind a free d-pawn", "4k3/8/8/8/8/8/3P4/2B1K3 w - - 0 1", 0, 0},
        {"rook shut in by the king", "4k3/8/8/8/8/8/8/6KR w - - 0 1", -55, 0},
        {"king in the corner frees the rook", "4k3/8/8/8/8/8/8/6RK w - - 0 1", 0, 0},
        {"black rook shut in", "1kr5/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0},
        {"black rook on a8 shut in", "rk6/8/8/8/8/8/8/4K3 w - - 0 1", 55, 0},
    };
    for (const term_case_t& test : cases) {
        // The terms add to what they are given, so starting from 0 leaves the term under test
        // alone.
        int opening = 0, endgame = 0;
        eval_pattern(make_board(test.fen), &opening, &endgame);
        EXPECT_EQ(opening, test.opening) << test.name;
        EXPECT_EQ(endgame, test.endgame) << test.name;
    }
}

TEST(EvalPiece, ActivityValues) {
    // Knight mobility is 5 points for each square above four. From d5 all eight squares count, 5 *
    // (8 - 4) = 20; in the corner both targets are covered by black pawns, so 5 * (0 - 4) = -20.
    // Pawns on a2 and h2 do not guard d5, which leaves 22 of the outpost's 46.
    const term_case_t cases[] = {
        {"start position", start_position_fen, 0, 0},
        // Mobility 4 (20), two guarding pawns (2 * 12), one invader (2).
        {"knight outpost", "4k3/8/8/3N4/2P1P3/8/8/4K3 w - - 0 1", 46, 20},
        {"knight without guards", "4k3/8/8/3N4/8/8/P6P/4K3 w - - 0 1", 22, 20},
        {"knight with every target covered", "4k3/8/8/8/2p5/3p4/8/N3K3 w - - 0 1", -20, -20},
        {"rook behind its own pawn", "7k/8/8/8/8/8/P7/R6K w - - 0 1", -13, -14},
        // Mobility 7, open file, seventh rank with the king on the back rank, one invader.
        {"rook on the seventh", "4k3/3R4/8/8/8/8/8/4K3 w - - 0 1", 54, 78},
        {"rook on the seventh without target", "8/3R4/4k3/8/8/8/8/4K3 w - - 0 1", 29, 38},
    };
    for (const term_case_t& test : cases) {
        board_t* board = make_board(test.fen);
        material_summary_t material;
        pawn_summary_t pawns;
        material_comp_info(&material, board);
        pawn_comp_info(&pawns, board);
        int opening = 0, endgame = 0;
        eval_piece(board, &material, &pawns, &opening, &endgame);
        EXPECT_EQ(opening, test.opening) << test.name;
        EXPECT_EQ(endgame, test.endgame) << test.name;
    }
}

// A rook on an open file bears on the enemy king only while the enemy's king
// is in danger at all.
TEST(EvalPiece, RookNearTheEnemyKingFile) {
    // The bonus depends on the distance in files: 24 on the king's own file, 14 on the next one, 0
    // three files away.
    const struct {
        const char* fen;
        int bonus;
    } cases[] = {
        {"3k4/8/8/8/8/8/8/3RK3 b - - 0 1", 24},
        {"4k3/8/8/8/8/8/8/3RK3 w - - 0 1", 14},
        {"6k1/8/8/8/8/8/8/3RK3 w - - 0 1", 0},
        {"3k4/3p4/8/8/8/8/3P4/3RK3 w - - 0 1", 0},  // own pawn on the file
    };
    for (const auto& test : cases) {
        board_t* board = make_board(test.fen);
        // Zeroed instead of computed, so no danger flag is set whatever the material. The first
        // call gives the activity without the bonus, the second, with black's flag alone, the
        // activity with it. Mobility and the rest cancel in the difference. The endgame sum runs
        // through both calls and is not read.
        material_summary_t material{};
        pawn_summary_t pawns;
        pawn_comp_info(&pawns, board);
        int quiet = 0, endgame = 0;
        eval_piece(board, &material, &pawns, &quiet, &endgame);
        material.side_flags[colour_black] = side_king_safety;
        int danger = 0;
        eval_piece(board, &material, &pawns, &danger, &endgame);
        EXPECT_EQ(danger - quiet, test.bonus) << test.fen;
    }
}

// ---------------------------------------------------------------------------
// King safety
// ---------------------------------------------------------------------------

TEST(EvalKing, ShelterStormAndAttackers) {
    // A lone attacker adds nothing to the shelter's 11; a queen together with a rook adds 60,
    // which makes 71. A knight on c1 cuts the rook's line and brings the value back to 11, while
    // one on e1, inside the king's zone, does not.
    const struct {
        const char* name;
        const char* fen;
        int danger;  // white's, added to the opening as its negation
    } cases[] = {
        {"perfect shelter", "6k1/8/8/8/8/8/5PPP/6K1 w - - 0 1", 11},
        {"no shelter", "6k1/8/8/8/8/8/8/6K1 w - - 0 1", 144},
        {"storm on the king's file", "6k1/8/8/8/6p1/8/5PPP/6K1 w - - 0 1", 67},
        {"castling to the better side", "4k3/8/8/8/8/8/3PPP2/4K3 w K - 0 1", 11},
        {"king on the rim uses two files", "7k/8/8/8/8/8/6PP/7K w - - 0 1", 11},
        {"lone attacker", "6k1/8/8/8/6q1/8/5PPP/6K1 w - - 0 1", 11},
        {"queen and rook", "6k1/8/8/8/6q1/8/5PPP/r5K1 w - - 0 1", 71},
        {"rook blocked on its way", "6k1/8/8/8/6q1/8/5PPP/r1N3K1 w - - 0 1", 11},
        {"man inside the zone does not block", "6k1/8/8/8/6q1/8/5PPP/r3N1K1 w - - 0 1", 71},
        {"queen beside the king", "4k3/8/8/8/8/8/3PPP1r/4Kq2 w - - 0 1", 71},
    };
    for (const auto& test : cases) {
        board_t* board = make_board(test.fen);
        material_summary_t material{};
        // White's king alone is marked as in danger. Black's king often stands without any shelter
        // in these positions, and with his flag set his own danger would enter the same sum.
        material.side_flags[colour_white] = side_king_safety;
        int opening = 0, endgame = 0;
        eval_king(board, &material, &opening, &endgame);
        EXPECT_EQ(opening, -test.danger) << test.name;
        EXPECT_EQ(endgame, 0) << test.name;
        // The colour-flipped board gives black the same danger.
        static board_t mirror_record;
        board_t* mirror = &mirror_record;
        mirror_board(mirror, board, false);
        // The endangered king is black's after the flip, so the flag has to change sides with him;
        // the same danger then counts for white, with a plus sign.
        material.side_flags[colour_white] = 0;
        material.side_flags[colour_black] = side_king_safety;
        opening = 0;
        eval_king(mirror, &material, &opening, &endgame);
        EXPECT_EQ(opening, test.danger) << test.name << " mirrored";
    }
}

TEST(EvalKing, NothingWithoutTheDangerFlag) {
    // A bare king facing queen and rook, where both shelter and attackers would count. The flag is
    // the one thing missing, so a result of 0 shows that it switches off the whole term.
    board_t* board = make_board("6k1/8/8/8/6q1/8/8/r5K1 w - - 0 1");
    material_summary_t material{};
    int opening = 0, endgame = 0;
    eval_king(board, &material, &opening, &endgame);
    EXPECT_EQ(opening, 0);
    EXPECT_EQ(endgame, 0);
}

// ---------------------------------------------------------------------------
// The core
// ---------------------------------------------------------------------------

// With three or fewer piece-list entries on a side the window never cuts the
// evaluation short.
// Every search thread evaluates at once, each through its own caches.
TEST(EvalConcurrency, ThreadsWithTheirOwnCachesAgree) {
    // The thread numbers 0 to 3 also choose the caches, so no two threads share one.
    constexpr int thread_total = 4;
    auto play = [](int thread, std::vector<int>* scores) {
        // Every run has the same seed and a check that draws no random numbers, so all of them
        // play the same games and the score lists can be compared entry by entry.
        random_games(game_starts, 8, 120, 31337, [&](board_t* board, std::mt19937&) {
            scores->push_back(eval(board, full_alpha, full_beta, thread));
        });
    };
    std::vector<int> alone;
    play(0, &alone);
    // Given its full size before any thread starts. Growing it later would move the inner vectors
    // while threads hold pointers to them.
    std::vector<std::vector<int>> scores(thread_total);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < thread_total; thread++) {
        // Set 0 still holds entries from the run made alone. Clearing the sets lets every thread
        // begin with empty caches and do the computing at the same time as the others.
        material_clear(thread);
        pawn_clear(thread);
    }
    for (int thread = 0; thread < thread_total; thread++)
        threads.emplace_back(play, thread, &scores[thread]);
    // All threads must be finished before their lists are read.
    for (std::thread& thread : threads) thread.join();
    for (int thread = 0; thread < thread_total; thread++)
        EXPECT_EQ(scores[thread], alone) << thread;
}

// The tables a second initialisation may rebuild keep their values.
TEST(EvalCore, InitTablesAreStable) {
    eval_init();
    const int white_gains[] = {0, 10, 18, 34, 66, 98, 130};
    const int black_gains[] = {0, 5, 17, 33, 65, 97, 129};
    int white_total = 0, black_total = 0, value_total = 0;
    for (int code = 0; code < 256; code++) {
        white_total += mobility_gain[colour_white][code];
        black_total += mobility_gain[colour_black][code];
        value_total += attacker_value[code];
    }
    // The totals catch stray entries that the checks by name would miss: seven codes with a gain
    // of 1 already make 7. Likewise knight 1, bishop 1, rook 2 and queen 4 make 8 for a colour and
    // 16 for both.
    EXPECT_EQ(white_total, 7);
    EXPECT_EQ(black_total, 7);
    for (int code : white_gains) EXPECT_EQ(mobility_gain[colour_white][code], 1) << code;
    for (int code : black_gains) EXPECT_EQ(mobility_gain[colour_black][code], 1) << code;
    EXPECT_EQ(attacker_value[white_knight], 1);
    EXPECT_EQ(attacker_value[black_bishop], 1);
    EXPECT_EQ(attacker_value[white_rook], 2);
    EXPECT_EQ(attacker_value[black_queen], 4);
    EXPECT_EQ(attacker_value[white_king], 0);
    EXPECT_EQ(value_total, 16);
}

TEST(EvalCore, NoEarlyExitWithFewPieces) {
    // Black has king, queen and rook beside his pawns in the first position, and a bare king in
    // the second. It is enough that one side is this small; white has his full set in the first.
    const char* fens[] = {
        "r3k3/pppq4/8/8/8/8/PPPPPPPP/RNBQKBNR w KQq - 0 1",
        "4k3/8/8/8/8/8/4P3/4K2R w K - 0 1",
    };
    for (const char* fen : fens) {
        board_t* board = make_board(fen);
        // The bounds are turned round: alpha is above every score and beta below, so any estimate
        // lies outside the window on both sides. An early exit would be taken here if it were
        // possible at all.
        EXPECT_EQ(eval(board, 32768, -32768, 0), eval(board, full_alpha, full_beta, 0)) << fen;
    }
}

// The terms of a full evaluation added up and blended, before any scaling.
int blended_terms(board_t* board) {
    material_summary_t material;
    pawn_summary_t pawns;
    material_comp_info(&material, board);
    pawn_comp_info(&pawns, board);
    int opening = material.opening_score + board->pst_opening + pawns.opening_score;
    int endgame = material.endgame_score + board->pst_endgame + pawns.endgame_score;
    // The sums count for white, so black's bonus for the move is subtracted. The result stays in
    // white's view and is not turned to the side to move.
    const int sign = board->side_to_move == colour_white ? 1 : -1;
    opening += sign * tempo_bonus_opening;
    endgame += sign * tempo_bonus_endgame;
    eval_pattern(board, &opening, &endgame);
    eval_passer(board, &pawns, &opening, &endgame);
    eval_piece(board, &material, &pawns, &opening, &endgame);
    eval_king(board, &material, &opening, &endgame);
    // Phase 0 takes the opening sum alone and game_phase_max the endgame sum alone; halfway, 100
    // and 40 give 70. The division comes once, after both products are added, because rounding
    // each part separately could differ by a point.
    return ((game_phase_max - material.game_phase) * opening + material.game_phase * endgame) /
           game_phase_max;
}

// Bishops on squares of different colours halve a full scale, never a smaller one.
TEST(EvalCore, OppositeBishopsScale) {
    // Scales are in sixteenths. In the last case the material already lowers white's factor to 4,
    // and the different bishop colours leave it there instead of halving it to 2.
    const struct {
        const char* name;
        const char* fen;
        int scale;
    } cases[] = {
        {"opposite bishops, two pawns up", "4k3/8/6b1/8/3P4/2P5/8/2B1K3 w - - 0 1", 8},
        {"bishops of one colour, two pawns up", "4k3/8/5b2/8/3P4/2P5/8/2B1K3 w - - 0 1", 16},
        {"opposite bishops, single pawn", "4k3/P7/8/8/3b4/8/8/4KB2 w - - 0 1", 4},
    };
    for (const auto& test : cases) {
        board_t* board = make_board(test.fen);
        const int blended = blended_terms(board);
        // A positive value means that white is ahead, so it is white's factor that applies. White
        // is to move in each case, so eval()'s view and the one used here agree without a change
        // of sign. With 0 every scale would pass.
        ASSERT_GT(blended, 0) << test.name;
        EXPECT_EQ(eval(board, full_alpha, full_beta, 0), blended * test.scale / scale_one)
            << test.name;
    }
}

TEST(EvalCore, StartPositionScoresTheTempo) {
    // Material, pawns, piece-square sums, patterns and activity all cancel;
    // the side to move keeps its bonus, blended at phase 0.
    EXPECT_EQ(eval_full(start_position_fen), tempo_bonus_opening);
    // The same position with black to move gives the same positive number: the bonus belongs to
    // the mover, and so does the point of view.
    EXPECT_EQ(eval_full("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"),
              tempo_bonus_opening);
}
