/*
 * Default answers that decline every command, so the route moves on.
 */
#include "platform/ui/CommandTarget.h"

bool CommandTarget::OnCommand(int)
{
    return false;
}

bool CommandTarget::OnUpdateCommand(CommandUpdate&)
{
    return false;
}
