#include "tree/WindowDocumentHost.h"

#include "platform/ui/BusyCursor.h"
#include "platform/ui/ProgramMessageBox.h"

void WindowDocumentHost::ShowMessage(std::string_view text)
{
    ProgramMessageBox::Show(m_window.data(),
                            QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
}

void WindowDocumentHost::BeginBusyCursor()
{
    BusyCursor::Begin();
}

void WindowDocumentHost::EndBusyCursor()
{
    BusyCursor::End();
}
