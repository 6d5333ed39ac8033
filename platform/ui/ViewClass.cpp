// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ui/ViewClass.h"

#include <QVariant>

#include "platform/ui/View.h"

namespace {

// Makes views through the stored factory and records the name in a dynamic property, which NameOf
// reads before it falls back to the meta-object.
constexpr const char* kClassProperty = "kestovaViewClass";

}  // namespace

View* ViewClass::CreateObject(QWidget* parent) const
{
    if (!create) return nullptr;
    View* view = create(parent);
    if (view) view->setProperty(kClassProperty, name);
    return view;
}

QString ViewClass::NameOf(const QObject* view)
{
    if (!view) return QString();
    // Invalid for a view constructed directly, without CreateObject.
    const QVariant recorded = view->property(kClassProperty);
    if (recorded.isValid()) return recorded.toString();
    return QString::fromLatin1(view->metaObject()->className());
}
