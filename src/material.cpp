/*
 * Turns a board's piece counts into one summary record. material_comp_info copies the counts into
 * a side_counts_t for each colour; the pair of signatures then picks the ending code, while flags
 * and scale factors are worked out once per side with the roles swapped. Scores are White minus
 * Black. The result depends on the counts alone and not on where the men stand, so one record
 * serves every board with the same counts. The caches are only set up and cleared here; the
 * computation does not touch them.
 */
#include "material.h"

#include <cassert>
#include <cstring>

material_cache_t material_cache[max_threads];

// A cache that already holds an entry array keeps its count and mask, so running this again after
// material_alloc does not cut off the entries. The others get a size of zero.
void material_init() {
    for (int thread = 0; thread < max_threads; thread++) {
        material_cache_t* cache = &material_cache[thread];
        if (cache->entries != nullptr) continue;
        cache->entry_count = 0;
        cache->index_mask = 0;
    }
}

void material_alloc() {
    for (int thread = 0; thread < max_threads; thread++)
        summary_cache_alloc(&material_cache[thread], material_cache_entries);
}

void material_clear(int thread) {
    summary_cache_clear(&material_cache[thread]);
}

namespace {

// Material values, opening and endgame.
constexpr int32_t pawn_opening = 80, pawn_endgame = 90;
constexpr int32_t knight_opening = 315, knight_endgame = 300;
constexpr int32_t bishop_opening = 325, bishop_endgame = 325;
constexpr int32_t rook_opening = 500, rook_endgame = 500;
constexpr int32_t queen_opening = 975, queen_endgame = 950;
// Pieces against pawns: the side with more piece value and fewer pawns.
constexpr int32_t piece_trade_bonus = 30;
constexpr int32_t bishop_pair_opening = 50, bishop_pair_endgame = 60;
// Phase units of all pieces: knights and bishops 1, rooks 2, queens 4.
constexpr int32_t phase_total = 24;

// A side's men, as far as the ending table tells them apart.
enum men_signature : int32_t {
    men_nothing,
    men_p,
    men_n,
    men_b,
    men_r,
    men_q,
    men_bp,
    men_np,
    men_rp,
    // Sets with no name of their own, such as queen and pawn or two pawns. No row of the ending
    // table uses it, so it leads to ending_none.
    men_other,
    men_signature_count
};

// Kings are left out. material_comp_info fills this with a braced list, so the order of the fields
// must match the order there.
struct side_counts_t {
    int32_t pawns, knights, bishops, rooks, queens;
};

int32_t side_men(const side_counts_t& side) {
    return side.pawns + side.knights + side.bishops + side.rooks + side.queens;
}
int32_t side_minors(const side_counts_t& side) {
    return side.knights + side.bishops;
}
// The same units serve for the game phase and for comparing strength in scale_factor_of. A full
// set gives 2 + 2 + 2 * 2 + 4 = 12, and two of them make phase_total.
int32_t side_weight(const side_counts_t& side) {
    return side.knights + side.bishops + 2 * side.rooks + 4 * side.queens;
}
int32_t side_piece_value(const side_counts_t& side) {
    return knight_opening * side.knights + bishop_opening * side.bishops +
           rook_opening * side.rooks + queen_opening * side.queens;
}

men_signature side_signature(const side_counts_t& side) {
    const int32_t men = side_men(side);
    if (men == 0) return men_nothing;
    if (men == 1) {
        if (side.pawns == 1) return men_p;
        if (side.knights == 1) return men_n;
        if (side.bishops == 1) return men_b;
        if (side.rooks == 1) return men_r;
        return men_q;
    }
    if (men == 2 && side.pawns == 1) {
        if (side.bishops == 1) return men_bp;
        if (side.knights == 1) return men_np;
        if (side.rooks == 1) return men_rp;
    }
    return men_other;
}

int32_t ending_of(men_signature white, men_signature black) {
    struct ending_case_t {
        men_signature white, black;
        int32_t code;
    };
    static constexpr ending_case_t endings[] = {
        {men_nothing, men_nothing, ending_kk}, {men_b, men_nothing, ending_kbk},
        {men_nothing, men_b, ending_kkb},      {men_n, men_nothing, ending_knk},
        {men_nothing, men_n, ending_kkn},      {men_p, men_nothing, ending_kpk},
        {men_nothing, men_p, ending_kkp},      {men_q, men_q, ending_kqkq},
        {men_q, men_p, ending_kqkp},           {men_p, men_q, ending_kpkq},
        {men_r, men_r, ending_krkr},           {men_r, men_p, ending_krkp},
        {men_p, men_r, ending_kpkr},           {men_b, men_b, ending_kbkb},
        {men_b, men_p, ending_kbkp},           {men_p, men_b, ending_kpkb},
        {men_bp, men_nothing, ending_kbpk},    {men_nothing, men_bp, ending_kkbp},
        {men_n, men_n, ending_knkn},           {men_n, men_p, ending_knkp},
        {men_p, men_n, ending_kpkn},           {men_np, men_nothing, ending_knpk},
        {men_nothing, men_np, ending_kknp},    {men_rp, men_r, ending_krpkr},
        {men_r, men_rp, ending_krkrp},         {men_bp, men_b, ending_kbpkb},
        {men_b, men_bp, ending_kbkbp},
    };
    // The pairs are ordered, White first, and none occurs twice, so the first match is the only
    // one. A lone bishop for White gives ending_kbk, for Black ending_kkb.
    for (const ending_case_t& ending : endings) {
        if (ending.white == white && ending.black == black) return ending.code;
    }
    return ending_none;
}

uint8_t side_flags_of(const side_counts_t& own, const side_counts_t& other) {
    uint8_t flags = 0;
    const bool other_has_piece = side_men(other) > other.pawns;
    if (own.pawns > 0 && own.knights == 0 && own.rooks == 0 && own.queens == 0) {
        flags |= side_bishops_pawns;
        if (own.bishops <= 1 && other_has_piece) flags |= side_single_bishop;
    }
    if (own.knights == 1 && own.pawns == 1 && side_men(own) == 2 && other_has_piece)
        flags |= side_knight_pawn;
    // Looks at the enemy's men, not the side's own: a queen and at least one more piece, as the
    // queen is one of the two.
    if (other.queens >= 1 && side_men(other) - other.pawns >= 2) flags |= side_king_safety;
    return flags;
}

// How much of a score in its favour the side can expect to convert, in sixteenths.
uint8_t scale_factor_of(const side_counts_t& own, const side_counts_t& other) {
    const int32_t own_weight = side_weight(own);
    const int32_t other_weight = side_weight(other);
    const int32_t heavy = own.rooks + 2 * own.queens;
    // Pieces (pawns aside) of exactly two knights.
    const bool two_knights = own.knights == 2 && own_weight == 2;
    // The first case that fits decides, so the exact piece sets must stay above the general test
    // on the weight lead.
    if (own.pawns == 0) {
        if (own_weight == 1) return 0;
        // Two knights against a bare king get 0, but 1 if the enemy has pawns and no pieces.
        if (own_weight == 2 && two_knights) return (other_weight == 0 && other.pawns > 0) ? 1 : 0;
        if (own_weight == 2 && own.bishops == 2 && side_men(own) == 2 && other_weight == 1 &&
            other.knights == 1) {
            return 8;
        }
        // Queen against rook leads by 4 - 2 = 2 and keeps its full score. Rook against bishop
        // leads by 2 - 1 = 1 with heavy at 1, so it gets 2 sixteenths.
        if (own_weight - other_weight >= 2) return scale_one;
        return heavy <= 2 ? 2 : scale_one;
    }
    if (own.pawns == 1) {
        if (side_minors(other) == 0 && other.rooks == 0) return scale_one;
        // The defence is counted without one piece, a minor if it has one and otherwise a rook, as
        // that piece can be given up for the last pawn. Rook and pawn against bishop and knight:
        // defence is 2 - 1 = 1, the lead is 1 and heavy is 1, so the factor is 8.
        const int32_t defence = side_minors(other) > 0 ? other_weight - 1 : other_weight - 2;
        if (own_weight == 1 || (own_weight == 2 && two_knights)) return 4;
        if (own_weight - defence >= 2) return scale_one;
        return heavy <= 2 ? 8 : scale_one;
    }
    return scale_one;
}

}  // namespace

void material_comp_info(material_summary_t* out, const board_t* board) {
    assert(out != nullptr && board != nullptr);
    const int32_t* count = board->kind_count;
    side_counts_t sides[2];
    for (int32_t colour = 0; colour < 2; colour++) {
        sides[colour] = {count[kind_white_pawn + colour], count[kind_white_knight + colour],
                         count[kind_white_bishop + colour], count[kind_white_rook + colour],
                         count[kind_white_queen + colour]};
    }
    const side_counts_t& white = sides[colour_white];
    const side_counts_t& black = sides[colour_black];

    // This also zeroes the slot fields, so code that keeps the result in a cache slot has to set
    // the key and the mark afterwards.
    std::memset(out, 0, sizeof(*out));

    const int32_t code = ending_of(side_signature(white), side_signature(black));
    out->ending_code = static_cast<uint8_t>(code);

    uint8_t ending_flags = 0;
    const bool heavy_or_pawn =
        white.pawns + black.pawns + white.rooks + black.rooks + white.queens + black.queens > 0;
    if (heavy_or_pawn) {
        if (code == ending_kpk || code == ending_kkp || code == ending_kbpk ||
            code == ending_kkbp) {
            ending_flags |= ending_try_recog;
        }
    } else if (side_minors(white) + side_minors(black) <= 1 || code == ending_kbkb) {
        ending_flags |= ending_try_recog;
    }
    const int32_t pawn_gap = white.pawns - black.pawns;
    // Counts cannot show on which square colours the bishops stand. The flag says only that each
    // side has one bishop and no other piece, with pawn numbers at most 2 apart.
    if (white.knights + white.rooks + white.queens + black.knights + black.rooks + black.queens ==
            0 &&
        white.bishops == 1 && black.bishops == 1 && pawn_gap >= -2 && pawn_gap <= 2) {
        ending_flags |= ending_opposite_bishops;
    }
    out->ending_flags = ending_flags;

    for (int32_t colour = 0; colour < 2; colour++) {
        out->side_flags[colour] = side_flags_of(sides[colour], sides[colour ^ 1]);
        out->scale_factor[colour] = scale_factor_of(sides[colour], sides[colour ^ 1]);
    }
    // Has to follow the loop, which gives each side 2 here, since neither leads and heavy is at
    // most 2.
    if (code == ending_kqkq || code == ending_krkr) out->scale_factor[0] = out->scale_factor[1] = 0;

    const int32_t phase_units = side_weight(white) + side_weight(black);
    // Promotions can push the units above 24, so the difference is held at 0. Adding half the
    // divisor rounds to nearest: with 5 units, 256 * 19 + 12 = 4876, and 4876 / 24 gives 203.
    const int32_t phase_left = phase_total - phase_units > 0 ? phase_total - phase_units : 0;
    out->game_phase =
        static_cast<int16_t>((game_phase_max * phase_left + phase_total / 2) / phase_total);

    const int32_t pawns = white.pawns - black.pawns, knights = white.knights - black.knights;
    const int32_t bishops = white.bishops - black.bishops, rooks = white.rooks - black.rooks;
    const int32_t queens = white.queens - black.queens;
    int32_t opening = pawn_opening * pawns + knight_opening * knights + bishop_opening * bishops +
                      rook_opening * rooks + queen_opening * queens;
    int32_t endgame = pawn_endgame * pawns + knight_endgame * knights + bishop_endgame * bishops +
                      rook_endgame * rooks + queen_endgame * queens;
    const int32_t white_value = side_piece_value(white), black_value = side_piece_value(black);
    // White's rook against bishop and pawn: 500 > 325 and 0 < 1, so the opening score is 500 - 325
    // - 80 + 30 = 125.
    if (white_value > black_value && white.pawns < black.pawns) {
        opening += piece_trade_bonus;
        endgame += piece_trade_bonus;
    } else if (black_value > white_value && black.pawns < white.pawns) {
        opening -= piece_trade_bonus;
        endgame -= piece_trade_bonus;
    }
    if (white.bishops >= 2) {
        opening += bishop_pair_opening;
        endgame += bishop_pair_endgame;
    }
    if (black.bishops >= 2) {
        opening -= bishop_pair_opening;
        endgame -= bishop_pair_endgame;
    }
    out->opening_score = static_cast<int16_t>(opening);
    out->endgame_score = static_cast<int16_t>(endgame);
}
