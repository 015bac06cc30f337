#include "list.h"

#include <cstdint>

// Below every score a move can get, so the insertion walk needs no bound test.
constexpr int16_t sort_sentinel = INT16_MIN;

void list_sort(move_list_t* list) {
    assert(list->count >= 0 && list->count <= move_list_limit);
    // Never reached by the generators or list_add; keeps the sentinel inside.
    if (list->count > move_list_limit) list->count = move_list_limit;
    uint16_t* moves = list->moves;
    int16_t* scores = list->scores;
    scores[list->count] = sort_sentinel;
    for (int32_t i = list->count - 2; i >= 0; i--) {
        const uint16_t move = moves[i];
        const int16_t score = scores[i];
        int32_t j = i;
        // Strictly greater only: equal scores keep their generation order.
        for (; scores[j + 1] > score; j++) {
            moves[j] = moves[j + 1];
            scores[j] = scores[j + 1];
        }
        moves[j] = move;
        scores[j] = score;
    }
}

void list_filter(move_list_t* list, board_t* board, bool (*test)(int move, board_t* board),
                 bool keep) {
    assert(list->count >= 0 && list->count <= move_list_capacity);
    int32_t kept = 0;
    for (int32_t i = 0; i < list->count; i++) {
        const uint16_t move = list->moves[i];
        if (test(move, board) == keep) {
            list->moves[kept] = move;
            list->scores[kept] = list->scores[i];
            kept++;
        }
    }
    list->count = kept;
}
