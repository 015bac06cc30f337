// Loading of the outside endgame-bitbase library and the probe of a position.
#pragma once

#include <cassert>
#include <cstdint>

#include "board.h"

// The library's two entry points, plain C functions.
using egbb_load_t = int32_t (*)(const char* directory, int32_t cache_bytes, int32_t mode);
using egbb_probe_t = int32_t (*)(int32_t side, int32_t white_king, int32_t black_king,
                                 int32_t piece1, int32_t square1, int32_t piece2, int32_t square2,
                                 int32_t piece3, int32_t square3);

constexpr int32_t egbb_no_result = 99999;    // the probe's "no answer"
constexpr int32_t egbb_score_bound = 29999;  // an answer beyond it either way is none
constexpr int32_t egbb_max_men = 5;          // kings included
constexpr int32_t egbb_cache_min_mb = 16;    // the announced range of "Bitbases Cache Size"
constexpr int32_t egbb_cache_max_mb = 1024;
constexpr int32_t egbb_path_size = 256;  // the library's path, terminator included
inline constexpr char egbb_library_name[] = "egbbdll.dll";
inline constexpr char egbb_default_path[] = "c:/egbb/";

extern void* egbb_library_handle;
extern egbb_probe_t egbb_probe_function;  // meaningful only while egbb_available
extern bool egbb_available;               // set by the callers of LoadEgbbLibrary
extern int32_t egbb_default_cache;        // megabytes; start-up turns it into bytes in place

// Releases any library held, then loads the one at directory followed directly
// by egbbdll.dll and starts it. 1 when loaded and started, 0 otherwise (then
// egbb_probe_function is null).
int32_t LoadEgbbLibrary(const char* directory, int32_t cache_bytes);

// "Bitbases Cache Size" as read (megabytes), clamped to its announced range,
// in bytes: what the reload passes to LoadEgbbLibrary.
int32_t egbb_cache_bytes(int32_t megabytes);

// The library's number of a piece code: white king 1 .. pawn 6, black 7 .. 12.
inline int32_t egbb_piece_code(int32_t piece) {
    assert(piece_is_ok(piece));
    const int32_t kind = kind12_by_piece[piece];
    return piece_colour(piece) == colour_white ? 6 - kind / 2 : 12 - kind / 2;
}

// Asks the library about board, which holds at most egbb_max_men men: the score
// for the side to move, within egbb_score_bound, or egbb_no_result. Only while
// egbb_available.
int32_t egbb_probe(const board_t* board);
