// SPDX-License-Identifier: MIT
// The entry points of the network module, the part of the program that speaks HTTP. It is
// loaded at the first fetch rather than at start-up, so that the panel shows sooner and keeps
// less memory until it needs the network.
#pragma once

#include "MetarSettings.h"
#include "MetarSource.h"

/// The build the module was made with: a module of another build is not used.
inline constexpr const char* kNetworkModuleBuild = PULT_VERSION "/1";

extern "C" {
/// Returns the build of the module, to compare with kNetworkModuleBuild before anything else.
using NetworkModuleBuildFn = const char* (*)();
/// Returns a new fetch sequence for these settings; the caller owns it.
using CreateMetarFetchFn = MetarSource* (*)(const MetarSettings*);
}

inline constexpr const char* kNetworkModuleBuildSymbol = "pult_network_module_build";
inline constexpr const char* kCreateMetarFetchSymbol = "pult_create_metar_fetch";
