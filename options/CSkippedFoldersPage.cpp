// SPDX-License-Identifier: GPL-3.0-or-later

#include "options/CSkippedFoldersPage.h"

#include <QLabel>
#include <QPlainTextEdit>

#include "engine/SkipPatterns.h"
#include "resources/ResourceIds.h"

// Edits the skip patterns as plain text and parses them into a throwaway SkipPatterns at two
// moments: at each change of the text, to show the error under the box, and on saving, to refuse
// text that does not parse. m_patterns takes the new text only once all of it is accepted, so a
// refused save leaves the earlier patterns in place.
CSkippedFoldersPage::CSkippedFoldersPage() : PropertyPage(Res::IDD_SKIPPED_FOLDERS_PAGE)
{
    if (auto* edit = ControlAs<QPlainTextEdit>(Res::IDC_SKIP_PATTERNS)) {
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] {
            ShowPatternError();
            // Filling the box with the stored patterns as the page opens changes nothing.
            if (edit->toPlainText().toStdString() != m_patterns) SetModified();
        });
    }
    if (auto* error = ControlAs<QLabel>(Res::IDC_SKIP_PATTERN_ERROR))
        error->setStyleSheet(QStringLiteral("color: #c01010"));
}

void CSkippedFoldersPage::OnInitDialog()
{
    PropertyPage::OnInitDialog();
    // The error line gets its first text here, from what the box holds once the base class has
    // run, without waiting for an edit.
    ShowPatternError();
}

void CSkippedFoldersPage::DoDataExchange(bool save)
{
    std::string text = m_patterns;
    ExchangeText(save, Res::IDC_SKIP_PATTERNS, text);
    // Loading does not check the patterns, so stored text that does not parse still reaches the
    // box, where it can be corrected.
    if (!save) return;
    SkipPatterns patterns;
    std::string error;
    if (!patterns.AddLines(text, &error)) {
        FailExchange(Res::IDC_SKIP_PATTERNS,
                     QStringLiteral("Not a valid pattern, %1").arg(QString::fromStdString(error)));
        return;
    }
    m_patterns = text;
}

void CSkippedFoldersPage::ShowPatternError()
{
    const auto* edit = ControlAs<QPlainTextEdit>(Res::IDC_SKIP_PATTERNS);
    auto* label = ControlAs<QLabel>(Res::IDC_SKIP_PATTERN_ERROR);
    if (!edit || !label) return;
    SkipPatterns patterns;
    std::string error;
    const bool valid = patterns.AddLines(edit->toPlainText().toStdString(), &error);
    label->setText(valid ? QString() : QStringLiteral("Not valid: ") + QString::fromStdString(error));
}
