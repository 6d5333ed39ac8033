// SPDX-License-Identifier: GPL-3.0-or-later

// File > "&Import Scan...": scan files written elsewhere (kestova-scan --ncdu, ncdu -o, gdu -o),
// each opened as a top-level item of its own.
#include "document/CDorvaneDoc.h"
#include "document/DesktopServices.h"
#include "shell/CKestovaApp.h"
#include "shell/CMainFrame.h"

void CMainFrame::OnImportScan()
{
    const std::vector<std::string> files = m_app.Services().ChooseScanFiles(this);
    CDorvaneDoc* doc = GetDoc();
    if (doc && !files.empty()) doc->ImportScanFiles(files);
}
