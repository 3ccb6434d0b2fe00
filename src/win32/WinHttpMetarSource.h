// SPDX-License-Identifier: MIT
#pragma once

#include "SequencedMetarSource.h"

#include <memory>
#include <string>

/// The fetch sequence over HTTP and HTTPS with WinHTTP, through the system's proxy. One
/// transfer runs at a time, on a worker thread of its own, with WinHTTP's blocking calls; its
/// result comes back through `post`, so the caller's thread never waits on the network. The
/// rules are those of the Linux source, and so are the words of its failures: http and https
/// only, for every redirect too (at most five, never from https down to http), a plain body
/// (never a compressed one), the same caps on body and headers, one deadline for the whole
/// transfer.
class WinHttpMetarSource : public SequencedMetarSource {
  public:
    WinHttpMetarSource(MetarSettings settings, Post post);
    /// Abandons a running transfer and calls no handler any more; posted results that arrive
    /// later do nothing. Waits a moment for the worker to end, never for the network.
    ~WinHttpMetarSource() override;

  protected:
    void transfer(std::string url, Done done) override;

  private:
    class Worker;

    std::unique_ptr<Worker> m_worker; ///< started at the first transfer
};
