// The whole engine with a broken bitbase library, or a name that is no
// regular file, on its "Bitbases Path" or on the path it starts with.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine_oracle.h"
#include "uci_session.h"

namespace fs = std::filesystem;

namespace {

class UciEgbb : public Uci {
   protected:
    void SetUp() override {
        directory_ = fs::temp_directory_path() / ("velkor-uci-egbb-" + std::to_string(getpid()));
        fs::create_directories(directory_);
        Uci::SetUp();
    }
    void TearDown() override {
        Uci::TearDown();
        fs::remove_all(directory_);
    }

    // After "EgbbProbe not Loaded!": the engine answers, plays an ending the
    // library would be asked about, were it taken as loaded, and quits.
    void expect_play_without_library() {
        expect_ready();
        const char fen[] = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
        engine_->write_line(std::string("position fen ") + fen);
        engine_->write_line("go depth 2");
        const std::vector<std::string> lines = until_bestmove();
        EXPECT_EQ(oracle_legal_moves(oracle_board(fen)).count(best_move_of(lines.back())), 1u)
            << lines.back();
        engine_->write_line("quit");
        EXPECT_EQ(engine_->wait_exit(reply_wait), 0);
    }

    void expect_refused_on_bitbases_path(const fs::path& directory) {
        engine_->write_line("setoption name Bitbases Path value " + directory.string() + "/");
        std::string line;
        ASSERT_TRUE(engine_->read_line(&line, reply_wait));
        EXPECT_EQ(line, "EgbbProbe not Loaded!");
        expect_play_without_library();
    }

    fs::path directory_;
};

TEST_F(UciEgbb, CutLibraryIsNotLoadedAndTheEngineGoesOn) {
    // A third of the fake, as a copy broken off would leave it: the loader
    // would map segments the file no longer holds and die with SIGBUS.
    std::ifstream in(std::string(FAKE_EGBB_DIR) + "egbbdll.dll", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(whole.empty());
    std::ofstream(directory_ / "egbbdll.dll", std::ios::binary)
        .write(whole.data(), static_cast<std::streamsize>(whole.size() / 3));
    expect_refused_on_bitbases_path(directory_);
}

// Opening a FIFO for reading would wait for a writer for ever, before any
// "readyok" and with "quit" never read.
TEST_F(UciEgbb, LibraryThatIsNoRegularFileIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo((directory_ / "egbbdll.dll").c_str(), 0600), 0);
    expect_refused_on_bitbases_path(directory_);

    start();
    const fs::path subdirectory = directory_ / "nested";
    fs::create_directories(subdirectory / "egbbdll.dll");
    expect_refused_on_bitbases_path(subdirectory);
}

TEST_F(UciEgbb, FifoOnTheDefaultPathDoesNotHoldTheStart) {
    fs::create_directories(directory_ / "c:" / "egbb");
    ASSERT_EQ(mkfifo((directory_ / "c:" / "egbb" / "egbbdll.dll").c_str(), 0600), 0);
    // The start-up lines, "EgbbProbe not Loaded!" among them, are checked here.
    start({}, {directory_.string(), false});
    expect_play_without_library();
}

}  // namespace
