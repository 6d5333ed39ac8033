// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/ProgramMessageBox.h"

#include "resources/StringTable.h"

namespace {

ProgramMessageBox::Interceptor& CurrentInterceptor()
{
    static ProgramMessageBox::Interceptor interceptor;
    return interceptor;
}

}  // namespace

QMessageBox::StandardButton ProgramMessageBox::Show(QWidget* parent, const QString& text,
                                                    QMessageBox::StandardButtons buttons,
                                                    const QString& caption,
                                                    QMessageBox::Icon icon)
{
    const QString title = caption.isEmpty() ? StringTable::AppTitle() : caption;
    if (CurrentInterceptor()) return CurrentInterceptor()(text, title, buttons);
    QMessageBox box(icon, title, text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void ProgramMessageBox::SetInterceptor(Interceptor interceptor)
{
    CurrentInterceptor() = std::move(interceptor);
}
