// SPDX-License-Identifier: MIT
#include "ResponseGuard.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

using Kind = FetchFailure::Kind;

std::string_view trimmed(std::string_view s) {
    const std::size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

bool ResponseGuard::abandon(FetchFailure why) {
    m_abandoned = why;
    return false;
}

bool ResponseGuard::takeHeaderLine(std::string_view line) {
    if (m_abandoned)
        return false;
    // Counted over all the responses of a transfer: headers without end end at once, not at
    // the deadline, and hold no more memory than this.
    m_headerBytes += line.size();
    if (m_headerBytes > kMaxMetarHeaderBytes)
        return abandon({Kind::TooLarge});
    if (line.starts_with("HTTP/")) {
        // A new response (after a redirect, or an interim one): its own headers follow.
        const std::size_t blank = line.find(' ');
        m_status = blank == std::string_view::npos
                       ? 0
                       : std::atol(std::string(line.substr(blank + 1, 3)).c_str());
        m_length.reset();
        return true;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos ||
        !equalsIgnoringCase(trimmed(line.substr(0, colon)), "content-length"))
        return true;
    // Two lengths that differ leave the body's end to whoever reads it: a smuggled answer
    // or a cut one. Neither is a report. A list ("10, 10") counts as its values.
    std::string_view values = line.substr(colon + 1);
    while (!values.empty()) {
        const std::size_t comma = values.find(',');
        std::string_view value = trimmed(values.substr(0, comma));
        values = comma == std::string_view::npos ? std::string_view() : values.substr(comma + 1);
        while (value.size() > 1 && value.front() == '0')
            value.remove_prefix(1);
        if (m_length && *m_length != value)
            return abandon({Kind::NetworkError});
        m_length = std::string(value);
    }
    // Announced too large: given up before a byte of it is read.
    const bool digits = m_length && !m_length->empty() &&
                        std::all_of(m_length->begin(), m_length->end(), [](char c) {
                            return std::isdigit(static_cast<unsigned char>(c));
                        });
    if (isSuccessStatus(m_status) && digits &&
        (m_length->size() > 9 || std::stoul(*m_length) > kMaxMetarBodyBytes))
        return abandon({Kind::TooLarge});
    return true;
}

bool ResponseGuard::takeBody(std::string_view piece) {
    if (m_abandoned)
        return false;
    // An error page is no report; its status is all the panel shows.
    if (!isSuccessStatus(m_status))
        return abandon({Kind::HttpStatus, int(m_status)});
    if (m_body.size() + piece.size() > kMaxMetarBodyBytes)
        return abandon({Kind::TooLarge});
    m_body.append(piece);
    return true;
}
