// The opening book against PolyGlot files that the tests write themselves.

#include "book.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board.h"
#include "fen.h"
#include "hash.h"
#include "move.h"
#include "move_do.h"
#include "piece.h"
#include "square.h"
#include "test_support.h"
#include "util.h"

namespace fs = std::filesystem;

namespace {

struct entry_t {
    uint64_t key;
    uint16_t move;
    uint16_t weight;
};

// The file's move field from UCI-like text: "e1h1", "a7a8" + promotion digit
// (1 knight .. 4 queen) as a fifth character.
uint16_t book_code(const char* text) {
    const int32_t from = (text[1] - '1') * 8 + (text[0] - 'a');
    const int32_t to = (text[3] - '1') * 8 + (text[2] - 'a');
    const int32_t promotion = text[4] != '\0' ? text[4] - '0' : 0;
    return static_cast<uint16_t>(promotion << 12 | from << 6 | to);
}

void put_big_endian(std::string* bytes, uint64_t value, int32_t size) {
    for (int32_t i = size - 1; i >= 0; i--)
        bytes->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string entry_bytes(const entry_t& e) {
    std::string bytes;
    put_big_endian(&bytes, e.key, 8);
    put_big_endian(&bytes, e.move, 2);
    put_big_endian(&bytes, e.weight, 2);
    put_big_endian(&bytes, 0x01020304, 4);  // learn: read, never used
    return bytes;
}

uint64_t key_of(const char* fen) {
    board_t board;
    board_from_fen(&board, fen);
    return board.position_key;
}

class BookTest : public ::testing::Test {
   protected:
    static void SetUpTestSuite() {
        test_tables_init();
        book_init();
    }

    void SetUp() override {
        dir = fs::temp_directory_path() / ("velkor-book-" + std::to_string(getpid()));
        fs::create_directories(dir);
        path = (dir / "book.bin").string();
    }
    void TearDown() override {
        book_close();
        fs::remove_all(dir);
    }

    // Sorted by key as the format wants; entries of one key keep their order.
    void write_book(std::vector<entry_t> entries, const std::string& tail = "") {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const entry_t& a, const entry_t& b) { return a.key < b.key; });
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (const entry_t& e : entries) out << entry_bytes(e);
        out << tail;
    }

    // The book's answer for fen, from the book file at path.
    std::string ask(const char* fen) {
        board_t board;
        board_from_fen(&board, fen);
        book_close();
        book_open(path.c_str());
        const move_code_t move = book_move(&board);
        return move == no_move ? "" : move_text(move);
    }

    fs::path dir;
    std::string path;
};

const uint64_t start_key = 0x463B96181691FC9CULL;

TEST_F(BookTest, StartPositionKeyIsTheFormatsKey) {
    EXPECT_EQ(key_of(start_position_fen), start_key);
}

TEST_F(BookTest, SingleEntryGivesItsMoveAsAFullEngineMove) {
    write_book({{start_key, book_code("e2e4"), 1}});
    board_t board;
    board_from_fen(&board, start_position_fen);
    book_open(path.c_str());
    const move_code_t move = book_move(&board);
    EXPECT_EQ(move_text(move), "e2e4");
    EXPECT_EQ(move, move_make(sq64_to_square(12), sq64_to_square(28)));
    // Asked again, the open book answers the same.
    EXPECT_EQ(book_move(&board), move);
}

TEST_F(BookTest, FirstEntryOfTheKeysRunIsFound) {
    // Fillers below and above the key; only the first entry of the run can
    // win, so a search that lands inside the run gives nothing.
    const int32_t sizes[] = {0, 1, 2, 3, 7, 64, 1000};
    for (const int32_t below : sizes) {
        for (const int32_t above : {0, 1, 5, 333}) {
            std::vector<entry_t> entries;
            for (int32_t i = 0; i < below; i++)
                entries.push_back({start_key - 1 - i, book_code("a2a3"), 1});
            for (int32_t i = 0; i < above; i++)
                entries.push_back({start_key + 1 + i, book_code("a2a3"), 1});
            entries.push_back({start_key, book_code("g1f3"), 5});
            entries.push_back({start_key, book_code("e2e4"), 0});
            entries.push_back({start_key, book_code("d2d4"), 0});
            write_book(entries);
            EXPECT_EQ(ask(start_position_fen), "g1f3") << below << " below, " << above << " above";
        }
    }
}

TEST_F(BookTest, AbsentKeyGivesNoMove) {
    const std::vector<std::vector<entry_t>> books = {
        {{start_key - 1, book_code("e2e4"), 1}},
        {{start_key + 1, book_code("e2e4"), 1}},
        {{0, book_code("e2e4"), 1}, {1, book_code("e2e4"), 1}},
        {{~0ULL, book_code("e2e4"), 1}, {~0ULL - 1, book_code("e2e4"), 1}},
        {{start_key - 1, book_code("e2e4"), 1}, {start_key + 1, book_code("e2e4"), 1}},
    };
    for (size_t i = 0; i < books.size(); i++) {
        write_book(books[i]);
        EXPECT_EQ(ask(start_position_fen), "") << "book " << i;
    }
}

TEST_F(BookTest, WeightZeroNeverWins) {
    const struct {
        std::vector<entry_t> run;
        const char* expected;
    } cases[] = {
        {{{start_key, book_code("e2e4"), 0}}, ""},
        {{{start_key, book_code("e2e4"), 0}, {start_key, book_code("d2d4"), 0}}, ""},
        {{{start_key, book_code("e2e4"), 0}, {start_key, book_code("d2d4"), 1}}, "d2d4"},
        {{{start_key, book_code("d2d4"), 1}, {start_key, book_code("e2e4"), 0}}, "d2d4"},
        {{{start_key, book_code("e2e4"), 0},
          {start_key, book_code("d2d4"), 7},
          {start_key, book_code("c2c4"), 0}},
         "d2d4"},
    };
    for (const auto& c : cases) {
        write_book(c.run);
        for (unsigned seed = 1; seed <= 50; seed++) {
            std::srand(seed);
            EXPECT_EQ(ask(start_position_fen), c.expected) << "seed " << seed;
        }
    }
}

TEST_F(BookTest, WeightsOneAndThreeDrawOneNumberEach) {
    // Entry one draws from 0..0 and wins, entry two draws from 0..3 and takes
    // over below 3. my_random runs on the C library's generator, so srand
    // replays a sequence.
    write_book({{start_key, book_code("e2e4"), 1}, {start_key, book_code("d2d4"), 3}});
    int32_t second = 0;
    const int32_t runs = 400;
    for (unsigned seed = 1; seed <= runs; seed++) {
        std::srand(seed);
        const int32_t first_draw = my_random(1);
        const int32_t second_draw = my_random(4);
        const int32_t after = my_random(1000);
        ASSERT_EQ(first_draw, 0);
        const char* expected = second_draw < 3 ? "d2d4" : "e2e4";
        std::srand(seed);
        EXPECT_EQ(ask(start_position_fen), expected) << "seed " << seed;
        // Exactly two numbers were drawn.
        EXPECT_EQ(my_random(1000), after) << "seed " << seed;
        if (second_draw < 3) second++;
    }
    EXPECT_GT(second, runs * 65 / 100);
    EXPECT_LT(second, runs * 85 / 100);
}

TEST_F(BookTest, LongRunOfHeavyEntriesKeepsEveryShare) {
    // The weights of this run add up past every 32-bit signed total; the last
    // entry keeps a share of one in the run's length rather than always winning.
    const int32_t length = 32770;
    std::vector<entry_t> entries(length, {start_key, book_code("a2a3"), 65535});
    entries.back().move = book_code("e2e4");
    write_book(entries);
    for (unsigned seed = 1; seed <= 3; seed++) {
        std::srand(seed);
        EXPECT_EQ(ask(start_position_fen), "a2a3") << "seed " << seed;
    }
}

TEST_F(BookTest, CastlingEntriesFindTheCastlingMove) {
    const char* white = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1";
    const char* black = "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1";
    const struct {
        const char* fen;
        const char* entry;
        const char* expected;
        bool castle;
    } cases[] = {
        {white, "e1h1", "e1g1", true},
        {white, "e1a1", "e1c1", true},
        {black, "e8h8", "e8g8", true},
        {black, "e8a8", "e8c8", true},
        // The king's own two-square form is the castling move as well.
        {white, "e1g1", "e1g1", true},
        // Without the right there is no castling to find.
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1h1", "", false},
        // A rook on e1 going to h1 is an ordinary move, not a castling.
        {"3k4/8/8/8/8/8/8/K3R3 w - - 0 1", "e1h1", "e1h1", false},
    };
    for (const auto& c : cases) {
        write_book({{key_of(c.fen), book_code(c.entry), 1}});
        board_t board;
        board_from_fen(&board, c.fen);
        book_close();
        book_open(path.c_str());
        const move_code_t move = book_move(&board);
        EXPECT_EQ(move == no_move ? "" : move_text(move), c.expected) << c.fen << " " << c.entry;
        EXPECT_EQ(move_is_castle(move), c.castle) << c.fen << " " << c.entry;
    }
}

TEST_F(BookTest, PromotionEntriesFindTheirPiece) {
    const char* white = "8/P7/8/8/8/8/8/k1K5 w - - 0 1";
    const char* black = "7K/8/8/8/8/8/1p6/R3k3 b - - 0 1";
    const struct {
        const char* fen;
        const char* entry;
        const char* expected;
    } cases[] = {
        {white, "a7a81", "a7a8n"},
        {white, "a7a82", "a7a8b"},
        {white, "a7a83", "a7a8r"},
        {white, "a7a84", "a7a8q"},
        {black, "b2a11", "b2a1n"},
        {black, "b2b14", "b2b1q"},
        // No piece has number 5 to 7.
        {white, "a7a85", ""},
        // A promotion field on a move that is no promotion matches nothing.
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", "e2e44", ""},
    };
    for (const auto& c : cases) {
        write_book({{key_of(c.fen), book_code(c.entry), 1}});
        EXPECT_EQ(ask(c.fen), c.expected) << c.fen << " " << c.entry;
    }
}

TEST_F(BookTest, IllegalBookMoveGivesNoMove) {
    write_book({{start_key, book_code("e2e5"), 1}});
    EXPECT_EQ(ask(start_position_fen), "");
}

TEST_F(BookTest, FilesThatAreNoBookGiveNoMove) {
    const std::string entry = entry_bytes({start_key, book_code("e2e4"), 1});
    // Empty, shorter than an entry, and a key cut off in the middle.
    for (const std::string& bytes : {std::string(), entry.substr(0, 15), std::string(7, '\x46')}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        EXPECT_EQ(ask(start_position_fen), "") << bytes.size() << " bytes";
    }
    path = (dir / "missing.bin").string();
    EXPECT_EQ(ask(start_position_fen), "");
    path = dir.string();
    EXPECT_EQ(ask(start_position_fen), "");
    // A FIFO with no writer would block an ordinary open for ever.
    path = (dir / "fifo").string();
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(ask(start_position_fen), "");
}

TEST_F(BookTest, BytesAfterTheLastWholeEntryAreNotRead) {
    // The tail would sort after the entry and read as its key if it counted.
    for (const char* tail :
         {"\xFF", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x01\x02\x03\x04\x05\x06\x07"}) {
        write_book({{start_key, book_code("e2e4"), 1}}, tail);
        EXPECT_EQ(ask(start_position_fen), "e2e4");
    }
}

TEST_F(BookTest, BookCutShortWhileOpenGivesNoMove) {
    std::vector<entry_t> entries;
    for (int32_t i = 0; i < 100; i++) entries.push_back({start_key - 1 - i, book_code("a2a3"), 1});
    entries.push_back({start_key, book_code("e2e4"), 1});
    write_book(entries);
    board_t board;
    board_from_fen(&board, start_position_fen);
    book_open(path.c_str());
    ASSERT_EQ(move_text(book_move(&board)), "e2e4");
    for (const uintmax_t size : {100 * 16 + 8, 50 * 16, 0}) {
        fs::resize_file(path, size);
        EXPECT_EQ(book_move(&board), no_move) << size << " bytes left";
    }
    // Whole again, the open book answers again.
    write_book(entries);
    EXPECT_EQ(move_text(book_move(&board)), "e2e4");
}

TEST_F(BookTest, ClosedOrReopenedBookFollowsTheFile) {
    write_book({{start_key, book_code("e2e4"), 1}});
    board_t board;
    board_from_fen(&board, start_position_fen);
    book_open(path.c_str());
    ASSERT_EQ(move_text(book_move(&board)), "e2e4");
    book_close();
    EXPECT_EQ(book_move(&board), no_move);
    book_close();  // closing without a book is harmless
    write_book({{start_key, book_code("d2d4"), 1}});
    book_open(path.c_str());
    EXPECT_EQ(move_text(book_move(&board)), "d2d4");
}

TEST_F(BookTest, BookBeyondThirtyTwoBitOffsetsAndCounts) {
    // A sparse file of more than 2^31 entries: zero entries (key 0, weight 0)
    // then the start position's entry last, past every 32-bit offset.
    const uint64_t entries = (1ULL << 31) + 5;
    { std::ofstream out(path, std::ios::binary | std::ios::trunc); }
    std::error_code error;
    fs::resize_file(path, (entries - 1) * book_entry_size, error);
    if (error) GTEST_SKIP() << "no sparse file here: " << error.message();
    {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << entry_bytes({start_key, book_code("e2e4"), 1});
    }
    ASSERT_EQ(fs::file_size(path), entries * book_entry_size);
    EXPECT_EQ(ask(start_position_fen), "e2e4");
}

}  // namespace
