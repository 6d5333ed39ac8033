// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/CKestovaApp.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <ctime>

#include "document/CDorvaneDoc.h"
#include "document/SystemDesktopServices.h"
#include "document/WindowDocumentHost.h"
#include "options/OptionsDialogs.h"
#include "resources/CommandIds.h"
#include "shell/CAboutDialog.h"
#include "shell/CMainFrame.h"
#include "shell/CSplashWindow.h"
#include "shell/CommandLineInfo.h"

// Brings up one document and one main frame, then answers the commands that reach the application.
// InitInstance reads the arguments and has CreateDocumentAndFrame join host, document and frame,
// each step using what the one before made. The pair lives until the destructor, and later New
// commands reuse it. Events pass through the filter installed on the application, which also
// notices the first paint in a benchmark run. A null services pointer is replaced by the system's
// own services.
CKestovaApp::CKestovaApp(std::shared_ptr<DesktopServices> services)
    : m_services(services ? std::move(services) : std::make_shared<SystemDesktopServices>())
{
}

CKestovaApp::~CKestovaApp()
{
    // qApp is null once the QApplication is gone, so the filter is taken off only while there is
    // one.
    if (qApp) qApp->removeEventFilter(this);
    // The views go before the document they show.
    delete m_frame;
    // The frame's destructor clears m_scanEnded in the document, so the document has to outlive
    // the frame.
    m_document.reset();
}

CMainFrame* CKestovaApp::MainFrame() const
{
    return m_frame;
}

bool CKestovaApp::InitInstance(const QStringList& arguments)
{
    qApp->installEventFilter(this);
    const CommandLineInfo info = CommandLineInfo::Parse(arguments);
    // Has to precede the frame's creation, since CMainFrame::Create calls ShowSplash.
    EnableSplash(info.m_bShowSplash);
    m_benchStartup = info.m_bBenchStartup;
    // The store is named before the frame is made, because creating the frame loads the settings.
    m_profile.SetAppName(QStringLiteral("Kestova"));
    m_profile.SetCompanyKey(QString());
    if (!ProcessShellCommand(info.m_folders)) return false;
    if (!info.m_importFiles.empty()) {
        m_frame->OpenCommandLineImports();
        m_document->ImportScanFiles(info.m_importFiles);
    }
    return true;
}

bool CKestovaApp::ProcessShellCommand(const std::vector<std::string>& folders)
{
    if (!CreateDocumentAndFrame()) return false;
    m_frame->AddCommandLineFolders(folders);
    // Without a splash window there is no start-up sequence to report missing folders in.
    if (!g_splashWindow)
        QTimer::singleShot(0, m_frame, [frame = m_frame] { frame->ReportMissingFolders(); });
    return true;
}

bool CKestovaApp::CreateDocumentAndFrame()
{
    m_host = std::make_shared<WindowDocumentHost>();
    m_document = std::make_unique<CDorvaneDoc>(m_host, m_services);
    m_document->m_startupOptions = this;
    m_document->SetDialogs(std::make_shared<OptionsDialogs>());
    m_frame = new CMainFrame(*this);
    m_frame->Router().SetApplicationTarget(this);
    // The document needs the host before there is a frame, so the host gets its window only now.
    m_host->SetWindow(m_frame);
    if (!m_frame->Create(*m_document)) {
        // The document is still alive here, as the frame's destructor needs it.
        delete m_frame;
        m_frame = nullptr;
        return false;
    }
    // The document is reset first, then its views are filled, and the window is shown last with
    // its content in place.
    m_document->OnNewDocument();
    m_document->SendInitialUpdate();
    m_frame->ShowFrame();
    return true;
}

bool CKestovaApp::eventFilter(QObject*, QEvent* event)
{
    // Looks at the paint without consuming it; ReportFirstPaint clears the flag, so later paints
    // are not reported.
    if (m_benchStartup && event->type() == QEvent::Paint) ReportFirstPaint();
    return PreTranslateMessage(event);
}

bool CKestovaApp::PreTranslateMessage(QEvent* event)
{
    return InterceptInput(event);
}

void CKestovaApp::ReportFirstPaint()
{
    // Once the paint under way is done: the time the window first shows, for bench/startup.sh.
    m_benchStartup = false;
    QTimer::singleShot(0, this, [] {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        // Nanoseconds of wall-clock time, which another process can compare with its own: 2 s and
        // 5 ns print as 2000000005.
        std::printf("first-paint-ns %lld\n",
                    static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
        // Output to a pipe is buffered, so the line is pushed out before the program quits.
        std::fflush(stdout);
        QCoreApplication::quit();
    });
}

// ---- Commands ----

const CommandTable<CKestovaApp>& CKestovaApp::Commands()
{
    using T = CommandTable<CKestovaApp>;
    static const T table{
        T::On(Cmd::ID_APP_ABOUT, &CKestovaApp::OnAppAbout),
        T::On(Cmd::ID_FILE_NEW, &CKestovaApp::OnFileNew),
        T::On(Cmd::ID_FILE_OPEN, &CKestovaApp::OnFileOpen),
        T::OnUpdate(Cmd::ID_FILE_OPEN, &CKestovaApp::OnUpdateFileOpen),
    };
    return table;
}

bool CKestovaApp::OnCommand(int id)
{
    // The application's own table goes first; the base class is asked only when the table did not
    // handle the command.
    return Commands().Execute(*this, id) || CommandTarget::OnCommand(id);
}

bool CKestovaApp::OnUpdateCommand(CommandUpdate& update)
{
    return Commands().Update(*this, update) || CommandTarget::OnUpdateCommand(update);
}

void CKestovaApp::OnAppAbout()
{
    CAboutDialog about(m_frame);
    about.DoModal();
}

void CKestovaApp::OnFileNew()
{
    // The frame is made once; later New commands reset the document and refill its views.
    if (!m_document) {
        CreateDocumentAndFrame();
        return;
    }
    m_document->OnNewDocument();
    m_document->SendInitialUpdate();
}

void CKestovaApp::OnFileOpen()
{
    // The program opens no documents: the command is always disabled, and should anything
    // reach it regardless, it does nothing.
}

void CKestovaApp::OnUpdateFileOpen(CommandUpdate& update)
{
    update.Enable(false);
}
