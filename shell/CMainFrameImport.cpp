// File > "&Import Scan...": scan files written elsewhere (kestova-scan --ncdu, ncdu -o, gdu -o),
// each opened as a top-level item of its own.
#include <QFile>
#include <QFileDialog>

#include "shell/CMainFrame.h"
#include "document/CDorvaneDoc.h"

namespace {

std::vector<std::string> ChooseScanFiles(QWidget* owner)
{
    const QStringList chosen = QFileDialog::getOpenFileNames(
        owner, QStringLiteral("Import Scan"), QString(),
        QStringLiteral("Scan files (*.json *.json.gz *.json.zst *.gz *.zst);;All files (*)"));
    std::vector<std::string> files;
    for (const QString& file : chosen) files.push_back(QFile::encodeName(file).toStdString());
    return files;
}

}  // namespace

void CMainFrame::OnImportScan()
{
    const std::vector<std::string> files =
        m_chooseScanFiles ? m_chooseScanFiles() : ChooseScanFiles(this);
    CDorvaneDoc* doc = GetDoc();
    if (doc && !files.empty()) doc->ImportScanFiles(files);
}
