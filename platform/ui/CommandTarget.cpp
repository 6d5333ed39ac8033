// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/CommandTarget.h"

// Ends the handler chain: the base class handles no command.
bool CommandTarget::OnCommand(int)
{
    return false;
}

bool CommandTarget::OnUpdateCommand(CommandUpdate&)
{
    return false;
}
