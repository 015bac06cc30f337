// Search records, stop checks, time and depth rules, periodic statistics.
// Sections are added by several modules; keep each under its own heading.

#include "search.h"

#include <cinttypes>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>

#include "attack.h"
#include "book.h"
#include "move.h"
#include "move_evasion.h"
#include "move_gen.h"
#include "move_legal.h"
#include "option.h"
#include "posix.h"
#include "protocol.h"
#include "search_full.h"
#include "sort.h"
#include "util.h"

// ===========================================================================
// Search records
// ===========================================================================

int32_t thread_count = 1;
search_request_t search_request;
thread_control_t thread_control[max_threads];
thread_state_t thread_state[max_threads];
root_state_t root_state[max_threads];
best_line_t best_lines[max_threads][max_lines];

uint16_t killer_moves[max_threads][max_plies][2];
uint16_t history_order[max_threads][history_size];
uint16_t history_cut_hits[max_threads][history_size];
uint16_t history_cut_tries[max_threads][history_size];

double (*search_wall_clock)() = my_wall_seconds;
double (*search_cpu_clock)() = my_cpu_seconds;

namespace {

// A stopwatch's readings as util defines them, on the (possibly fake) clocks.
double stopwatch_wall(const stopwatch_t* watch) {
    double seconds = watch->real_accum;
    if (watch->is_running) seconds += search_wall_clock() - watch->real_origin;
    return seconds < 0.0 ? 0.0 : seconds;
}

double stopwatch_cpu(const stopwatch_t* watch) {
    double seconds = watch->cpu_accum;
    if (watch->is_running) seconds += search_cpu_clock() - watch->cpu_origin;
    return seconds < 0.0 ? 0.0 : seconds;
}

}  // namespace

void search_update_current(int thread) {
    thread_state_t* state = &thread_state[thread];
    state->elapsed = stopwatch_wall(&state->stopwatch);
    state->nps = state->elapsed >= 1.0 ? double(state->nodes.get()) / state->elapsed : 0.0;
    const double wall = stopwatch_wall(&state->stopwatch);
    const double cpu = stopwatch_cpu(&state->stopwatch);
    double load = 0.0;
    if (wall > 0.0 && cpu > 0.0) load = cpu / wall;
    state->cpu_load = load > 1.0 ? 1.0 : load;
}

void search_reset_tables(int thread) {
    std::memset(killer_moves[thread], 0, sizeof(killer_moves[thread]));
    std::memset(history_order[thread], 0, sizeof(history_order[thread]));
    for (int i = 0; i < history_size; i++) {
        history_cut_hits[thread][i] = 1;
        history_cut_tries[thread][i] = 1;
    }
}

void search_clear() {
    search_request.wait_for_stop = false;
    search_request.depth_capped = false;
    search_request.timed = false;
    search_request.depth_cap = 0;
    search_request.soft_limit = 0.0;
    search_request.hard_limit = 0.0;
    for (int t = 0; t < thread_count; t++) {
        thread_control_t* control = &thread_control[t];
        control->stop_allowed = false;
        control->stop_request = false;
        control->parked = false;
        control->check_countdown = nodes_per_check;
        control->check_interval = nodes_per_check;
        control->stat_sent_at = 0.0;

        best_line_t* line = &best_lines[t][0];
        line->move = 0;
        line->score = 0;
        line->bound = 0;
        line->depth = 0;
        line->pv[0] = 0;

        root_state_t* root = &root_state[t];
        root->pass_depth = 0;
        root->current_move = 0;
        root->move_index = 0;
        root->move_count = 0;
        root->prev_score = 0;
        root->score_dropped = false;
        root->score_dropped_last = false;
        root->researched = false;
        root->clear_best = false;
        root->stop_due = false;

        thread_state_t* state = &thread_state[t];
        state->seldepth = 0;
        state->nodes = 0;
        state->elapsed = 0.0;
        state->nps = 0.0;
        state->cpu_load = 0.0;
    }
}

// ===========================================================================
// Stop checks, time rules and statistics
// ===========================================================================

void (*search_loop_step_hook)() = nullptr;
bool (*search_input_hook)() = input_available;

void search_check(int thread) {
    thread_control_t* control = &thread_control[thread];
    if (thread != 0) {
        if (control->stop_request) throw search_abort{};
        return;
    }

    search_send_stat(0);

    // Commands that wait are served here, so "stop", "ponderhit", "isready" and
    // "quit" reach a running search. A stop that cannot act yet (no move filed)
    // leaves the reading on, so "isready" is still answered.
    if (search_loop_step_hook != nullptr) {
        while ((!control->stop_request || !control->stop_allowed) && search_input_hook != nullptr &&
               search_input_hook())
            search_loop_step_hook();
    }

    root_state_t* root = &root_state[0];
    const search_request_t* request = &search_request;
    if (request->depth_capped && root->pass_depth > request->depth_cap) root->stop_due = true;
    if (request->timed) {
        const double elapsed = thread_state[0].elapsed;
        if (elapsed >= request->hard_limit) root->stop_due = true;
        // The soft limit ends a pass only while it is on its first move and calm.
        if (elapsed >= request->soft_limit && !root->score_dropped && !root->score_dropped_last &&
            root->move_index == 0)
            root->stop_due = true;
    }

    if (control->stop_allowed) {
        if (control->stop_request) throw search_abort{};
        if (root->stop_due && !request->wait_for_stop) throw search_abort{};
    }
}

void search_send_stat(int thread) {
    search_update_current(thread);
    if (thread != 0) return;
    thread_control_t* control = &thread_control[0];
    const thread_state_t* state = &thread_state[0];
    if (state->elapsed < control->stat_sent_at + report_delay) return;
    control->stat_sent_at = state->elapsed;
    uint64_t nodes = 0;
    double nps = 0.0;
    for (int t = 0; t < thread_count; t++) {
        nodes += thread_state[t].nodes.get();
        nps += thread_state[t].nps.get();
    }
    send("info time %.0f nodes %" PRId64 " nps %.0f cpuload %.0f", 1000.0 * state->elapsed,
         int64_t(nodes), nps, 1000.0 * state->cpu_load);
    send("info hashfull %.0f", trans_hashfull(&trans_table));
}

void search_pass_end(int pass, int depth) {
    root_state_t* root = &root_state[0];
    const search_request_t* request = &search_request;
    const move_list_t* moves = &root->root_moves;

    if (depth == 1) {
        if (moves->count >= 2 && moves->scores[0] >= moves->scores[1] + clear_best_margin)
            root->clear_best = true;
    } else {
        root->score_dropped_last = root->score_dropped;
        root->score_dropped = false;
    }

    root->prev_score = best_lines[0][0].score;

    if (request->depth_capped && pass == request->multipv_last && depth >= request->depth_cap)
        root->stop_due = true;

    if (request->timed) {
        const double elapsed = thread_state[0].elapsed;
        const double soft = request->soft_limit;
        if (elapsed >= soft && !root->score_dropped_last) root->stop_due = true;
        if (elapsed >= clear_best_time_share * soft && root->clear_best) root->stop_due = true;
        if (elapsed >= calm_time_share * soft && !root->score_dropped_last && !root->researched)
            root->stop_due = true;
    }
}

void search_score_drop_test(const best_line_t* line) {
    if (line->depth <= 1) return;
    root_state_t* root = &root_state[0];
    if (line->score <= root->prev_score - score_drop_margin) {
        root->score_dropped = true;
        root->clear_best = false;
        root->stop_due = false;
    } else {
        root->score_dropped = false;
    }
}

bool search_pass_should_stop() {
    return thread_control[0].stop_request ||
           (root_state[0].stop_due && !search_request.wait_for_stop);
}

// ===========================================================================
// Root search and best lines: the displayed lines and their progress lines
// ===========================================================================

display_line_t display_lines[max_lines];
std::mutex display_lock;

namespace {

// Under display_lock: a change to the first displayed line has not been
// printed, and the bound of the line that made the last change.
bool first_line_unsent = false;
int32_t display_bound = bound_exact;

}  // namespace

void search_clear_display() {
    for (display_line_t& line : display_lines) {
        line.mate_in = 0;
        line.depth = 0;
        line.seldepth = 0;
        line.score = 0;
        line.time_ms = 0.0;
        line.nodes = 0;
        line.pv_text[0] = '\0';
        line.move = no_move;
        line.ponder_move = no_move;
    }
    first_line_unsent = false;
    display_bound = bound_exact;
}

int search_mate_in(int score) {
    if (score > score_mate_edge) return (score_mate + 1 - score) / 2;
    if (score < -score_mate_edge) return -((score + score_mate) / 2);
    return 0;
}

namespace {

// The variation as move texts separated by blanks; a move is written only
// while it fits whole, so a long line is cut after its last whole move.
void pv_to_text(const uint16_t* pv, char* text) {
    int used = 0;
    text[0] = '\0';
    for (int i = 0; pv[i] != 0; i++) {
        const int need = (used > 0 ? 1 : 0) + move_string_size;
        if (used + need > pv_text_size) break;
        if (used > 0) text[used++] = ' ';
        if (!move_to_string(pv[i], text + used, pv_text_size - used)) {
            if (used > 0) used--;
            text[used] = '\0';
            break;
        }
        used += int(std::strlen(text + used));
    }
}

const char* bound_word(int bound) {
    if (bound == bound_at_least) return " lowerbound";
    if (bound == bound_at_most) return " upperbound";
    return "";
}

bool outranks(int depth, int score, const display_line_t* shown) {
    return depth > shown->depth || (depth == shown->depth && score > shown->score);
}

// The displayed line a filed line may replace among the first `count`: the
// one that shows its move, else the lowest-ranked; -1 when the filed line
// does not outrank it.
int display_slot(const best_line_t* line, int count) {
    int slot = count - 1;
    for (int j = 0; j < count; j++) {
        if (display_lines[j].depth > 0 && display_lines[j].move == line->move) {
            slot = j;
            break;
        }
    }
    return outranks(line->depth, line->score, &display_lines[slot]) ? slot : -1;
}

// Under display_lock: prints the first `count` displayed lines that have
// been filed; all of them carry the bound word of the latest change.
void send_display_lines(int count) {
    const char* word = bound_word(display_bound);
    for (int j = 0; j < count && j < max_lines; j++) {
        const display_line_t* d = &display_lines[j];
        if (d->depth == 0) continue;
        const bool mate = d->mate_in != 0;
        send("info multipv %d depth %d seldepth %d score %s %d%s time %.0f nodes %" PRId64 " pv %s",
             j + 1, d->depth, d->seldepth, mate ? "mate" : "cp", mate ? d->mate_in : d->score, word,
             d->time_ms, d->nodes, d->pv_text);
    }
    first_line_unsent = false;
}

}  // namespace

void search_update_best(int thread) {
    const int k = thread_state[thread].line_index;
    assert(k >= 0 && k < max_lines);
    const best_line_t* line = &best_lines[thread][k];
    search_update_current(thread);
    const thread_state_t* state = &thread_state[thread];
    const int last = search_request.multipv_last;
    const int count = last < 0 ? 1 : last + 1;  // last is kept within -1..9
    assert(count <= max_lines);

    std::lock_guard<std::mutex> guard(display_lock);
    int slot = display_slot(line, count);
    if (slot >= 0) {
        display_line_t* entry = &display_lines[slot];
        entry->mate_in = search_mate_in(line->score);
        entry->depth = line->depth;
        entry->seldepth = state->seldepth;
        entry->score = line->score;
        entry->time_ms = 1000.0 * state->elapsed;
        entry->nodes = int64_t(state->nodes.get());
        pv_to_text(line->pv, entry->pv_text);
        entry->move = line->move;
        const int second = line->pv[0] == line->move ? line->pv[1] : no_move;
        entry->ponder_move = second == null_move_code ? no_move : second;
        // A line only ever gains rank, so it can only move up.
        for (; slot > 0 && outranks(display_lines[slot].depth, display_lines[slot].score,
                                    &display_lines[slot - 1]);
             slot--)
            std::swap(display_lines[slot], display_lines[slot - 1]);
        display_bound = line->bound;
        if (slot == 0) first_line_unsent = true;

        // Depth 1 prints once all its MultiPV lines are filed.
        if (line->depth > 1 || (line->depth == 1 && k == last)) send_display_lines(count);
    }
    if (thread == 0) search_score_drop_test(line);
}

void search_send_display() {
    std::lock_guard<std::mutex> guard(display_lock);
    if (first_line_unsent) send_display_lines(1);
}

void search_update_root(int thread) {
    if (thread != 0) return;
    search_update_current(0);
    if (thread_state[0].elapsed < report_delay) return;
    const root_state_t* root = &root_state[0];
    char text[move_string_size];
    move_to_string(move_code_t(root->current_move), text, sizeof text);
    send("info currmove %s currmovenumber %d", text, root->move_index + 1);
}

// ===========================================================================
// Search driver: one thread's iterative deepening
// ===========================================================================

namespace {

// A fresh copy of the position for each pass; a long game's history is cut
// back so the deepest line of the search still fits.
void copy_request_board(board_t* board) {
    board_copy(board, &search_request.board);
    board_trim_history(board);
}

void search_deepen(int thread) {
    thread_state_t* state = &thread_state[thread];
    root_state_t* root = &root_state[thread];

    if (thread != 0) {
        for (int depth = 1; depth < iteration_limit; depth++) {
            state->iteration_depth = depth;
            copy_request_board(&state->board);
            search_full_root(&root->root_moves, &state->board, depth, depth <= 1, thread);
            search_update_current(thread);
        }
        return;
    }

    for (int depth = 1; depth < iteration_limit; depth++) {
        state->line_index = 0;
        for (int pass = 0; pass <= search_request.multipv_last; pass++) {
            if (pass == 0) send("info depth %d", depth);
            state->iteration_depth = depth;
            root->score_dropped = false;
            root->researched = false;
            copy_request_board(&state->board);
            search_full_root(&root->root_moves, &state->board, depth, depth <= 1, 0);
            search_update_current(0);
            if (pass == search_request.multipv_last) {
                uint64_t nodes = 0;
                double nps = 0.0;
                for (int t = 0; t < thread_count; t++) {
                    nodes += thread_state[t].nodes.get();
                    nps += thread_state[t].nps.get();
                }
                send("info depth %d seldepth %d time %.0f nodes %" PRId64 " nps %.0f", depth,
                     state->seldepth, 1000.0 * state->elapsed, int64_t(nodes), nps);
            }
            search_pass_end(pass, depth);
            if (search_pass_should_stop()) return;
            state->line_index++;
        }
    }
}

}  // namespace

void search_smp(int thread) {
    assert(thread >= 0 && thread < max_threads);
    thread_control_t* control = &thread_control[thread];
    thread_state_t* state = &thread_state[thread];
    root_state_t* root = &root_state[thread];

    control->abort_point = true;
    try {
        root->root_moves = search_request.root_moves;
        copy_request_board(&state->board);
        state->stopwatch = stopwatch_t{};
        my_timer_start(&state->stopwatch);
        search_reset_tables(thread);
        search_full_init(&root->root_moves, &state->board, thread);
        search_deepen(thread);
    } catch (const search_abort&) {
        // Only what was filed in place (table, killers, histories, best lines) stays.
        search_update_current(thread);
    }
    control->abort_point = false;
}

void search_build_root_moves() {
    board_t* board = &search_request.board;
    move_list_t* list = &search_request.root_moves;
    checkers_t checkers;
    attack_set(&checkers, board);
    if (checkers.count > 0) {
        gen_evasions(list, board, &checkers, true, false);
    } else {
        gen_moves(list, board);
        list_filter(list, board, pseudo_is_legal, true);
    }
}

void search_begin() {
    search_clear_display();
    int lines = option_get_int("MultiPV");
    if (lines < 1) lines = 1;
    if (lines > max_lines) lines = max_lines;
    search_request.multipv_last = lines - 1;
    for (int t = 0; t < thread_count; t++) thread_state[t].line_index = 0;
}

void search_prepare_root() {
    search_build_root_moves();
    const int count = search_request.root_moves.count;
    if (count <= search_request.multipv_last) search_request.multipv_last = count - 1;
    if (count <= 1) {
        search_request.depth_capped = true;
        search_request.depth_cap = 4;
    }
    trans_set_date(&trans_table, (trans_table.generation + 1) % trans_generations);
}

void search_prepare() {
    search_begin();
    search_prepare_root();
}

void search_single() {
    search_prepare();
    search_smp(0);
    search_send_display();
}

// ===========================================================================
// Search driver and helper threads
// ===========================================================================

int32_t search_helper_count = 0;

namespace {

int32_t helper_index[max_threads - 1];  // the start argument of helper i is element i - 1

// Never destroyed: the process may end (a fatal error) while helpers sleep on
// them, and destroying a condition variable with sleepers hangs.
struct helper_sync_t {
    posix_wake_t wake[max_threads];
    std::mutex park_mutex;  // thread 0 sleeps on park_condition until every helper has parked
    std::condition_variable park_condition;
};

helper_sync_t& helper_sync() {
    static helper_sync_t* sync = new helper_sync_t;
    return *sync;
}

bool helpers_parked() {
    for (int t = 1; t < thread_count; t++) {
        if (!thread_control[t].parked.load(std::memory_order_acquire)) return false;
    }
    return true;
}

void* search_thread(void* argument) {
    const int thread = *static_cast<const int32_t*>(argument);
    helper_sync_t& sync = helper_sync();
    uint64_t seen = 0;
    for (;;) {
        seen = posix_wait_wake(&sync.wake[thread], seen);
        if (search_request.threads_exit) return nullptr;
        search_smp(thread);
        {
            // Released under the lock, so thread 0 cannot test the flag between
            // this store and the notification and then sleep through it.
            std::lock_guard<std::mutex> hold(sync.park_mutex);
            thread_control[thread].parked.store(true, std::memory_order_release);
        }
        sync.park_condition.notify_all();
    }
}

}  // namespace

void start_suspend_threads() {
    for (int i = search_helper_count + 1; i < thread_count; i++) {
        helper_index[i - 1] = i;
        // A helper that cannot be created is not counted.
        if (!posix_thread_start(search_thread, &helper_index[i - 1])) break;
        search_helper_count = i;
    }
    if (thread_count > search_helper_count + 1) thread_count = search_helper_count + 1;
}

void resume_threads() {
    for (int t = 1; t < thread_count; t++) posix_wake(&helper_sync().wake[t]);
}

void search() {
    search_request_t* request = &search_request;

    search_begin();
    if (option_get_bool("OwnBook") && !request->wait_for_stop) {
        const move_code_t move = book_move(&request->board);
        if (move != no_move) {
            best_line_t* line = &best_lines[0][0];
            line->move = move;
            line->score = 1;
            line->bound = bound_exact;
            line->depth = 1;
            line->pv[0] = move;
            line->pv[1] = no_move;
            // Timed from this "go", so its closing statistics are this move's own.
            thread_state[0].stopwatch = stopwatch_t{};
            my_timer_start(&thread_state[0].stopwatch);
            search_update_best(0);
            return;
        }
    }

    search_prepare_root();
    // Without a legal move the helpers still run, their passes over the empty list.
    const bool helpers = thread_count > 1;
    if (helpers) resume_threads();
    search_smp(0);
    if (helpers) {
        for (int t = 1; t < thread_count; t++) thread_control[t].stop_request = true;
        helper_sync_t& sync = helper_sync();
        std::unique_lock<std::mutex> hold(sync.park_mutex);
        sync.park_condition.wait(hold, helpers_parked);
    }
    search_send_display();
}
