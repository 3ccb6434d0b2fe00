// SPDX-License-Identifier: MIT
#include "BuiltinProfile.h"

#include "ProfileReader.h"

#include <cstdio>
#include <cstdlib>

namespace {

const unsigned char kBerlinToml[] = {
#include "berlin.toml.inc"
};

} // namespace

std::string_view builtinProfileText() {
    return {reinterpret_cast<const char*>(kBerlinToml), sizeof kBerlinToml};
}

const Profile& builtinProfile() {
    static const Profile profile = [] {
        ProfileReadResult r = readProfile(builtinProfileText());
        if (!r.profile) {
            // Only a broken build gets here; the tests read the same text.
            for (const ProfileError& e : r.errors)
                std::fprintf(stderr, "%s\n", formatProfileError("berlin.toml", e).c_str());
            std::abort();
        }
        return std::move(*r.profile);
    }();
    return profile;
}
