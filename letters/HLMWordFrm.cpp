/*
 * Opens a Word template in one of two ways, chosen by whether HouseGUID is empty: a merge with a
 * property's data, or the design of the template itself. The first show queues the matching start
 * method, which writes a working copy to the temporary folder and hands it to WordContainer.
 * Printing, editing and the PDF conversion then work from that container. A merged document is
 * stored as a PDF among the property's documents, while a design is saved through the tool window
 * WordForm2. Closing comes last on both paths: it offers to save a changed design, then deletes
 * the working copy.
 */
#include "letters/HLMWordFrm.h"

#include "letters/HLMWordFrm2.h"
#include "letters/HLMWordRules.h"
#include "letters/WordContainer.h"
#include "letters/WordContainerRules.h"
#include "letters/WordTemplateMerge.h"
#include "platform/db/Unit.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/WaitCursor.h"
#include "shell/common/InstalledSoftware.h"
#include "shell/common/StoredDocFrm.h"
#include "shell/common/VYRTWaitForWordFrm.h"
#include "shell/data/DataModule.h"
#include "shell/data/DocConvert.h"
#include "shell/data/HWFiles.h"
#include "shell/data/StoredDocs.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace hlm::letters {

namespace {

// NewOnly makes the open fail when the path already exists, so no other file is overwritten. The
// flush pushes Qt's buffer out before success is reported, so a write that fails at that point
// gives false here instead of going unnoticed when the file closes.
bool writeNewFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::NewOnly) && f.write(bytes) == bytes.size() && f.flush();
}

} // namespace

QString THLMWordForm::DesignerCaption()
{
    return QStringLiteral("HLM - Word Template Designer");
}

QString THLMWordForm::SaveQuestion()
{
    return QStringLiteral("Do you wish to save changes made to the Word Template?");
}

// Only builds the widgets; no document is read here, because the load needs a visible window and
// may end by closing it. Qt::Window makes this a window of its own even with an owner, and
// WA_DeleteOnClose means that callers must not keep a plain pointer past the close.
THLMWordForm::THLMWordForm(QWidget* owner, const QString& hGUID, const QString& temp)
    : QWidget(owner, Qt::Window), HouseGUID(hGUID), Template(temp)
{
    setObjectName(QStringLiteral("HLMWordForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(DesignerCaption());
    TempPDFName = MyTempFolder() + QStringLiteral("Temp.pdf");
    PanelToolbar = new QWidget(this);
    PanelToolbar->setObjectName(QStringLiteral("PanelToolbar"));
    dxBarManager1Bar1 = new QToolBar(QStringLiteral("HLM/Word"), PanelToolbar);
    dxBarManager1Bar1->setObjectName(QStringLiteral("dxBarManager1Bar1"));
    dxBarManager1Bar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The doubled ampersand shows as a single one; a lone ampersand would be taken as the mark of
    // a keyboard mnemonic.
    btnCancel = dxBarManager1Bar1->addAction(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                             QStringLiteral("Cancel && Exit"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnSaveNew = dxBarManager1Bar1->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                              QStringLiteral("Save && Exit"));
    btnSaveNew->setObjectName(QStringLiteral("btnSaveNew"));
    btnSaveNew->setToolTip(QStringLiteral("Save & Exit"));
    btnPrint = dxBarManager1Bar1->addAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("Print"));
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setToolTip(QStringLiteral("Print"));
    btnEdit = dxBarManager1Bar1->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                           QStringLiteral("Edit in Writer"));
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    btnEdit->setToolTip(QStringLiteral("Open the document in LibreOffice Writer; what Writer saves shows here"));
    btnCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    btnSaveNew->setShortcut(QKeySequence::Save);
    btnPrint->setShortcut(QKeySequence::Print);
    btnEdit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    auto* bar = new QVBoxLayout(PanelToolbar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(dxBarManager1Bar1);
    // The tools stay hidden until WMStartMerge has a document open, since printing and saving need
    // one.
    PanelToolbar->setVisible(false);
    WordContainer = new TWordContainer(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelToolbar);
    layout->addWidget(WordContainer, 1);
    connect(btnCancel, &QAction::triggered, this, &QWidget::close);
    connect(btnSaveNew, &QAction::triggered, this, &THLMWordForm::btnSaveNewClick);
    connect(btnPrint, &QAction::triggered, this, &THLMWordForm::btnPrintClick);
    connect(btnEdit, &QAction::triggered, this, &THLMWordForm::editInWriter);
    resize(900, 700);
    // Centres the window on the owner's. With an owner at 100,100 sized 1200 by 800 the centre is
    // 699,499; less this window's own centre of 449,349, that puts it at 250,150.
    if (owner)
        move(owner->window()->geometry().center() - rect().center());
}

THLMWordForm::~THLMWordForm() = default;

bool THLMWordForm::IsNewTemplate() const
{
    return Template == QLatin1String(NewTemplateName);
}

// A window can be shown again after being hidden, so IsLoaded lets the start method be queued only
// once. The timer is tied to this object, so nothing runs if the window is destroyed first.
void THLMWordForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (IsLoaded)
        return;
    IsLoaded = true;
    // The document opens once the window is on the screen.
    QTimer::singleShot(0, this, HouseGUID.isEmpty() ? &THLMWordForm::WMStartDesign : &THLMWordForm::WMStartMerge);
}

// The common way out of a start that cannot go on. The close goes through closeEvent, which also
// removes the working copy if the container already holds one. Callers return at once afterwards,
// as the window is on its way to deletion.
void THLMWordForm::failed(const QString& message)
{
    ShowMessageDlg(this, message, mtError, {mbOK});
    close();
}

// Reads the template, turns it into docx, merges the property's values, writes the result and
// opens it. Each step needs the one before, and a failure ends the whole start through failed().
void THLMWordForm::WMStartMerge()
{
    if (LibreOfficeProgram().isEmpty())
        return failed(OfficeMissingText());
    QSqlDatabase& db = HWDataModule->dbHollowmere();
    QString file;
    {
        // The inner block ties the waiting window and the busy cursor to the long work: both are
        // gone before the toolbar appears.
        TVYRTWaitForWordForm wait(this);
        wait.showNow();
        TWaitCursor busy;
        const std::optional<TStoredWordTemplate> t = ReadWordTemplateByName(db, Template);
        if (!t)
            return failed(QStringLiteral("The template \"%1\" no longer exists.").arg(Template));
        QString error;
        const QByteArray docx = StoredTemplateAsDocx(*t, &error);
        if (docx.isEmpty())
            return failed(QStringLiteral("The template \"%1\" cannot be opened: %2").arg(Template, error));
        // The context gathers what the field values depend on: the property, this branch, the date
        // from the server and the classifications. Classes is a pointer into the data module, not
        // a copy.
        TWordTemplateContext context;
        context.HouseGUID = HouseGUID;
        context.ThisBranchRef = HWDataModule->Branch.ThisBranchRef;
        context.Today = HWDataModule->ServerDate();
        context.Classes = &HWDataModule->Classifications;
        // An empty docx is the sign of a failed merge; the reason is then in merged.error.
        const TTemplateMergeResult merged = MergeTemplate(docx, PropertyTemplateValues(db, context), OfficePageCounter());
        if (merged.docx.isEmpty())
            return failed(QStringLiteral("The template \"%1\" cannot be merged: %2").arg(Template, merged.error));
        file = TemplateWorkFile(QStringLiteral("docx"));
        if (!writeNewFile(file, merged.docx))
            return failed(QStringLiteral("The document cannot be written to the temporary folder."));
        WordContainer->SetCurrentDocFile(file);
        // An empty name after the set means that the container did not take the file, so there is
        // nothing to show and the window closes.
        if (WordContainer->CurrentDocFile().isEmpty()) {
            close();
            return;
        }
        try {
            WordContainer->ActivateDocument();
        } catch (const std::exception& e) {
            return failed(QString::fromUtf8(e.what()));
        }
    }
    PanelToolbar->setVisible(true);
}

// Starts from an empty package for a new template, or from the stored row for an existing one. The
// rest is shared: write the working copy, activate it, put the tool window beside it and start
// Writer.
void THLMWordForm::WMStartDesign()
{
    if (LibreOfficeProgram().isEmpty())
        return failed(OfficeMissingText());
    QByteArray docx;
    if (IsNewTemplate()) {
        QString error;
        docx = NewDocumentPackage().toBytes(&error);
    } else {
        const std::optional<TStoredWordTemplate> t = ReadWordTemplateByName(HWDataModule->dbHollowmere(), Template);
        if (!t)
            return failed(QStringLiteral("The template \"%1\" no longer exists.").arg(Template));
        TWaitCursor busy;
        QString error;
        docx = StoredTemplateAsDocx(*t, &error);
        if (docx.isEmpty())
            return failed(QStringLiteral("The template \"%1\" cannot be opened: %2").arg(Template, error));
    }
    const QString file = TemplateWorkFile(QStringLiteral("docx"));
    if (!writeNewFile(file, docx))
        return failed(QStringLiteral("The template cannot be written to the temporary folder."));
    WordContainer->SetCurrentDocFile(file);
    if (WordContainer->CurrentDocFile().isEmpty()) {
        close();
        return;
    }
    try {
        TWaitCursor busy;
        WordContainer->ActivateDocument();
    } catch (const std::exception& e) {
        return failed(QString::fromUtf8(e.what()));
    }
    PanelToolbar->setVisible(false);
    // The designer is both the parent and the partner of the tool window. That window deletes
    // itself on closing, and the QPointer then turns null, which is why closeEvent tests it.
    WordForm2 = new THLMWordForm2(this, this);
    // Places the tool window 6 pixels to the left of the designer, but not past the screen's zero
    // edge. With the designer at x 500 and a hint width of 300 it goes to 194; at x 100 the sum is
    // negative and 0 is used.
    const int left = std::max(0, x() - (WordForm2->sizeHint().width() + 6));
    WordForm2->move(left, std::max(0, y()));
    WordForm2->btnSave->setEnabled(!IsNewTemplate() && WordContainer->IsModified());
    WordForm2->show();
    editInWriter();
}

// A failure to start Writer is reported but does not close the window, so the user can try again.
void THLMWordForm::editInWriter()
{
    try {
        WordContainer->EditDocument();
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
    }
}

// Also called by the Print button of the tool window, so it reports its own errors and lets no
// standard exception out.
void THLMWordForm::btnPrintClick()
{
    try {
        WordContainer->PrintDocument(1);
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QStringLiteral("The document cannot be printed: ") + QString::fromUtf8(e.what()), mtError, {mbOK});
    }
}

// Converts, stores, then closes. A failed conversion or an exception while storing returns early,
// so the window and its working copy stay for another try.
void THLMWordForm::btnSaveNewClick()
{
    TempPDFName = UniqueTempFileName(QStringLiteral("MSWord"), QStringLiteral("pdf"));
    QString error;
    bool made = false;
    {
        TWaitCursor busy;
        // The suite ends the conversion or is stopped at its time limit: no endless wait.
        made = ConvertDocumentToPDF(WordContainer->CurrentDocFile(), TempPDFName, &error);
    }
    if (!made) {
        ShowMessageDlg(this, QStringLiteral("The PDF could not be made; nothing was stored: ") + error, mtError, {mbOK});
        return;
    }
    try {
        SavePDFDoc();
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QStringLiteral("The PDF could not be stored: ") + QString::fromUtf8(e.what()), mtError, {mbOK});
        QFile::remove(TempPDFName);
        return;
    }
    close();
}

int THLMWordForm::SavePDFDoc()
{
    // Without a property there is nowhere to file the PDF, so design mode gets a beep and 0.
    if (HouseGUID.isEmpty()) {
        QApplication::beep();
        return 0;
    }
    QSqlDatabase& db = HWDataModule->dbHollowmere();
    TStoredDocForm names(this);
    names.cbStoredDocs->addItems(StoredDocNames(db, HouseGUID));
    // A name typed is short; the template's own name is offered whole and cut to the column on saving.
    names.cbStoredDocs->lineEdit()->setMaxLength(std::max<int>(TStoredDocForm::NameMax, int(Template.size())));
    // The length limit must be set before this line, or the line edit would cut a long template
    // name as it is put in.
    names.cbStoredDocs->setCurrentText(Template);
    if (RunModal(names) != QDialog::Accepted)
        return 0;
    const QString stored = StoredNameFromDialog(names.cbStoredDocs->currentText());
    QByteArray pdf;
    if (!ReadFileWithRetry(TempPDFName, &pdf, 10, 1000) || pdf.isEmpty())
        throw std::runtime_error("The PDF file cannot be read");
    // The commit is reached only if StoreDocument did not throw. Template takes the new name and
    // the PDF is deleted after it, so a failure leaves both as they were for the caller's error
    // handling.
    db::Unit unit(db);
    StoreDocument(unit, HouseGUID, stored, pdf);
    unit.commit();
    Template = stored;
    QFile::remove(TempPDFName);
    return 1;
}

// The order matters: saving reads the working copy from disk, so the question comes before the
// file is removed, and the tool window that does the saving is closed last.
void THLMWordForm::closeEvent(QCloseEvent* event)
{
    // Only design mode asks. AlreadyAsked is set before the dialog opens, so a further close does
    // not ask again; aSaveExecute sets it too once it has saved.
    if (HouseGUID.isEmpty() && !AlreadyAsked && WordContainer->IsModified()) {
        AlreadyAsked = true;
        if (ShowMessageDlg(this, SaveQuestion(), mtConfirmation, {mbYes, mbNo}, 0,
                           {QStringLiteral("Save"), QStringLiteral("Don't Save")})
                == mrYes
            && WordForm2) {
            WordForm2->aSaveExecute(false);
        }
    }
    const QString file = WordContainer->CurrentDocFile();
    if (!file.isEmpty() && QFile::exists(file))
        QFile::remove(file);
    if (WordForm2)
        WordForm2->close();
    event->accept();
}

} // namespace hlm::letters
