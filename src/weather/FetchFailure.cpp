// SPDX-License-Identifier: MIT
#include "FetchFailure.h"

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
    case K::NameNotFound:
        return "the service's name could not be found";
    case K::ProxyNameNotFound:
        return "the proxy's name could not be found";
    case K::ConnectionRefused:
        return "the service refused the connection";
    case K::ProxyStatus:
        if (f.detail == 407)
            return "the proxy wants a password (HTTP 407)";
        return "the proxy did not connect to the service (HTTP " + std::to_string(f.detail) + ")";
    case K::SecureChannelFailed:
        return "no secure connection could be made (does the service speak https?)";
    case K::RedirectRefused:
        return "the redirect to " + f.scheme + ": was not followed";
    case K::TooManyRedirects:
        return "the service redirected more than " + std::to_string(f.detail) + " times";
    case K::NoAnswer:
        return "the service closed the connection without an answer";
    case K::NotHttp:
        return "the service's answer is not HTTP";
    case K::ProxyTunnelFailed:
        return "the proxy did not open a secure connection to the service";
    }
    return "failed";
}
