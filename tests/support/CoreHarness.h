// SPDX-License-Identifier: MIT
// The core with everything around it made of plain objects: a view that keeps what it is told,
// a clock whose time moves only when the test says so, and a weather service with scripted
// answers. No window, no display, no network.
#pragma once

#include "ControlTable.h"
#include "PanelCore.h"
#include "PhraseCatalogue.h"
#include "RecordingDesktop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

/// A window that keeps what the core tells it.
class RecordingView final : public PanelView {
public:
    std::string title;
    std::map<std::string, bool, std::less<>> hidden; ///< controls hidden (true) or shown again
    std::map<std::string, std::string, std::less<>> texts;
    std::set<std::string, std::less<>> stale;
    std::string focus;
    bool delivering = false; ///< what the core said last of its deliveries
    std::set<std::string, std::less<>> checked;
    int clientHeight = 0; ///< twips
    PixelRect frame{0, 0, 0, twipsToPixels(kDesignClientHeightTwips) + 24};
    int frameExtraWidth = 2, frameExtraHeight = 24; ///< what the frame adds to the client area
    PixelRect screen{0, 0, 1280, 1024};
    std::vector<PixelRect> screens{{0, 0, 1280, 1024}};
    bool placeKnown = true;
    double scale = 1.0; ///< the window's pixels to a pixel of the control table's places
    int toolTipRefreshes = 0;
    int repaints = 0;
    std::vector<std::string> clicks; ///< controls the core clicked itself
    /// Where a click the core makes goes (the front end's click forwarding).
    std::function<void(std::string_view)> onClick;

    bool shown(std::string_view control) const {
        const auto it = hidden.find(control);
        return it == hidden.end() || !it->second;
    }
    std::string text(std::string_view control) const {
        const auto it = texts.find(control);
        return it == texts.end() ? std::string() : it->second;
    }

    void setCaption(const std::string& t) override { title = t; }
    std::string caption() const override { return title; }
    void setVisible(std::string_view c, bool visible) override { hidden[std::string(c)] = !visible; }
    void setText(std::string_view c, const std::string& t) override { texts[std::string(c)] = t; }
    void setStale(std::string_view c, bool s) override {
        if (s)
            stale.emplace(c);
        else
            stale.erase(std::string(c));
    }
    void setFocus(std::string_view c) override { focus = c; }
    void setDelivering(bool on) override { delivering = on; }
    bool isChecked(std::string_view c) const override { return checked.contains(c); }
    void click(std::string_view c) override {
        clicks.emplace_back(c);
        if (onClick)
            onClick(c);
    }
    void setClientHeight(int twips) override {
        clientHeight = twips;
        frame.height = int(std::lround(twipsToPixels(twips) * scale)) + frameExtraHeight;
    }
    void moveFrameTo(int left, int top) override {
        frame.x = left;
        frame.y = top;
    }
    WindowPlace place() const override {
        WindowPlace p;
        p.frame = frame;
        const int clientWidth = int(std::lround(twipsToPixels(kClientWidthTwips) * scale));
        p.frame.width = clientWidth + frameExtraWidth;
        p.client = {frame.x + frameExtraWidth / 2, frame.y + frameExtraHeight - frameExtraWidth / 2,
                    clientWidth, frame.height - frameExtraHeight};
        p.scale = scale;
        p.screen = screen;
        p.screens = screens;
        p.known = placeKnown;
        return p;
    }
    std::uintptr_t nativeWindow() const override { return 0x4200001; }
    void refreshToolTip() override { ++toolTipRefreshes; }
    void repaint() override { ++repaints; }
};

/// A clock that stands still until the test, or a wait of the core's, moves it on.
class ManualClock final : public PanelClock, public EventPump {
public:
    using time_point = std::chrono::steady_clock::time_point;
    time_point current{std::chrono::hours(1)};
    std::chrono::sys_seconds utc{std::chrono::sys_days{std::chrono::year{2026} / 12 / 21} +
                                 std::chrono::hours(14)};
    /// Runs in every pumpEvents(), before the timers: what the window system does meanwhile.
    std::function<void()> duringPump;

    TimerId after(int ms, std::function<void()> fn) override {
        const TimerId id = ++m_last;
        m_timers.emplace(id, Timer{current + std::chrono::milliseconds(std::max(0, ms)), std::move(fn)});
        return id;
    }
    void cancel(TimerId id) override { m_timers.erase(id); }
    time_point now() const override { return current; }
    std::chrono::sys_seconds utcNow() const override { return utc; }
    void post(std::function<void()> fn) override { m_posted.push_back(std::move(fn)); }

    /// Runs what is pending; when nothing is, moves time on to the next timer, at most
    /// `maxWaitMs`, and runs what is due then.
    void pumpEvents(int maxWaitMs) override {
        ++pumps;
        if (duringPump)
            duringPump();
        if (runPending())
            return;
        const time_point limit = current + std::chrono::milliseconds(std::max(0, maxWaitMs));
        const time_point next = nextDue();
        current = std::min(limit, next);
        runPending();
    }

    /// Moves time on by `ms`, running every timer and posted call due meanwhile, in order.
    void advance(int ms) {
        const time_point until = current + std::chrono::milliseconds(ms);
        for (;;) {
            runPosted();
            const time_point next = nextDue();
            if (next > until)
                break;
            current = std::max(current, next);
            runDue();
        }
        current = until;
        runPosted();
    }
    /// Runs the posted calls and the timers due now.
    void settle() { advance(0); }

    bool isPending(TimerId id) const { return m_timers.contains(id); }
    std::size_t timersPending() const { return m_timers.size(); }
    int pumps = 0;

private:
    struct Timer {
        time_point due;
        std::function<void()> fn;
    };
    time_point nextDue() const {
        time_point next = time_point::max();
        for (const auto& [id, t] : m_timers)
            next = std::min(next, t.due);
        return next;
    }
    bool runPosted() {
        bool ran = false;
        while (!m_posted.empty()) {
            auto fn = std::move(m_posted.front());
            m_posted.pop_front();
            fn();
            ran = true;
        }
        return ran;
    }
    bool runDue() {
        bool ran = false;
        for (;;) {
            auto due = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
                if (it->second.due <= current && (due == m_timers.end() || it->second.due < due->second.due))
                    due = it;
            if (due == m_timers.end())
                return ran;
            auto fn = std::move(due->second.fn);
            m_timers.erase(due);
            fn();
            ran = true;
        }
    }
    bool runPending() {
        const bool posted = runPosted();
        const bool timers = runDue();
        return posted || timers;
    }

    std::map<TimerId, Timer> m_timers;
    std::deque<std::function<void()>> m_posted;
    TimerId m_last = 0;
};

/// A weather service whose answers the test sets, station by station. Each transfer ends
/// `transferMs` after it started, as the clock counts; a station set to hang holds the sequence
/// until release().
class ScriptedMetarSource final : public MetarSource {
public:
    explicit ScriptedMetarSource(ManualClock& clock) : m_clock(clock) {}

    std::map<std::string, FetchResult> answers; ///< by code; a code without one: HTTP 404
    std::set<std::string> hanging;
    int transferMs = 5;
    std::vector<std::string> requests; ///< codes asked for, in order
    std::vector<std::string> stations{"EDDT", "EDDI", "EDDB"};

    void answer(const std::string& code, std::string body) { answers[code] = {std::move(body), {}}; }
    void fail(const std::string& code, FetchFailure f) { answers[code] = {std::nullopt, f}; }

    bool isBusy() const override { return m_busy; }
    void setStations(std::vector<std::string> codes) override { stations = std::move(codes); }
    bool start(ReportHandler onReport, std::function<void()> onFinished) override {
        if (m_busy)
            return false;
        m_busy = true;
        m_next = 0;
        m_onReport = std::move(onReport);
        m_onFinished = std::move(onFinished);
        fetchNext();
        return true;
    }
    /// Ends a hanging transfer as timed out.
    void release() {
        if (!m_hung)
            return;
        m_hung = false;
        report({std::nullopt, FetchFailure{FetchFailure::Kind::TimedOut, 10}});
    }

private:
    void fetchNext() {
        if (m_next >= stations.size()) {
            m_busy = false;
            auto finished = std::exchange(m_onFinished, {});
            m_onReport = {};
            if (finished)
                finished();
            return;
        }
        const std::string code = stations[m_next];
        requests.push_back(code);
        if (hanging.contains(code)) {
            m_hung = true;
            return;
        }
        FetchResult r = answers.contains(code) ? answers.at(code)
                                               : FetchResult{std::nullopt, FetchFailure{FetchFailure::Kind::HttpStatus, 404}};
        m_clock.after(transferMs, [this, r] { report(r); });
    }
    void report(const FetchResult& r) {
        const auto airport = static_cast<Airport>(m_next++);
        if (m_onReport)
            m_onReport(airport, r);
        fetchNext();
    }

    ManualClock& m_clock;
    bool m_busy = false;
    bool m_hung = false;
    std::size_t m_next = 0;
    ReportHandler m_onReport;
    std::function<void()> m_onFinished;
};

/// Hotkeys as a window system would take them: the test says which it refuses, whether they
/// work at all, and until when the user holds the keys.
class RecordingHotkeys final : public HotkeySource {
public:
    explicit RecordingHotkeys(ManualClock& clock) : m_clock(clock) {}

    std::vector<std::vector<Hotkey>> registrations; ///< each registerHotkeys() call's list
    int releases = 0;
    std::set<std::string> refuse;           ///< hotkeys (as written) another program holds
    std::set<std::string> noKey;            ///< hotkeys (as written) this keyboard has no key for
    std::optional<std::string> notHere;     ///< what unavailable() says
    ManualClock::time_point heldUntil{};    ///< the user lets go of every key then
    int heldQueries = 0;

    std::string holder = "another program"; ///< what heldBy() says
    std::optional<std::string> unavailable() const override { return notHere; }
    std::string heldBy() const override { return holder; }
    std::vector<std::size_t> registerHotkeys(const std::vector<Hotkey>& keys) override {
        registrations.push_back(keys);
        std::vector<std::size_t> refused;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (refuse.contains(keys[i].text()) || noKey.contains(keys[i].text()))
                refused.push_back(i);
        return refused;
    }
    bool hasKeysFor(const Hotkey& h) override { return !noKey.contains(h.text()); }
    void releaseHotkeys() override { ++releases; }
    bool held(const Hotkey&) override {
        ++heldQueries;
        return m_clock.now() < heldUntil;
    }
    /// Plays the user's press of the hotkey written `text`, as the last registration has it.
    bool press(const std::string& text) {
        if (registrations.empty())
            return false;
        const auto& keys = registrations.back();
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i].text() == text && !refuse.contains(text) && !noKey.contains(text)) {
                pressed(i);
                return true;
            }
        return false;
    }

private:
    ManualClock& m_clock;
};

/// The core, started as a front end starts it, on the harness.
struct CoreHarness {
    ManualClock clock;
    RecordingView view;
    RecordingDesktop desktop;
    ScriptedMetarSource metar{clock};
    RecordingHotkeys hotkeys{clock};
    std::unique_ptr<PanelCore> core;

    /// `beforeLoad` sets the window up as the window system has it before the core loads it
    /// (its screens, say), since start-up reads them.
    explicit CoreHarness(Profile profile, PositionFileSetup positionFile = {},
                         std::string commandLine = {},
                         const std::function<void(RecordingView&)>& beforeLoad = {},
                         const std::function<void(RecordingHotkeys&)>& hotkeysBeforeLoad = {}) {
        view.onClick = [this](std::string_view c) {
            if (c == "Check1") {
                const std::string name(c);
                if (!view.checked.erase(name))
                    view.checked.insert(name);
            } else {
                core->click(c);
            }
        };
        core = std::make_unique<PanelCore>(
            PanelCore::Collaborators{view, clock, clock, metar, desktop, &hotkeys}, std::move(profile),
            std::move(positionFile), std::move(commandLine));
        if (beforeLoad)
            beforeLoad(view);
        if (hotkeysBeforeLoad)
            hotkeysBeforeLoad(hotkeys);
        core->Form_Load();
    }
    void tick(bool on) {
        if (on)
            view.checked.insert("Check1");
        else
            view.checked.erase("Check1");
    }
    /// The runway view the window shows over the profile's rows: "0x" (the eastward buttons
    /// and their labels), "2x" (the westward ones), "all" (every button, no label) or "mixed";
    /// "torn" where the core and the window disagree on a control.
    std::string shownView() const {
        const std::size_t rows = std::min(core->profile().airports.size(), kMaxAirportRows);
        bool torn = false;
        auto count = [&](std::string_view name) {
            torn |= view.shown(name) != core->isShown(name);
            return int(view.shown(name));
        };
        int east = 0, west = 0, eastLabels = 0, westLabels = 0;
        for (const GridColumn& c : gridColumns())
            for (std::size_t r = 0; r < rows; ++r) {
                east += count(c.east[r]);
                west += count(c.west[r]);
            }
        for (std::size_t r = 0; r < rows; ++r) {
            eastLabels += count(kEastLabels[r]);
            westLabels += count(kWestLabels[r]);
        }
        const int buttons = int(gridColumns().size() * rows), labels = int(rows);
        if (torn)
            return "torn";
        if (east == buttons && west == 0 && eastLabels == labels && westLabels == 0)
            return "0x";
        if (west == buttons && east == 0 && westLabels == labels && eastLabels == 0)
            return "2x";
        if (east == buttons && west == buttons && eastLabels == 0 && westLabels == 0)
            return "all";
        return "mixed";
    }
    /// Runs the clock until the running fetch sequence has ended (bounded).
    bool waitIdle(int maxMs = 60000) {
        for (int waited = 0; core->metarBusy() && waited < maxMs; waited += 1)
            clock.advance(1);
        clock.settle();
        return !core->metarBusy();
    }
};
