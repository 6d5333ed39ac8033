/*
 * Passes an item's text, icon and ordering questions to its control and takes the item's id off
 * the control on destruction, so the control must outlive its items.
 */
#include "platform/ui/TreeControlItem.h"

#include "platform/ui/TreeControl.h"

TreeControlItem::TreeControlItem(TreeControl& control, uint64_t id,
                                 std::unique_ptr<TreeItemPayload> payload)
    : m_control(control), m_id(id), m_payload(std::move(payload))
{
}

TreeControlItem::~TreeControlItem()
{
    // Children are destroyed after this body, by the base class; each forgets its own id.
    m_control.ForgetItem(m_id);
}

QVariant TreeControlItem::data(int column, int role) const
{
    if (column == 0 && role == Qt::DisplayRole) return m_control.DisplayText(*this);
    if (column == 0 && role == Qt::DecorationRole) return m_control.DisplayIcon(*this);
    return QTreeWidgetItem::data(column, role);
}

bool TreeControlItem::operator<(const QTreeWidgetItem& other) const
{
    // The unchecked cast needs the siblings to be TreeControlItems too.
    return m_control.SortsBefore(*this, static_cast<const TreeControlItem&>(other));
}
