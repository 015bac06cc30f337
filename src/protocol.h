// The engine's side of the UCI conversation: protocol output, the command
// loop, "go" and the best-move reply, one-time initialisation and the profile run.
#pragma once

#include <cinttypes>
#include <cstdint>

// ===========================================================================
// Protocol output
// ===========================================================================

constexpr int send_buffer_size = 4096;  // bytes of one line, its string end included

// Formats one protocol line (without its newline) and writes it, newline
// added, to standard output whole through my_stdout_write, so lines of
// different threads never mix. A line longer than the buffer is cut. Outside
// text goes in through "%s", never as the format. Callable from any thread.
void send(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Tests capture the lines here instead of standard output: when set, each
// formatted line (without newline) goes to the hook and nothing is written.
// Set it before any search thread runs.
extern void (*send_capture_hook)(const char* line);

// ===========================================================================
// Command loop, "go", best-move reply, initialisation, profile run
// ===========================================================================

constexpr int input_line_size = 65536;  // bytes of one command line, its string end included

// Flags of the command thread (thread 0 only). Idle: neither in_search nor
// move_pending. Searching: in_search.
extern bool protocol_in_search;     // a search of "go" (or the profile run) is running
extern bool protocol_hold_move;     // its best move waits for "stop" or "ponderhit"
extern bool protocol_move_pending;  // a held search has ended; its "bestmove" waits
extern bool protocol_init_done;     // the one-time initialisation has run

// Prepares the position of the game, then serves commands for ever.
[[noreturn]] void loop();
// Reads one command line and serves it; ends the process on "quit" or at
// end of input. Also called from thread 0's stop check inside a search.
void loop_step();

// "position ...": sets the board of the search request; line changed in place.
void parse_position(char* line);
// "setoption name N value V": stores the option and applies its immediate
// effects; line changed in place.
void parse_setoption(char* line);
// "go ...": limits, search, then the best move sent or held; line changed in place.
void parse_go(char* line);
// The first half of parse_go: the words of the line become the limits of the
// search request and the hold flag; no search runs. Line changed in place.
void parse_go_limits(char* line);
// The closing "info" lines and "bestmove" of the search that has just ended.
void send_best_move();

// One-time initialisation: book, table, caches, evaluation tables, helpers.
void init();
// Sets thread_count from the processors, and from "Max threads" when use_option.
void init_threads(bool use_option);
// The profile search of a fixed position, before the command loop.
void profile();
// Closes the book and reopens "BookFile" when "OwnBook" is true.
void book_parameter();
