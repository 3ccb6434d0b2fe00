// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

/// The two values the position file holds, in twips. Left is only ever read after a valid Top.
struct SavedPosition {
    std::optional<float> top;
    std::optional<float> left;
};

/// A window coordinate as the position file and the position query print it: a blank in place
/// of the sign when not negative, the digits without grouping, a fraction only when there is one
/// (always with a '.'), no trailing blank. 10290 gives " 10290", -15 gives "-15".
std::string formatPositionNumber(float value);

/// The whole position file: Top and Left, each followed by a blank and ended by CR LF.
std::string formatPositionFile(float top, float left);

/// One line of the position file read back: blanks around the number are ignored, a ',' is
/// taken for the decimal point. Anything that is not a finite number gives nothing.
std::optional<float> parsePositionLine(std::string_view line);

/// The start of a position file read back forgivingly: lines may end in CR LF, LF or CR, a
/// UTF-8 byte order mark is skipped. `truncated` says that `content` is only the first part of
/// a longer file, so a last line without an ending is incomplete and not taken.
SavedPosition parsePositionFile(std::string_view content, bool truncated = false);

/// How much of a position file is ever read; a real one is a few dozen bytes.
inline constexpr std::size_t kPositionFileReadLimit = 64 * 1024;
