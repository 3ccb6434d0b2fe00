// SPDX-License-Identifier: MIT
#include "SequencedMetarSource.h"

#include <algorithm>
#include <utility>

/// Tells a posted result whether the source it is for still exists. Read and cleared on the
/// caller's thread only.
struct SequencedMetarSource::Link {
    SequencedMetarSource* source;
};

SequencedMetarSource::SequencedMetarSource(MetarSettings settings, Post post)
    : m_settings(std::move(settings)), m_post(std::move(post)),
      m_stations(kAirportCodes.begin(), kAirportCodes.end()),
      m_link(std::make_shared<Link>(Link{this})) {}

SequencedMetarSource::~SequencedMetarSource() {
    m_link->source = nullptr;
}

int SequencedMetarSource::timeoutSeconds() const {
    // Checked at start-up already; bounded here too so that the milliseconds never overflow.
    return std::clamp(m_settings.timeoutSeconds, kMinMetarTimeout, kMaxMetarTimeout);
}

void SequencedMetarSource::setStations(std::vector<std::string> codes) {
    codes.resize(std::min(codes.size(), kAirportCodes.size()));
    m_stations = std::move(codes);
}

bool SequencedMetarSource::start(ReportHandler onReport, std::function<void()> onFinished) {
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

void SequencedMetarSource::fetchNext() {
    const std::shared_ptr<Link> link = m_link; // a handler may destroy this source
    std::string url;
    while (m_next < m_round.size()) {
        url = metarUrlFor(m_settings.urlTemplate, m_round[m_next]);
        if (isFetchableUrl(url))
            break;
        // Nothing to fetch from this address: the airport keeps its values.
        const auto airport = static_cast<Airport>(m_next++);
        if (m_onReport)
            m_onReport(airport, {std::nullopt, FetchFailure{FetchFailure::Kind::RefusedAddress}});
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
    transfer(std::move(url), [link, post = m_post](FetchResult result) {
        post([link, result = std::move(result)] {
            if (link->source)
                link->source->transferEnded(result);
        });
    });
}

void SequencedMetarSource::transferEnded(const FetchResult& result) {
    const std::shared_ptr<Link> link = m_link;
    const auto airport = static_cast<Airport>(m_next++);
    if (m_onReport)
        m_onReport(airport, result);
    if (link->source)
        fetchNext();
}
