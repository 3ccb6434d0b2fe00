// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <vector>

/// The median of a bench's samples (the upper one of an even count), 0 for none: the figure
/// every bench prints, so that one odd run moves none of them.
inline double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
