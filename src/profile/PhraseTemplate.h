// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

/// What a phrase template's placeholders stand for: one airport's weather texts and its code.
struct TemplateFields {
    std::string_view dir;   ///< {dir}
    std::string_view speed; ///< {speed}
    std::string_view qnh;   ///< {qnh}
    std::string_view icao;  ///< {icao}
    std::string_view gust{};      ///< {gust}
    std::string_view wind{};      ///< {wind}: the whole wind in the profile's words
    std::string_view altimeter{}; ///< {altimeter}
    std::string_view time{};      ///< {time}
};

/// Where a template stands, which decides the placeholders it may hold.
enum class TemplateUse {
    Phrase,    ///< a button's phrase: every placeholder
    WindWords, ///< a text of [wind_words]: every one but {wind}, which that text becomes
};

/// The template with each placeholder replaced by its field; an empty field adds nothing.
std::string composeTemplate(std::string_view tmpl, const TemplateFields& fields);

/// What is wrong with a template's braces: a placeholder that is none of those `use` allows, or
/// a brace that opens or closes none. Nothing when every brace belongs to a placeholder.
std::optional<std::string> templateFault(std::string_view tmpl,
                                         TemplateUse use = TemplateUse::Phrase);
