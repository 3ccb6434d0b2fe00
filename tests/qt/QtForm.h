// SPDX-License-Identifier: MIT
// The Qt window on the built-in profile, with no weather service behind it and a desktop of the
// test's choosing, its position file in a folder of its own.
#pragma once

#include "BuiltinProfile.h"
#include "Form1.h"
#include "NullDesktop.h"
#include "NullMetarSource.h"
#include "QtClock.h"

#include <QTemporaryDir>

#include <memory>

template <class DesktopType = NullDesktop>
struct QtForm {
    QTemporaryDir dir;
    QtClock clock;
    NullMetarSource metar;
    DesktopType desktop;
    std::unique_ptr<Form1> form = std::make_unique<Form1>(
        clock, metar, desktop, builtinProfile(),
        PositionFileSetup{dir.filePath(QStringLiteral("pult-coor.txt")).toStdString()},
        std::string());
};
