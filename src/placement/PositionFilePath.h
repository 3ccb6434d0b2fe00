// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

/// Where the position file lives.
QString positionFilePath();
