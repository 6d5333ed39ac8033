#pragma once
// One item of a TreeControl: a stable id, the attached record, the expanded-once state, and its
// text and icon answered on demand by the control.
//
// Threading: user-interface thread only (workers refer to items by id, never by pointer).

#include <QTreeWidgetItem>
#include <cstdint>
#include <memory>

#include "platform/ui/TreeItemPayload.h"

class TreeControl;

class TreeControlItem : public QTreeWidgetItem {
public:
    TreeControlItem(TreeControl& control, uint64_t id, std::unique_ptr<TreeItemPayload> payload);
    ~TreeControlItem() override;

    uint64_t Id() const { return m_id; }
    TreeItemPayload* Payload() const { return m_payload.get(); }
    std::unique_ptr<TreeItemPayload> TakePayload() { return std::move(m_payload); }
    bool IsExpandedOnce() const { return m_expandedOnce; }
    void SetExpandedOnce(bool value) { m_expandedOnce = value; }

    QVariant data(int column, int role) const override;
    bool operator<(const QTreeWidgetItem& other) const override;

private:
    TreeControl& m_control;
    uint64_t m_id;
    std::unique_ptr<TreeItemPayload> m_payload;
    bool m_expandedOnce = false;
};
