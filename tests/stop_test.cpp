// Stop checks, the time and depth rules and the periodic statistics, against a
// fake clock, fake input and captured protocol lines.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "protocol.h"
#include "search.h"
#include "trans.h"

namespace {

// The state behind the fakes sits at namespace scope because the hook functions take no context
// argument. Time moves only when a test sets the clocks.
double fake_wall = 0.0;
double fake_cpu = 0.0;
std::vector<std::string> sent;
std::deque<std::string> pending_input;
std::vector<std::string> served;

double wall_clock() {
    return fake_wall;
}
double cpu_clock() {
    return fake_cpu;
}
// Stores a copy of the text, so the line stays valid even if the sender reuses its buffer.
void capture(const char* line) {
    sent.emplace_back(line);
}
bool input_waiting() {
    return !pending_input.empty();
}
// Serves one line as the command loop would for the commands the rules rely on.
void loop_step() {
    // Needs a waiting line, since front on an empty deque is undefined; input_waiting tells the
    // search whether there is one. The text is copied because pop_front destroys the original.
    const std::string line = pending_input.front();
    pending_input.pop_front();
    served.push_back(line);
    // The request goes to each running thread, because a helper ends on its own flag and not on
    // that of thread 0.
    if (line == "stop")
        for (int t = 0; t < thread_count; t++) thread_control[t].stop_request = true;
    if (line == "ponderhit") search_request.wait_for_stop = false;
}

class StopTest : public ::testing::Test {
   protected:
    static void SetUpTestSuite() {
        trans_init(&trans_table);
        trans_alloc_mb(&trans_table, 4);
    }
    static void TearDownTestSuite() { trans_free(&trans_table); }

    void SetUp() override {
        // The thread count is set before search_clear. Tests with more threads change it and then
        // call search_clear again, in the same order.
        thread_count = 1;
        search_clear();
        search_wall_clock = wall_clock;
        search_cpu_clock = cpu_clock;
        send_capture_hook = capture;
        search_input_hook = input_waiting;
        search_loop_step_hook = loop_step;
        fake_wall = 0.0;
        fake_cpu = 0.0;
        sent.clear();
        pending_input.clear();
        served.clear();
        for (int t = 0; t < max_threads; t++) {
            // A zeroed stopwatch has its origin at 0, so a thread's elapsed time equals fake_wall.
            // The watches of all possible threads are set, since a test may raise thread_count
            // later.
            stopwatch_t* watch = &thread_state[t].stopwatch;
            *watch = stopwatch_t{};
            watch->is_running = 1;
        }
        trans_set_date(&trans_table, 1);
    }
    void TearDown() override {
        // The clocks are globals of the search, so the real ones are put back for whatever runs
        // next in the same program.
        search_wall_clock = my_wall_seconds;
        search_cpu_clock = my_cpu_seconds;
        send_capture_hook = nullptr;
        search_loop_step_hook = nullptr;
    }

    // Runs thread 0's check at the given time; true when it abandoned the search.
    static bool check_abandons(int thread, double at) {
        // The clock is set first because search_check judges the limits by the time it reads. Only
        // search_abort counts as an abandoned search; another exception passes through and fails
        // the test.
        fake_wall = at;
        try {
            search_check(thread);
        } catch (const search_abort&) {
            return true;
        }
        return false;
    }
};

TEST_F(StopTest, HelperStopsOnlyOnItsStopRequest) {
    thread_count = 2;
    search_clear();
    // Gives the helper the reasons that would stop thread 0: 100 seconds against a hard limit of
    // 1, depth 9 against a cap of 1, and a stop already due. None of them may end a helper.
    search_request.timed = true;
    search_request.hard_limit = 1.0;
    search_request.soft_limit = 0.5;
    search_request.depth_capped = true;
    search_request.depth_cap = 1;
    root_state[1].pass_depth = 9;
    root_state[1].stop_due = true;
    thread_control[1].stop_allowed = true;
    EXPECT_FALSE(check_abandons(1, 100.0));
    // Even in its first pass (stop_allowed false) a stop request ends a helper.
    thread_control[1].stop_allowed = false;
    thread_control[1].stop_request = true;
    EXPECT_TRUE(check_abandons(1, 0.0));
    EXPECT_TRUE(sent.empty());
}

TEST_F(StopTest, ThreadZeroRules) {
    // A stop becomes due when the depth is past the cap, when the hard limit is reached, or when
    // the soft limit is reached on the first root move without a score drop in this pass or the
    // last. A due stop abandons the search only if stop_allowed is set and wait_for_stop is not. A
    // stop request ignores wait_for_stop but still needs stop_allowed.
    struct {
        const char* name;
        bool depth_capped;
        int depth_cap, pass_depth;
        bool timed;
        double soft, hard, elapsed;
        bool dropped, dropped_last;
        int move_index;
        bool stop_allowed, stop_request, wait;
        bool stop_due, abandons;
    } cases[] = {
        {"nothing due", false, 0, 3, true, 10, 20, 5, false, false, 0, true, false, false, false,
         false},
        {"untimed never stops on time", false, 0, 3, false, 10, 20, 500, false, false, 0, true,
         false, false, false, false},
        {"depth past the cap", true, 4, 5, false, 0, 0, 0, false, false, 0, true, false, false,
         true, true},
        {"depth at the cap", true, 4, 4, false, 0, 0, 0, false, false, 0, true, false, false, false,
         false},
        {"hard limit", false, 0, 3, true, 10, 20, 20, false, false, 3, true, false, false, true,
         true},
        {"hard limit before a move is filed", false, 0, 1, true, 10, 20, 25, false, false, 3, false,
         false, false, true, false},
        {"hard limit while waiting for stop", false, 0, 3, true, 10, 20, 25, false, false, 3, true,
         false, true, true, false},
        {"soft limit on the first move", false, 0, 3, true, 10, 20, 10, false, false, 0, true,
         false, false, true, true},
        {"soft limit on a later move", false, 0, 3, true, 10, 20, 15, false, false, 1, true, false,
         false, false, false},
        {"soft limit after a drop", false, 0, 3, true, 10, 20, 15, true, false, 0, true, false,
         false, false, false},
        {"soft limit after a drop last pass", false, 0, 3, true, 10, 20, 15, false, true, 0, true,
         false, false, false, false},
        {"stop request", false, 0, 3, false, 0, 0, 0, false, false, 0, true, true, false, false,
         true},
        {"stop request while waiting for stop", false, 0, 3, false, 0, 0, 0, false, false, 0, true,
         true, true, false, true},
        {"stop request before a move is filed", false, 0, 1, false, 0, 0, 0, false, false, 0, false,
         true, false, false, false},
    };
    for (const auto& c : cases) {
        // Clears the stop_due left by the case before, which would otherwise make the next one
        // abandon the search.
        search_clear();
        search_request.depth_capped = c.depth_capped;
        search_request.depth_cap = c.depth_cap;
        search_request.timed = c.timed;
        search_request.soft_limit = c.soft;
        search_request.hard_limit = c.hard;
        search_request.wait_for_stop = c.wait;
        root_state_t* root = &root_state[0];
        root->pass_depth = c.pass_depth;
        root->score_dropped = c.dropped;
        root->score_dropped_last = c.dropped_last;
        root->move_index = c.move_index;
        thread_control[0].stop_allowed = c.stop_allowed;
        thread_control[0].stop_request = c.stop_request;
        EXPECT_EQ(check_abandons(0, c.elapsed), c.abandons) << c.name;
        EXPECT_EQ(root->stop_due, c.stop_due) << c.name;
    }
}

TEST_F(StopTest, DueStopWaitsForPonderhit) {
    search_request.timed = true;
    search_request.soft_limit = 1.0;
    search_request.hard_limit = 2.0;
    search_request.wait_for_stop = true;
    thread_control[0].stop_allowed = true;
    // At 3.0 the hard limit of 2.0 has passed, so the stop is noted in stop_due, but wait_for_stop
    // holds it back.
    EXPECT_FALSE(check_abandons(0, 3.0));
    EXPECT_TRUE(root_state[0].stop_due);
    pending_input.push_back("ponderhit");
    // The waiting line is served within this same check, before the decision to stop. ponderhit
    // clears wait_for_stop, so the stop that was already due takes effect at once.
    EXPECT_TRUE(check_abandons(0, 3.5));
    EXPECT_EQ(served, std::vector<std::string>{"ponderhit"});
}

TEST_F(StopTest, WaitingCommandsAreServedUntilAStopCanAct) {
    // Before thread 0 has filed a move the stop cannot end the search, so the
    // lines after it are still read: "isready" must not wait for the move.
    pending_input = {"isready", "stop", "isready"};
    // One check reads all three lines, because the stop request does not end the reading while
    // stop_allowed is still false.
    EXPECT_FALSE(check_abandons(0, 0.1));
    EXPECT_EQ(served, (std::vector<std::string>{"isready", "stop", "isready"}));
    EXPECT_TRUE(thread_control[0].stop_request);
    // Once it can act, a stopped search reads nothing more.
    pending_input = {"isready"};
    thread_control[0].stop_allowed = true;
    EXPECT_TRUE(check_abandons(0, 0.2));
    EXPECT_EQ(pending_input.size(), 1u);
}

TEST_F(StopTest, NoCommandStepUntilTheShellSetsIt) {
    search_loop_step_hook = nullptr;
    pending_input = {"stop"};
    // Without a step function the line has to stay in the queue, so the waiting "stop" has no
    // effect.
    EXPECT_FALSE(check_abandons(0, 0.1));
    EXPECT_EQ(pending_input.size(), 1u);
}

TEST_F(StopTest, StatisticsLines) {
    thread_count = 2;
    search_clear();
    trans_table.current_cells = 26215;  // 100.0004 thousandths of 262147 cells
    thread_state[0].nodes = 12345;
    thread_state[1].nodes = 1000;
    // Thread 0 adds the helper's stored rate to its own fresh one: 12345 / 1.0 + 500 = 12845 at
    // one second, and 12345 / 2.5 + 500 = 5438 at 2.5 seconds. Nodes are summed as well, 12345 +
    // 1000 = 13345.
    thread_state[1].nps = 500.0;
    fake_cpu = 0.25;

    // A report needs a full second since the last one sent: after 1.0 the call at 1.9 is silent,
    // 2.5 reports, and 3.4 comes only 0.9 later. The load is given in thousandths, so 0.25 / 2.5 =
    // 0.1 is sent as 100.
    const struct {
        double at;
        std::vector<std::string> lines;
    } steps[] = {
        {0.5, {}},
        {0.999, {}},
        {1.0, {"info time 1000 nodes 13345 nps 12845 cpuload 250", "info hashfull 100"}},
        {1.9, {}},
        {2.5, {"info time 2500 nodes 13345 nps 5438 cpuload 100", "info hashfull 100"}},
        {3.4, {}},
    };
    for (const auto& step : steps) {
        sent.clear();
        fake_wall = step.at;
        search_send_stat(0);
        EXPECT_EQ(sent, step.lines) << step.at;
    }
    // Helpers only refresh their own figures.
    sent.clear();
    fake_wall = 9.0;
    search_send_stat(1);
    EXPECT_TRUE(sent.empty());
    EXPECT_DOUBLE_EQ(thread_state[1].elapsed, 9.0);
}

TEST_F(StopTest, HashfullRestartsWithTheDate) {
    // 131074 * 1000 / 262147 is just above 500. The count covers cells of the current date only,
    // so after the date changes below the next report starts from 0.
    trans_table.current_cells = 131074;
    fake_wall = 1.0;
    search_send_stat(0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], "info hashfull 500");
    trans_set_date(&trans_table, 2);
    sent.clear();
    fake_wall = 2.0;
    search_send_stat(0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], "info hashfull 0");
}

TEST_F(StopTest, UpdateCurrent) {
    // At half a second the node rate is still reported as 0, while the load is already worked out.
    // At 2 seconds 1000 nodes give 500 per second. The load is processor time over elapsed time,
    // limited to 1: 8.0 / 2.0 = 4 becomes 1.0. A negative elapsed time becomes 0, and rate and
    // load then read 0 as well.
    struct {
        double origin, wall, cpu;
        uint64_t nodes;
        double elapsed, nps, load;
    } cases[] = {
        {0.0, 0.5, 0.25, 1000, 0.5, 0.0, 0.5},
        {0.0, 2.0, 1.0, 1000, 2.0, 500.0, 0.5},
        {0.0, 2.0, 8.0, 1000, 2.0, 500.0, 1.0},  // several threads' processor time
        {0.0, 2.0, 0.0, 1000, 2.0, 500.0, 0.0},
        {5.0, 4.0, 1.0, 1000, 0.0, 0.0, 0.0},  // a clock behind the origin reads 0
    };
    for (const auto& c : cases) {
        thread_state[0].stopwatch.real_origin = c.origin;
        thread_state[0].nodes = c.nodes;
        fake_wall = c.wall;
        fake_cpu = c.cpu;
        search_update_current(0);
        EXPECT_DOUBLE_EQ(thread_state[0].elapsed, c.elapsed) << c.wall;
        EXPECT_DOUBLE_EQ(thread_state[0].nps, c.nps) << c.wall;
        EXPECT_DOUBLE_EQ(thread_state[0].cpu_load, c.load) << c.wall;
    }
}

TEST_F(StopTest, PassEndRules) {
    // With a soft limit of 10, a clear best move ends the search from 2.0, a calm pass from 6.0
    // and other passes from 10.0. The best is clear when depth 1 ends with a lead of at least 150
    // over a second move: 200 - 50 is enough, 200 - 51 is not. Calm means neither a score drop nor
    // a re-search. After a drop even 12.0 does not stop. The depth cap acts only after the last
    // multipv pass.
    struct {
        const char* name;
        int depth, pass, multipv_last;
        int move_count, first_score, second_score, line_score;
        bool depth_capped;
        int depth_cap;
        bool timed;
        double soft, elapsed;
        bool dropped, researched, clear_best;
        bool expect_clear_best, expect_dropped_last, expect_stop;
    } cases[] = {
        {"clear best at depth 1", 1, 0, 0, 3, 200, 50, 200, false, 0, true, 10, 2.0, false, false,
         false, true, false, true},
        {"clear best before its time share", 1, 0, 0, 3, 200, 50, 200, false, 0, true, 10, 1.9,
         false, false, false, true, false, false},
        {"lead of 149 is not enough", 1, 0, 0, 3, 200, 51, 200, false, 0, true, 10, 2.0, false,
         false, false, false, false, false},
        {"one root move", 1, 0, 0, 1, 200, 0, 200, false, 0, true, 10, 2.0, false, false, false,
         false, false, false},
        {"clear best from depth 1 ends a later pass", 5, 0, 0, 3, 10, 5, 10, false, 0, true, 10,
         2.0, false, false, true, true, false, true},
        {"soft limit", 3, 0, 0, 3, 10, 5, 10, false, 0, true, 10, 10.0, false, true, false, false,
         false, true},
        {"soft limit after a drop", 3, 0, 0, 3, 10, 5, 10, false, 0, true, 10, 12.0, true, false,
         false, false, true, false},
        {"calm share of the soft limit", 3, 0, 0, 3, 10, 5, 10, false, 0, true, 10, 6.0, false,
         false, false, false, false, true},
        {"calm share after a re-search", 3, 0, 0, 3, 10, 5, 10, false, 0, true, 10, 6.0, false,
         true, false, false, false, false},
        {"below the calm share", 3, 0, 0, 3, 10, 5, 10, false, 0, true, 10, 5.9, false, false,
         false, false, false, false},
        {"untimed", 3, 0, 0, 3, 10, 5, 10, false, 0, false, 10, 60.0, false, false, false, false,
         false, false},
        {"depth cap on the last pass", 4, 1, 1, 3, 10, 5, 10, true, 4, false, 0, 0.0, false, false,
         false, false, false, true},
        {"depth cap on an earlier pass", 4, 0, 1, 3, 10, 5, 10, true, 4, false, 0, 0.0, false,
         false, false, false, false, false},
        {"below the depth cap", 3, 0, 0, 3, 10, 5, 10, true, 4, false, 0, 0.0, false, false, false,
         false, false, false},
    };
    for (const auto& c : cases) {
        search_clear();
        search_request.multipv_last = c.multipv_last;
        search_request.depth_capped = c.depth_capped;
        search_request.depth_cap = c.depth_cap;
        search_request.timed = c.timed;
        search_request.soft_limit = c.soft;
        root_state_t* root = &root_state[0];
        root->root_moves.count = c.move_count;
        root->root_moves.scores[0] = int16_t(c.first_score);
        root->root_moves.scores[1] = int16_t(c.second_score);
        root->score_dropped = c.dropped;
        root->researched = c.researched;
        root->clear_best = c.clear_best;
        // search_pass_end copies this score to prev_score, which is what the score drop test of
        // later depths compares with.
        best_lines[0][0].score = c.line_score;
        // The elapsed time is stored directly while fake_wall stays 0, so these results depend on
        // search_pass_end using the stored figure.
        thread_state[0].elapsed = c.elapsed;
        search_pass_end(c.pass, c.depth);
        EXPECT_EQ(root->clear_best, c.expect_clear_best) << c.name;
        // A drop in the finished pass moves to score_dropped_last, and beyond depth 1
        // score_dropped itself is cleared. The next pass therefore starts fresh but still knows
        // about the drop.
        EXPECT_EQ(root->score_dropped_last, c.expect_dropped_last) << c.name;
        EXPECT_FALSE(c.depth > 1 && root->score_dropped) << c.name;
        EXPECT_EQ(root->prev_score, c.line_score) << c.name;
        EXPECT_EQ(root->stop_due, c.expect_stop) << c.name;
        // search_clear leaves wait_for_stop off and no stop requested, so the answer here equals
        // stop_due.
        EXPECT_EQ(search_pass_should_stop(), c.expect_stop) << c.name;
    }
}

TEST_F(StopTest, ScoreDropTest) {
    // A drop means at least 50 below prev_score, which is 100 here: a score of 50 counts, 51 does
    // not. Depth 1 is left out, so even -500 has no effect there.
    struct {
        int depth, score;
        bool dropped;
        bool keeps_pending_stop;
    } cases[] = {
        {1, -500, false, true},  // depth 1 changes nothing
        {2, 50, true, false},    // 50 below prev_score
        {2, 51, false, true},
        {7, -900, true, false},
    };
    for (const auto& c : cases) {
        search_clear();
        root_state_t* root = &root_state[0];
        root->prev_score = 100;
        // A stop already due and a clear best move are set up beforehand, because a drop has to
        // cancel both. The search then goes on to look for a better move.
        root->stop_due = true;
        root->clear_best = true;
        root->score_dropped = false;
        best_line_t line{};
        line.depth = c.depth;
        line.score = c.score;
        search_score_drop_test(&line);
        EXPECT_EQ(root->score_dropped, c.dropped) << c.depth << " " << c.score;
        EXPECT_EQ(root->stop_due, c.keeps_pending_stop) << c.depth << " " << c.score;
        EXPECT_EQ(root->clear_best, c.keeps_pending_stop) << c.depth << " " << c.score;
    }
    // A line that no longer drops clears the flag.
    root_state[0].score_dropped = true;
    best_line_t line{};
    line.depth = 3;
    line.score = 100;
    search_score_drop_test(&line);
    EXPECT_FALSE(root_state[0].score_dropped);
}

TEST_F(StopTest, PassShouldStop) {
    // A stop request ends the passes whether or not wait_for_stop is set; a stop that is merely
    // due has to wait until that flag is off.
    struct {
        bool stop_request, stop_due, wait, stops;
    } cases[] = {
        {false, false, false, false}, {true, false, false, true}, {true, false, true, true},
        {false, true, false, true},   {false, true, true, false},
    };
    for (const auto& c : cases) {
        thread_control[0].stop_request = c.stop_request;
        root_state[0].stop_due = c.stop_due;
        search_request.wait_for_stop = c.wait;
        EXPECT_EQ(search_pass_should_stop(), c.stops);
    }
}

TEST_F(StopTest, NodeCountdownChecksEveryIntervalNodes) {
    thread_count = 2;
    search_clear();
    thread_control[1].stop_request = true;
    search_count_root(1);  // the root counts without a check
    int counted = 1;
    bool abandoned = false;
    try {
        // The bound only keeps the loop finite if no check ever comes. The increment is skipped
        // when a call throws, so counted ends as the number of the throwing call.
        for (; counted < 3 * nodes_per_check; counted++) search_count_node(1);
    } catch (const search_abort&) {
        abandoned = true;
    }
    EXPECT_TRUE(abandoned);
    EXPECT_EQ(counted, nodes_per_check - 1);  // the call that checked did not finish
    // The root and nodes_per_check - 1 further calls add up to nodes_per_check, so the last node
    // is counted before the check throws.
    EXPECT_EQ(thread_state[1].nodes.get(), uint64_t(nodes_per_check));
    // The countdown is set again before the exception leaves, so the thread starts its next
    // interval at full length.
    EXPECT_EQ(thread_control[1].check_countdown, nodes_per_check);
}

TEST_F(StopTest, ClearAndTableReset) {
    thread_count = max_threads;
    for (int t = 0; t < max_threads; t++) {
        // Fills the state of each thread with values that differ from the start values, so that a
        // thread or field skipped by the resets shows up below.
        thread_control[t].check_countdown = -5;
        thread_control[t].check_interval = 3;
        best_lines[t][0].move = 0x123;
        best_lines[t][0].depth = 7;
        best_lines[t][0].pv[0] = 0x123;
        killer_moves[t][3][1] = 77;
        history_order[t][5] = 900;
        history_cut_hits[t][6] = 9;
        history_cut_tries[t][767] = 10;
    }
    search_clear();
    for (int t = 0; t < max_threads; t++) {
        EXPECT_EQ(thread_control[t].check_countdown, nodes_per_check);
        EXPECT_EQ(thread_control[t].check_interval, nodes_per_check);
        EXPECT_EQ(best_lines[t][0].move, 0);
        EXPECT_EQ(best_lines[t][0].depth, 0);
        EXPECT_EQ(best_lines[t][0].pv[0], 0);
        // search_clear is checked first for the countdowns and best lines; killers and history are
        // checked only after this separate call for each thread.
        search_reset_tables(t);
        for (int p = 0; p < max_plies; p++) {
            ASSERT_EQ(killer_moves[t][p][0], 0);
            ASSERT_EQ(killer_moves[t][p][1], 0);
        }
        for (int i = 0; i < history_size; i++) {
            ASSERT_EQ(history_order[t][i], 0);
            // Hits and tries start at 1 and not at 0, so a move without history has the full rate
            // of 1 / 1 and the division has no zero below the line.
            ASSERT_EQ(history_cut_hits[t][i], 1);
            ASSERT_EQ(history_cut_tries[t][i], 1);
        }
    }
}

}  // namespace
