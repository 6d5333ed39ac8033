// SPDX-License-Identifier: GPL-3.0-or-later

// Accelerator table 128, the main frame's keys.
#include "resources/CommandIds.h"
#include "resources/AcceleratorResource.h"
#include "resources/ResourceIds.h"

namespace {

// Holds the key tables as constant arrays and hands them out as spans, chosen by resource number.
// Menu item keys sit in a table of their own, because such a key is claimed only while its command
// is enabled. Several keys may share a command: Ctrl+Z and Alt+Backspace both send ID_EDIT_UNDO.
const AcceleratorEntry kMainAccelerators[] = {
    {Qt::CTRL | Qt::Key_N, Cmd::ID_FILE_NEW},
    {Qt::CTRL | Qt::Key_O, Cmd::ID_FILE_OPEN},
    {Qt::CTRL | Qt::Key_S, Cmd::ID_FILE_SAVE},
    {Qt::CTRL | Qt::Key_P, Cmd::ID_FILE_PRINT},
    {Qt::CTRL | Qt::Key_Z, Cmd::ID_EDIT_UNDO},
    {Qt::CTRL | Qt::Key_X, Cmd::ID_EDIT_CUT},
    {Qt::CTRL | Qt::Key_C, Cmd::ID_EDIT_COPY},
    {Qt::CTRL | Qt::Key_V, Cmd::ID_EDIT_PASTE},
    {Qt::ALT | Qt::Key_Backspace, Cmd::ID_EDIT_UNDO},
    {Qt::SHIFT | Qt::Key_Delete, Cmd::ID_EDIT_CUT},
    {Qt::CTRL | Qt::Key_Insert, Cmd::ID_EDIT_COPY},
    {Qt::SHIFT | Qt::Key_Insert, Cmd::ID_EDIT_PASTE},
    {QKeyCombination(Qt::Key_F6), Cmd::ID_NEXT_PANE},
    {Qt::SHIFT | Qt::Key_F6, Cmd::ID_PREV_PANE},
};

const AcceleratorEntry kMainItemKeys[] = {
    {QKeyCombination(Qt::Key_Escape), Cmd::ID_STOP_SCAN},
    {Qt::CTRL | Qt::Key_Q, Cmd::ID_APP_EXIT},  // the desktop's habit, beside the menu's E&xit
};

}  // namespace

std::span<const AcceleratorEntry> AcceleratorResource::Load(int id)
{
    // The span points into a static array, so it stays valid after the call and the caller frees
    // nothing.
    if (id == Res::IDR_MAINFRAME) return kMainAccelerators;
    return {};
}

std::span<const AcceleratorEntry> AcceleratorResource::LoadItemKeys(int id)
{
    if (id == Res::IDR_MAINFRAME) return kMainItemKeys;
    return {};
}
