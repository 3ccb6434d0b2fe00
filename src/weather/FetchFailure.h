// SPDX-License-Identifier: MIT
#pragma once

#include <string>

/// Why an airport's round brought no weather: a small value the panel can show the user.
struct FetchFailure {
    enum class Kind {
        TimedOut,             ///< the transfer ran past its deadline; `detail` is the deadline in s
        HttpStatus,           ///< the service answered with a status other than 2xx; `detail` is it
        NetworkError,         ///< refused, unreachable, closed, a TLS or protocol error
        TooLarge,             ///< the body, or the headers, ran past their size cap
        CutShort,             ///< the connection ended before the announced body was complete
        RefusedAddress,       ///< the address is no http or https address; nothing was sent
        NoReport,             ///< a body came, but it held no report
        OtherStation,         ///< the report is for another station than the one asked for
        UntrustedCertificate, ///< the service's TLS certificate did not verify; nothing was sent
        NameNotFound,         ///< the service's host name did not resolve
        ProxyNameNotFound,    ///< the proxy's host name did not resolve
        ConnectionRefused,    ///< nothing listens at the service's port
        ProxyStatus,          ///< the proxy answered CONNECT with `detail`, not 2xx
        SecureChannelFailed,  ///< no TLS session came about (the service speaks plain HTTP, say)
        RedirectRefused,      ///< a redirect to `scheme`, or from https down to http, not followed
        TooManyRedirects,     ///< more redirects than the transfer follows; `detail` is the cap
        NoAnswer,             ///< the service closed the connection before any answer
        NotHttp,              ///< what the service sent is no HTTP answer
        ProxyTunnelFailed,    ///< no secure channel came about through the proxy
    };
    Kind kind = Kind::NetworkError;
    int detail = 0;
    std::string scheme{}; ///< of a refused redirect's target, "file"
    bool operator==(const FetchFailure&) const = default;
};

/// A short English text for the user, e.g. "timed out after 10 s", "HTTP 500", "the service
/// refused the connection".
std::string describe(const FetchFailure& failure);
