// SPDX-License-Identifier: MIT
// The delivery side of the window: typing a phrase into the controller client, and calibration.
#include "Form1.h"

struct Form1::DeliveryState {};
void Form1::DeliveryStateDeleter::operator()(DeliveryState* s) const { delete s; }

void Form1::initDelivery() { m_deliveryState.reset(new DeliveryState); }

void Form1::deliver(const std::string&, int) {
    // TODO(delivery): the delivery sequence.
    cursorwech();
}
void Form1::retmouse() {}
void Form1::clickpcline() {}
void Form1::Timer3_Timer() {}
void Form1::Command32_Click() {}
void Form1::Command34_Click() {}
