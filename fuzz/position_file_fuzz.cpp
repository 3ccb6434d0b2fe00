// SPDX-License-Identifier: MIT
// Whatever stands in the position file, reading it never faults and yields only finite places,
// and every place the panel writes reads back as itself.
#include "PositionFormat.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    for (bool truncated : {false, true}) {
        const SavedPosition p = parsePositionFile(content, truncated);
        check(!p.left || p.top); // Left only ever after a valid Top
        if (p.top) {
            check(std::isfinite(*p.top));
            const float left = p.left ? *p.left : 0.0f;
            check(std::isfinite(left));
            const SavedPosition back = parsePositionFile(formatPositionFile(*p.top, left));
            check(back.top && back.left && *back.top == *p.top && *back.left == left);
        }
    }
    return 0;
}
