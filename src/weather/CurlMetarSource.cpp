// SPDX-License-Identifier: MIT
#include "CurlMetarSource.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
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

/// What the callbacks of one transfer see and leave behind, on the worker thread.
struct Transfer {
    ResponseGuard guard;
    std::string location; ///< of the latest response

    void takeLocation(std::string_view line) {
        if (line.starts_with("HTTP/"))
            location.clear();
        constexpr std::string_view kName = "location:";
        if (line.size() < kName.size() ||
            !std::equal(kName.begin(), kName.end(), line.begin(),
                        [](char a, char b) { return a == std::tolower((unsigned char)b); }))
            return;
        line.remove_prefix(kName.size());
        const std::size_t first = line.find_first_not_of(" \t");
        const std::size_t last = line.find_last_not_of(" \t\r\n");
        location = first == std::string_view::npos
                       ? std::string()
                       : std::string(line.substr(first, last - first + 1));
    }

    // libcurl fails the transfer once a callback returns less than it was given.
    static std::size_t headerCallback(char* data, std::size_t size, std::size_t n, void* self) {
        auto* t = static_cast<Transfer*>(self);
        t->takeLocation({data, size * n});
        return t->guard.takeHeaderLine({data, size * n}) ? size * n : 0;
    }
    static std::size_t bodyCallback(char* data, std::size_t size, std::size_t n, void* self) {
        return static_cast<Transfer*>(self)->guard.takeBody({data, size * n}) ? size * n : 0;
    }
};

/// What libcurl tells of a transfer's end besides its code.
struct Ending {
    long status = 0;        ///< of the last response; 0 without one
    long connectStatus = 0; ///< of a proxy's answer to CONNECT; 0 without one
    std::string redirectTo; ///< where the last response pointed, followed or not
};

/// The words for how a transfer ended.
FetchResult resultOf(CURLcode code, const Ending& e, Transfer& t, int timeoutSeconds) {
    const auto failed = [](FetchFailure f) { return FetchResult{std::nullopt, std::move(f)}; };
    // The body of an answer that is no report was refused by its status, which is read below.
    if (t.guard.abandoned() && t.guard.abandoned()->kind != Kind::HttpStatus)
        return {std::nullopt, t.guard.abandoned()};
    if (code == CURLE_OPERATION_TIMEDOUT)
        return failed({Kind::TimedOut, timeoutSeconds});
    // A proxy that did not open the way to the service answered for itself, not for it.
    if (e.connectStatus != 0 && !isSuccessStatus(e.connectStatus))
        return failed({Kind::ProxyStatus, int(e.connectStatus)});
    if (e.status == 407)
        return failed({Kind::ProxyStatus, 407});
    if (code == CURLE_TOO_MANY_REDIRECTS)
        return failed({Kind::TooManyRedirects, int(kMaxMetarRedirects)});
    // A redirect the transfer does not take (another scheme, from https down to http) ends on
    // its 3xx; one it takes leads to another answer.
    if (e.status >= 300 && e.status < 400 && !e.redirectTo.empty())
        return failed({Kind::RedirectRefused, int(e.status), urlScheme(e.redirectTo)});
    if (e.status != 0 && !isSuccessStatus(e.status))
        return failed({Kind::HttpStatus, int(e.status)});
    switch (code) {
    case CURLE_OK:
        return {std::move(t.guard.body()), std::nullopt};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CACERT_BADFILE:
        return failed({Kind::UntrustedCertificate});
    case CURLE_SSL_CONNECT_ERROR:
        return failed({Kind::SecureChannelFailed});
    case CURLE_COULDNT_RESOLVE_HOST:
        return failed({Kind::NameNotFound});
    case CURLE_COULDNT_RESOLVE_PROXY:
        return failed({Kind::ProxyNameNotFound});
    case CURLE_COULDNT_CONNECT:
        return failed({Kind::ConnectionRefused});
    case CURLE_GOT_NOTHING:
        return failed({Kind::NoAnswer});
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL: // an answer without a status line, refused as HTTP/0.9
        return failed({Kind::NotHttp});
    case CURLE_URL_MALFORMAT:
        // An address the checks let through and libcurl does not: nothing was sent.
        return failed({Kind::RefusedAddress});
    case CURLE_OUT_OF_MEMORY:
        // What libcurl says of a header line longer than it takes (100 KiB), which comes whole
        // to no callback: the line is too large, not the memory too small.
        return failed({Kind::TooLarge});
    case CURLE_PARTIAL_FILE:
        return failed({Kind::CutShort});
    case CURLE_RECV_ERROR:
        // After a good status line, a failed read is the body breaking off.
        return failed({e.status != 0 ? Kind::CutShort : Kind::NetworkError});
    default:
        return failed({Kind::NetworkError});
    }
}

} // namespace

/// The thread that runs the transfers, one at a time, through libcurl's multi interface, so
/// that a wait for the network can be woken at once when the source goes.
class CurlMetarSource::Worker {
  public:
    using Done = std::function<void(FetchResult)>;

    explicit Worker(int timeoutSeconds) : m_timeoutSeconds(timeoutSeconds) {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        m_multi = curl_multi_init();
        m_thread = std::thread([this] { run(); });
    }

    ~Worker() {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        curl_multi_wakeup(m_multi);
        m_thread.join();
        curl_multi_cleanup(m_multi);
    }

    /// Starts a transfer of `url`; `done` runs on the worker thread when it ends, unless the
    /// worker is destroyed first.
    void fetch(std::string url, Done done) {
        {
            const std::lock_guard lock(m_mutex);
            m_job = Job{std::move(url), std::move(done)};
        }
        m_wake.notify_all();
    }

  private:
    struct Job {
        std::string url;
        Done done;
    };

    void run() {
        CURL* easy = curl_easy_init();
        curl_slist* headers = curl_slist_append(nullptr, "Accept: text/plain, */*;q=0.5");
        // A plain body: a compressed one cut short in transit decodes to half a report without
        // any error, while a plain one is measured against its length. Reports are a few
        // hundred bytes.
        headers = curl_slist_append(headers, "Accept-Encoding: identity");
        while (true) {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || m_job; });
            if (m_stop)
                break;
            Job job = std::move(*m_job);
            m_job.reset();
            lock.unlock();
            std::optional<FetchResult> result = transfer(easy, headers, job.url);
            if (!result)
                break;
            job.done(std::move(*result));
        }
        curl_slist_free_all(headers);
        curl_easy_cleanup(easy);
    }

    /// Runs one transfer to its end; nothing when the worker was stopped first.
    std::optional<FetchResult> transfer(CURL* easy, curl_slist* headers, const std::string& url) {
        Transfer t;
        // Never from HTTPS down to HTTP, whatever the service answers; never to another scheme.
        const bool secure = urlScheme(url) == "https";
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
        // Public weather services ask their clients to say who they are.
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "berlin-pult/" PULT_VERSION);
        // The whole transfer is bounded, not just its quiet spells: a service that drips a byte
        // at a time must not hold the sequence up either.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(m_timeoutSeconds) * 1000L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // A name lookup that hangs is left to itself when the source goes, not waited for.
        curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::headerCallback);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::bodyCallback);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);

        curl_multi_add_handle(m_multi, easy);
        std::optional<CURLcode> code;
        while (!code && !m_stop) {
            int running = 0;
            curl_multi_perform(m_multi, &running);
            int queued = 0;
            while (const CURLMsg* msg = curl_multi_info_read(m_multi, &queued))
                if (msg->msg == CURLMSG_DONE)
                    code = msg->data.result;
            if (!code)
                curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
        }
        Ending ending;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &ending.status);
        curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &ending.connectStatus);
        const char* redirect = nullptr;
        // libcurl names no redirect target of a scheme it does not take; the header does.
        if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect)
            ending.redirectTo = redirect;
        else
            ending.redirectTo = t.location;
        curl_multi_remove_handle(m_multi, easy);
        if (!code)
            return std::nullopt;
        return resultOf(*code, ending, t, m_timeoutSeconds);
    }

    const int m_timeoutSeconds;
    CURLM* m_multi = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Job> m_job;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

CurlMetarSource::CurlMetarSource(MetarSettings settings, Post post)
    : SequencedMetarSource(std::move(settings), std::move(post)) {}

CurlMetarSource::~CurlMetarSource() = default;

void CurlMetarSource::transfer(std::string url, Done done) {
    if (!m_worker)
        m_worker = std::make_unique<Worker>(timeoutSeconds());
    m_worker->fetch(std::move(url), std::move(done));
}
