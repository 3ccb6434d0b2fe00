// SPDX-License-Identifier: MIT
#include "FontWarmUp.h"

#if defined(PULT_HAVE_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

// Has fontconfig load its configuration early, in builds that include it.
void readFontConfiguration() {
#if defined(PULT_HAVE_FONTCONFIG)
    FcInit();
#endif
}
