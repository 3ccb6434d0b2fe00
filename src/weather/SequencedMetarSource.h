// SPDX-License-Identifier: MIT
#pragma once

#include "MetarSettings.h"
#include "MetarSource.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/// The fetch sequence over the stations, one transfer at a time, for a source whose transfers
/// end on another thread: each result comes back through `post`, so every handler runs on the
/// caller's thread, and a result that arrives after the source went does nothing. A subclass
/// supplies only the transfer.
class SequencedMetarSource : public MetarSource {
  public:
    /// Runs a function on the caller's thread soon. Called from the transfer's thread; must be
    /// safe to call from any thread.
    using Post = std::function<void(std::function<void()>)>;
    /// Takes a transfer's result; may be called from any thread, at most once.
    using Done = std::function<void(FetchResult)>;

    SequencedMetarSource(const SequencedMetarSource&) = delete;
    SequencedMetarSource& operator=(const SequencedMetarSource&) = delete;

    bool isBusy() const override { return m_busy; }
    void setStations(std::vector<std::string> codes) override;
    bool start(ReportHandler onReport, std::function<void()> onFinished) override;

  protected:
    SequencedMetarSource(MetarSettings settings, Post post);
    /// Calls no handler any more; results posted later do nothing.
    ~SequencedMetarSource() override;

    /// Starts the transfer of `url`, a fetchable address, and returns at once; `done` takes its
    /// result when it ends, unless the subclass is destroyed first.
    virtual void transfer(std::string url, Done done) = 0;

    /// The whole-transfer timeout in seconds, within the bounds of the settings.
    int timeoutSeconds() const;

  private:
    struct Link;

    void fetchNext();
    void transferEnded(const FetchResult& result);

    MetarSettings m_settings;
    Post m_post;
    std::vector<std::string> m_stations;
    std::vector<std::string> m_round; ///< the stations of the running sequence
    std::shared_ptr<Link> m_link;     ///< tells posted results whether this source still exists
    bool m_busy = false;
    std::size_t m_next = 0;
    ReportHandler m_onReport;
    std::function<void()> m_onFinished;
};
