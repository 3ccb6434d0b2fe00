// SPDX-License-Identifier: MIT
#include "MetarSettings.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(MetarSettings, AddressesThatCannotFetchEachAirportAreRefused) {
    const struct {
        const char* url;
        const char* problem; // a part of the text, or nullptr for a sound setting
    } cases[] = {
        {"https://aviationweather.gov/api/data/metar?ids={icao}", nullptr},
        {"http://127.0.0.1:8080/network/metar.asp?id={icao}", nullptr},
        {"HTTP://example.org/{icao}.txt", nullptr},
        {"", "is empty"},
        {"   ", "is empty"},
        {"ftp://example.org/{icao}", "not an http or https"},
        {"file:///etc/{icao}", "not an http or https"},
        {"https://example.org/metar?ids=EDDB", "has no {icao}"},
        {"http://{icao}", nullptr}, // the code as the host name is odd, but an address
        {"http:///metar?ids={icao}", "not a well-formed"},
        {"not a url {icao}", "not a well-formed"},
        {"http://exa mple.org/{icao}", "not a well-formed"},
        {"example.org/{icao}", "not a well-formed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto problem = metarSettingsProblem(c.url, 10);
        ASSERT_EQ(problem.has_value(), c.problem != nullptr);
        if (problem) {
            EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        }
    }
}

TEST(MetarSettings, TheTimeoutIsBounded) {
    const std::string url = "https://example.org/{icao}";
    for (int seconds : {1, 10, 3600})
        EXPECT_FALSE(metarSettingsProblem(url, seconds).has_value()) << seconds;
    for (int seconds : {0, -5, 3601, 2147484, std::numeric_limits<int>::max()}) {
        const auto problem = metarSettingsProblem(url, seconds);
        ASSERT_TRUE(problem.has_value()) << seconds;
        EXPECT_NE(problem->find("from 1 to 3600"), std::string::npos) << *problem;
    }
}

} // namespace
