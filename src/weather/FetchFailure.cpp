// SPDX-License-Identifier: MIT
#include "FetchFailure.h"

// Picks a short phrase for the user by the failure's kind. Only the timeout and the HTTP status
// also print `detail`, so {HttpStatus, 500} gives "HTTP 500".
std::string describe(const FetchFailure& f) {
    using K = FetchFailure::Kind;
    switch (f.kind) {
    case K::TimedOut:
        return "timed out after " + std::to_string(f.detail) + " s";
    case K::HttpStatus:
        return "HTTP " + std::to_string(f.detail);
    case K::NetworkError:
        return "network error";
    case K::TooLarge:
        return "the reply was too large";
    case K::CutShort:
        return "the reply was cut short";
    case K::RefusedAddress:
        return "the address is not an http or https address";
    case K::NoReport:
        return "the reply held no report";
    case K::OtherStation:
        return "the reply was for another station";
    case K::UntrustedCertificate:
        return "the service's certificate is not trusted";
    }
    // Reached by a kind that has no case above; without a `default` label, compilers can warn
    // about one.
    return "failed";
}
