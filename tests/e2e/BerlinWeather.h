// SPDX-License-Identifier: MIT
#pragma once

// Reports for the three Berlin airports served on loopback, and the fields the panel cuts out
// of them: a phrase that types the wind or the QNH types nothing before a report gave it.

#include "AirportWeather.h"
#include "MetarServer.h"

inline const Weather kBerlinWeather{
    {{"260", "12", "1013"}, {"270", "08", "1012"}, {"240", "15", "1011"}}};

inline void serveBerlinWeather(MetarServer& metar) {
    metar.reports = {{"EDDT", "EDDT 211350Z 26012KT 9999 FEW030 05/01 Q1013"},
                     {"EDDI", "EDDI 211350Z 27008KT 9999 SCT025 04/00 Q1012"},
                     {"EDDB", "EDDB 211350Z 24015KT 9999 FEW030 05/01 Q1011"}};
}
