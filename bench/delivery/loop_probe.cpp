// SPDX-License-Identifier: MIT
// The panel's window and delivery, as the program wires them, with a 5 ms timer in the same
// event loop: each tick that comes more than a millisecond late is printed as
// "late MS AT" (AT on the steady clock, in ms), so the delivery bench can see how long the
// loop was held up while it delivered.
//   loop_probe POSITION_FILE
#include "BuiltinProfile.h"
#include "DesktopFactory.h"
#include "Form1.h"
#include "NullMetarSource.h"
#include "QtClock.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    std::unique_ptr<Desktop> desktop = createDesktop();
    QtClock clock;
    NullMetarSource metar;
    Form1 form(clock, metar, *desktop, builtinProfile(), {argv[1]}, {});
    form.show();

    using Clock = std::chrono::steady_clock;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(5);
    Clock::time_point last = Clock::now();
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        const double late = std::chrono::duration<double, std::milli>(now - last).count() - 5.0;
        last = now;
        if (late > 1.0) {
            std::printf("late %.2f %.2f\n", late,
                        std::chrono::duration<double, std::milli>(now.time_since_epoch()).count());
            std::fflush(stdout);
        }
    });
    probe.start();
    return app.exec();
}
