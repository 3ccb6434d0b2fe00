// SPDX-License-Identifier: MIT
#include "MetarSettings.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// An address is refused for one of four reasons: empty or blank, a scheme other than http or
// https, no {icao}, or a malformed form. A null problem marks an address that must pass.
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
        {"http:/example.org/{icao}", "not a well-formed"},
        {"http://example.org:99999/{icao}", "not a well-formed"},
        {"http://example.org:80x/{icao}", "not a well-formed"},
        {"http://example.org/%zz{icao}", "not a well-formed"},
        {"http://[::1]:8080/{icao}", nullptr},
        {"http://[::1/{icao}", "not a well-formed"},
        {"https://user@example.org:443/{icao}?a=1#b", nullptr},
        {"data:text/plain,{icao}", "not an http or https"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // The timeout of 10 lies within the accepted 1 to 3600, so a problem reported here can
        // only come from the address.
        const auto problem = metarSettingsProblem(c.url, 10);
        // Stops the test on a mismatch. Past this point a reported problem implies a non-null
        // c.problem, so find() below never gets a null pointer.
        ASSERT_EQ(problem.has_value(), c.problem != nullptr);
        if (problem) {
            EXPECT_NE(problem->find(c.problem), std::string::npos) << *problem;
        }
    }
}

// These compare the optional with the whole sentence, so an address wrongly accepted fails the
// comparison instead of being dereferenced.
TEST(MetarSettings, TheSentencesNameTheAddressAsGiven) {
    EXPECT_EQ(metarSettingsProblem("ftp://example.org/{icao}", 10),
              "the METAR address \"ftp://example.org/{icao}\" is not an http or https address");
    // The scheme is fine but the host is empty, so the complaint is about the form, not the
    // scheme.
    EXPECT_EQ(metarSettingsProblem("http:///{icao}", 10),
              "the METAR address \"http:///{icao}\" is not a well-formed http or https address");
    EXPECT_EQ(metarSettingsProblem("http://example.org/", 10),
              "the METAR address \"http://example.org/\" has no {icao} to put the airport code in");
    // Each {icao} is replaced, in the host as well as in the query.
    EXPECT_EQ(metarUrlFor("http://{icao}/m?id={icao}", "EDDB"), "http://EDDB/m?id=EDDB");
}

// What the redirect rules look at: never from https down to http, never to another scheme.
TEST(MetarSettings, AnAddressNamesItsSchemeInAnyCase) {
    // The expected scheme is in lower case, and empty where the address has none: in "moved/a:b"
    // the colon follows a slash and belongs to the path, and "1http" starts with a digit.
    const struct {
        const char* url;
        const char* scheme;
    } cases[] = {
        {"HTTPS://example.org/x", "https"}, {"http://example.org", "http"},
        {"data:text/plain,x", "data"},      {"/moved/EDDB", ""},
        {"moved/a:b", ""},                  {"//example.org/x", ""},
        {"1http://x", ""},                  {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(urlScheme(c.url), c.scheme) << c.url;
}

TEST(MetarSettings, TheTimeoutIsBounded) {
    const std::string url = "https://example.org/{icao}";
    for (int seconds : {1, 10, 3600})
        EXPECT_FALSE(metarSettingsProblem(url, seconds).has_value()) << seconds;
    // 0 and 3601 lie just outside the range. 2147484 seconds make 2147484000 milliseconds, more
    // than the 2147483647 a 32-bit int holds.
    for (int seconds : {0, -5, 3601, 2147484, std::numeric_limits<int>::max()}) {
        const auto problem = metarSettingsProblem(url, seconds);
        // Must be an ASSERT, as the next line dereferences the optional.
        ASSERT_TRUE(problem.has_value()) << seconds;
        EXPECT_NE(problem->find("from 1 to 3600"), std::string::npos) << *problem;
    }
}

} // namespace
