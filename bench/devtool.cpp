// devtool: the developer's command-line tool (perft, keys, exchange values,
// benchmarks). Not part of the engine.
#include "devtool.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "attack.h"
#include "eval.h"
#include "fen.h"
#include "hash.h"
#include "list.h"
#include "material.h"
#include "move.h"
#include "move_do.h"
#include "move_gen.h"
#include "move_legal.h"
#include "pawn.h"
#include "piece.h"
#include "pst.h"
#include "see.h"
#include "square.h"
#include "util.h"
#include "value.h"
#include "vector.h"

namespace {

// The table is a function-local static, built at the first call. A devtool_registration in another
// file can therefore add its command during static initialisation, whatever order the files are
// initialised in.
std::vector<devtool_command_t>& commands() {
    static std::vector<devtool_command_t> table;
    return table;
}

// Judges the shape alone, not legality: two squares and an optional promotion letter. "e2e4" and
// "e7e8q" pass, while the FEN fields "w", "-" and "e3" fail on length and "KQkq" fails because 'K'
// is no file letter.
bool looks_like_move(const char* word) {
    const size_t length = std::strlen(word);
    if (length != 4 && length != 5) return false;
    return word[0] >= 'a' && word[0] <= 'h' && word[1] >= '1' && word[1] <= '8' && word[2] >= 'a' &&
           word[2] <= 'h' && word[3] >= '1' && word[3] <= '8' &&
           (length == 4 || std::strchr("nbrq", word[4]));
}

// Each node's moves live in its own frame: no allocation in the move loop.
uint64_t perft(board_t* board, int32_t depth) {
    move_list_t list;
    gen_legal_moves(&list, board);
    // The legal moves of the last ply are the leaves, so they are counted without being played.
    // The recursion ends only here, so depth must be at least 1 on entry; perft_root keeps smaller
    // values out.
    if (depth == 1) return static_cast<uint64_t>(list.count);
    uint64_t leaves = 0;
    for (int32_t index = 0; index < list.count; index++) {
        const move_code_t move = list.moves[index];
        undo_record_t undo;
        move_do(board, move, &undo);
        leaves += perft(board, depth - 1);
        // The list was generated for this position, so the move has to be taken back before the
        // next one is played.
        move_undo(board, move, &undo);
    }
    return leaves;
}

uint64_t perft_root(board_t* board, int32_t depth, bool divide) {
    // The root itself is the one leaf of a tree of depth zero.
    if (depth <= 0) return 1;
    if (!divide) return perft(board, depth);
    move_list_t list;
    gen_legal_moves(&list, board);
    uint64_t leaves = 0;
    for (int32_t index = 0; index < list.count; index++) {
        const move_code_t move = list.moves[index];
        undo_record_t undo;
        move_do(board, move, &undo);
        // At depth 1 a root move is itself a leaf; calling perft with 0 would miss its end test.
        const uint64_t count = depth == 1 ? 1 : perft(board, depth - 1);
        move_undo(board, move, &undo);
        char text[move_string_size];
        move_to_string(move, text, sizeof text);
        std::printf("%s: %" PRIu64 "\n", text, count);
        leaves += count;
    }
    return leaves;
}

int run_perft(int argc, char** argv) {
    bool divide = false;
    std::vector<char*> words;
    // The flag is taken out wherever it stands, so it cannot end up in the FEN text joined from
    // the remaining words.
    for (int i = 0; i < argc; i++) {
        if (std::strcmp(argv[i], "--divide") == 0) {
            divide = true;
        } else {
            words.push_back(argv[i]);
        }
    }
    if (words.size() < 2) return 2;
    // A word that is no number reads as 0, for which perft_root returns 1.
    const int32_t depth = std::atoi(words[0]);
    board_t* board = new board_t{};
    int used = 0;
    // All words after the depth belong to the FEN, so the search for a move is off and the count
    // in used is not needed.
    devtool_board(board, static_cast<int>(words.size()) - 1, words.data() + 1, false, &used);
    std::printf("%" PRIu64 "\n", perft_root(board, depth, divide));
    delete board;
    return 0;
}

int run_key(int argc, char** argv) {
    if (argc < 1) return 2;
    board_t* board = new board_t{};
    int used = 0;
    devtool_board(board, argc, argv, true, &used);
    // The moves are the words devtool_board left over. For "startpos e2e4 e7e5" argc is 3 and used
    // becomes 1, so two moves are played from argv + 1 on.
    const bool ok = devtool_play(board, argc - used, argv + used);
    if (ok) std::printf("%016" PRIx64 "\n", board->position_key);
    delete board;
    return ok ? 0 : 1;
}

int run_see(int argc, char** argv) {
    if (argc < 2) return 2;
    board_t* board = new board_t{};
    int used = 0;
    // The last word is the move and all words before it are the FEN, so the split needs no test of
    // the words' shape.
    devtool_board(board, argc - 1, argv, false, &used);
    // The text is read against the position, so the board must be set up first.
    const move_code_t move = move_from_uci(board, argv[argc - 1]);
    int code = 0;
    if (move == no_move) {
        std::fprintf(stderr, "devtool: %s is no legal move here\n", argv[argc - 1]);
        code = 1;
    } else {
        std::printf("%d\n", see_move(move, board));
    }
    delete board;
    return code;
}

// The standard start position, and the second position of tests/data/perft.txt.
constexpr const char* bench_perft_fens[2] = {
    start_position_fen,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
};
// Paired by index with bench_perft_fens: the first position runs to depth 6, the second to depth
// 5.
constexpr int32_t bench_perft_depths[2] = {6, 5};

int run_bench_perft(int, char**) {
    board_t* board = new board_t{};
    for (int32_t index = 0; index < 2; index++) {
        board_from_fen(board, bench_perft_fens[index]);
        const double start = my_wall_seconds();
        const uint64_t leaves = perft_root(board, bench_perft_depths[index], false);
        const double seconds = my_wall_seconds() - start;
        std::printf("%s depth %d: %" PRIu64 " leaves, %.3f s, %.0f leaves/s\n",
                    bench_perft_fens[index], bench_perft_depths[index], leaves, seconds,
                    seconds > 0.0 ? leaves / seconds : 0.0);
    }
    delete board;
    return 0;
}

// The constructors run before main and fill commands(). A name with a space is matched by main as
// a two-word command.
const devtool_registration builtin[] = {
    {"perft", run_perft, "DEPTH FEN [--divide]: leaf count of the legal move tree"},
    {"key", run_key, "FEN [MOVES...]: position_key after the UCI moves"},
    {"see", run_see, "FEN MOVE: static exchange value of the move"},
    {"bench perft", run_bench_perft, ": perft speed on two fixed positions"},
};

void usage() {
    std::fprintf(stderr, "usage: devtool COMMAND ARGS...\n");
    for (const devtool_command_t& command : commands()) {
        std::fprintf(stderr, "  devtool %s %s\n", command.name, command.usage);
    }
}

}  // namespace

void devtool_register(const devtool_command_t& command) {
    commands().push_back(command);
}

// main runs this before any command, and a command may call it again at no cost because of the
// flag. The order matters: attack_init reads vector_king_distance while building its zone table,
// so vector_init has to come earlier.
void devtool_tables_init() {
    static bool done = false;
    if (done) return;
    done = true;
    square_init();
    piece_init();
    pawn_init_bit();
    value_init();
    vector_init();
    attack_init();
    move_do_init();
    hash_init();
    pst_init();
}

// Needs the tables of devtool_tables_init, which main has built by then. The flag keeps a second
// call from allocating the pawn and material caches again.
void devtool_eval_tables_init() {
    static bool done = false;
    if (done) return;
    done = true;
    pawn_init();
    pawn_alloc();
    material_init();
    material_alloc();
    eval_init();
}

void devtool_board(board_t* board, int argc, char** argv, bool stop_at_move, int* used) {
    int count = 0;
    std::string fen;
    // The first word is taken whatever it looks like, so with any arguments at all used is at
    // least 1. In "startpos e2e4" the loop takes "startpos" and stops at "e2e4".
    while (count < argc && !(stop_at_move && count > 0 && looks_like_move(argv[count]))) {
        if (!fen.empty()) fen += ' ';
        fen += argv[count++];
    }
    *used = count;
    board_from_fen(board, fen == "startpos" ? start_position_fen : fen.c_str());
}

bool devtool_play(board_t* board, int argc, char** argv) {
    for (int i = 0; i < argc; i++) {
        const move_code_t move = move_from_uci(board, argv[i]);
        if (move == no_move) {
            std::fprintf(stderr, "devtool: %s is no legal move here\n", argv[i]);
            return false;
        }
        // Trimming before each move keeps a long move list from filling key_history.
        board_trim_history(board);
        undo_record_t undo;
        // The undo record is dropped because the moves stay on the board. After a failure the
        // board still holds the moves played before the bad one.
        move_do(board, move, &undo);
    }
    return true;
}

int main(int argc, char** argv) {
    devtool_tables_init();
    // The longest match wins: "bench perft" before a plain "bench".
    const devtool_command_t* best = nullptr;
    int words = 0;
    for (const devtool_command_t& command : commands()) {
        const std::string name = command.name;
        const size_t space = name.find(' ');
        int need = 1;
        bool match = false;
        if (space == std::string::npos) {
            match = argc >= 2 && name == argv[1];
        } else {
            need = 2;
            match =
                argc >= 3 && name.substr(0, space) == argv[1] && name.substr(space + 1) == argv[2];
        }
        // The strict comparison keeps the first registered command when two of equal length match.
        if (match && need > words) {
            best = &command;
            words = need;
        }
    }
    if (best == nullptr) {
        usage();
        return 2;
    }
    // The command sees only what follows its own words. "devtool perft 5 startpos" has argc 4 and
    // words 1, so run gets 2 arguments starting at argv + 2.
    const int code = best->run(argc - 1 - words, argv + 1 + words);
    // Code 2 is how a command reports wrong arguments; the help is printed here for all of them.
    if (code == 2) usage();
    return code;
}
