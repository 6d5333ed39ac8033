// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The machine's desktop with a drive list of the picture's own, so that a screenshot never
// shows the drives of the machine that takes it, and a context menu that the picture takes.

#include <QMenu>
#include <QPoint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/SystemDesktopServices.h"
#include "platform/ui/ModalAnswers.h"

class FixtureDrives : public SystemDesktopServices {
public:
    explicit FixtureDrives(std::vector<std::string> roots) : m_roots(std::move(roots)) {}
    std::vector<std::string> ListDriveRoots() override { return m_roots; }
    void RunPopupMenu(QMenu& menu, const QPoint& globalPos) override
    {
        if (popupMenu)
            popupMenu(menu, globalPos);
        else
            SystemDesktopServices::RunPopupMenu(menu, globalPos);
    }

    std::function<void(QMenu& menu, const QPoint& globalPos)> popupMenu;

private:
    std::vector<std::string> m_roots;
};

// Plays the user on the sheets and dialogs a picture shows, while it lives; the real one runs
// when the function is empty.
class PictureAnswers final : public ModalAnswers {
public:
    PictureAnswers() { ModalAnswers::Install(this); }
    ~PictureAnswers() { ModalAnswers::Install(nullptr); }
    PictureAnswers(const PictureAnswers&) = delete;
    PictureAnswers& operator=(const PictureAnswers&) = delete;

    bool AnswerSheet(PropertySheet& sheet) override { return Play(answerSheet, sheet); }
    bool AnswerDialog(TemplateDialog& dialog) override { return Play(answerDialog, dialog); }

    std::function<void(PropertySheet& sheet)> answerSheet;
    std::function<void(TemplateDialog& dialog)> answerDialog;

private:
    template <class Shown>
    static bool Play(const std::function<void(Shown&)>& play, Shown& shown)
    {
        if (!play) return false;
        play(shown);
        return true;
    }
};
