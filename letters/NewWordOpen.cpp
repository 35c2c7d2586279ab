/*
 * Builds the template editor for a request and runs it for two jobs: generating a property's
 * document and turning a stored .docx into a PDF. Both jobs first ask whether the built-in editor
 * is in use, then get their form from the same maker, which reports a failed load itself. Their
 * result has three states: nothing leaves the work to the office suite's path, false means no
 * document came of it, and true means it was done.
 */
#include "letters/NewWordOpen.h"

#include "letters/NewWordFrm.h"
#include "letters/NewWordRules.h"
#include "letters/api/LetterWindows.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/InstalledSoftware.h"
#include "shell/data/DocConvert.h"
#include "shell/data/TemplateEditing.h"

#include <QApplication>
#include <memory>

namespace hlm::letters {

// The caller owns the returned form; both callers here put it straight into a unique_ptr.
TNewWordForm* MakeNewWordForm(const TNewWordRequest& r, QSqlDatabase db)
{
    std::unique_ptr<TNewWordForm> form;
    try {
        form = std::make_unique<TNewWordForm>(r.owner, r.isDesign, r.templateGUID, r.houseGUID, r.docToConvert, r.isTestMode, db);
    } catch (const std::exception& e) {
        // The constructor throws when it cannot read its input, so the reason is shown here and
        // callers need only test for null.
        ShowMessageDlg(r.owner, QString::fromUtf8(e.what()), mtError, {mbOK});
        return nullptr;
    }
    if (r.isDesign)
        form->setWindowTitle(form->templateName().isEmpty() ? QStringLiteral("New Template") : form->templateName());
    else if (r.owner)
        form->setWindowTitle(r.owner->window()->windowTitle());
    return form.release();
}

std::optional<bool> GenerateWithBuiltInEditor(QWidget* owner, const QString& houseGUID, const QString& templateGUID,
                                              QSqlDatabase db)
{
    if (!UseBuiltInTemplateEditor())
        return std::nullopt;
    std::unique_ptr<TNewWordForm> form(
        MakeNewWordForm(TNewWordRequest{.owner = owner, .isDesign = false, .templateGUID = templateGUID, .houseGUID = houseGUID},
                        db));
    if (!form)
        return false;
    // A PDF stored while the window was open counts as success even if the window is then closed
    // without being accepted.
    return RunModal(*form) == QDialog::Accepted || form->pdfStored();
}

std::optional<bool> ConvertWithBuiltInEditor(const QByteArray& document, const QString& houseGUID,
                                             const QString& storedName, QSqlDatabase db)
{
    if (!UseBuiltInTemplateEditor())
        return std::nullopt;
    // The bytes serve only to choose the path; the form is given the stored name, not this array.
    if (DetectDocFormat(document) != TDocFormat::Docx) {
        // Older Word documents and RTF need the office suite.
        if (!LibreOfficeProgram().isEmpty())
            return std::nullopt;
        ShowMessageDlg(QApplication::activeWindow(), OfficeMissingText(), mtError, {mbOK});
        return false;
    }
    std::unique_ptr<TNewWordForm> form(MakeNewWordForm(
        TNewWordRequest{.owner = QApplication::activeWindow(), .houseGUID = houseGUID, .docToConvert = storedName}, db));
    if (!form)
        return false;
    // The form is not run modally here, and an exception from SavePDF becomes a message and false
    // rather than leaving this function.
    try {
        return form->SavePDF();
    } catch (const std::exception& e) {
        ShowMessageDlg(QApplication::activeWindow(), QString::fromUtf8(e.what()), mtError, {mbOK});
        return false;
    }
}

} // namespace hlm::letters
