#include "protocol.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "book.h"
#include "eval.h"
#include "fen.h"
#include "material.h"
#include "move.h"
#include "move_do.h"
#include "move_legal.h"
#include "option.h"
#include "pawn.h"
#include "posix.h"
#include "probe.h"
#include "pst.h"
#include "search.h"
#include "trans.h"
#include "util.h"

// ===========================================================================
// Protocol output
// ===========================================================================

void (*send_capture_hook)(const char* line) = nullptr;

void send(const char* format, ...) {
    // One byte more than the line for the newline, so a cut line keeps it.
    char send_buffer[send_buffer_size + 1];
    va_list args;
    va_start(args, format);
    int length = std::vsnprintf(send_buffer, send_buffer_size, format, args);
    va_end(args);
    if (length < 0) length = 0;
    if (length > send_buffer_size - 1) length = send_buffer_size - 1;

    if (send_capture_hook != nullptr) {
        send_buffer[length] = '\0';
        send_capture_hook(send_buffer);
        return;
    }

    send_buffer[length] = '\n';
    my_stdout_write(send_buffer, static_cast<size_t>(length) + 1);
}

// ===========================================================================
// Command loop, "go", best-move reply, initialisation, profile run
// ===========================================================================

bool protocol_in_search = false;
bool protocol_hold_move = false;
bool protocol_move_pending = false;
bool protocol_init_done = false;

namespace {

constexpr char profile_fen[] = "2rq1rk1/1b2ppbp/p1np1np1/1p6/4P1PP/1NN1BP2/PPPQB3/2KR2R1 w - - 0 0";

// "go" constants.
constexpr int32_t moves_to_go_default = 30;  // also the upper bound of "movestogo"
constexpr double clock_share = 0.95;
// Seconds of the clock always kept back for the controller's delays.
constexpr double clock_reserve = 1.0;
// A clock inside the reserve keeps it whole and spends only its increment,
// this share of it, and never more than this share of the clock.
constexpr double reserve_increment_share = 0.5;
constexpr double hard_limit_share = 0.5;
constexpr double movetime_soft_factor = 5.0;
constexpr double milliseconds_per_second = 1000.0;
// "depth" and "mate" are cut here before any arithmetic; a search never goes
// deeper than its iteration limit anyway.
constexpr int64_t go_depth_bound = 1000;

bool is_idle() {
    return !protocol_in_search && !protocol_move_pending;
}

bool begins_with(const char* line, const char* word) {
    return std::strncmp(line, word, std::strlen(word)) == 0;
}

// "quit" and end of input: the process ends at once, also under a searching
// helper, so no static destructor runs beneath a running thread.
[[noreturn]] void quit_process() {
    my_stdout_close();
    _exit(0);
}

// Bytes of the line being read: room for a whole line of the longest length
// served, a carriage return after it, and one more character that tells such
// a line from a longer one.
constexpr int command_read_size = input_line_size + 2;

// Thread 0 only. During a search only input that waits is read, so a line
// that arrives in pieces is gathered here across steps, and the clock is
// never left unchecked for the rest of it.
char partial_line[command_read_size];
int32_t partial_length = 0;
// The rest of an overlong line is still to be dropped.
bool dropping_long_line = false;

// The reader's test for waiting input: reading may block only while no
// search runs.
using input_test = bool (*)();
input_test input_waiting() {
    return protocol_in_search ? input_available : nullptr;
}

void drop_long_line() {
    dropping_long_line = !my_stdin_skip_line(input_waiting());
}

enum class command_read { line, nothing, end };

// One command line of at most input_line_size - 1 characters into line. A
// longer line is dropped whole, never served in parts; such a step, and one
// that got only part of a line, has nothing to serve and returns.
command_read read_command(char* line) {
    if (dropping_long_line) {
        drop_long_line();
        return command_read::nothing;
    }
    const stdin_read got =
        my_stdin_read_line(partial_line, command_read_size, &partial_length, input_waiting());
    if (got == stdin_read::end) return command_read::end;
    if (got == stdin_read::partial) return command_read::nothing;
    // A line may carry NUL bytes of its own: its length is what was stored.
    size_t length = size_t(partial_length);
    partial_length = 0;
    if (length >= size_t(command_read_size - 1)) {
        // The reader stopped at the buffer's end, inside the line.
        drop_long_line();
        return command_read::nothing;
    }
    // A last line without its line feed can still end in a carriage return.
    if (length > 0 && partial_line[length - 1] == '\r') length--;
    if (length >= size_t(input_line_size)) return command_read::nothing;
    std::memcpy(line, partial_line, length);
    line[length] = '\0';
    return command_read::line;
}

// A stop waits until thread 0 has filed a move. Meanwhile lines are served as
// at any moment of a search, except those that must wait for its end: the
// first of them, or the end of input, is kept, and nothing after it is read.
// Thread 0 only.
enum class kept_input { none, line, end };
kept_input kept = kept_input::none;
char kept_line[command_read_size];

bool stop_pending() {
    return protocol_in_search && thread_control[0].stop_request;
}

enum class command_id {
    debug,
    go,
    isready,
    ponderhit,
    position,
    quit,
    setoption,
    stop,
    uci,
    ucinewgame
};

// When a command is served. One for an idle engine is dropped while a search
// runs or its move is held. While a stop waits for its bestmove, such a
// command, sent for the time after the search, is kept for after it, and so
// is "quit", which must not swallow that bestmove.
enum class served_when { always, idle, after_pending_stop };

struct command_row {
    const char* text;
    bool whole_line;  // else the line begins with the text
    command_id id;
    served_when when;
};

// No line matches two rows (the prefixes end in a blank, which no whole-line
// word holds, and none begins another), so their order never decides a command.
constexpr command_row commands[] = {
    {"debug ", false, command_id::debug, served_when::always},
    {"go ", false, command_id::go, served_when::idle},
    {"isready", true, command_id::isready, served_when::always},
    {"ponderhit", true, command_id::ponderhit, served_when::always},
    {"position ", false, command_id::position, served_when::idle},
    {"quit", true, command_id::quit, served_when::after_pending_stop},
    {"setoption ", false, command_id::setoption, served_when::idle},
    {"stop", true, command_id::stop, served_when::always},
    {"uci", true, command_id::uci, served_when::always},
    {"ucinewgame", true, command_id::ucinewgame, served_when::idle},
};

const command_row* find_command(const char* line) {
    for (const command_row& row : commands) {
        if (row.whole_line ? std::strcmp(line, row.text) == 0 : begins_with(line, row.text))
            return &row;
    }
    return nullptr;
}

void keep_for_search_end(const char* line) {
    std::strcpy(kept_line, line);
    kept = kept_input::line;
}

// The search's input test: no more lines are read once one waits for the
// search's end.
bool command_waiting() {
    return kept == kept_input::none && input_available();
}

// Thread 0's stop checks serve waiting commands from here on.
void serve_commands_in_search() {
    search_input_hook = command_waiting;
    search_loop_step_hook = loop_step;
}

int32_t clamp_to_int32(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

int32_t bounded_depth(int64_t value) {
    return static_cast<int32_t>(value > go_depth_bound ? go_depth_bound : value < -1 ? -1 : value);
}

// The number at the start of a "go" word, or 0 where no digit starts it or
// follows its sign (white space there too gives 0).
int64_t go_number(const char* word) {
    const char* digits = *word == '-' || *word == '+' ? word + 1 : word;
    return *digits >= '0' && *digits <= '9' ? my_atoll(word) : 0;
}

// The next word at blanks, cut off in place; null after the last.
char* next_word(char** cursor) {
    char* text = *cursor;
    while (*text == ' ') text++;
    if (*text == '\0') {
        *cursor = text;
        return nullptr;
    }
    char* word = text;
    while (*text != ' ' && *text != '\0') text++;
    if (*text == ' ') *text++ = '\0';
    *cursor = text;
    return word;
}

}  // namespace

void book_parameter() {
    book_close();
    if (option_get_bool("OwnBook")) book_open(option_get_string("BookFile"));
}

void init_threads(bool use_option) {
    int32_t count = posix_processor_count();
    if (count > max_threads) count = max_threads;
    if (use_option) {
        const int32_t wanted = option_get_int("Max threads");
        if (wanted < count) count = wanted;
    }
    if (count < 1) count = 1;
    thread_count = count;
    // After initialisation only helpers that run may be counted: start the
    // missing ones; start_suspend_threads cuts thread_count to those it has.
    if (protocol_init_done) start_suspend_threads();
}

void init() {
    if (protocol_init_done) return;
    protocol_init_done = true;
    book_parameter();
    trans_alloc(&trans_table);
    pawn_init();
    pawn_alloc();
    material_init();
    material_alloc();
    pst_init();
    eval_init();
    search_request.threads_exit = false;
    start_suspend_threads();
}

void profile() {
    init();
    board_from_fen(&search_request.board, profile_fen);
    search_clear();
    search_request.wait_for_stop = true;
    search_request.depth_capped = false;
    search_request.timed = false;
    // The profile search counts as a search in progress: commands that would
    // disturb it are dropped, and "stop" ends it.
    protocol_in_search = true;
    protocol_hold_move = false;
    protocol_move_pending = false;
    serve_commands_in_search();
    search();
    protocol_in_search = false;
    protocol_hold_move = false;
}

void loop() {
    protocol_in_search = false;
    protocol_hold_move = false;
    protocol_move_pending = false;
    search_clear();
    board_from_fen(&search_request.board, start_position_fen);
    serve_commands_in_search();
    for (;;) loop_step();
}

void loop_step() {
    char input_line[command_read_size];
    if (kept == kept_input::end) quit_process();
    if (kept == kept_input::line) {
        std::strcpy(input_line, kept_line);
        kept = kept_input::none;
    } else {
        const command_read got = read_command(input_line);
        if (got == command_read::nothing) return;
        if (got == command_read::end) {
            if (!stop_pending()) quit_process();
            kept = kept_input::end;
            return;
        }
    }

    const command_row* command = find_command(input_line);
    if (command == nullptr) return;
    if (command->when != served_when::always && stop_pending()) {
        keep_for_search_end(input_line);
        return;
    }
    if (command->when == served_when::idle && !is_idle()) return;

    switch (command->id) {
        case command_id::debug:
            break;
        case command_id::go:
            init();
            parse_go(input_line);
            break;
        case command_id::isready:
            if (is_idle()) init();
            send("readyok");
            break;
        case command_id::ponderhit:
            if (protocol_in_search) {
                search_request.wait_for_stop = false;
                protocol_hold_move = false;
            } else if (protocol_move_pending) {
                send_best_move();
                protocol_move_pending = false;
            }
            break;
        case command_id::position:
            init();
            parse_position(input_line);
            break;
        case command_id::quit:
            search_request.threads_exit = true;
            resume_threads();
            quit_process();
            break;
        case command_id::setoption:
            parse_setoption(input_line);
            book_parameter();
            pst_init();
            break;
        case command_id::stop:
            if (protocol_in_search) {
                for (int32_t t = 0; t < thread_count; t++) thread_control[t].stop_request = true;
                protocol_hold_move = false;
            } else if (protocol_move_pending) {
                send_best_move();
                protocol_move_pending = false;
            }
            break;
        case command_id::uci:
            send("id name Velkor 0.9");
            send("id author Pellarin");
            option_list();
            send("uciok");
            break;
        case command_id::ucinewgame:
            if (protocol_init_done) trans_clear(&trans_table);
            break;
    }
}

void parse_setoption(char* line) {
    char* name = std::strstr(line, "name ");
    char* value = std::strstr(line, "value ");
    if (name == nullptr || value == nullptr || value <= name) return;
    value[-1] = '\0';
    name += 5;
    value += 6;
    option_set(name, value);

    if (my_string_equal(name, "Bitbases Path") || my_string_equal(name, "Bitbases Cache Size")) {
        egbb_available =
            LoadEgbbLibrary(option_get_string("Bitbases Path"),
                            egbb_cache_bytes(option_get_int("Bitbases Cache Size"))) != 0;
        if (!egbb_available) my_stdout_write("EgbbProbe not Loaded!\n");
    }
    if (protocol_init_done && my_string_equal(name, "Hash") &&
        option_get_int("Hash") >= trans_min_mb) {
        trans_free(&trans_table);
        trans_alloc(&trans_table);
    }
    if (my_string_equal(name, "Max threads")) init_threads(true);
}

void parse_position(char* line) {
    board_t* board = &search_request.board;
    char* fen = std::strstr(line, "fen ");
    char* moves = std::strstr(line, "moves ");
    if (fen != nullptr) {
        if (moves != nullptr) moves[-1] = '\0';
        board_from_fen(board, fen + 4);
    } else {
        board_from_fen(board, start_position_fen);
    }
    if (moves == nullptr) return;

    // Each text is looked up among the legal moves of the position it is played
    // in; the first that names none ends the list, and the position reached stands.
    char* text = moves + 6;
    for (;;) {
        while (*text == ' ') text++;
        if (*text == '\0') break;
        const char* start = text;
        while (*text != ' ' && *text != '\0') text++;
        const size_t length = static_cast<size_t>(text - start);
        if (length < 4 || length > 5) break;
        char move_text[8];
        std::memcpy(move_text, start, length);
        move_text[length] = '\0';
        const move_code_t move = move_from_uci(board, move_text);
        if (move == no_move) break;
        // A game of any length keeps only the history the repetition test reads.
        board_trim_history(board);
        undo_record_t undo;
        move_do(board, move, &undo);
    }
}

void parse_go_limits(char* line) {
    double wtime = -1.0, btime = -1.0, winc = -1.0, binc = -1.0, movetime = -1.0;
    int32_t movestogo = -1, depth = -1, mate = -1;
    bool infinite = false, ponder = false;

    // Words at blanks; the first is "go".
    char* cursor = line;
    next_word(&cursor);
    for (const char* word = next_word(&cursor); word != nullptr; word = next_word(&cursor)) {
        if (std::strcmp(word, "infinite") == 0) {
            infinite = true;
            continue;
        }
        if (std::strcmp(word, "ponder") == 0) {
            ponder = true;
            continue;
        }
        const bool has_argument =
            std::strcmp(word, "wtime") == 0 || std::strcmp(word, "btime") == 0 ||
            std::strcmp(word, "winc") == 0 || std::strcmp(word, "binc") == 0 ||
            std::strcmp(word, "movetime") == 0 || std::strcmp(word, "movestogo") == 0 ||
            std::strcmp(word, "depth") == 0 || std::strcmp(word, "mate") == 0 ||
            std::strcmp(word, "nodes") == 0;
        if (!has_argument) continue;
        const char* argument = next_word(&cursor);
        if (argument == nullptr) my_fatal("parse_go(): missing argument\n");
        // Saturating reads: no number the controller sends can overflow.
        const int64_t number = go_number(argument);
        const double seconds = static_cast<double>(number) / milliseconds_per_second;
        if (std::strcmp(word, "wtime") == 0) {
            wtime = seconds;
        } else if (std::strcmp(word, "btime") == 0) {
            btime = seconds;
        } else if (std::strcmp(word, "winc") == 0) {
            winc = seconds;
        } else if (std::strcmp(word, "binc") == 0) {
            binc = seconds;
        } else if (std::strcmp(word, "movetime") == 0) {
            movetime = seconds;
        } else if (std::strcmp(word, "movestogo") == 0) {
            movestogo = clamp_to_int32(number);
        } else if (std::strcmp(word, "depth") == 0) {
            depth = bounded_depth(number);
        } else if (std::strcmp(word, "mate") == 0) {
            mate = bounded_depth(number);
        }
        // "nodes" is read and not used: no node limit applies.
    }

    search_clear();
    search_request_t* request = &search_request;

    const int32_t depth_option = option_get_int("Search Depth");
    if (depth_option > 0) depth = bounded_depth(depth_option);
    if (depth >= 0) {
        request->depth_capped = true;
        request->depth_cap = depth;
    } else if (mate >= 0) {
        request->depth_capped = true;
        request->depth_cap = 2 * mate - 1;
    }

    const bool black = request->board.side_to_move == colour_black;
    const double clock = black ? btime : wtime;
    double increment = black ? binc : winc;
    const int32_t moves_to_go =
        movestogo >= 1 && movestogo <= moves_to_go_default ? movestogo : moves_to_go_default;
    if (increment < 0.0) increment = 0.0;

    const int32_t time_option = option_get_int("Search Time");
    if (time_option > 0) movetime = static_cast<double>(time_option);

    if (movetime >= 0.0) {
        request->timed = true;
        request->hard_limit = movetime;
        request->soft_limit = movetime_soft_factor * movetime;
    } else if (clock >= 0.0) {
        request->timed = true;
        const double usable = std::max(clock_share * clock - clock_reserve,
                                       reserve_increment_share * std::min(increment, clock));
        const double total = usable + increment * (moves_to_go - 1);
        request->soft_limit = std::min(usable, total / moves_to_go);
        request->hard_limit =
            std::min(usable, std::max(request->soft_limit, hard_limit_share * total));
    }

    if (infinite || ponder) request->wait_for_stop = true;
    protocol_hold_move = infinite || ponder;
}

void parse_go(char* line) {
    parse_go_limits(line);
    protocol_in_search = true;
    protocol_move_pending = false;
    search();
    for (int32_t t = 0; t < thread_count; t++) search_update_current(t);
    protocol_in_search = false;
    protocol_move_pending = protocol_hold_move;
    if (!protocol_move_pending) send_best_move();
}

void send_best_move() {
    uint64_t nodes = 0;
    double nps = 0.0;
    for (int32_t t = 0; t < thread_count; t++) {
        nodes += thread_state[t].nodes.get();
        nps += thread_state[t].nps.get();
    }
    send("info time %.0f nodes %" PRId64 " nps %.0f cpuload %.0f", thread_state[0].elapsed * 1000.0,
         static_cast<int64_t>(nodes), nps, thread_state[0].cpu_load * 1000.0);
    send("info hashfull %.0f", trans_hashfull(&trans_table));

    // The move played is the one the first displayed line shows: the deepest
    // line filed, the higher score between equal depths.
    const display_line_t* best = &display_lines[0];

    // No thread filed a move (mate or stalemate at the root): the null move of UCI.
    if (best->depth == 0) {
        send("bestmove 0000");
        return;
    }
    char move_text[move_string_size];
    move_to_string(static_cast<move_code_t>(best->move), move_text, sizeof(move_text));
    if (best->ponder_move != no_move) {
        char ponder_text[move_string_size];
        move_to_string(static_cast<move_code_t>(best->ponder_move), ponder_text,
                       sizeof(ponder_text));
        send("bestmove %s ponder %s", move_text, ponder_text);
    } else {
        send("bestmove %s", move_text);
    }
}
