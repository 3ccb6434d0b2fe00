// SPDX-License-Identifier: MIT
#pragma once

#include "ResponseGuard.h"
#include "SequencedMetarSource.h"

#include <cstddef>
#include <memory>
#include <string>

/// The fetch sequence over HTTP and HTTPS with libcurl. One transfer runs at a time, on a
/// worker thread of its own; its result comes back through `post`, so the caller's thread never
/// waits on the network. A transfer that fails (refused, timed out, an untrusted certificate, a
/// status other than 2xx, a body or headers over their cap, a body cut short) brings no body but
/// the reason, and the sequence moves on to the next airport.
class CurlMetarSource : public SequencedMetarSource {
  public:
    /// Bodies beyond this size are not reports; their transfer is abandoned as too large.
    static constexpr std::size_t kMaxBodyBytes = kMaxMetarBodyBytes;
    /// The most header bytes a transfer takes in, over all its redirects.
    static constexpr std::size_t kMaxHeaderBytes = kMaxMetarHeaderBytes;
    /// The most redirects a transfer follows.
    static constexpr long kMaxRedirects = kMaxMetarRedirects;

    CurlMetarSource(MetarSettings settings, Post post);
    /// Abandons a running transfer at once and calls no handler any more; posted results that
    /// arrive later do nothing.
    ~CurlMetarSource() override;

  protected:
    void transfer(std::string url, Done done) override;

  private:
    class Worker;

    std::unique_ptr<Worker> m_worker; ///< started at the first transfer
};
