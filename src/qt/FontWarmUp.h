// SPDX-License-Identifier: MIT
#pragma once

/// Reads the system's font configuration, the longest single step before the panel's first
/// frame; Qt then finds it read. Needs nothing from Qt, so it can run while Qt starts. Where
/// fonts are not configured through fontconfig, this does nothing.
void readFontConfiguration();
