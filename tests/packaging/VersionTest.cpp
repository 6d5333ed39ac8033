// SPDX-License-Identifier: GPL-3.0-or-later

// The project's version reaches both programs' --version, and they answer without a display.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Output(const std::string& command, int expectedStatus = 0)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return text;
    char buffer[256];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    EXPECT_EQ(pclose(pipe), expectedStatus << 8) << command;
    return text;
}

TEST(VersionTest, BothProgramsPrintTheProjectVersion)
{
    // No display: --version is answered before the window's toolkit starts.
    EXPECT_EQ(Output("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb '" KESTOVA_BINARY
                     "' --version"),
              "kestova " KESTOVA_PROJECT_VERSION "\n");
    EXPECT_EQ(Output("'" KESTOVA_SCAN_BINARY "' --version"),
              "kestova-scan " KESTOVA_PROJECT_VERSION "\n");
}

TEST(VersionTest, TheWindowWithoutADisplayPointsToTheTerminalProgram)
{
    // Not Qt's abort: one line on the error stream and status 1.
    EXPECT_EQ(
        Output("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" KESTOVA_BINARY "' 2>&1", 1),
        "kestova: cannot open a display (DISPLAY and WAYLAND_DISPLAY are unset); use "
        "kestova-scan for a terminal\n");
}

}  // namespace
