/*
 * Checks the option table through its public calls: defaults, announced lines, setting by name,
 * and how stored text reads back as a number, truth value or string. The fixture resets the table
 * before each test and points send_capture_hook at a function that appends every sent line to one
 * shared vector. Tests then compare that vector or read values back. Table, hook and vector are
 * shared state, so the tests rely on running one after another within a process.
 */
#include "option.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol.h"

namespace {

std::vector<std::string> captured;

void capture(const char* line) {
    // Builds an owned copy, so the sender's buffer need only last for this call.
    captured.emplace_back(line);
}

class OptionTest : public ::testing::Test {
   protected:
    void SetUp() override {
        option_init();  // back to the defaults for every test
        captured.clear();
        send_capture_hook = capture;
    }
    // Unhooks capture so that later tests outside this fixture do not append to the vector.
    void TearDown() override { send_capture_hook = nullptr; }
};

TEST_F(OptionTest, DefaultsReadBackInEachType) {
    EXPECT_EQ(option_get_int("Hash"), 32);
    EXPECT_EQ(option_get_int("Max threads"), 16);
    EXPECT_EQ(option_get_int("Search Time"), 0);
    EXPECT_EQ(option_get_int("Search Depth"), 0);
    EXPECT_FALSE(option_get_bool("Ponder"));
    EXPECT_TRUE(option_get_bool("OwnBook"));
    EXPECT_STREQ(option_get_string("BookFile"), "performance.bin");
    EXPECT_STREQ(option_get_string("Bitbases Path"), "c:/egbb/");
    EXPECT_EQ(option_get_int("Bitbases Cache Size"), 16);
    EXPECT_EQ(option_get_int("MultiPV"), 1);
}

TEST_F(OptionTest, UciLinesInOrderAndExactText) {
    option_list();
    const std::vector<std::string> expected = {
        "option name Hash type spin default 32 min 4 max 1024",
        "option name Max threads type spin default 16 min 1 max 16",
        "option name Search Time type spin default 0 min 0 max 3600",
        "option name Search Depth type spin default 0 min 0 max 20",
        "option name OwnBook type check default true",
        "option name BookFile type string default performance.bin",
        "option name Bitbases Path type string default c:/egbb/",
        "option name Bitbases Cache Size type spin default 16 min 16 max 1024",
        "option name MultiPV type spin default 1 min 1 max 10",
    };
    // Comparing whole vectors checks the count, order and exact text together, so an extra,
    // missing or moved line fails.
    EXPECT_EQ(captured, expected);
}

TEST_F(OptionTest, NamesIgnoreLetterCaseAndListShowsTheSetValue) {
    EXPECT_TRUE(option_set("hash", "64"));
    EXPECT_TRUE(option_set("MAX THREADS", "2"));
    EXPECT_EQ(option_get_int("HASH"), 64);
    EXPECT_EQ(option_get_int("max threads"), 2);
    option_list();
    // Stops the test here if lines are missing, since the indexing below would run past the end.
    ASSERT_GE(captured.size(), 2u);
    EXPECT_EQ(captured[0], "option name Hash type spin default 64 min 4 max 1024");
    EXPECT_EQ(captured[1], "option name Max threads type spin default 2 min 1 max 16");
}

TEST_F(OptionTest, UnknownOrNearMissNamesStoreNothing) {
    // Names must match whole: a trailing blank, a doubled inner blank or a mere part of a name
    // finds nothing.
    for (const char* name : {"Hashes", "Hash ", "", "Threads", "Max  threads"}) {
        EXPECT_FALSE(option_set(name, "7")) << '"' << name << '"';
        EXPECT_EQ(option_find(name), nullptr) << '"' << name << '"';
    }
    EXPECT_EQ(option_get_int("Hash"), 32);
    EXPECT_TRUE(captured.empty());  // and nothing is said about it
}

TEST_F(OptionTest, PonderIsSettableButNotAnnounced) {
    EXPECT_TRUE(option_set("Ponder", "true"));
    EXPECT_TRUE(option_get_bool("Ponder"));
    option_list();
    for (const std::string& line : captured)
        EXPECT_EQ(line.find("Ponder"), std::string::npos) << line;
}

TEST_F(OptionTest, NumberReadings) {
    struct Case {
        const char* text;
        int value;
    };
    // An optional sign and the digits after it are read up to the first other character, so "3.9"
    // gives 3, and no digits give 0. Results saturate at the 32-bit limits, even for text too long
    // for 64 bits.
    const Case cases[] = {
        {"64", 64},
        {"-5", -5},
        {"+7", 7},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"0", 0},
        {"-0", 0},
        {"3.9", 3},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-2147483649", -2147483647 - 1},
        {"99999999999999999999999", 2147483647},
        // Nothing is skipped before the number or between its sign and digits.
        {" 3", 0},
        {"\t3", 0},
        {"- 3", 0},
        {"+-3", 0},
        {"-", 0},
        {"3 4", 3},
    };
    for (const Case& c : cases) {
        // The announced minimum of 4 and maximum of 1024 are not applied on this path: "-5" reads
        // back as -5.
        option_set("Hash", c.text);
        EXPECT_EQ(option_get_int("Hash"), c.value) << '"' << c.text << '"';
        EXPECT_STREQ(option_get_string("Hash"), c.text);  // the text is kept as sent
    }
}

TEST_F(OptionTest, TruthReadings) {
    struct Case {
        const char* text;
        bool value;
    };
    // Only true, yes and 1 count as true, whatever their letter case. Other text, including padded
    // words, reads as false.
    const Case cases[] = {
        {"true", true}, {"TRUE", true},   {"Yes", true},   {"1", true},        {"false", false},
        {"No", false},  {"0", false},     {"on", false},   {"enabled", false}, {"2", false},
        {"", false},    {"true ", false}, {" yes", false},
    };
    for (const Case& c : cases) {
        option_set("OwnBook", c.text);
        EXPECT_EQ(option_get_bool("OwnBook"), c.value) << '"' << c.text << '"';
    }
}

TEST_F(OptionTest, StringValuesKeepTheirBlanks) {
    option_set("BookFile", "  my book.bin  ");
    EXPECT_STREQ(option_get_string("BookFile"), "  my book.bin  ");
    // An empty value replaces the text; it does not bring back the default.
    option_set("BookFile", "");
    EXPECT_STREQ(option_get_string("BookFile"), "");
}

TEST_F(OptionTest, UnknownNameInAReaderIsFatal) {
    // The reader runs in a child process, so its exit with code 1 leaves the test run alive.
    // Setting an unknown name merely returns false.
    EXPECT_EXIT(option_get_int("Nonexistent"), ::testing::ExitedWithCode(1),
                "option_get\\(\\): unknown option \"Nonexistent\"");
}

}  // namespace
