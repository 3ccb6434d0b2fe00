// SPDX-License-Identifier: MIT
#pragma once

#include "MetarSettings.h"
#include "MetarSource.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/// The fetch sequence over HTTP and HTTPS with libcurl. One transfer runs at a time, on a
/// worker thread of its own; its result comes back through `post`, so the caller's thread never
/// waits on the network. A transfer that fails (refused, timed out, an untrusted certificate, a
/// status other than 2xx, a body or headers over their cap, a body cut short) brings no body but
/// the reason, and the sequence moves on to the next airport.
class CurlMetarSource : public MetarSource {
  public:
    /// Bodies beyond this size are not reports; their transfer is abandoned as too large.
    static constexpr std::size_t kMaxBodyBytes = 64 * 1024;
    /// The most header bytes a transfer takes in, over all its redirects.
    static constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
    /// The most redirects a transfer follows.
    static constexpr long kMaxRedirects = 5;

    /// Runs a function on the caller's thread soon. Called from the worker thread; must be
    /// safe to call from any thread.
    using Post = std::function<void(std::function<void()>)>;

    CurlMetarSource(MetarSettings settings, Post post);
    /// Abandons a running transfer at once and calls no handler any more; posted results that
    /// arrive later do nothing.
    ~CurlMetarSource() override;

    CurlMetarSource(const CurlMetarSource&) = delete;
    CurlMetarSource& operator=(const CurlMetarSource&) = delete;

    bool isBusy() const override { return m_busy; }
    void setStations(std::vector<std::string> codes) override;
    bool start(ReportHandler onReport, std::function<void()> onFinished) override;

  private:
    class Worker;
    struct Link;

    void fetchNext();
    void transferEnded(const FetchResult& result);

    MetarSettings m_settings;
    Post m_post;
    std::vector<std::string> m_stations;
    std::vector<std::string> m_round; ///< the stations of the running sequence
    std::shared_ptr<Link> m_link;     ///< tells posted results whether this source still exists
    std::unique_ptr<Worker> m_worker; ///< started at the first transfer
    bool m_busy = false;
    std::size_t m_next = 0;
    ReportHandler m_onReport;
    std::function<void()> m_onFinished;
};
