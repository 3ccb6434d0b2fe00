// SPDX-License-Identifier: MIT
#include "DesktopFactory.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopFactory, WithoutX11OrWindowsTheStandInSaysSoOnce) {
    ::testing::internal::CaptureStderr();
    std::unique_ptr<Desktop> desktop = createDesktop(); // the tests run on the offscreen platform
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(desktop->canDeliver());
    EXPECT_EQ(said, "pult: delivery needs X11 or Windows; phrases can only be previewed here\n");
}

} // namespace
