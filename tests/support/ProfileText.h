// SPDX-License-Identifier: MIT
#pragma once

// Profiles for tests and benches made from the text of another, such as the built-in one with
// a few lines added: found by what a line holds, never by its number, so that a comment the
// profile gains moves nothing.

#include <string>
#include <string_view>

/// Where `needle` first stands in `text` outside a comment line; npos when it does not.
inline std::size_t findOutsideComments(std::string_view text, std::string_view needle) {
    for (std::size_t at = text.find(needle); at != std::string_view::npos;
         at = text.find(needle, at + 1)) {
        const std::size_t lineStart = text.rfind('\n', at) + 1; // npos + 1 is 0
        const std::size_t first = text.find_first_not_of(' ', lineStart);
        if (first < at && text[first] == '#')
            continue;
        return at;
    }
    return std::string_view::npos;
}

/// `text` with `added` (whole lines) inserted after the line that holds `after` outside a
/// comment; unchanged when no line does, which the caller's check of the result then shows.
inline std::string withLinesAfter(std::string text, std::string_view after,
                                  std::string_view added) {
    const std::size_t at = findOutsideComments(text, after);
    if (at == std::string::npos)
        return text;
    const std::size_t end = text.find('\n', at);
    text.insert(end == std::string::npos ? text.size() : end + 1, added);
    return text;
}

/// `text` with `added` inserted before the line that is `heading`, such as "[[contact]]".
inline std::string withLinesBefore(std::string text, std::string_view heading,
                                   std::string_view added) {
    for (std::size_t at = text.find(heading); at != std::string::npos;
         at = text.find(heading, at + 1))
        if ((at == 0 || text[at - 1] == '\n') &&
            (at + heading.size() == text.size() || text[at + heading.size()] == '\n')) {
            text.insert(at, added);
            break;
        }
    return text;
}
