// SPDX-License-Identifier: MIT
#include "WinHttpMetarSource.h"

#include "ResponseGuard.h"

// In this order: Winsock's headers before windows.h, the rest after it.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#ifndef PULT_VERSION
#error "PULT_VERSION must name the program's version"
#endif

namespace {

using Kind = FetchFailure::Kind;
using Clock = std::chrono::steady_clock;

/// How long the source's end waits for a worker caught in a call that no closed handle ends.
constexpr auto kWorkerEndBound = std::chrono::seconds(2);

std::wstring wide(std::string_view s) {
    if (s.empty())
        return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(std::size_t(std::max(n, 0)), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), w.data(), n);
    return w;
}

std::string utf8(std::wstring_view w) {
    if (w.empty())
        return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(std::size_t(std::max(n, 0)), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

/// A header WinHTTP read off the wire: one byte became one character, so each goes back to
/// the byte it was and the counts match what the service sent.
std::string headerBytes(std::wstring_view w) {
    std::string s(w.size(), '\0');
    std::transform(w.begin(), w.end(), s.begin(), [](wchar_t c) { return char(c & 0xff); });
    return s;
}

bool isRedirect(DWORD status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

/// `location` of a redirect, read against the address that answered with it.
std::string resolveLocation(std::string_view base, std::string_view location) {
    const std::size_t first = location.find_first_not_of(" \t");
    location = first == std::string_view::npos ? std::string_view() : location.substr(first);
    location = location.substr(0, location.find_last_not_of(" \t\r\n") + 1);
    if (!urlScheme(location).empty())
        return std::string(location);
    const std::size_t colon = base.find(':');
    if (location.starts_with("//"))
        return std::string(base.substr(0, colon + 1)).append(location);
    const std::size_t pathStart = base.find('/', colon + 3);
    const std::string_view origin = base.substr(0, pathStart);
    std::string_view path =
        pathStart == std::string_view::npos ? std::string_view("/") : base.substr(pathStart);
    path = path.substr(0, path.find('?'));
    if (location.starts_with('/'))
        return std::string(origin).append(location);
    if (location.starts_with('?') || location.empty())
        return std::string(origin).append(path).append(location);
    return std::string(origin).append(path.substr(0, path.rfind('/') + 1)).append(location);
}

bool isCertificateError(DWORD error) {
    switch (error) {
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
        return true;
    default:
        return false;
    }
}

FetchResult failed(FetchFailure why) {
    return {std::nullopt, why};
}

/// Ends the TCP connection from `info.LocalAddress` to `info.RemoteAddress`, which some
/// WinHTTP goes on reading from after its request's handle was closed (wine does, for headers
/// without end): the call that waits on it returns at once.
void shutDownConnection(const WINHTTP_CONNECTION_INFO& info) {
    static const bool ready = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    if (!ready)
        return;
    // Sockets are handles of this process; no call names the one a request reads from.
    for (UINT_PTR h = 4; h < 0x10000; h += 4) {
        const auto socket = static_cast<SOCKET>(h);
        sockaddr_storage local{};
        sockaddr_storage peer{};
        int localSize = sizeof local;
        int peerSize = sizeof peer;
        if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
            getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0)
            continue;
        const auto same = [](const sockaddr_storage& a, const SOCKADDR_STORAGE& b, int size) {
            return size <= int(sizeof b) && std::memcmp(&a, &b, std::size_t(size)) == 0;
        };
        if (same(local, info.LocalAddress, localSize) && same(peer, info.RemoteAddress, peerSize)) {
            shutdown(socket, SD_BOTH);
            return;
        }
    }
}

/// What a look at a service's certificate found, from WinHTTP's callback.
struct CertificateLook {
    std::wstring host;
    std::atomic<bool> seen = false;
    std::atomic<bool> trusted = false;
};

/// Called once the secure channel stands and before the request goes out: judges the
/// service's certificate as the system would, then ends the connection, so that nothing is
/// ever sent over it.
void CALLBACK lookAtCertificate(HINTERNET request, DWORD_PTR context, DWORD status, LPVOID, DWORD) {
    auto* look = reinterpret_cast<CertificateLook*>(context);
    if (status != WINHTTP_CALLBACK_STATUS_SENDING_REQUEST || !look)
        return;
    WINHTTP_CONNECTION_INFO info{};
    info.cbSize = sizeof info;
    DWORD size = sizeof info;
    const bool connected =
        WinHttpQueryOption(request, WINHTTP_OPTION_CONNECTION_INFO, &info, &size);
    PCCERT_CONTEXT certificate = nullptr;
    size = sizeof certificate;
    if (WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &certificate, &size) &&
        certificate) {
        look->seen = true;
        CERT_CHAIN_PARA chainPara{};
        chainPara.cbSize = sizeof chainPara;
        PCCERT_CHAIN_CONTEXT chain = nullptr;
        if (CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore,
                                    &chainPara, 0, nullptr, &chain)) {
            SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
            ssl.cbSize = sizeof ssl;
            ssl.dwAuthType = AUTHTYPE_SERVER;
            ssl.pwszServerName = look->host.data();
            CERT_CHAIN_POLICY_PARA policy{};
            policy.cbSize = sizeof policy;
            policy.pvExtraPolicyPara = &ssl;
            CERT_CHAIN_POLICY_STATUS verdict{};
            verdict.cbSize = sizeof verdict;
            look->trusted =
                CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &verdict) &&
                verdict.dwError == 0;
            CertFreeCertificateChain(chain);
        }
        CertFreeCertificateContext(certificate);
    }
    if (connected)
        shutDownConnection(info);
}

/// A handle of WinHTTP's, closed at the end of its scope unless someone closed it before.
struct HandleCloser {
    HINTERNET handle = nullptr;
    ~HandleCloser() {
        if (handle)
            WinHttpCloseHandle(handle);
    }
};

} // namespace

/// The thread that runs the transfers, one at a time, and the watch that ends a transfer at its
/// deadline or when the source goes: closing a request's handle ends the call that waits on it.
/// Both threads hold the state they share, so that a worker caught in a call nothing ends can
/// be left to finish on its own, harming nothing.
class WinHttpMetarSource::Worker {
  public:
    explicit Worker(int timeoutSeconds) : m_shared(std::make_shared<Shared>()) {
        m_shared->timeout = std::chrono::seconds(timeoutSeconds);
        m_shared->timeoutSeconds = timeoutSeconds;
        m_thread = std::thread([shared = m_shared] { run(*shared); });
        m_watch = std::thread([shared = m_shared] { watch(*shared); });
    }

    ~Worker() {
        Shared& s = *m_shared;
        {
            const std::lock_guard done(s.doneMutex);
            s.stopped = true; // from here on no result is handed on
        }
        std::optional<WINHTTP_CONNECTION_INFO> connection;
        {
            const std::lock_guard lock(s.mutex);
            s.stop = true;
            connection = s.cutActive();
        }
        s.wake.notify_all();
        if (connection)
            shutDownConnection(*connection);
        m_watch.join();
        std::unique_lock lock(s.mutex);
        if (s.wake.wait_for(lock, kWorkerEndBound, [&s] { return s.exited; })) {
            lock.unlock();
            m_thread.join();
        } else {
            lock.unlock();
            m_thread.detach();
        }
    }

    /// Starts a transfer of `url`; `done` runs on the worker thread when it ends, unless the
    /// worker is destroyed first.
    void fetch(std::string url, Done done) {
        {
            const std::lock_guard lock(m_shared->mutex);
            m_shared->job = Job{std::move(url), std::move(done)};
        }
        m_shared->wake.notify_all();
    }

  private:
    struct Job {
        std::string url;
        Done done;
    };

    struct Shared {
        std::mutex mutex;
        std::condition_variable wake; ///< a job, a deadline, the stop or the worker's end
        std::optional<Job> job;
        bool stop = false;
        bool exited = false;
        HINTERNET active = nullptr; ///< the running request; closed by whoever ends it first
        std::optional<Clock::time_point> deadline; ///< of the running transfer
        bool expired = false;                      ///< the watch ended it at its deadline
        std::chrono::seconds timeout{0};
        int timeoutSeconds = 0;
        bool namedProxy = false; ///< the session goes through a proxy it was told of
        std::mutex doneMutex; ///< held while a result is handed on, and to stop that
        bool stopped = false;

        /// Under `mutex`: closes the running request's handle. Where closing it is not enough,
        /// its connection is to be ended too, once `mutex` is let go: what that needs is
        /// returned.
        std::optional<WINHTTP_CONNECTION_INFO> cutActive() {
            if (!active)
                return std::nullopt;
            WINHTTP_CONNECTION_INFO info{};
            info.cbSize = sizeof info;
            DWORD size = sizeof info;
            const bool connected =
                WinHttpQueryOption(active, WINHTTP_OPTION_CONNECTION_INFO, &info, &size);
            WinHttpCloseHandle(std::exchange(active, nullptr));
            if (!connected)
                return std::nullopt;
            return info;
        }
    };

    static void watch(Shared& s) {
        std::unique_lock lock(s.mutex);
        while (!s.stop) {
            if (s.deadline && s.active && Clock::now() >= *s.deadline) {
                s.expired = true;
                if (const auto connection = s.cutActive()) {
                    lock.unlock();
                    shutDownConnection(*connection);
                    lock.lock();
                }
            } else if (s.deadline && s.active) {
                s.wake.wait_until(lock, *s.deadline);
            } else {
                s.wake.wait(lock);
            }
        }
    }

    static void run(Shared& s) {
        // A proxy set for WinHTTP itself (the machine's, or under wine the environment's) wins;
        // otherwise the user's system settings decide, where the system can say them.
        WINHTTP_PROXY_INFO configured{};
        bool named = false;
        if (WinHttpGetDefaultProxyConfiguration(&configured)) {
            named = configured.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY;
            if (configured.lpszProxy)
                GlobalFree(configured.lpszProxy);
            if (configured.lpszProxyBypass)
                GlobalFree(configured.lpszProxyBypass);
        }
        const std::wstring agent = wide("berlin-pult/" PULT_VERSION);
        HINTERNET session = named ? nullptr
                                  : WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                                WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
        if (!session)
            session = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
        s.namedProxy = named;
        if (session) {
            DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
            WinHttpSetOption(session, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never);
            DWORD headerCap = kMaxMetarHeaderBytes;
            WinHttpSetOption(session, WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE, &headerCap,
                             sizeof headerCap);
        }
        while (true) {
            std::unique_lock lock(s.mutex);
            s.wake.wait(lock, [&s] { return s.stop || s.job; });
            if (s.stop)
                break;
            Job job = std::move(*s.job);
            s.job.reset();
            s.deadline = Clock::now() + s.timeout;
            s.expired = false;
            lock.unlock();
            FetchResult result =
                session ? transfer(s, session, job.url) : failed({Kind::NetworkError});
            lock.lock();
            s.deadline.reset();
            lock.unlock();
            const std::lock_guard done(s.doneMutex);
            if (s.stopped)
                break;
            job.done(std::move(result));
        }
        if (session)
            WinHttpCloseHandle(session);
        const std::lock_guard lock(s.mutex);
        s.exited = true;
        s.wake.notify_all();
    }

    /// Milliseconds to the transfer's deadline, at least 1; nothing once it has passed, or once
    /// the transfer was ended from outside.
    static std::optional<DWORD> remaining(Shared& s) {
        const std::lock_guard lock(s.mutex);
        const Clock::time_point now = Clock::now();
        if (s.stop || s.expired || !s.deadline || now >= *s.deadline)
            return std::nullopt;
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(*s.deadline - now).count();
        return DWORD(std::max<long long>(ms, 1));
    }

    static FetchResult timedOut(const Shared& s) {
        return failed({Kind::TimedOut, s.timeoutSeconds});
    }

    /// Runs one transfer, its redirects included, to its end.
    static FetchResult transfer(Shared& s, HINTERNET session, std::string url) {
        ResponseGuard guard;
        // Never from HTTPS down to HTTP, whatever the service answers; never to another scheme.
        const bool secure = urlScheme(url) == "https";
        for (int redirects = 0;; ++redirects) {
            url = url.substr(0, url.find('#'));
            const std::wstring address = wide(url);
            URL_COMPONENTS parts{};
            parts.dwStructSize = sizeof parts;
            parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
            if (!WinHttpCrackUrl(address.c_str(), DWORD(address.size()), 0, &parts) ||
                (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS))
                // An address the checks let through and WinHTTP does not: nothing was sent.
                return redirects == 0
                           ? failed({Kind::RefusedAddress})
                           : failed({Kind::RedirectRefused, int(guard.status()), urlScheme(url)});
            const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
            std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
            target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
            if (target.empty())
                target = L"/";

            HandleCloser connection{WinHttpConnect(session, host.c_str(), parts.nPort, 0)};
            if (!connection.handle)
                return failed({Kind::NetworkError});
            HINTERNET request = WinHttpOpenRequest(
                connection.handle, L"GET", target.c_str(), nullptr, WINHTTP_NO_REFERER,
                WINHTTP_DEFAULT_ACCEPT_TYPES,
                parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0);
            if (!request)
                return failed({Kind::NetworkError});
            {
                const std::lock_guard lock(s.mutex);
                s.active = request;
            }
            s.wake.notify_all();
            std::optional<FetchResult> result =
                exchange(s, connection.handle, host, target, request, guard);
            const std::optional<std::wstring> location =
                result ? std::nullopt : header(request, WINHTTP_QUERY_LOCATION);
            {
                const std::lock_guard lock(s.mutex);
                if (s.active == request)
                    WinHttpCloseHandle(std::exchange(s.active, nullptr));
            }
            if (result)
                return std::move(*result);
            // A redirect refused or one too many ends on its 3xx.
            const DWORD status = DWORD(guard.status());
            if (!location)
                return failed({Kind::HttpStatus, int(status)});
            if (redirects == kMaxMetarRedirects)
                return failed({Kind::TooManyRedirects, kMaxMetarRedirects});
            std::string next = resolveLocation(url, utf8(*location));
            if (!isFetchableUrl(next) || (secure && urlScheme(next) != "https"))
                return failed({Kind::RedirectRefused, int(status), urlScheme(next)});
            url = std::move(next);
        }
    }

    /// One request and its response. The result, or nothing when the response is a redirect
    /// to follow.
    static std::optional<FetchResult> exchange(Shared& s, HINTERNET connection,
                                               const std::wstring& host, const std::wstring& target,
                                               HINTERNET request, ResponseGuard& guard) {
        // Each redirect is looked at here, not followed by WinHTTP; one connection per
        // request, so that nothing a service sent beyond its answer is read as the next one.
        DWORD features =
            WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_KEEP_ALIVE | WINHTTP_DISABLE_COOKIES;
        WinHttpSetOption(request, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);
        DWORD headerCap = kMaxMetarHeaderBytes;
        WinHttpSetOption(request, WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE, &headerCap,
                         sizeof headerCap);
        std::optional<DWORD> left = remaining(s);
        if (!left)
            return timedOut(s);
        // The whole transfer is bounded, not just its quiet spells: each wait is given no more
        // than what is left, and the watch closes the request at the deadline.
        WinHttpSetTimeouts(request, int(*left), int(*left), int(*left), int(*left));
        WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &*left, sizeof *left);
        // A plain body: a compressed one cut short in transit decodes to half a report without
        // any error, while a plain one is measured against its length. Reports are a few
        // hundred bytes.
        static const wchar_t kHeaders[] =
            L"Accept: text/plain, */*;q=0.5\r\nAccept-Encoding: identity\r\n";
        if (!WinHttpSendRequest(request, kHeaders, DWORD(-1), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
            !WinHttpReceiveResponse(request, nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_WINHTTP_SECURE_CHANNEL_ERROR &&
                certificateRefused(s, connection, host, target))
                return failed({Kind::UntrustedCertificate});
            // Some WinHTTP (wine's) says no more of a proxy that refused CONNECT than that the
            // channel broke; the proxy is what stood between.
            if (error == ERROR_WINHTTP_SECURE_CHANNEL_ERROR && s.namedProxy && remaining(s))
                return failed({Kind::ProxyTunnelFailed});
            return failureOf(s, error, false);
        }

        const std::optional<std::wstring> head = header(request, WINHTTP_QUERY_RAW_HEADERS_CRLF);
        DWORD status = 0;
        DWORD size = sizeof status;
        WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
        const std::string lines = head ? headerBytes(*head) : std::string();
        if (!lines.starts_with("HTTP/"))
            guard.takeHeaderLine("HTTP/1.1 " + std::to_string(status) + "\r\n");
        for (std::size_t from = 0; from < lines.size() && !guard.abandoned();) {
            const std::size_t end = lines.find('\n', from);
            const std::size_t next = end == std::string::npos ? lines.size() : end + 1;
            guard.takeHeaderLine(std::string_view(lines).substr(from, next - from));
            from = next;
        }
        if (guard.abandoned())
            return failed(*guard.abandoned());
        if (isRedirect(status) && header(request, WINHTTP_QUERY_LOCATION))
            return std::nullopt;
        // Only a proxy asks for its password, whether it stands in the service's place or
        // was asked to CONNECT.
        if (status == 407)
            return failed({Kind::ProxyStatus, 407});
        // An error page is no report; its status is all the panel shows.
        if (!isSuccessStatus(status))
            return failed({Kind::HttpStatus, int(status)});

        // The body's announced end. A read that asks for more than is left of it may wait for
        // bytes that belong to no answer (wine's does), so none asks beyond it.
        std::optional<std::size_t> expected;
        const std::optional<std::string>& length = guard.announcedLength();
        if (!header(request, WINHTTP_QUERY_TRANSFER_ENCODING) && length && !length->empty() &&
            length->size() <= 9 && std::all_of(length->begin(), length->end(), [](char c) {
                return c >= '0' && c <= '9';
            }))
            expected = std::stoul(*length);
        char buffer[16 * 1024];
        while (!expected || guard.body().size() < *expected) {
            left = remaining(s);
            if (!left)
                return timedOut(s);
            WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &*left, sizeof *left);
            DWORD want = sizeof buffer;
            if (expected)
                want = DWORD(std::min<std::size_t>(want, *expected - guard.body().size()));
            DWORD got = 0;
            if (!WinHttpReadData(request, buffer, want, &got))
                return failureOf(s, GetLastError(), true);
            if (got == 0)
                break;
            if (!guard.takeBody({buffer, got}))
                return failed(*guard.abandoned());
        }
        // WinHTTP may end a body that broke off as if it were whole.
        if (expected && guard.body().size() < *expected)
            return failed({Kind::CutShort});
        return FetchResult{std::move(guard.body()), std::nullopt};
    }

    /// Whether a secure channel that broke did so over the service's certificate. Some WinHTTP
    /// (wine's) says no more than that the channel broke when it refuses a certificate: a
    /// second handshake that takes any certificate shows it, and is ended before its request
    /// goes out.
    static bool certificateRefused(Shared& s, HINTERNET connection, const std::wstring& host,
                                   const std::wstring& target) {
        CertificateLook look;
        look.host = host;
        HandleCloser request{WinHttpOpenRequest(connection, L"GET", target.c_str(), nullptr,
                                                WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                WINHTTP_FLAG_SECURE)};
        const std::optional<DWORD> left = remaining(s);
        if (!request.handle || !left)
            return false;
        DWORD anyCertificate =
            SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
            SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;
        WinHttpSetOption(request.handle, WINHTTP_OPTION_SECURITY_FLAGS, &anyCertificate,
                         sizeof anyCertificate);
        WinHttpSetTimeouts(request.handle, int(*left), int(*left), int(*left), int(*left));
        DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&look);
        WinHttpSetOption(request.handle, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
        if (WinHttpSetStatusCallback(request.handle, &lookAtCertificate,
                                     WINHTTP_CALLBACK_FLAG_SEND_REQUEST,
                                     0) == WINHTTP_INVALID_STATUS_CALLBACK)
            return false;
        {
            const std::lock_guard lock(s.mutex);
            s.active = request.handle;
        }
        s.wake.notify_all();
        // Fails, as the look ends the connection; the look is what counts.
        WinHttpSendRequest(request.handle, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                           WINHTTP_NO_REQUEST_DATA, 0, 0, 0);
        {
            const std::lock_guard lock(s.mutex);
            if (s.active != request.handle)
                request.handle = nullptr; // closed by the watch
            s.active = nullptr;
        }
        return look.seen && !look.trusted;
    }

    /// The words for a call that failed with `error`; `answered` once the status was in.
    static FetchResult failureOf(Shared& s, DWORD error, bool answered) {
        if (error == ERROR_WINHTTP_TIMEOUT || !remaining(s))
            return timedOut(s);
        if (isCertificateError(error))
            return failed({Kind::UntrustedCertificate});
        if (error == ERROR_WINHTTP_HEADER_SIZE_OVERFLOW)
            return failed({Kind::TooLarge});
        // After a good status line, a failed read is the body breaking off.
        if (answered)
            return failed({Kind::CutShort});
        switch (error) {
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
            return failed({Kind::NameNotFound});
        case ERROR_WINHTTP_CANNOT_CONNECT:
            return failed({Kind::ConnectionRefused});
        case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
            return failed({Kind::SecureChannelFailed});
        case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
            return failed({Kind::NotHttp});
        default:
            return failed({Kind::NetworkError});
        }
    }

    /// A header of the response, whole; nothing when it has none.
    static std::optional<std::wstring> header(HINTERNET request, DWORD which) {
        DWORD bytes = 0;
        WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                            &bytes, WINHTTP_NO_HEADER_INDEX);
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0)
            return std::nullopt;
        std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = DWORD(value.size() * sizeof(wchar_t));
        if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &bytes,
                                 WINHTTP_NO_HEADER_INDEX))
            return std::nullopt;
        value.resize(bytes / sizeof(wchar_t));
        return value;
    }

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    std::thread m_watch;
};

WinHttpMetarSource::WinHttpMetarSource(MetarSettings settings, Post post)
    : SequencedMetarSource(std::move(settings), std::move(post)) {}

WinHttpMetarSource::~WinHttpMetarSource() = default;

void WinHttpMetarSource::transfer(std::string url, Done done) {
    if (!m_worker)
        m_worker = std::make_unique<Worker>(timeoutSeconds());
    m_worker->fetch(std::move(url), std::move(done));
}
