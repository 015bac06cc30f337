#include "probe.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cstring>

void* egbb_library_handle = nullptr;
egbb_probe_t egbb_probe_function = nullptr;
bool egbb_available = false;
int32_t egbb_default_cache = 16;

// The library's cache in megabytes may not pass this, so bytes fit in int32_t.
static_assert((static_cast<int64_t>(egbb_cache_max_mb) << 20) <= INT32_MAX);

// Builds the directory followed by the library's name into path. A directory
// without any '/' gets "./" in front, so dlopen takes it from the working
// directory and never searches the system's library paths. False when the
// directory and the name do not fit the path buffer; the "./" has room of its own.
constexpr size_t egbb_prefix_room = 2;

static bool egbb_build_path(char* path, const char* directory) {
    const char* prefix = std::strchr(directory, '/') == nullptr ? "./" : "";
    const size_t prefix_length = std::strlen(prefix);
    const size_t directory_length = std::strlen(directory);
    const size_t name_length = sizeof(egbb_library_name);  // with its terminator
    if (directory_length + name_length > static_cast<size_t>(egbb_path_size)) return false;
    std::memcpy(path, prefix, prefix_length);
    std::memcpy(path + prefix_length, directory, directory_length);
    std::memcpy(path + prefix_length + directory_length, egbb_library_name, name_length);
    return true;
}

static bool egbb_read_at(int fd, void* record, size_t size, uint64_t offset) {
    return pread(fd, record, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// Only a regular file can be a library: the open and dlopen of a FIFO would
// wait for a writer for ever, so the open never waits and the type comes first.
// The system loader maps a library's segments as its program headers say and
// dies with SIGBUS where the file is shorter, as a half-copied one is. What is
// no 64-bit ELF with records of the expected size is left to dlopen, which
// refuses it unharmed.
static bool egbb_file_is_whole(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat status;
    Elf64_Ehdr header;
    bool whole = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
                 egbb_read_at(fd, &header, sizeof(header), 0);
    const uint64_t size = whole ? static_cast<uint64_t>(status.st_size) : 0;
    if (whole && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
        header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_phentsize == sizeof(Elf64_Phdr)) {
        const uint64_t table_size = uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
        whole = header.e_phoff <= size && table_size <= size - header.e_phoff;
        for (uint32_t i = 0; whole && i < header.e_phnum; i++) {
            Elf64_Phdr segment;
            whole = egbb_read_at(fd, &segment, sizeof(segment),
                                 header.e_phoff + uint64_t{i} * sizeof(segment)) &&
                    (segment.p_type != PT_LOAD ||
                     (segment.p_filesz <= size && segment.p_offset <= size - segment.p_filesz));
        }
    }
    close(fd);
    return whole;
}

static void egbb_release() {
    if (egbb_library_handle != nullptr) dlclose(egbb_library_handle);
    egbb_library_handle = nullptr;
}

int32_t LoadEgbbLibrary(const char* directory, int32_t cache_bytes) {
    egbb_probe_function = nullptr;
    // Released first: a directory refused below must not leave the old library held.
    egbb_release();
    char path[egbb_path_size + egbb_prefix_room];
    if (!egbb_build_path(path, directory)) return 0;
    if (!egbb_file_is_whole(path)) return 0;
    egbb_library_handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (egbb_library_handle == nullptr) return 0;
    auto load = reinterpret_cast<egbb_load_t>(dlsym(egbb_library_handle, "load_egbb_5men"));
    auto probe = reinterpret_cast<egbb_probe_t>(dlsym(egbb_library_handle, "probe_egbb_5men"));
    if (load == nullptr || probe == nullptr) {
        // Without both entry points it is no bitbase library: start nothing in it.
        egbb_release();
        return 0;
    }
    load(directory, cache_bytes, 1);
    egbb_probe_function = probe;
    return 1;
}

int32_t egbb_cache_bytes(int32_t megabytes) {
    if (megabytes < egbb_cache_min_mb) megabytes = egbb_cache_min_mb;
    if (megabytes > egbb_cache_max_mb) megabytes = egbb_cache_max_mb;
    return megabytes << 20;
}

int32_t egbb_probe(const board_t* board) {
    assert(egbb_available && egbb_probe_function != nullptr);
    assert(board->men_count <= egbb_max_men);
    // The further men, white's pieces, white's pawns, black's pieces, black's
    // pawns; unused slots stay (0, 0).
    int32_t piece[3] = {0, 0, 0};
    int32_t square[3] = {0, 0, 0};
    int32_t slots = 0;
    auto add = [&](int32_t sq) {
        if (slots == 3) return;  // a larger board is not asked about; never write past the slots
        piece[slots] = egbb_piece_code(board->content[sq]);
        square[slots] = sq64_by_square[sq];
        slots++;
    };
    for (int32_t colour = colour_white; colour <= colour_black; colour++) {
        for (int32_t i = 1; i < board->piece_list_len[colour]; i++)
            add(board->piece_list[colour][i]);
        for (int32_t i = 0; i < board->pawn_list_len[colour]; i++) add(board->pawn_list[colour][i]);
    }
    const int32_t answer =
        egbb_probe_function(board->side_to_move, sq64_by_square[board_king(board, colour_white)],
                            sq64_by_square[board_king(board, colour_black)], piece[0], square[0],
                            piece[1], square[1], piece[2], square[2]);
    if (answer < -egbb_score_bound || answer > egbb_score_bound) return egbb_no_result;
    return answer;
}
