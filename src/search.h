// Search records shared by the search threads and the shell, the stop checks,
// the time and depth rules and the periodic statistics.
// Sections are added by several modules; keep each under its own heading.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "board.h"
#include "list.h"
#include "trans.h"
#include "util.h"

// ===========================================================================
// Search records
// ===========================================================================

constexpr int max_threads = 16;         // size of every per-thread array
constexpr int iteration_limit = 64;     // iterative deepening runs depths 1..63
constexpr int nodes_per_check = 10000;  // nodes between two stop checks
constexpr int max_lines = 10;           // MultiPV lines kept and displayed
constexpr int max_plies = 256;          // rows of killer_moves
constexpr int history_size = 768;       // kind12 x 64 destinations
constexpr int pv_capacity = 256;        // moves of a principal variation buffer, 0 included

// A statistic one thread writes and others sum while it runs. Relaxed atomic
// loads and stores make the stale read well defined without costing a lock or
// a read-modify-write: there is only ever one writer.
template <typename T>
struct shared_stat {
    std::atomic<T> value{};
    T get() const { return value.load(std::memory_order_relaxed); }
    void set(T v) { value.store(v, std::memory_order_relaxed); }
    operator T() const { return get(); }
    shared_stat& operator=(T v) {
        set(v);
        return *this;
    }
    shared_stat& operator+=(T v) {  // single writer only
        set(get() + v);
        return *this;
    }
};

// The one search request: filled by the shell, read by every search thread.
struct search_request_t {
    board_t board;                    // the position to search
    move_list_t root_moves;           // its legal moves, filled by `search`
    std::atomic<bool> wait_for_stop;  // "infinite"/"ponder": only a stop request ends the search
    bool depth_capped;
    int32_t depth_cap;
    int32_t multipv_last;  // index of the last MultiPV line, 0..9 (-1 without a legal move)
    std::atomic<bool> threads_exit;  // helpers leave their loop ("quit")
    bool timed;
    double soft_limit;  // seconds
    double hard_limit;  // seconds
};

struct thread_control_t {
    // The abort point is the catch of search_abort in the thread's search; this
    // flag says it is in place (set while the thread's search runs).
    bool abort_point;
    // Thread 0: it has filed a move, so its search may be abandoned. Only the
    // root search sets it, as it files; search_clear clears it.
    bool stop_allowed;
    std::atomic<bool> stop_request;
    std::atomic<bool> parked;  // a helper's search has returned
    int32_t check_countdown;   // nodes left to the next stop check
    int32_t check_interval;
    double stat_sent_at;  // elapsed seconds at the last periodic statistics
};

struct thread_state_t {
    board_t board;  // the thread's working copy of the position
    stopwatch_t stopwatch;
    int32_t seldepth;
    int32_t iteration_depth;
    int32_t line_index;  // MultiPV line of the pass in progress
    shared_stat<uint64_t> nodes;
    double elapsed;  // seconds, refreshed by search_update_current
    shared_stat<double> nps;
    double cpu_load;  // 0..1
};

struct root_state_t {
    move_list_t root_moves;
    int32_t pass_depth;
    int32_t current_move;
    int32_t move_index;
    int32_t move_count;
    int32_t prev_score;
    bool score_dropped;
    bool score_dropped_last;
    bool researched;
    bool clear_best;
    bool stop_due;
};

struct best_line_t {
    int32_t move;
    int32_t score;
    int32_t bound;
    int32_t depth;
    uint16_t pv[pv_capacity];  // `move` and the moves below it, ended by 0
};

// A thread's search is abandoned by throwing this from search_check; the
// thread's search catches it at its abort point. No lock may be held across a
// stop check.
struct search_abort {};

extern int32_t thread_count;  // search threads in use, 1..16
extern search_request_t search_request;
extern thread_control_t thread_control[max_threads];
extern thread_state_t thread_state[max_threads];
extern root_state_t root_state[max_threads];
extern best_line_t best_lines[max_threads][max_lines];

extern uint16_t killer_moves[max_threads][max_plies][2];
extern uint16_t history_order[max_threads][history_size];
extern uint16_t history_cut_hits[max_threads][history_size];
extern uint16_t history_cut_tries[max_threads][history_size];

// History index of a move in the position before it is played.
inline int history_index(const board_t* board, int move) {
    int from = square_by_sq64[(move >> 6) & 63];
    return kind12_by_piece[board->content[from]] * 64 + (move & 63);
}

// Refreshes elapsed, nps and cpu_load of the thread from its stopwatch and node count.
void search_update_current(int thread);

// Resets the thread's killer and history rows, as each search starts.
void search_reset_tables(int thread);

// Resets the request's limits and every thread's control, state, root record and
// best line 0 before a "go".
void search_clear();

// Clock readings, wall and process time in seconds, on the clocks of the
// stopwatch. Tests point them at a fake clock.
extern double (*search_wall_clock)();
extern double (*search_cpu_clock)();

// ===========================================================================
// Stop checks, time rules and statistics
// ===========================================================================

constexpr int score_drop_margin = 50;
constexpr int clear_best_margin = 150;
constexpr double clear_best_time_share = 0.2;
constexpr double calm_time_share = 0.6;
constexpr double report_delay = 1.0;  // seconds between periodic statistics

// The shell's command step and input test, called from thread 0's stop check.
// The loop step stays unset (nothing is served) until the shell sets it; the
// input test defaults to the shell's input_available.
extern void (*search_loop_step_hook)();
extern bool (*search_input_hook)();

// The stop check: returns, or throws search_abort.
void search_check(int thread);

// The periodic "info time" and "info hashfull" lines (thread 0).
void search_send_stat(int thread);

// Thread 0's rules after its pass `pass` (0..multipv_last) of depth `depth`;
// they may set stop_due.
void search_pass_end(int pass, int depth);

// The score-drop test on a line thread 0 has just filed.
void search_score_drop_test(const best_line_t* line);

// True when thread 0 ends its search after a pass: a stop request, or a due
// stop that no "infinite"/"ponder" holds back.
bool search_pass_should_stop();

// The node countdown at the entry of every full-width and quiescence node.
inline void search_count_node(int thread) {
    thread_state[thread].nodes += 1;
    thread_control_t* control = &thread_control[thread];
    if (--control->check_countdown <= 0) {
        control->check_countdown += control->check_interval;
        search_check(thread);
    }
}

// The root of a pass counts one node and one step of the countdown, without a check.
inline void search_count_root(int thread) {
    thread_state[thread].nodes += 1;
    thread_control[thread].check_countdown -= 1;
}

// ===========================================================================
// Root search and best lines: the displayed lines and their progress lines
// ===========================================================================

constexpr int pv_text_size = 512;  // bytes of a displayed variation, its string end included

// One displayed MultiPV line, shared by all threads under display_lock.
struct display_line_t {
    int32_t mate_in;  // moves to mate (negative: mated), 0 for other scores
    int32_t depth;
    int32_t seldepth;
    int32_t score;
    double time_ms;
    int64_t nodes;
    char pv_text[pv_text_size];
    // The first two moves of the variation, for the best-move reply: the root
    // move, and the move to ponder on (0 when the variation has none).
    int32_t move;
    int32_t ponder_move;
};

// The displayed lines in use (one per MultiPV line) show distinct root moves,
// ranked deepest first and, at equal depth, highest score first; empty lines
// (depth 0) come last. Line 0 is the move the engine plays.
extern display_line_t display_lines[max_lines];
// The one lock of the search; search_update_best and search_send_display take it.
extern std::mutex display_lock;

// Empties the ten displayed lines, as each "go" starts.
void search_clear_display();

// Files the thread's line line_index in the displayed lines and prints them;
// thread 0 also runs the score-drop test. A line for a move already shown
// replaces that move's line if it is deeper, or as deep and higher; a line for
// another move replaces the lowest-ranked line on the same terms.
void search_update_best(int thread);
// Prints the first displayed line if a change to it has not been printed yet
// (a search that ends during depth 1 with several MultiPV lines), so the last
// "multipv 1" line printed is the line the best-move reply is taken from. The
// other lines print only where the display rules print them.
void search_send_display();
// Thread 0: "info currmove" before a re-search, once the search has run a second.
void search_update_root(int thread);

// The mate distance of a score in moves, for the "score mate" lines; 0 for no mate score.
int search_mate_in(int score);

// ===========================================================================
// Search driver: one thread's iterative deepening
// ===========================================================================

// One thread's whole search of the request's position over the request's root
// moves: thread 0 with its MultiPV passes, progress lines and stop rules,
// helpers deepening until their stop request. Returns when the search ends or
// is abandoned at a stop check.
void search_smp(int thread);

// The legal root moves of the request's board into its root_moves, in
// generation order with their generator scores.
void search_build_root_moves();

// The start of a "go", before the book is asked: displayed lines cleared,
// MultiPV count from option "MultiPV" (kept within 1..10), line indices 0.
void search_begin();
// After the book had no move: the root moves, the MultiPV count kept within
// the move count, the cap of a position with at most one move, and the
// table's next generation.
void search_prepare_root();
// Both, for a search without the book. Call after search_clear and the limits.
void search_prepare();

// A whole search on thread 0 alone, without the book: search_prepare, then
// search_smp(0). Needs a stack of several megabytes (posix_run_with_large_stack).
void search_single();

// ===========================================================================
// Search driver and helper threads
// ===========================================================================

// Helpers that were started: numbers 1..search_helper_count run. Only
// start_suspend_threads writes it, on thread 0.
extern int32_t search_helper_count;

// Starts the helpers 1..thread_count-1 that do not run yet, each asleep until
// woken; cuts thread_count to one plus the helpers that run.
void start_suspend_threads();
// One "go", synchronous on thread 0: a book move, or the root moves, helpers
// woken, thread 0's search, then the helpers stopped and parked.
void search();
// Wakes helpers 1..thread_count-1.
void resume_threads();
