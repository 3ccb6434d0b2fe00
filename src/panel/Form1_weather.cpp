// SPDX-License-Identifier: MIT
// The weather side of the window: the fetch, the direction views and the refresh schedule.
#include "Form1.h"

struct Form1::WeatherState {};
void Form1::WeatherStateDeleter::operator()(WeatherState* s) const { delete s; }

void Form1::initWeather() { m_weatherState.reset(new WeatherState); }

void Form1::getmetar(std::function<void()> then) {
    // TODO(weather): the fetch sequence.
    if (then)
        then();
}
void Form1::coma() {}
void Form1::comb() {}
void Form1::comc() {}
void Form1::windRule() {}
void Form1::Timer1_Timer() {}
void Form1::Timer2_Timer() {}
void Form1::Command33_Click() { getmetar(); }
void Form1::Command42_Click() {}
void Form1::Command43_Click() {}
void Form1::Command44_Click() {}
