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

bool isSuccess(long status) {
    return status >= 200 && status < 300;
}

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

/// What the callbacks of one transfer see and leave behind, on the worker thread.
struct Transfer {
    std::string body;
    std::size_t headerBytes = 0;
    long status = 0;                   ///< of the latest status line
    std::optional<std::string> length; ///< the latest response's Content-Length, leading zeros off
    std::optional<FetchFailure> abandoned; ///< why the callbacks gave the transfer up

    /// Ends the transfer: libcurl fails it once a callback returns less than it was given.
    std::size_t abandon(FetchFailure why) {
        abandoned = why;
        return 0;
    }

    /// Takes one header line, the status line of each response included.
    std::size_t onHeader(std::string_view line) {
        // Counted over all the responses of a transfer: headers without end end at once, not at
        // the deadline, and hold no more memory than this.
        headerBytes += line.size();
        if (headerBytes > CurlMetarSource::kMaxHeaderBytes)
            return abandon({Kind::TooLarge});
        if (line.starts_with("HTTP/")) {
            // A new response (after a redirect, or an interim one): its own headers follow.
            const std::size_t blank = line.find(' ');
            status = blank == std::string_view::npos
                         ? 0
                         : std::atol(std::string(line.substr(blank + 1, 3)).c_str());
            length.reset();
            return line.size();
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos ||
            !equalsIgnoringCase(trimmed(line.substr(0, colon)), "content-length"))
            return line.size();
        // Two lengths that differ leave the body's end to whoever reads it: a smuggled answer
        // or a cut one. Neither is a report. A list ("10, 10") counts as its values.
        std::string_view values = line.substr(colon + 1);
        while (!values.empty()) {
            const std::size_t comma = values.find(',');
            std::string_view value = trimmed(values.substr(0, comma));
            values = comma == std::string_view::npos ? std::string_view() : values.substr(comma + 1);
            while (value.size() > 1 && value.front() == '0')
                value.remove_prefix(1);
            if (length && *length != value)
                return abandon({Kind::NetworkError});
            length = std::string(value);
        }
        // Announced too large: given up before a byte of it is read.
        const bool digits = length && !length->empty() &&
                            std::all_of(length->begin(), length->end(), [](char c) {
                                return std::isdigit(static_cast<unsigned char>(c));
                            });
        if (isSuccess(status) && digits &&
            (length->size() > 9 || std::stoul(*length) > CurlMetarSource::kMaxBodyBytes))
            return abandon({Kind::TooLarge});
        return line.size();
    }

    /// Takes a piece of the final response's body.
    std::size_t onBody(std::string_view piece) {
        // An error page is no report; its status is all the panel shows.
        if (!isSuccess(status))
            return abandon({Kind::HttpStatus, int(status)});
        if (body.size() + piece.size() > CurlMetarSource::kMaxBodyBytes)
            return abandon({Kind::TooLarge});
        body.append(piece);
        return piece.size();
    }

    static std::size_t headerCallback(char* data, std::size_t size, std::size_t n, void* self) {
        return static_cast<Transfer*>(self)->onHeader({data, size * n});
    }
    static std::size_t bodyCallback(char* data, std::size_t size, std::size_t n, void* self) {
        return static_cast<Transfer*>(self)->onBody({data, size * n});
    }
};

/// The words for how a transfer ended.
FetchResult resultOf(CURLcode code, long status, Transfer& t, int timeoutSeconds) {
    if (t.abandoned)
        return {std::nullopt, t.abandoned};
    if (code == CURLE_OPERATION_TIMEDOUT)
        return {std::nullopt, FetchFailure{Kind::TimedOut, timeoutSeconds}};
    // A redirect refused or one too many ends on its 3xx, as a status the user can look up.
    if (status != 0 && !isSuccess(status))
        return {std::nullopt, FetchFailure{Kind::HttpStatus, int(status)}};
    switch (code) {
    case CURLE_OK:
        return {std::move(t.body), std::nullopt};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_CACERT_BADFILE:
        return {std::nullopt, FetchFailure{Kind::UntrustedCertificate}};
    case CURLE_URL_MALFORMAT:
        // An address the checks let through and libcurl does not: nothing was sent.
        return {std::nullopt, FetchFailure{Kind::RefusedAddress}};
    case CURLE_OUT_OF_MEMORY:
        // What libcurl says of a header line longer than it takes (100 KiB), which comes whole
        // to no callback: the line is too large, not the memory too small.
        return {std::nullopt, FetchFailure{Kind::TooLarge}};
    case CURLE_PARTIAL_FILE:
        return {std::nullopt, FetchFailure{Kind::CutShort}};
    case CURLE_RECV_ERROR:
        // After a good status line, a failed read is the body breaking off.
        return {std::nullopt, FetchFailure{status != 0 ? Kind::CutShort : Kind::NetworkError}};
    default:
        return {std::nullopt, FetchFailure{Kind::NetworkError}};
    }
}

} // namespace

/// Tells a posted result whether the source it is for still exists. Read and cleared on the
/// caller's thread only.
struct CurlMetarSource::Link {
    CurlMetarSource* source;
};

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
        const bool secure = url.size() > 6 && equalsIgnoringCase(url.substr(0, 6), "https:");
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
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl_multi_remove_handle(m_multi, easy);
        if (!code)
            return std::nullopt;
        return resultOf(*code, status, t, m_timeoutSeconds);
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
    : m_settings(std::move(settings)), m_post(std::move(post)),
      m_stations(kAirportCodes.begin(), kAirportCodes.end()),
      m_link(std::make_shared<Link>(Link{this})) {}

CurlMetarSource::~CurlMetarSource() {
    m_link->source = nullptr;
    m_worker.reset();
}

void CurlMetarSource::setStations(std::vector<std::string> codes) {
    codes.resize(std::min(codes.size(), kAirportCodes.size()));
    m_stations = std::move(codes);
}

bool CurlMetarSource::start(ReportHandler onReport, std::function<void()> onFinished) {
    if (m_busy)
        return false;
    m_busy = true;
    m_next = 0;
    m_round = m_stations;
    m_onReport = std::move(onReport);
    m_onFinished = std::move(onFinished);
    fetchNext();
    return true;
}

void CurlMetarSource::fetchNext() {
    const std::shared_ptr<Link> link = m_link; // a handler may destroy this source
    std::string url;
    while (m_next < m_round.size()) {
        url = metarUrlFor(m_settings.urlTemplate, m_round[m_next]);
        if (isFetchableUrl(url))
            break;
        // Nothing to fetch from this address: the airport keeps its values.
        const auto airport = static_cast<Airport>(m_next++);
        if (m_onReport)
            m_onReport(airport, {std::nullopt, FetchFailure{Kind::RefusedAddress}});
        if (!link->source)
            return;
    }
    if (m_next >= m_round.size()) {
        m_busy = false;
        auto finished = std::move(m_onFinished);
        m_onReport = {};
        m_onFinished = {};
        if (finished)
            finished();
        return;
    }
    if (!m_worker)
        // Checked at start-up already; bounded here too so that the milliseconds never overflow.
        m_worker = std::make_unique<Worker>(
            std::clamp(m_settings.timeoutSeconds, kMinMetarTimeout, kMaxMetarTimeout));
    m_worker->fetch(std::move(url), [link, post = m_post](FetchResult result) {
        post([link, result = std::move(result)] {
            if (link->source)
                link->source->transferEnded(result);
        });
    });
}

void CurlMetarSource::transferEnded(const FetchResult& result) {
    const std::shared_ptr<Link> link = m_link;
    const auto airport = static_cast<Airport>(m_next++);
    if (m_onReport)
        m_onReport(airport, result);
    if (link->source)
        fetchNext();
}
