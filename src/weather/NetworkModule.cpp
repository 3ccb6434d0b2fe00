// SPDX-License-Identifier: MIT
#include "NetworkModule.h"
#include "MetarFetch.h"

#include <QtGlobal>

// Exports the module's build string and a factory that creates a MetarFetch from the caller's
// settings.
extern "C" Q_DECL_EXPORT const char* pult_network_module_build() {
    return kNetworkModuleBuild;
}

extern "C" Q_DECL_EXPORT MetarSource* pult_create_metar_fetch(const MetarSettings* settings) {
    return new MetarFetch(*settings);
}
