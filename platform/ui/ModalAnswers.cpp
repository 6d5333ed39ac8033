// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/ModalAnswers.h"

namespace {

// Holds the one installed pointer, null at first; Install replaces it without deleting the
// previous object.
ModalAnswers*& Current()
{
    static ModalAnswers* answers = nullptr;
    return answers;
}

}  // namespace

void ModalAnswers::Install(ModalAnswers* answers)
{
    Current() = answers;
}

ModalAnswers* ModalAnswers::Installed()
{
    return Current();
}
