// SPDX-License-Identifier: GPL-3.0-or-later

#include "options/CScanningPage.h"

#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>

#include "resources/ResourceIds.h"

// Shows the scan settings and translates between a single thread number, where 0 means automatic,
// and the page's pair of a radio choice and a spin box. SetScanThreads splits the number before
// the sheet runs, DoDataExchange moves the members to and from the controls, and ScanThreads joins
// them again. The box can be edited only while the fixed choice is checked.
CScanningPage::CScanningPage() : PropertyPage(Res::IDD_SCANNING_PAGE)
{
    if (auto* spin = ControlAs<QSpinBox>(Res::IDC_SCAN_THREADS))
        spin->setRange(MIN_THREADS, MAX_THREADS);
    for (int id : {Res::IDC_AUTOMATIC_SCAN_THREADS, Res::IDC_FIXED_SCAN_THREADS})
        if (auto* radio = ControlAs<QRadioButton>(id))
            connect(radio, &QRadioButton::toggled, this, [this] { UpdateThreadControls(); });
}

void CScanningPage::SetScanThreads(unsigned scanThreads, unsigned automaticShows)
{
    m_threadsChoice = scanThreads == 0 ? THREADS_AUTOMATIC : THREADS_FIXED;
    const unsigned shown = scanThreads == 0 ? automaticShows : scanThreads;
    // The clamp keeps the member within the spin box's range: an automaticShows of 0 becomes 1,
    // and a fixed 300 becomes 256, which ScanThreads then returns.
    m_threads = static_cast<int>(std::clamp<unsigned>(shown, MIN_THREADS, MAX_THREADS));
}

unsigned CScanningPage::ScanThreads() const
{
    return m_threadsChoice == THREADS_FIXED ? static_cast<unsigned>(m_threads) : 0;
}

void CScanningPage::OnInitDialog()
{
    PropertyPage::OnInitDialog();
    // Needed besides the connections: toggled comes only when a radio button changes, so a choice
    // that already stands as the page opens would leave the box in the wrong state.
    UpdateThreadControls();
    SetModifiedOnChange({Res::IDC_INCLUDE_DOT_FOLDERS, Res::IDC_AUTOMATIC_SCAN_THREADS,
                         Res::IDC_FIXED_SCAN_THREADS, Res::IDC_SCAN_THREADS});
}

void CScanningPage::DoDataExchange(bool save)
{
    ExchangeCheck(save, Res::IDC_INCLUDE_DOT_FOLDERS, m_includeDotFolders);
    ExchangeCheck(save, Res::IDC_CROSS_MOUNTS, m_crossMounts);
    ExchangeRadio(save, {Res::IDC_AUTOMATIC_SCAN_THREADS, Res::IDC_FIXED_SCAN_THREADS},
                  m_threadsChoice);
    ExchangeSpin(save, Res::IDC_SCAN_THREADS, m_threads);
}

void CScanningPage::UpdateThreadControls()
{
    const auto* fixed = ControlAs<QRadioButton>(Res::IDC_FIXED_SCAN_THREADS);
    if (QWidget* spin = Control(Res::IDC_SCAN_THREADS)) spin->setEnabled(fixed && fixed->isChecked());
}
