// SPDX-License-Identifier: MIT
#include "PositionFilePath.h"

#include <QCoreApplication>

QString positionFilePath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/pult-coor.txt");
}
