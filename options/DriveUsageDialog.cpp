// SPDX-License-Identifier: GPL-3.0-or-later

#include "options/DriveUsageDialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/ValueFormat.h"
#include "platform/fs/Volumes.h"

namespace {

// Digits in groups of three, as the tree shows them.
QString Grouped(uint64_t value)
{
    return QString::fromStdString(GroupDigits(value));
}

// Below 1024 in magnitude only the exact count is given. From there on a rounded size comes first
// and the exact count follows in parentheses: 1536 reads as 1.5 of the 1024-byte unit, then 1536
// bytes. The C locale keeps the text the same whatever the user's language.
QString Bytes(int64_t bytes)
{
    const QLocale c = QLocale::c();
    // The magnitude is taken in unsigned arithmetic, which wraps: -5 converts to 2^64 - 5, and 0
    // minus that is 5.
    const uint64_t magnitude =
        bytes < 0 ? 0 - static_cast<uint64_t>(bytes) : static_cast<uint64_t>(bytes);
    const QString exact = (bytes < 0 ? QStringLiteral("-") : QString()) + Grouped(magnitude) +
                          QStringLiteral(" bytes");
    if (bytes < 1024 && bytes > -1024) return exact;
    const QString readable =
        c.formattedDataSize(bytes < 0 ? -bytes : bytes, 1, QLocale::DataSizeTraditionalFormat);
    return (bytes < 0 ? QStringLiteral("-") : QString()) + readable + QStringLiteral(" (") + exact +
           QLatin1Char(')');
}

QString Readable(uint64_t bytes)
{
    return QLocale::c().formattedDataSize(static_cast<qint64>(bytes), 1,
                                          QLocale::DataSizeTraditionalFormat);
}

// Decodes with the system's 8-bit encoding. Bytes that do not decode are replaced, so the result
// is for display and must not be used to open a folder.
QString FromBytes(const std::string& s)
{
    return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

QLabel* WrappedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // A folder name may hold characters such as "<b>"; as plain text they are shown as they stand
    // instead of being taken for markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Deleted where it lives, whichever thread lets go of it last.
std::shared_ptr<DriveUsageRelay> MakeRelay()
{
    return std::shared_ptr<DriveUsageRelay>(new DriveUsageRelay,
                                            [](DriveUsageRelay* relay) { relay->deleteLater(); });
}

}  // namespace

// Only builds the window; the scan waits for Start, which leaves room to set the test members in
// between. The relay is created here because deleteLater deletes an object on the thread it
// belongs to, and that must be the user-interface thread.
DriveUsageDialog::DriveUsageDialog(const std::string& folder, QWidget* parent)
    : QDialog(parent),
      m_folder(folder),
      m_stop(std::make_shared<std::atomic<bool>>(false)),
      m_relay(MakeRelay())
{
    setWindowTitle(QStringLiteral("Drive Usage"));
    auto* layout = new QVBoxLayout(this);
    m_heading =
        WrappedLabel(QStringLiteral("Where the used space of the file system that holds %1 went")
                         .arg(FromBytes(folder)),
                     this);
    layout->addWidget(m_heading);
    m_counting = WrappedLabel(QString::fromUtf8(kDriveUsageCounting), this);
    m_counting->setObjectName(QStringLiteral("counting"));
    layout->addWidget(m_counting);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 0);  // busy until the used space is known
    m_bar->setTextVisible(false);
    layout->addWidget(m_bar);
    m_progress = WrappedLabel(QStringLiteral("Starting..."), this);
    m_progress->setObjectName(QStringLiteral("progress"));
    layout->addWidget(m_progress);
    m_figures = new QTreeWidget(this);
    m_figures->setObjectName(QStringLiteral("figures"));
    m_figures->setColumnCount(2);
    m_figures->setHeaderLabels({QStringLiteral("What"), QStringLiteral("Space")});
    m_figures->setRootIsDecorated(false);
    m_figures->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    layout->addWidget(m_figures, 1);
    m_status = WrappedLabel(QString(), this);
    m_status->setObjectName(QStringLiteral("status"));
    layout->addWidget(m_status);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_stopButton = buttons->addButton(QStringLiteral("&Stop"), QDialogButtonBox::ActionRole);
    connect(m_stopButton, &QPushButton::clicked, this, &DriveUsageDialog::Stop);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The relay emits on the worker's thread while the dialog lives on another, so Qt queues the
    // calls and the slots run from the event loop in the order of emission: Begun, the progress
    // reports, Finished.
    connect(m_relay.get(), &DriveUsageRelay::Begun, this, &DriveUsageDialog::OnBegun);
    connect(m_relay.get(), &DriveUsageRelay::Progressed, this, &DriveUsageDialog::OnProgressed);
    connect(m_relay.get(), &DriveUsageRelay::Finished, this, &DriveUsageDialog::OnFinished);
    resize(600, 440);
}

DriveUsageDialog::~DriveUsageDialog()
{
    // Set before the wait, or the worker would keep scanning through it. A worker that outlasts
    // the wait holds its own references to the flag and the relay and has no pointer to the
    // dialog.
    m_stop->store(true, std::memory_order_relaxed);
    // The scan looks at the flag every 50 ms; at the program's end the worker should not be
    // left walking the disk while the process tears down.
    if (m_worker.IsValid())
        m_worker.WaitUntil(std::chrono::steady_clock::now() + std::chrono::seconds(2));
}

WorkerHandle DriveUsageDialog::Start()
{
    // Everything is captured by value and `this` is not captured, so the worker may outlive the
    // dialog. The test members are copied here too: a change made after this call does not reach
    // the running worker.
    m_worker = StartWorker([folder = m_folder, topOf = m_topOf, before = m_beforeScan,
                            proc = m_procRoot, stop = m_stop, relay = m_relay] {
        const std::string top = topOf ? topOf(folder) : MountRootOf(folder);
        const std::optional<DriveSpace> space = QueryDriveSpace(top);
        // Sent before the scan, so the heading, m_top and m_used are set by the time the first
        // progress report is handled.
        emit relay->Begun(FromBytes(top), space ? space->used : 0);
        if (before) before();
        DriveUsageScanOptions options;
        options.procRoot = proc;
        // The scan borrows the flag and the relay by reference; the shared pointers captured above
        // keep both alive until it returns.
        DriveUsageOutcome outcome = ScanDriveUsage(
            top, *stop, [&relay](const DriveUsageProgress& p) { emit relay->Progressed(p); },
            options);
        emit relay->Finished(std::move(outcome));
    });
    // With no worker nothing would emit Finished, so the outcome is made here and handled
    // directly. Measured is then emitted before Start returns, and a listener has to be connected
    // before the call.
    if (!m_worker.IsValid()) {
        DriveUsageOutcome failed;
        failed.error = "no thread could be started for the scan";
        OnFinished(failed);
    }
    return m_worker;
}

void DriveUsageDialog::Stop()
{
    // This only asks. The closing text comes with Finished, and OnFinished goes by the outcome, so
    // one that carries figures is still shown after Stop. Relaxed order is enough because the flag
    // guards no other data.
    m_stop->store(true, std::memory_order_relaxed);
    m_stopButton->setEnabled(false);
    m_progress->setText(QStringLiteral("Stopping..."));
}

void DriveUsageDialog::OnBegun(const QString& top, quint64 used)
{
    m_top = top;
    m_used = used;
    const QString folder = FromBytes(m_folder);
    // The arg call with two arguments fills both places in one pass, so a mount path that itself
    // contains "%2" is not filled in again.
    m_heading->setText(
        top == folder
            ? QStringLiteral("Where the used space of the file system at %1 went").arg(top)
            : QStringLiteral("Where the used space of the file system at %1 (which "
                             "holds %2) went")
                  .arg(top, folder));
    // With a known used space the bar leaves its busy state and counts in thousandths. With 0 it
    // stays busy, since OnProgressed would have nothing to divide by.
    if (used > 0) m_bar->setRange(0, 1000);
    // Stop may have been pressed while this call was queued; its "Stopping..." must then stay.
    if (!m_stop->load(std::memory_order_relaxed))
        m_progress->setText(QStringLiteral("Scanning %1...").arg(top));
}

void DriveUsageDialog::OnProgressed(const DriveUsageProgress& progress)
{
    // Reports still queued when Stop is pressed would otherwise overwrite "Stopping...".
    if (m_ended || m_stop->load(std::memory_order_relaxed)) return;
    m_progress->setText(QStringLiteral("Scanning %1: %2 folders, %3 files, %4 found")
                            .arg(m_top, Grouped(progress.folders), Grouped(progress.files),
                                 Readable(progress.allocated)));
    // In thousandths of the used space: 30 GB found of 120 GB used gives 250. The used space was
    // read once before the scan and files can grow meanwhile, so the value is capped at 1000.
    if (m_used > 0)
        m_bar->setValue(
            static_cast<int>(std::min<uint64_t>(1000, progress.allocated * 1000 / m_used)));
}

void DriveUsageDialog::OnFinished(const DriveUsageOutcome& outcome)
{
    // Figures decide first, whatever the other fields say. Without them `stopped` separates a stop
    // on request from a failure, and the error text is shown only for the latter.
    if (outcome.usage) {
        ShowFigures(*outcome.usage);
        End(QString());
        return;
    }
    End(outcome.stopped ? QStringLiteral("Stopped: nothing was measured.")
                        : QStringLiteral("Not measured: %1.").arg(FromBytes(outcome.error)));
}

// The common end of success, stop and failure. An empty status means that the figures speak for
// themselves and the progress line goes; otherwise that line keeps the reason.
void DriveUsageDialog::End(const QString& status)
{
    m_ended = true;
    m_bar->hide();
    m_stopButton->hide();
    if (!status.isEmpty()) {
        m_progress->setText(status);
    } else {
        m_progress->hide();
    }
    // Emitted last, so a listener finds Ended(), Shown() and the texts in their final state.
    emit Measured();
}

void DriveUsageDialog::ShowFigures(const DriveUsage& usage)
{
    const auto row = [this](const QString& what, const QString& value) {
        m_figures->addTopLevelItem(new QTreeWidgetItem({what, value}));
    };
    // Without the drive's own figures these rows are left out, and so is "Not accounted for"
    // below, which has nothing to be measured against.
    if (usage.space) {
        row(QStringLiteral("Size"), Bytes(static_cast<int64_t>(usage.space->size)));
        row(QStringLiteral("Used"), Bytes(static_cast<int64_t>(usage.space->used)));
        row(QStringLiteral("Free"), Bytes(static_cast<int64_t>(usage.space->free)));
    }
    row(QStringLiteral("Found by the scan"), Bytes(static_cast<int64_t>(usage.found)));
    row(QStringLiteral("Unreadable folders"), Grouped(usage.unreadableFolders));
    // Left out when the processes could not be read, because a number here would pass for a
    // measured one.
    if (usage.deleted.procReadable)
        row(QStringLiteral("Deleted but still open"),
            Bytes(static_cast<int64_t>(usage.deleted.bytes)));
    // Takes the first ten holders in the order given. Nothing is sorted here, so the largest
    // appear only if the list puts them first.
    for (size_t i = 0; i < usage.deleted.holders.size() && i < 10; ++i) {
        const DeletedFileHolder& h = usage.deleted.holders[i];
        row(QStringLiteral("    held by %1 (%2)").arg(FromBytes(h.name)).arg(h.pid),
            Bytes(static_cast<int64_t>(h.bytes)));
    }
    if (usage.space) row(QStringLiteral("Not accounted for"), Bytes(usage.NotAccountedFor()));
    QStringList notes;
    notes << QStringLiteral("Not accounted for: %1.").arg(QLatin1String(kNotAccountedForMeaning));
    // Each note is turned into a sentence of its own: "two folders were skipped" becomes "Two
    // folders were skipped."
    for (const std::string& note : DriveUsageNotes(usage)) {
        QString text = QString::fromStdString(note);
        text[0] = text[0].toUpper();
        notes << text + QLatin1Char('.');
    }
    m_status->setText(notes.join(QLatin1Char('\n')));
    m_shown = true;
}

// Reads the rows back from the list, one per line, with a tab between name and value.
QString DriveUsageDialog::FigureText() const
{
    QStringList lines;
    for (int i = 0; i < m_figures->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_figures->topLevelItem(i);
        lines << item->text(0) + QLatin1Char('\t') + item->text(1);
    }
    return lines.join(QLatin1Char('\n'));
}

QString DriveUsageDialog::ProgressText() const
{
    return m_progress->text();
}

QString DriveUsageDialog::CountingText() const
{
    return m_counting->text();
}
