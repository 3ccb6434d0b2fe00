// SPDX-License-Identifier: MIT
// What a weather tooltip costs: every phrase button's and direction button's tooltip text,
// built as the panel builds it when the pointer rests on a button, a thousand times over, beside
// composing the same buttons' phrases alone. The panel's core has taken in three reports,
// one airport borrowing, one with gusts, so every part of the texts is built.
//
// usage: weather_tooltip_bench [rounds]
#include "BenchStats.h"
#include "BuiltinProfile.h"
#include "CoreHarness.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kRepeats = 1000;

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;

    CoreHarness h{builtinProfile()};
    h.metar.answer("EDDT", "");
    h.metar.answer("EDDI", "METAR EDDI 211350Z 27011KT 9999 Q1012=");
    h.metar.answer("EDDB", "METAR EDDB 211350Z 24015G27KT 9999 SCT025 08/03 Q1008=");
    PanelCore& form = *h.core;
    form.getmetar();
    if (!h.waitIdle() || form.weather[2].qnh != "1008") {
        std::fprintf(stderr, "the fetch did not bring the reports\n");
        return 1;
    }

    std::vector<std::string_view> tipped;
    for (const PhraseButton& p : phraseButtons())
        tipped.push_back(p.name);
    for (std::string_view name : {"Command42", "Command43", "Command44"})
        tipped.push_back(name);

    std::vector<double> phraseMs, tooltipMs;
    std::size_t sink = 0; // keeps the work from being optimised away
    for (int r = 0; r < rounds; ++r) {
        using Clock = std::chrono::steady_clock;
        auto t = Clock::now();
        for (int i = 0; i < kRepeats; ++i)
            for (const PhraseButton& p : phraseButtons())
                sink += composePhrase(p, form.weather).size();
        phraseMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());

        t = Clock::now();
        for (int i = 0; i < kRepeats; ++i)
            for (std::string_view name : tipped)
                sink += form.toolTip(name).size();
        tooltipMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
    }

    const double phrases = median(phraseMs), tooltips = median(tooltipMs);
    const double perTooltipUs = tooltips * 1000.0 / (double(kRepeats) * double(tipped.size()));
    std::printf("all tooltips (%zu buttons) and all phrases (%zu), %d times each, median of %d rounds\n",
                tipped.size(), phraseButtons().size(), kRepeats, rounds);
    std::printf("  phrases alone:          %8.2f ms\n", phrases);
    std::printf("  tooltips:               %8.2f ms\n", tooltips);
    std::printf("  ratio tooltips/phrases: %8.2f\n", tooltips / phrases);
    std::printf("  per tooltip:            %8.2f us\n", perTooltipUs);
    std::printf("  (checksum %lld)\n", static_cast<long long>(sink % 1000));
    return 0;
}
