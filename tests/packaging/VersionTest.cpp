// The project's version reaches both programs' --version, and they answer without a display.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string Output(const std::string& command)
{
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return text;
    char buffer[256];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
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

}  // namespace
