#include <csignal>

#include "attack.h"
#include "book.h"
#include "hash.h"
#include "move_do.h"
#include "option.h"
#include "pawn.h"
#include "piece.h"
#include "posix.h"
#include "probe.h"
#include "protocol.h"
#include "square.h"
#include "trans.h"
#include "util.h"
#include "value.h"
#include "vector.h"

namespace {

bool profile_wanted = false;

// Thread 0's life: it searches, so it runs on a stack as large as the helpers'.
void command_thread() {
    if (profile_wanted) profile();
    loop();
}

}  // namespace

int main(int argc, char** argv) {
    (void)argv;
    init_threads(false);
    util_init();
    my_random_init();
    // A controller that goes away must not end a search by a signal.
    std::signal(SIGPIPE, SIG_IGN);
    my_stdout_write("Velkor 0.9 - based on Dravo.\n");
    option_init();

    square_init();
    piece_init();
    pawn_init_bit();
    value_init();
    vector_init();
    attack_init();
    move_do_init();
    hash_init();

    trans_init(&trans_table);
    book_init();

    egbb_default_cache <<= 20;
    egbb_available = LoadEgbbLibrary(egbb_default_path, egbb_default_cache) != 0;
    if (!egbb_available) my_stdout_write("EgbbProbe not Loaded!\n");

    profile_wanted = argc > 1;
    if (!posix_run_with_large_stack(command_thread)) command_thread();
    return 0;
}
