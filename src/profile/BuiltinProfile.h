// SPDX-License-Identifier: MIT
#pragma once

#include "Profile.h"

#include <string_view>

/// The text of profiles/berlin.toml as it was compiled in, every key with its comment.
std::string_view builtinProfileText();

/// The Berlin set: builtinProfileText(), read once.
const Profile& builtinProfile();
