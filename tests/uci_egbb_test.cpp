// The whole engine with a broken bitbase library on its "Bitbases Path".
#include <gtest/gtest.h>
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

    engine_->write_line("setoption name Bitbases Path value " + directory_.string() + "/");
    std::string line;
    ASSERT_TRUE(engine_->read_line(&line, reply_wait));
    EXPECT_EQ(line, "EgbbProbe not Loaded!");
    expect_ready();

    // An ending the library would be asked about, were it taken as loaded.
    const char fen[] = "4k3/8/8/8/8/8/8/R3K3 w - - 0 1";
    engine_->write_line(std::string("position fen ") + fen);
    engine_->write_line("go depth 2");
    const std::vector<std::string> lines = until_bestmove();
    EXPECT_EQ(oracle_legal_moves(oracle_board(fen)).count(best_move_of(lines.back())), 1u)
        << lines.back();
    engine_->write_line("quit");
    EXPECT_EQ(engine_->wait_exit(reply_wait), 0);
}

}  // namespace
