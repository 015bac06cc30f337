// The engine's UCI options, held as text and converted on each read.
#pragma once

struct uci_option_t {
    const char* name;
    bool listed;  // announced in the "uci" answer
    const char* default_value;
    const char* uci_type;  // "spin", "check" or "string"
    const char* range;     // printed after the default; "" when nothing follows
    char* current_value;   // owned copy; null before option_init
};

// Ten options, closed by a record with a null name.
extern uci_option_t option_table[];

void option_init();
// False, silently, when no option has that name.
bool option_set(const char* name, const char* value);
// Letter case of the name is ignored; null when none matches.
uci_option_t* option_find(const char* name);

// The readers end the process on a name the table lacks (a programming error).
const char* option_get_string(const char* name);
int option_get_int(const char* name);
bool option_get_bool(const char* name);

// The option lines of the "uci" answer, one per announced option.
void option_list();
