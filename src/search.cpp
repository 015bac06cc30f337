// Search records, stop checks, time and depth rules, periodic statistics.
// Sections are added by several modules; keep each under its own heading.

#include "search.h"

#include <cstring>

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
bool (*search_input_hook)() = nullptr;

void search_check(int thread) { (void)thread; }

void search_send_stat(int thread) { search_update_current(thread); }

void search_pass_end(int pass, int depth) {
  (void)pass;
  (void)depth;
}

void search_score_drop_test(const best_line_t* line) { (void)line; }

bool search_pass_should_stop() { return false; }
