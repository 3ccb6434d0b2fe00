// SPDX-License-Identifier: MIT
#pragma once

#include "Hotkey.h"

#include <deque>
#include <optional>
#include <string>

/// One phrase to type, and how many times.
struct DeliveryRequest {
    std::string phrase;
    int repeat = 1;
    /// The hotkey that asked for it: nothing is typed while the user still holds its keys.
    std::optional<Hotkey> hotkey = std::nullopt;
    bool operator==(const DeliveryRequest&) const = default;
};

/// Keeps deliveries from running inside one another. A delivery waits for the click to take
/// effect while the window keeps processing events, so a further press can arrive in the
/// middle of it; that press is held back and delivered when the running one has ended, in the
/// order the presses came.
class DeliveryQueue {
public:
    /// Offers a request. Returns it when nothing is running: the caller runs it now and then asks
    /// next() until that is empty. Otherwise the request waits its turn and nothing is returned.
    std::optional<DeliveryRequest> offer(DeliveryRequest r) {
        if (m_running) {
            m_waiting.push_back(std::move(r));
            return std::nullopt;
        }
        m_running = true;
        return r;
    }

    /// Called when a delivery has ended: the next waiting request, or nothing (and then idle).
    std::optional<DeliveryRequest> next() {
        if (m_waiting.empty()) {
            m_running = false;
            return std::nullopt;
        }
        DeliveryRequest r = std::move(m_waiting.front());
        m_waiting.pop_front();
        return r;
    }

    bool running() const { return m_running; }
    std::size_t waiting() const { return m_waiting.size(); }

private:
    bool m_running = false;
    std::deque<DeliveryRequest> m_waiting;
};
