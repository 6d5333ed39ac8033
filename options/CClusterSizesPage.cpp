// SPDX-License-Identifier: GPL-3.0-or-later

#include "options/CClusterSizesPage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "document/DesktopServices.h"
#include "platform/fs/Volumes.h"
#include "platform/ui/OverrideCursor.h"
#include "resources/ResourceIds.h"

namespace {

QString DisplayPath(const std::string& path)
{
    return QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size()));
}

// The position that keeps the list sorted, as a sorted list box orders its strings.
int SortedPosition(const QComboBox& combo, const QString& text)
{
    int position = 0;
    while (position < combo.count() &&
           QString::compare(combo.itemText(position), text, Qt::CaseInsensitive) <= 0)
        ++position;
    return position;
}

}  // namespace

CClusterSizesPage::CClusterSizesPage(DesktopServices& services)
    : PropertyPage(Res::IDD_CLUSTER_SIZES_PAGE), m_services(services)
{
    for (int id : {Res::IDC_USE_DRIVE_CLUSTER_SIZE, Res::IDC_USE_TARGET_CLUSTER_SIZE,
                   Res::IDC_USE_ACTUAL_ALLOCATION})
        if (auto* radio = ControlAs<QRadioButton>(id))
            connect(radio, &QRadioButton::toggled, this, [this] { UpdateSizeControls(); });
    // The label's mnemonic leads to the list it names (the label comes last in the template).
    if (auto* label = ControlAs<QLabel>(Res::IDC_CURRENT_DRIVES))
        label->setBuddy(Control(Res::IDC_DRIVE_LIST));
    // Only a choice the user makes takes a drive's size, not the filling of the list.
    if (auto* drives = ControlAs<QComboBox>(Res::IDC_DRIVE_LIST))
        connect(drives, &QComboBox::activated, this, &CClusterSizesPage::OnDriveChosen);
}

void CClusterSizesPage::OnInitDialog()
{
    PropertyPage::OnInitDialog();
    FillDriveList();
    UpdateSizeControls();
    // A drive picked from the list changes the size field, and so the page, too.
    SetModifiedOnChange({Res::IDC_USE_DRIVE_CLUSTER_SIZE, Res::IDC_USE_TARGET_CLUSTER_SIZE,
                         Res::IDC_USE_ACTUAL_ALLOCATION, Res::IDC_TARGET_CLUSTER_SIZE,
                         Res::IDC_COUNT_LINKS_ONCE});
}

void CClusterSizesPage::DoDataExchange(bool save)
{
    ExchangeUnsigned(save, Res::IDC_TARGET_CLUSTER_SIZE, m_size);
    ValidateRange(save, Res::IDC_TARGET_CLUSTER_SIZE, m_size, 0, MAX_TARGET_SIZE);
    ExchangeRadio(save,
                  {Res::IDC_USE_DRIVE_CLUSTER_SIZE, Res::IDC_USE_TARGET_CLUSTER_SIZE,
                   Res::IDC_USE_ACTUAL_ALLOCATION},
                  m_choice);
    ExchangeCheck(save, Res::IDC_COUNT_LINKS_ONCE, m_countLinksOnce);
}

void CClusterSizesPage::FillDriveList()
{
    auto* drives = ControlAs<QComboBox>(Res::IDC_DRIVE_LIST);
    if (!drives) return;
    drives->clear();
    for (const std::string& root : m_services.ListDriveRoots()) {
        const QString text = DisplayPath(root);
        // The item keeps the path's own bytes; the text is only what the screen shows.
        drives->insertItem(SortedPosition(*drives, text), text, QByteArray::fromStdString(root));
    }
    // Nothing is chosen until the user picks a drive; the edit field starts empty.
    drives->setCurrentIndex(-1);
    drives->clearEditText();
}

void CClusterSizesPage::UpdateSizeControls()
{
    // The target size and the drive list do not matter while a drive's own size or the file
    // system's allocation is chosen.
    bool enabled = true;
    for (int id : {Res::IDC_USE_DRIVE_CLUSTER_SIZE, Res::IDC_USE_ACTUAL_ALLOCATION})
        if (const auto* radio = ControlAs<QRadioButton>(id); radio && radio->isChecked())
            enabled = false;
    for (int id : {Res::IDC_TARGET_CLUSTER_SIZE, Res::IDC_CURRENT_DRIVES, Res::IDC_DRIVE_LIST})
        if (QWidget* control = Control(id)) control->setEnabled(enabled);
}

void CClusterSizesPage::OnDriveChosen(int index)
{
    auto* drives = ControlAs<QComboBox>(Res::IDC_DRIVE_LIST);
    auto* edit = ControlAs<QLineEdit>(Res::IDC_TARGET_CLUSTER_SIZE);
    if (!drives || !edit || index < 0) return;
    OverrideCursor waitCursor(Qt::WaitCursor);
    const std::string root = drives->itemData(index).toByteArray().toStdString();
    if (const std::optional<uint32_t> size = m_services.DriveClusterSize(root))
        edit->setText(QString::number(*size));
}
