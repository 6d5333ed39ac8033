/*
 * Opens with an empty table and a "Measuring..." line, then fills both from one measurement. Start
 * gives a worker copies of the members, the worker queues its result to the user-interface thread,
 * and Show turns it into rows and notes there before emitting Measured. Show appends without
 * clearing, so a second measurement would add its rows below the first. FigureText reads the rows
 * back from the table.
 */
#include "tree/DriveUsageDialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Below 1024 in magnitude the exact count stands alone; from there on a rounded size comes first.
// 1536 reads as 1.5 with its unit, then the 1536 bytes in brackets. The C locale keeps the text
// the same under other user settings.
QString Bytes(int64_t bytes)
{
    const QLocale c = QLocale::c();
    const QString exact = c.toString(static_cast<qlonglong>(bytes)) + QStringLiteral(" bytes");
    if (bytes < 1024 && bytes > -1024) return exact;
    // The size is formatted without its sign and the minus put in front afterwards, while the
    // exact count carries its own. Negative input can come from NotAccountedFor, which is passed
    // on without a cast.
    const QString readable = c.formattedDataSize(bytes < 0 ? -bytes : bytes, 1,
                                                 QLocale::DataSizeTraditionalFormat);
    return (bytes < 0 ? QStringLiteral("-") : QString()) + readable + QStringLiteral(" (") + exact +
           QLatin1Char(')');
}

QString FromBytes(const std::string& s)
{
    // For display only: bytes that the local encoding cannot decode are replaced, so the result
    // may not lead back to the path.
    return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

DriveUsageDialog::DriveUsageDialog(const std::string& root, uint64_t found,
                                   uint32_t unreadableFolders, QWidget* parent)
    : QDialog(parent), m_root(root), m_found(found), m_unreadable(unreadableFolders)
{
    setWindowTitle(QStringLiteral("Drive Usage"));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(QStringLiteral("Where the used space of %1 went").arg(FromBytes(root)), this);
    // Without this QLabel guesses the format, and a folder name holding something like "<b>" could
    // be rendered as markup.
    heading->setTextFormat(Qt::PlainText);
    layout->addWidget(heading);
    m_figures = new QTreeWidget(this);
    m_figures->setObjectName(QStringLiteral("figures"));
    m_figures->setColumnCount(2);
    m_figures->setHeaderLabels({QStringLiteral("What"), QStringLiteral("Space")});
    m_figures->setRootIsDecorated(false);
    m_figures->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    layout->addWidget(m_figures, 1);
    m_status = new QLabel(QStringLiteral("Measuring..."), this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    layout->addWidget(m_status);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, 360);
}

WorkerHandle DriveUsageDialog::Start()
{
    // The worker just carries this pointer along. It is tested inside the queued call, on the
    // thread that owns the dialog, so the dialog cannot vanish between the test and Show.
    QPointer<DriveUsageDialog> self(this);
    // m_procRoot is copied here too, so setting it after Start has no effect on the measurement.
    return StartWorker([self, root = m_root, found = m_found, unreadable = m_unreadable,
                        proc = m_procRoot] {
        const DriveUsage usage = MeasureDriveUsage(root, found, unreadable, proc);
        // Handed to the user-interface thread, which drops it if the dialog has gone.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, usage] {
            if (self) self->Show(usage);
        }, Qt::QueuedConnection);
    });
}

void DriveUsageDialog::Show(const DriveUsage& usage)
{
    const auto row = [this](const QString& what, const QString& value) {
        m_figures->addTopLevelItem(new QTreeWidgetItem({what, value}));
    };
    // Without the drive's figures these three rows are left out, and so is "Not accounted for"
    // below.
    if (usage.space) {
        row(QStringLiteral("Size"), Bytes(static_cast<int64_t>(usage.space->size)));
        row(QStringLiteral("Used"), Bytes(static_cast<int64_t>(usage.space->used)));
        row(QStringLiteral("Free"), Bytes(static_cast<int64_t>(usage.space->free)));
    }
    row(QStringLiteral("Found by the scan"), Bytes(static_cast<int64_t>(usage.found)));
    row(QStringLiteral("Unreadable folders"), QLocale::c().toString(usage.unreadableFolders));
    // When the processes could not be read the row is missing, rather than showing a 0 that was
    // never measured.
    if (usage.deleted.procReadable)
        row(QStringLiteral("Deleted but still open"), Bytes(static_cast<int64_t>(usage.deleted.bytes)));
    // At most ten holders get a row, in the order the measurement lists them: of 12, the last two
    // are left out.
    for (size_t i = 0; i < usage.deleted.holders.size() && i < 10; ++i) {
        const DeletedFileHolder& h = usage.deleted.holders[i];
        row(QStringLiteral("    held by %1 (%2)").arg(FromBytes(h.name)).arg(h.pid),
            Bytes(static_cast<int64_t>(h.bytes)));
    }
    if (usage.space)
        row(QStringLiteral("Not accounted for"), Bytes(usage.NotAccountedFor()));
    QStringList notes;
    notes << QStringLiteral("Not accounted for: %1.").arg(QLatin1String(kNotAccountedForMeaning));
    for (const std::string& note : DriveUsageNotes(usage)) {
        // Notes arrive as fragments: "some text" becomes "Some text." on a line of its own. A note
        // must not be empty, since its first character is rewritten.
        QString text = QString::fromStdString(note);
        text[0] = text[0].toUpper();
        notes << text + QLatin1Char('.');
    }
    m_status->setText(notes.join(QLatin1Char('\n')));
    // Set before the signal, so a slot connected to Measured already finds Shown() true and the
    // rows complete.
    m_shown = true;
    emit Measured();
}

QString DriveUsageDialog::FigureText() const
{
    // One line per row, with a tab between name and value; empty until Show has run. Holder rows
    // are top-level items as well, so this flat loop includes them.
    QStringList lines;
    for (int i = 0; i < m_figures->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_figures->topLevelItem(i);
        lines << item->text(0) + QLatin1Char('\t') + item->text(1);
    }
    return lines.join(QLatin1Char('\n'));
}
