// SPDX-License-Identifier: MIT
#pragma once

// Profiles for the end-to-end tests: the text of another profile with some of its phrases
// swapped for phrases that try the typing hard, and those phrases.

#include "Utf8Text.h"

#include <QDir>
#include <QFile>

#include <string>
#include <utility>
#include <vector>

// Twelve characters off a US map each, the most a window under wine is given at once; the
// second set takes the keys of the first once those have been read.
inline const std::string kStressA = "Grüße aus Berlin: 240° über 東京 😀 ñ é ø å – €";
inline const std::string kStressB = "Привет ąę 가나 🛫 ✈";

/// 150 distinct CJK characters after "CJK ": more than the spare codes' first groups hold.
inline std::string cjk150() {
    std::string s = "CJK ";
    for (char32_t i = 0; i < 150; ++i)
        appendUtf8(s, U'\u4E00' + i * 3);
    return s;
}

/// Writes the profile at `source` to `name` in `dir` with each phrase `first` replaced by
/// `second`, and returns its path; empty when `source` cannot be read, a phrase is not in it,
/// or the file cannot be written.
inline QString
writeProfileWithPhrases(const QString& source, const QString& dir, const QString& name,
                        const std::vector<std::pair<std::string, std::string>>& swaps) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    std::string text = in.readAll().toStdString();
    for (const auto& [from, to] : swaps) {
        const std::size_t at = text.find(from);
        if (at == std::string::npos)
            return {};
        text.replace(at, from.size(), to);
    }
    const QString path = QDir(dir).filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.data(), qint64(text.size())) < 0)
        return {};
    return path;
}
