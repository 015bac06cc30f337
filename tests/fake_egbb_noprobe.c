/* A broken bitbase library for the tests: it lacks probe_egbb_5men, so the
   engine must refuse it without starting it. */

static int load_calls;

int load_egbb_5men(const char* directory, int cache_size, int mode) {
    (void)directory;
    (void)cache_size;
    (void)mode;
    load_calls++;
    return 1;
}

int fake_egbb_load_calls(void) {
    return load_calls;
}
