// 16-bit move codes and their UCI text.
#pragma once

#include <cassert>
#include <cstdint>

#include "square.h"

// Bits 0-5 destination sq64, 6-11 origin sq64, 12-13 promotion index, 14-15 kind.
using move_code_t = uint16_t;

constexpr move_code_t no_move = 0;
constexpr move_code_t null_move_code = 11;

constexpr int32_t move_kind_normal = 0;
constexpr int32_t move_kind_castle = 0x4000;
constexpr int32_t move_kind_promotion = 0x8000;
constexpr int32_t move_kind_en_passant = 0xC000;
constexpr int32_t move_kind_mask = 0xC000;

constexpr int32_t promo_knight = 0, promo_bishop = 1, promo_rook = 2, promo_queen = 3;
// Promotion kind bits with the index of each piece.
constexpr int32_t move_promote_queen = 0xB000;
constexpr int32_t move_promote_knight = 0x8000;
constexpr int32_t move_promote_rook = 0xA000;
constexpr int32_t move_promote_bishop = 0x9000;

// Room that move_to_string always needs.
constexpr int32_t move_string_size = 6;

constexpr int32_t move_to64(int32_t move) {
    return move & 63;
}
constexpr int32_t move_from64(int32_t move) {
    return (move >> 6) & 63;
}
constexpr int32_t move_promo_index(int32_t move) {
    return (move >> 12) & 3;
}
constexpr int32_t move_kind(int32_t move) {
    return move & move_kind_mask;
}
constexpr bool move_is_promotion(int32_t move) {
    return move_kind(move) == move_kind_promotion;
}
constexpr bool move_is_castle(int32_t move) {
    return move_kind(move) == move_kind_castle;
}
constexpr bool move_is_en_passant(int32_t move) {
    return move_kind(move) == move_kind_en_passant;
}

inline int32_t move_from(int32_t move) {
    return square_by_sq64[move_from64(move)];
}
inline int32_t move_to(int32_t move) {
    return square_by_sq64[move_to64(move)];
}

// From board squares; kind_bits is a move kind, or promotion kind | index << 12.
inline move_code_t move_make(int32_t from, int32_t to, int32_t kind_bits = 0) {
    assert(square_is_ok(from) && square_is_ok(to));
    return static_cast<move_code_t>((sq64_by_square[from] << 6) | sq64_by_square[to] | kind_bits);
}

bool move_to_string(move_code_t move, char* text, int size);
int move_promote(move_code_t move);
