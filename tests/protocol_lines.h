// The shapes of the engine's progress lines, for tests that check every line
// of a search.
#pragma once

#include <regex>
#include <string>

// The adjacent literals join into one pattern. A score of "cp 0" matches but "mate 0" doesn't, and
// pv needs at least one move.
inline const std::regex multipv_line(
    "info multipv [1-9][0-9]* depth [1-9][0-9]* seldepth [0-9]+ score (cp -?[0-9]+|mate "
    "-?[1-9][0-9]*)"
    "( lowerbound| upperbound)? time [0-9]+ nodes [0-9]+ pv [a-h][1-8][a-h][1-8][nbrq]?"
    "( [a-h][1-8][a-h][1-8][nbrq]?)*");
// Lines without a score or pv, each pattern with a fixed field order.
inline const std::regex other_lines[] = {
    std::regex("info depth [1-9][0-9]*"),
    std::regex("info depth [1-9][0-9]* seldepth [0-9]+ time [0-9]+ nodes [0-9]+ nps [0-9]+"),
    std::regex("info currmove [a-h][1-8][a-h][1-8][nbrq]? currmovenumber [1-9][0-9]*"),
    std::regex("info time [0-9]+ nodes [0-9]+ nps [0-9]+ cpuload [0-9]+"),
    std::regex("info hashfull [0-9]+"),
};

// regex_match must cover the whole line, so trailing text or a line end makes it fail.
inline bool is_progress_line(const std::string& line) {
    if (std::regex_match(line, multipv_line)) return true;
    for (const std::regex& pattern : other_lines)
        if (std::regex_match(line, pattern)) return true;
    return false;
}
