// SPDX-License-Identifier: GPL-3.0-or-later

#include "engine/FileTime.h"

// Reads the system's real-time clock and converts it to file-time ticks.
FileTime CurrentFileTime()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return FileTimeFromTimespec(now);
}
