// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A window's placement as the settings keep it under "Window Position": the normal (restored)
// rectangle with right and bottom exclusive, the show state, the placement flags and the
// minimised and maximised positions. The last four only travel through the settings; the
// desktop's window manager decides where minimised and maximised windows go.

#include <QGuiApplication>
#include <array>
#include <cstdint>

// False on Wayland, where a client neither learns nor chooses where its windows stand: the
// compositor places them, and a position set or read there means nothing.
inline bool CanPlaceWindows()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

struct WindowPlacement {
    static constexpr int32_t SW_SHOWNORMAL = 1;
    static constexpr int32_t SW_SHOWMINIMIZED = 2;
    static constexpr int32_t SW_SHOWMAXIMIZED = 3;
    static constexpr int32_t SW_MINIMIZE = 6;
    static constexpr int32_t SW_SHOWMINNOACTIVE = 7;
    // Restoring a minimised window maximises it.
    static constexpr int32_t WPF_RESTORETOMAXIMIZED = 2;

    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t showCmd = SW_SHOWNORMAL;
    int32_t flags = 0;
    int32_t minX = -1, minY = -1, maxX = -1, maxY = -1;

    // The ten fields in the order of their settings names.
    std::array<int32_t*, 10> Fields()
    {
        return {&left, &top, &right, &bottom, &showCmd, &flags, &minX, &minY, &maxX, &maxY};
    }
    bool IsMinimized() const
    {
        return showCmd == SW_SHOWMINIMIZED || showCmd == SW_MINIMIZE ||
               showCmd == SW_SHOWMINNOACTIVE;
    }
    bool operator==(const WindowPlacement&) const = default;
};
