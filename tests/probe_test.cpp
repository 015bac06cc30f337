// The bitbase loader against three fake libraries built with the tests: one
// that records what it is given, one that lacks probe_egbb_5men, one that
// answers scores out of range; and against cut copies of the first and
// names that are no regular file.

#include "probe.h"

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "board.h"
#include "fen.h"
#include "piece.h"
#include "square.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

const std::string fake_dir = FAKE_EGBB_DIR;
const std::string noprobe_dir = FAKE_EGBB_NOPROBE_DIR;
const std::string wild_dir = FAKE_EGBB_WILD_DIR;

// The tests hold their own reference to each fake, so its recorded state
// survives the engine releasing and reloading it.
struct fake_t {
    void* handle = nullptr;
    template <typename F>
    F get(const char* name) const {
        return reinterpret_cast<F>(dlsym(handle, name));
    }
    int32_t load_calls() const { return get<int32_t (*)()>("fake_egbb_load_calls")(); }
};

class ProbeTest : public ::testing::Test {
   protected:
    static void SetUpTestSuite() {
        test_tables_init();
        fake.handle = dlopen((fake_dir + "egbbdll.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
        noprobe.handle = dlopen((noprobe_dir + "egbbdll.dll").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(fake.handle, nullptr) << dlerror();
        ASSERT_NE(noprobe.handle, nullptr) << dlerror();
    }

    void SetUp() override {
        scratch = fs::temp_directory_path() / ("velkor-probe-" + std::to_string(getpid()));
        fs::create_directories(scratch);
    }
    void TearDown() override {
        fs::remove_all(scratch);
        egbb_available = false;
    }

    static fake_t fake;
    static fake_t noprobe;
    fs::path scratch;
};

fake_t ProbeTest::fake;
fake_t ProbeTest::noprobe;

TEST_F(ProbeTest, LoadsAndStartsTheLibraryWithDirectoryCacheAndMode) {
    const int32_t calls = fake.load_calls();
    ASSERT_EQ(LoadEgbbLibrary(fake_dir.c_str(), 32 << 20), 1);
    EXPECT_NE(egbb_probe_function, nullptr);
    EXPECT_EQ(fake.load_calls(), calls + 1);
    EXPECT_EQ(std::string(fake.get<const char* (*)()>("fake_egbb_load_directory")()), fake_dir);
    EXPECT_EQ(fake.get<int32_t (*)()>("fake_egbb_load_cache_size")(), 32 << 20);
    EXPECT_EQ(fake.get<int32_t (*)()>("fake_egbb_load_mode")(), 1);

    // A reload releases the held library and starts it again with the new size.
    ASSERT_EQ(LoadEgbbLibrary(fake_dir.c_str(), 64 << 20), 1);
    EXPECT_EQ(fake.load_calls(), calls + 2);
    EXPECT_EQ(fake.get<int32_t (*)()>("fake_egbb_load_cache_size")(), 64 << 20);
}

TEST_F(ProbeTest, LibraryWithoutProbeExportIsNotLoadedAndNotStarted) {
    ASSERT_EQ(LoadEgbbLibrary(fake_dir.c_str(), 16 << 20), 1);
    EXPECT_EQ(LoadEgbbLibrary(noprobe_dir.c_str(), 16 << 20), 0);
    EXPECT_EQ(egbb_probe_function, nullptr);
    EXPECT_EQ(noprobe.load_calls(), 0);
}

TEST_F(ProbeTest, MissingLibraryIsNotLoaded) {
    // A successful load first, so a failure must also drop the old probe.
    const std::string empty_dir = scratch.string() + "/";
    const char* directories[] = {empty_dir.c_str(), "/nonexistent/", "c:/egbb/", "", "egbb"};
    for (const char* directory : directories) {
        ASSERT_EQ(LoadEgbbLibrary(fake_dir.c_str(), 16 << 20), 1);
        EXPECT_EQ(LoadEgbbLibrary(directory, 16 << 20), 0) << '"' << directory << '"';
        EXPECT_EQ(egbb_probe_function, nullptr) << '"' << directory << '"';
    }
}

TEST_F(ProbeTest, DirectoryWithoutSlashIsTakenFromTheWorkingDirectory) {
    // "lib" names ./libegbbdll.dll; dlopen would never look in the working
    // directory for a bare file name.
    fs::create_symlink(fake_dir + "egbbdll.dll", scratch / "libegbbdll.dll");
    const fs::path old_dir = fs::current_path();
    fs::current_path(scratch);
    const int32_t result = LoadEgbbLibrary("lib", 16 << 20);
    fs::current_path(old_dir);
    EXPECT_EQ(result, 1);
}

TEST_F(ProbeTest, DirectoryWithoutSlashFitsTheBufferAsLongAsAnyOther) {
    // The "./" put in front is no part of the directory's length: the longest
    // directory text that fits with the name and the terminator still loads.
    const size_t name_length = std::string(egbb_library_name).size();
    const std::string longest(egbb_path_size - 1 - name_length, 'd');
    fs::create_symlink(fake_dir + "egbbdll.dll", scratch / (longest + egbb_library_name));
    const fs::path old_dir = fs::current_path();
    fs::current_path(scratch);
    const int32_t fits = LoadEgbbLibrary(longest.c_str(), 16 << 20);
    const int32_t too_long = LoadEgbbLibrary((longest + "d").c_str(), 16 << 20);
    fs::current_path(old_dir);
    EXPECT_EQ(fits, 1);
    EXPECT_EQ(too_long, 0);
}

TEST_F(ProbeTest, PathMustFitItsBufferWithTheTerminator) {
    // A directory whose path is exactly as long as the buffer allows, with the
    // fake library in it; one more '/' names the same directory but no longer fits.
    const size_t name_length = std::string(egbb_library_name).size();
    const size_t directory_length = egbb_path_size - 1 - name_length;
    std::string directory = scratch.string() + "/";
    while (directory.size() + 51 < directory_length) directory += std::string(49, 'd') + "/";
    directory += std::string(directory_length - directory.size() - 1, 'e') + "/";
    ASSERT_EQ(directory.size(), directory_length);
    fs::create_directories(directory);
    fs::create_symlink(fake_dir + "egbbdll.dll", directory + egbb_library_name);

    EXPECT_EQ(LoadEgbbLibrary(directory.c_str(), 16 << 20), 1);
    EXPECT_EQ(LoadEgbbLibrary((directory + "/").c_str(), 16 << 20), 0);
    EXPECT_EQ(egbb_probe_function, nullptr);
    const std::string very_long = "/" + std::string(4000, 'x') + "/";
    EXPECT_EQ(LoadEgbbLibrary(very_long.c_str(), 16 << 20), 0);
}

TEST_F(ProbeTest, OverlongDirectoryStillReleasesTheHeldLibrary) {
    ASSERT_EQ(LoadEgbbLibrary(fake_dir.c_str(), 16 << 20), 1);
    ASSERT_NE(egbb_library_handle, nullptr);
    const std::string too_long = "/" + std::string(egbb_path_size, 'x') + "/";
    EXPECT_EQ(LoadEgbbLibrary(too_long.c_str(), 16 << 20), 0);
    EXPECT_EQ(egbb_library_handle, nullptr);
    EXPECT_EQ(egbb_probe_function, nullptr);
}

TEST_F(ProbeTest, CutLibraryOrNoRegularFileIsNotLoaded) {
    std::ifstream in(fake_dir + "egbbdll.dll", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Elf64_Ehdr header;
    ASSERT_GE(whole.size(), sizeof(header));
    std::memcpy(&header, whole.data(), sizeof(header));
    const size_t table_end = header.e_phoff + size_t{header.e_phnum} * header.e_phentsize;
    ASSERT_LE(table_end, whole.size());
    size_t load_end = 0;
    for (size_t i = 0; i < header.e_phnum; i++) {
        Elf64_Phdr segment;
        std::memcpy(&segment, whole.data() + header.e_phoff + i * header.e_phentsize,
                    sizeof(segment));
        if (segment.p_type == PT_LOAD)
            load_end = std::max<size_t>(load_end, segment.p_offset + segment.p_filesz);
    }
    // The section headers follow the segments, so a file ending with its last
    // segment is whole to the loader; a byte less is not.
    ASSERT_LT(load_end, whole.size());

    enum class made { cut_copy, fifo, directory, device, link_to_whole_copy };
    const struct {
        const char* name;
        made kind;
        size_t length;  // of a cut copy
        int32_t result;
    } cases[] = {
        {"empty", made::cut_copy, 0, 0},
        {"inside-header", made::cut_copy, sizeof(header) / 2, 0},
        {"inside-table", made::cut_copy, table_end - 1, 0},
        {"after-table", made::cut_copy, table_end, 0},   // headers whole, every segment cut
        {"third", made::cut_copy, whole.size() / 3, 0},  // the loader dies with SIGBUS on this one
        {"short-by-one", made::cut_copy, load_end - 1, 0},
        {"segments-whole", made::cut_copy, load_end, 1},
        // Opening a FIFO for reading would wait for a writer for ever.
        {"fifo", made::fifo, 0, 0},
        {"directory", made::directory, 0, 0},
        {"device", made::device, 0, 0},
        {"link", made::link_to_whole_copy, 0, 1},
    };
    for (const auto& c : cases) {
        // A file of its own for each case: the loader takes a file it holds
        // already by its identity, without reading it again.
        const fs::path directory = scratch / c.name;
        fs::create_directories(directory);
        const fs::path library = directory / egbb_library_name;
        switch (c.kind) {
            case made::cut_copy:
                std::ofstream(library, std::ios::binary)
                    .write(whole.data(), static_cast<std::streamsize>(c.length));
                break;
            case made::fifo:
                ASSERT_EQ(mkfifo(library.c_str(), 0600), 0) << c.name;
                break;
            case made::directory:
                fs::create_directories(library);
                break;
            case made::device:
                fs::create_symlink("/dev/null", library);
                break;
            case made::link_to_whole_copy:
                std::ofstream(directory / "copy.so", std::ios::binary)
                    .write(whole.data(), static_cast<std::streamsize>(whole.size()));
                fs::create_symlink(directory / "copy.so", library);
                break;
        }
        ASSERT_EQ(LoadEgbbLibrary(fake_dir.c_str(), 16 << 20), 1);
        EXPECT_EQ(LoadEgbbLibrary((directory.string() + "/").c_str(), 16 << 20), c.result)
            << c.name << ": " << c.length << " of " << whole.size() << " bytes";
        if (c.result == 0) {
            EXPECT_EQ(egbb_probe_function, nullptr) << c.name;
            EXPECT_EQ(egbb_library_handle, nullptr) << c.name;
        }
    }
    EXPECT_EQ(LoadEgbbLibrary(fake_dir.c_str(), 16 << 20), 1);
    EXPECT_NE(egbb_probe_function, nullptr);
}

TEST_F(ProbeTest, PieceCodesOfTheLibrary) {
    const struct {
        int32_t piece, code;
    } cases[] = {
        {white_king, 1},   {white_queen, 2},   {white_rook, 3},    {white_bishop, 4},
        {white_knight, 5}, {white_pawn, 6},    {black_king, 7},    {black_queen, 8},
        {black_rook, 9},   {black_bishop, 10}, {black_knight, 11}, {black_pawn, 12},
    };
    for (const auto& c : cases) EXPECT_EQ(egbb_piece_code(c.piece), c.code) << c.piece;
}

TEST_F(ProbeTest, ProbePassesSideKingsAndFurtherMenInListOrder) {
    const struct {
        const char* fen;
        int32_t args[9];
        int32_t result;
    } cases[] = {
        // Rook and pawn: rook in slot 1, pawn in slot 2, slot 3 empty.
        {"8/8/8/8/8/2k5/4P3/R3K3 w - - 0 1", {0, 4, 18, 3, 0, 6, 12, 0, 0}, egbb_no_result},
        // Knight against pawn, black to move: white's men before black's.
        {"7k/p7/8/8/8/8/8/1N4K1 b - - 0 1", {1, 6, 63, 5, 1, 12, 48, 0, 0}, egbb_no_result},
        // Queen before bishop (the piece list's order), then black's rook.
        {"3rk3/8/8/8/8/8/8/1B1QK3 w - - 0 1", {0, 4, 60, 2, 3, 4, 1, 9, 59}, egbb_no_result},
        // Black pawns only, in square order.
        {"8/8/8/8/8/1pp5/8/K6k w - - 0 1", {0, 0, 7, 12, 17, 12, 18, 0, 0}, egbb_no_result},
        // The ending the fake answers, for either side to move.
        {"7k/8/8/8/8/8/8/R3K3 w - - 0 1", {0, 4, 63, 3, 0, 0, 0, 0, 0}, 1234},
        {"7k/8/8/8/8/8/8/R3K3 b - - 0 1", {1, 4, 63, 3, 0, 0, 0, 0, 0}, -1234},
    };
    ASSERT_EQ(LoadEgbbLibrary(fake_dir.c_str(), 16 << 20), 1);
    egbb_available = true;
    for (const auto& c : cases) {
        board_t board;
        board_from_fen(&board, c.fen);
        EXPECT_EQ(egbb_probe(&board), c.result) << c.fen;
        int32_t args[9];
        fake.get<void (*)(int32_t*)>("fake_egbb_probe_args")(args);
        for (int32_t i = 0; i < 9; i++)
            EXPECT_EQ(args[i], c.args[i]) << c.fen << " argument " << i + 1;
    }
}

TEST_F(ProbeTest, AnswerBeyondTheScoreBoundIsNoAnswer) {
    const struct {
        const char* fen;
        int32_t result;
    } cases[] = {
        // The fake's KRK answers are INT_MIN and INT_MAX.
        {"7k/8/8/8/8/8/8/R3K3 w - - 0 1", egbb_no_result},
        {"7k/8/8/8/8/8/8/R3K3 b - - 0 1", egbb_no_result},
        // KQK: 29999 and -29999, the last scores that stand.
        {"7k/8/8/8/8/8/8/1Q2K3 w - - 0 1", 29999},
        {"7k/8/8/8/8/8/8/1Q2K3 b - - 0 1", -29999},
        // KBK: 30000 and -30000, one past them.
        {"7k/8/8/8/8/8/8/1B2K3 w - - 0 1", egbb_no_result},
        {"7k/8/8/8/8/8/8/1B2K3 b - - 0 1", egbb_no_result},
    };
    ASSERT_EQ(LoadEgbbLibrary(wild_dir.c_str(), 16 << 20), 1);
    egbb_available = true;
    for (const auto& c : cases) {
        board_t board;
        board_from_fen(&board, c.fen);
        EXPECT_EQ(egbb_probe(&board), c.result) << c.fen;
    }
}

TEST(ProbeCacheSize, ClampedToTheAnnouncedRangeInBytes) {
    const struct {
        int32_t megabytes, bytes;
    } cases[] = {
        {INT_MIN, 16 << 20}, {0, 16 << 20},      {15, 16 << 20},     {16, 16 << 20},
        {100, 100 << 20},    {1024, 1024 << 20}, {1025, 1024 << 20}, {INT_MAX, 1024 << 20},
    };
    for (const auto& c : cases) EXPECT_EQ(egbb_cache_bytes(c.megabytes), c.bytes) << c.megabytes;
}

}  // namespace
