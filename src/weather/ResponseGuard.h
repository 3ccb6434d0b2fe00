// SPDX-License-Identifier: MIT
#pragma once

#include "FetchFailure.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// The limits every METAR transfer keeps, whatever carries it.
inline constexpr std::size_t kMaxMetarBodyBytes = 64 * 1024;   ///< bodies beyond it are no reports
inline constexpr std::size_t kMaxMetarHeaderBytes = 64 * 1024; ///< over all responses of a transfer
inline constexpr int kMaxMetarRedirects = 5;

/// Whether `status` is one whose body is a report.
inline bool isSuccessStatus(long status) {
    return status >= 200 && status < 300;
}

/// Judges one transfer as its header lines and body pieces come in, over all its responses
/// (redirects and interim ones included), and says when to give it up and why.
class ResponseGuard {
  public:
    /// Takes one header line (its line end may be on it), the status line of each response
    /// included. False once the transfer is to be given up.
    bool takeHeaderLine(std::string_view line);
    /// Takes a piece of the final response's body. False once the transfer is to be given up.
    bool takeBody(std::string_view piece);

    /// Why the transfer was given up, once it was.
    const std::optional<FetchFailure>& abandoned() const { return m_abandoned; }
    /// The status of the latest status line; 0 before one.
    long status() const { return m_status; }
    /// The latest response's Content-Length as announced, leading zeros off.
    const std::optional<std::string>& announcedLength() const { return m_length; }
    std::string& body() { return m_body; }

  private:
    bool abandon(FetchFailure why);

    std::string m_body;
    std::size_t m_headerBytes = 0;
    long m_status = 0;
    std::optional<std::string> m_length;
    std::optional<FetchFailure> m_abandoned;
};
