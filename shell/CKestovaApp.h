// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The application object: it starts the program (InitInstance), owns the four start-up options
// and the settings store, and, standing in for the single-document template, makes the one
// document, the main frame and the tree view on the first New command.
//
// Every event of the program passes PreTranslateMessage first (an event filter on the
// application), where the splash window takes the presses that close it.
// Call order: construct after the QApplication, InitInstance, then the event loop; destroy
// before the QApplication. Threading: user-interface thread only.

#include <QObject>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "document/StartupOptions.h"
#include "platform/ui/CommandTarget.h"
#include "shell/CRegistryProfile.h"

class CDorvaneDoc;
class DesktopServices;
class CMainFrame;
class CDorvaneView;
class WindowDocumentHost;

class CKestovaApp : public QObject, public CommandTarget, public StartupOptions {
    Q_OBJECT
public:
    // The desktop services go to the document, and from there to its views and dialogs.
    explicit CKestovaApp(std::shared_ptr<DesktopServices> services);
    ~CKestovaApp() override;

    // `arguments` without the program's name. False ends the program at once.
    bool InitInstance(const QStringList& arguments);
    // True when the event is consumed before it reaches its receiver.
    bool PreTranslateMessage(QEvent* event);

    CMainFrame* MainFrame() const;
    CDorvaneDoc* Document() const { return m_document.get(); }
    DesktopServices& Services() const { return *m_services; }

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CommandUpdate& update) override;

    CRegistryProfile m_profile;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ProcessShellCommand(const std::vector<std::string>& folders);
    bool CreateDocumentAndFrame();
    void OnAppAbout();
    void OnFileNew();
    void OnFileOpen();
    void OnUpdateFileOpen(CommandUpdate& update);
    void ReportFirstPaint();
    static const CommandTable<CKestovaApp>& Commands();

    std::shared_ptr<DesktopServices> m_services;
    std::shared_ptr<WindowDocumentHost> m_host;
    std::unique_ptr<CDorvaneDoc> m_document;
    CMainFrame* m_frame = nullptr;
    bool m_benchStartup = false;
};
