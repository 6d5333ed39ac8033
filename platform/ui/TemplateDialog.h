// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A modal dialog built from a dialog template of resources/ (its controls placed by their
// dialog units in the application's font) with the framework's data exchange: DoDataExchange
// moves values between members and controls, UpdateData(true) into the members, (false) back.
// A value that does not pass its check shows the framework's message, puts the focus on its
// control, skips the rest of the exchange and makes UpdateData(true) answer false.
//
// The OK button (1) runs OnOK, which takes the values and ends with IDOK; the Cancel button (2),
// Esc and the close box run OnCancel, which ends with IDCANCEL without taking them. DoModal
// returns the code that ended the dialog, or -1 when the dialog could not be shown.
//
// Answers installed (ModalAnswers.h) may play the user: DoModal then builds and initialises the
// dialog as usual and hands it to them instead of running it; they click its buttons.
// Threading: user-interface thread only.

#include <QDialog>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <vector>

#include "platform/ui/DialogUnits.h"

struct DialogTemplate;

class TemplateDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kNotShown = -1;
    explicit TemplateDialog(int templateId, QWidget* parent = nullptr);

    int DoModal();
    int TemplateId() const { return m_templateId; }
    bool IsBuilt() const { return m_built; }
    // The control with that identifier, or null.
    QWidget* Control(int id) const;
    template <class T>
    T* ControlAs(int id) const { return qobject_cast<T*>(Control(id)); }
    // The texts of the controls in template order (statics included), for tests and screenshots.
    QStringList ControlTexts() const;

    bool UpdateData(bool saveAndValidate = true);
    // Ends the dialog with that code (IDOK, IDCANCEL or another).
    void EndDialog(int code);

protected:
    virtual void OnInitDialog();
    virtual void DoDataExchange(bool saveAndValidate);
    virtual void OnOK();
    virtual void OnCancel();
    void reject() override;

    // Exchange helpers for DoDataExchange; each does nothing once a check has failed.
    void ExchangeCheck(bool save, int id, int& value);
    // An edit box holding an unsigned decimal number; saving refuses anything else.
    void ExchangeUnsigned(bool save, int id, uint32_t& value);
    // Saving refuses a value outside [min, max] with the range message.
    void ValidateRange(bool save, int id, uint32_t value, uint32_t min, uint32_t max);
    // A group of radio buttons: value is the index of the checked one, -1 for none.
    void ExchangeRadio(bool save, std::initializer_list<int> ids, int& value);
    void ExchangeSpin(bool save, int id, int& value);
    // A text box of one line (TextEdit) or of several, as UTF-8.
    void ExchangeText(bool save, int id, std::string& value);
    bool ExchangeFailed() const { return m_exchangeFailed; }
    // Refuses the page's values: the message in a box, the focus to the control.
    void FailExchange(int id, const QString& message);

private:
    bool Build(const DialogTemplate& dialogTemplate);
    void AddControls(const DialogTemplate& dialogTemplate, const DialogUnits& units);

    int m_templateId;
    int m_endCode = kNotShown;
    bool m_built = false;
    bool m_exchangeFailed = false;
    std::map<int, QWidget*> m_controls;
    std::vector<QWidget*> m_ordered;
};
