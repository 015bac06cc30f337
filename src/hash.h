// Position keys: XOR sums over the PolyGlot Random64 table, so position_key
// is the PolyGlot book key.
#pragma once

#include <cassert>
#include <cstdint>

#include "board.h"

constexpr int32_t hash_random64_count = 781;
constexpr int32_t hash_castle_index = 768;
constexpr int32_t hash_ep_index = 772;
constexpr int32_t hash_turn_index = 780;

extern const uint64_t hash_random64[hash_random64_count];
// By castle_rights value.
extern uint64_t hash_castling_keys[16];

void hash_init();
uint64_t hash_key(const board_t* board);
uint64_t hash_pawn_layout_key(const board_t* board);
uint64_t hash_composition_key(const board_t* board);

inline uint64_t hash_ep_key(int32_t square) {
    return hash_random64[hash_castle_index + (square & 15)];
}
inline uint64_t hash_turn_key() {
    return hash_random64[hash_turn_index];
}
inline uint64_t hash_piece_key(int32_t kind12, int32_t sq64) {
    assert(kind12 >= 0 && kind12 < 12 && sq64 >= 0 && sq64 < 64);
    return hash_random64[64 * (kind12 ^ 1) + sq64];
}
// The i-th man of a kind (i counted from 0).
inline uint64_t hash_composition_entry(int32_t kind12, int32_t index) {
    assert(kind12 >= 0 && kind12 < 12 && index >= 0 && index < 16);
    return hash_random64[16 * kind12 + index];
}
