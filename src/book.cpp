#include "book.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "list.h"
#include "move_gen.h"
#include "util.h"

static FILE* book_stream = nullptr;
static int64_t book_entry_count = 0;  // meaningful only while book_stream is set

void book_init() {
    book_stream = nullptr;
    book_entry_count = 0;
}

void book_close() {
    if (book_stream == nullptr) return;
    if (std::fclose(book_stream) == EOF)
        my_fatal("book_close(): fclose(): %s\n", std::strerror(errno));
    book_stream = nullptr;
}

void book_open(const char* name) {
    // Opened without blocking and checked before use: a FIFO would hang the
    // engine and a directory opens but cannot be read. Neither is a book.
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return;
    }
    FILE* stream = fdopen(fd, "rb");
    if (stream == nullptr) {
        close(fd);
        return;
    }
    // Unbuffered, so every question reads the file as it is now: a book cut
    // short while open is seen as such, not answered from stale bytes.
    std::setvbuf(stream, nullptr, _IONBF, 0);
    book_stream = stream;
    if (fseeko(book_stream, 0, SEEK_END) != 0)
        my_fatal("book_open(): fseek(): %s\n", std::strerror(errno));
    const off_t length = ftello(book_stream);
    if (length == -1) my_fatal("book_open(): ftell(): %s\n", std::strerror(errno));
    book_entry_count = static_cast<int64_t>(length) / book_entry_size;
}

// Reads size bytes as one big-endian number. False when the file ends first:
// a book cut short while open is damaged, which costs only the book move.
static bool read_integer(FILE* stream, int32_t size, uint64_t* value) {
    uint64_t result = 0;
    for (int32_t i = 0; i < size; i++) {
        const int byte = std::getc(stream);
        if (byte == EOF) {
            if (std::ferror(stream))
                my_fatal("read_integer(): fgetc(): %s\n", std::strerror(errno));
            return false;
        }
        result = (result << 8) | static_cast<uint64_t>(byte);
    }
    *value = result;
    return true;
}

static bool read_entry(book_entry_t* entry, int64_t n) {
    if (fseeko(book_stream, static_cast<off_t>(n * book_entry_size), SEEK_SET) != 0)
        my_fatal("read_entry(): fseek(): %s\n", std::strerror(errno));
    uint64_t key, move, weight, learn_high, learn_low;
    if (!read_integer(book_stream, 8, &key) || !read_integer(book_stream, 2, &move) ||
        !read_integer(book_stream, 2, &weight) || !read_integer(book_stream, 2, &learn_high) ||
        !read_integer(book_stream, 2, &learn_low))
        return false;
    entry->key = key;
    entry->move = static_cast<uint16_t>(move);
    entry->weight = static_cast<uint16_t>(weight);
    entry->learn_high = static_cast<uint16_t>(learn_high);
    entry->learn_low = static_cast<uint16_t>(learn_low);
    return true;
}

// The first entry with key (book_entry_count when there is none) into *pos, by
// a lower-bound binary search. False when the book could not be read.
static bool find_pos(uint64_t key, int64_t* pos) {
    int64_t low = 0;
    int64_t high = book_entry_count - 1;
    book_entry_t entry;
    while (low < high) {
        const int64_t mid = (low + high) / 2;
        if (!read_entry(&entry, mid)) return false;
        if (key <= entry.key)
            high = mid;
        else
            low = mid + 1;
    }
    if (!read_entry(&entry, low)) return false;
    *pos = entry.key == key ? low : book_entry_count;
    return true;
}

// 0 .. sum - 1 from the engine's generator; a sum beyond its int range (a run
// of more than 32768 heavy entries) scales one draw the same way.
static uint64_t book_random(uint64_t sum) {
    if (sum <= static_cast<uint64_t>(INT32_MAX))
        return static_cast<uint64_t>(my_random(static_cast<int>(sum)));
    const double r = static_cast<double>(my_random(32768)) / 32768.0;
    return static_cast<uint64_t>(std::floor(r * static_cast<double>(sum)));
}

// The file writes castling as the king taking its own rook (e1h1, e1a1,
// e8h8, e8a8), the engine as the king's two-square move.
static bool book_castle_matches(int32_t book, move_code_t move) {
    if (!move_is_castle(move) || move_from64(book) != move_from64(move)) return false;
    const int32_t to = move_to64(move);
    const int32_t rook_file = (to & 7) == 6 ? 7 : 0;  // g-file: the h-rook
    return move_to64(book) == (to & ~7) + rook_file;
}

static bool book_move_matches(int32_t book, move_code_t move) {
    const int32_t promotion = (book >> 12) & 7;  // 0 none, 1 knight .. 4 queen
    if ((book & 0xFFF) == (move & 0xFFF)) {
        if (promotion == 0) return true;
        return move_is_promotion(move) && move_promo_index(move) == promotion - 1;
    }
    return promotion == 0 && book_castle_matches(book, move);
}

move_code_t book_move(board_t* board) {
    if (book_stream == nullptr || book_entry_count == 0) return no_move;
    const uint64_t key = board->position_key;
    int64_t pos;
    if (!find_pos(key, &pos) || pos >= book_entry_count) return no_move;

    // Every entry of the run draws one number against the running sum, so
    // each ends up chosen with probability weight / total and weight 0 never.
    // The sum is 64-bit so no run can overflow it.
    int32_t chosen = 0;
    uint64_t sum = 0;
    book_entry_t entry;
    for (; pos < book_entry_count; pos++) {
        if (!read_entry(&entry, pos)) return no_move;
        if (entry.key != key) break;
        sum += entry.weight;
        if (book_random(sum) < entry.weight) chosen = entry.move;
    }
    if (chosen == 0) return no_move;

    move_list_t list;
    gen_legal_moves(&list, board);
    for (int32_t i = 0; i < list.count; i++) {
        if (book_move_matches(chosen, list.moves[i])) return list.moves[i];
    }
    return no_move;
}
