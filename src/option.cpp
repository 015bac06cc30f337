/*
 * Keeps the engine's settings as text in one table and converts them on each read. option_init
 * must run first, because current_value starts null and the getters and option_list expect text
 * there. option_set swaps in a fresh heap copy owned by the table, so a pointer from
 * option_get_string is valid only until that option is set again.
 */
#include "option.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "protocol.h"
#include "util.h"

// The row with a null name ends the loops over the table. option_set does not check the range: a
// value outside it is stored unchanged.
uci_option_t option_table[] = {
    {"Hash", true, "32", "spin", "min 4 max 1024", nullptr},
    {"Max threads", true, "16", "spin", "min 1 max 16", nullptr},
    {"Search Time", true, "0", "spin", "min 0 max 3600", nullptr},
    {"Search Depth", true, "0", "spin", "min 0 max 20", nullptr},
    {"Ponder", false, "false", "check", "", nullptr},
    {"OwnBook", true, "true", "check", "", nullptr},
    {"BookFile", true, "performance.bin", "string", "", nullptr},
    {"Bitbases Path", true, "c:/egbb/", "string", "", nullptr},
    {"Bitbases Cache Size", true, "16", "spin", "min 16 max 1024", nullptr},
    {"MultiPV", true, "1", "spin", "min 1 max 10", nullptr},
    {nullptr, false, nullptr, nullptr, nullptr, nullptr},
};

void option_init() {
    for (uci_option_t* option = option_table; option->name != nullptr; option++) {
        option_set(option->name, option->default_value);
    }
}

bool option_set(const char* name, const char* value) {
    assert(name != nullptr && value != nullptr);
    uci_option_t* option = option_find(name);
    if (option == nullptr) return false;
    const size_t size = std::strlen(value) + 1;
    char* copy = static_cast<char*>(my_malloc(size));
    std::memcpy(copy, value, size);
    // Freed only after the copy is made, so value may be the option's own current text. On the
    // first call the pointer is null, which free ignores.
    std::free(option->current_value);
    option->current_value = copy;
    return true;
}

uci_option_t* option_find(const char* name) {
    assert(name != nullptr);
    for (uci_option_t* option = option_table; option->name != nullptr; option++) {
        if (my_string_equal(option->name, name)) return option;
    }
    return nullptr;
}

static const char* option_get(const char* name) {
    const uci_option_t* option = option_find(name);
    if (option == nullptr) my_fatal("option_get(): unknown option \"%s\"\n", name);
    assert(option->current_value != nullptr);
    return option->current_value;
}

const char* option_get_string(const char* name) {
    return option_get(name);
}

int option_get_int(const char* name) {
    // The number must start the text: no blank before it or after its sign.
    // Digits beyond the int range saturate rather than wrap, so a reader's own
    // bounds see the sign the controller meant.
    const char* text = option_get(name);
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') text++;
    // One past INT_MAX is the magnitude of INT_MIN, so -2147483648 comes out exact while
    // 2147483648 is lowered to INT_MAX. Capping at each digit also keeps 10 * value far inside 64
    // bits.
    constexpr int64_t saturated = static_cast<int64_t>(INT_MAX) + 1;
    int64_t value = 0;
    // Reading ends at the first non-digit: 12x gives 12, and text without digits gives 0.
    for (; *text >= '0' && *text <= '9'; text++)
        value = std::min(saturated, 10 * value + (*text - '0'));
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    return static_cast<int>(value);
}

bool option_get_bool(const char* name) {
    const char* value = option_get(name);
    // Other text, such as "on", reads as false and raises no error.
    return my_string_equal(value, "true") || my_string_equal(value, "yes") ||
           my_string_equal(value, "1");
}

void option_list() {
    for (const uci_option_t* option = option_table; option->name != nullptr; option++) {
        // An unlisted option is not announced but can still be set and read by name.
        if (!option->listed) continue;
        if (option->range != nullptr && option->range[0] != '\0') {
            send("option name %s type %s default %s %s", option->name, option->uci_type,
                 option->current_value, option->range);
        } else {
            send("option name %s type %s default %s", option->name, option->uci_type,
                 option->current_value);
        }
    }
}
