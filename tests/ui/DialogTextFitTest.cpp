// SPDX-License-Identifier: GPL-3.0-or-later

// Every text of every dialog template is whole where the template puts it: each label's lines fit
// its height, each button's text its width, and no line ends inside a path, in fonts from small
// to twice the desktop's size.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTextLayout>
#include <string>

#include "platform/ui/TemplateDialog.h"
#include "resources/ResourceIds.h"

namespace {

// The lines a word-wrapped label breaks its text into at its width, as it draws them.
QStringList WrappedLines(const QLabel& label)
{
    QTextLayout layout(label.text(), label.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(label.contentsRect().width());
        lines << label.text().mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

// The application's font for the object's life.
class AppFont {
public:
    explicit AppFont(const QFont& font) : m_old(QApplication::font())
    {
        QApplication::setFont(font);
    }
    ~AppFont() { QApplication::setFont(m_old); }

private:
    QFont m_old;
};

void ExpectWholeTexts(const TemplateDialog& dialog)
{
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;  // an image, or a text filled in later
        const std::string text = label->text().toStdString();
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << text;
        EXPECT_LE(label->geometry().bottom(), dialog.height()) << text;
        for (const QString& line : WrappedLines(*label))
            EXPECT_FALSE(line.trimmed().endsWith(u'/')) << "broken after a slash: " << text;
    }
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        // A push button's size hint holds the style's least width; its text is what must fit.
        const bool push = qobject_cast<QPushButton*>(button) != nullptr;
        const int margins = 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin);
        const int needed =
            push ? button->fontMetrics().horizontalAdvance(QString(button->text()).remove(u'&')) +
                       margins
                 : button->sizeHint().width();
        EXPECT_LE(needed, button->width()) << button->text().toStdString();
        EXPECT_LE(button->geometry().right(), dialog.width()) << button->text().toStdString();
    }
}

struct FitCase {
    const char* name;
    int templateId;
};

void PrintTo(const FitCase& c, std::ostream* os)
{
    *os << c.name;
}

class DialogTextFit : public ::testing::TestWithParam<FitCase> {};

// In the desktop's font family and in a narrower one installed with the build (Liberation Sans,
// Arial's metrics), at every size from small to twice the desktop's.
TEST_P(DialogTextFit, EveryTextIsWholeInEveryFontSize)
{
    const QFont desktop = QApplication::font();
    const int largest = static_cast<int>(2 * desktop.pointSizeF());
    for (const QString& family : {desktop.family(), QStringLiteral("Liberation Sans")}) {
        for (int points = 8; points <= largest; ++points) {
            SCOPED_TRACE(QStringLiteral("%1 %2 pt").arg(family).arg(points).toStdString());
            QFont font = desktop;
            font.setFamily(family);
            font.setPointSize(points);
            const AppFont scoped(font);
            TemplateDialog dialog(GetParam().templateId);
            ASSERT_TRUE(dialog.IsBuilt());
            dialog.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            ExpectWholeTexts(dialog);
        }
    }
}

constexpr FitCase kCases[] = {
    {"About", Res::IDD_ABOUTBOX},
    {"Startup", Res::IDD_STARTUP_PAGE},
    {"ClusterSizes", Res::IDD_CLUSTER_SIZES_PAGE},
    {"Scanning", Res::IDD_SCANNING_PAGE},
    {"SkippedFolders", Res::IDD_SKIPPED_FOLDERS_PAGE},
    {"History", Res::IDD_HISTORY_PAGE},
    {"NewUserTips", Res::IDD_NEW_USER_TIPS},
};

INSTANTIATE_TEST_SUITE_P(Templates, DialogTextFit, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
