/* A stand-in for the outside bitbase library, used only by the tests: it
   records what the engine passes and answers one ending. */

#include <string.h>

#define FAKE_NO_RESULT 99999
/* The answered ending: white king and rook against the lone king. */
#define FAKE_KRK_SCORE 1234

static char load_directory[1024];
static int load_cache_size;
static int load_mode;
static int load_calls;
static int probe_args[9];
static int probe_calls;

int load_egbb_5men(const char* directory, int cache_size, int mode) {
    strncpy(load_directory, directory, sizeof(load_directory) - 1);
    load_directory[sizeof(load_directory) - 1] = '\0';
    load_cache_size = cache_size;
    load_mode = mode;
    load_calls++;
    return 1;
}

int probe_egbb_5men(int side, int white_king, int black_king, int piece1, int square1, int piece2,
                    int square2, int piece3, int square3) {
    int args[9] = {side, white_king, black_king, piece1, square1, piece2, square2, piece3, square3};
    memcpy(probe_args, args, sizeof(probe_args));
    probe_calls++;
    if (piece1 == 3 && piece2 == 0 && piece3 == 0)
        return side == 0 ? FAKE_KRK_SCORE : -FAKE_KRK_SCORE;
    return FAKE_NO_RESULT;
}

/* Read back by the tests through dlsym on the engine's handle. */
int fake_egbb_load_calls(void) {
    return load_calls;
}
const char* fake_egbb_load_directory(void) {
    return load_directory;
}
int fake_egbb_load_cache_size(void) {
    return load_cache_size;
}
int fake_egbb_load_mode(void) {
    return load_mode;
}
int fake_egbb_probe_calls(void) {
    return probe_calls;
}
void fake_egbb_probe_args(int out[9]) {
    memcpy(out, probe_args, sizeof(probe_args));
}
