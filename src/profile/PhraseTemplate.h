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
};

/// The template with each placeholder replaced by its field; an empty field adds nothing.
std::string composeTemplate(std::string_view tmpl, const TemplateFields& fields);

/// What is wrong with a template's braces: a placeholder that is none of the four, or a brace
/// that opens or closes none. Nothing when every brace belongs to a placeholder.
std::optional<std::string> templateFault(std::string_view tmpl);
