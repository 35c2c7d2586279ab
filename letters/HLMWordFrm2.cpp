/*
 * Gives the template designer a small tool window that copies merge fields to the clipboard and
 * saves, renames, exports or prints the template. It owns no document: it works on the designer's
 * WordContainer, Template name and AlreadyAsked flag. The field list is loaded once, and the
 * chosen row of the box leads through FieldClip to the clipboard. Saving reads the working copy
 * from disk, stores it in one database unit and then closes the designer; a new template passes
 * through Save As first to get its name.
 */
#include "letters/HLMWordFrm2.h"

#include "letters/HLMWordFrm.h"
#include "letters/HLMWordRules.h"
#include "letters/WordContainer.h"
#include "platform/db/Unit.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/FileChooser.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/WaitCursor.h"
#include "shell/common/ImageNoFrm.h"
#include "shell/common/SaveAsFrm.h"
#include "shell/data/DataModule.h"
#include "shell/data/StoredDocs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

namespace hlm::letters {

// The flags keep the window above the others with a title but no close button, so the user leaves
// through Cancel, which closes the designer and this window with it.
THLMWordForm2::THLMWordForm2(QWidget* owner, THLMWordForm* designer)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      HLMWordForm(designer)
{
    setObjectName(QStringLiteral("HLMWordForm2"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Add Merge Field"));
    setProperty("helpContext", HelpContext);
    cbFields = new QComboBox(this);
    cbFields->setObjectName(QStringLiteral("cbFields"));
    cbFields->setMaxVisibleItems(20);
    aAddField = new QAction(style()->standardIcon(QStyle::SP_ArrowRight), QStringLiteral("Add"), this);
    aAddField->setObjectName(QStringLiteral("aAddField"));
    aAddField->setToolTip(QStringLiteral("Put the field on the clipboard, to paste into Writer"));
    aSave = new QAction(QStringLiteral("Save"), this);
    aSave->setObjectName(QStringLiteral("aSave"));
    btnAddField = new QToolButton(this);
    btnAddField->setObjectName(QStringLiteral("btnAddField"));
    btnAddField->setDefaultAction(aAddField);
    btnAddField->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    btnSave = button("btnSave", QStringLiteral("Save"));
    btnSaveAs = button("btnSaveAs", QStringLiteral("Save As"));
    btnCancel = button("btnCancel", QStringLiteral("Cancel"));
    btnHelp = button("btnHelp", QStringLiteral("Help"));
    btnExport = button("btnExport", QStringLiteral("Export"));
    btnPrint = button("btnPrint", QStringLiteral("Print"));
    btnAddField->setFocusPolicy(Qt::NoFocus);
    // The buttons take no focus: the keyboard reaches them by their keys.
    aAddField->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    aAddField->setShortcutContext(Qt::WindowShortcut);
    addAction(aAddField);
    btnSave->setShortcut(QKeySequence::Save);
    btnSaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    btnCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    btnHelp->setShortcut(QKeySequence(Qt::Key_F1));
    btnExport->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    btnPrint->setShortcut(QKeySequence::Print);
    auto* layTB = new QGridLayout(this);
    layTB->setObjectName(QStringLiteral("layTB"));
    layTB->addWidget(cbFields, 0, 0, 1, 2);
    layTB->addWidget(btnAddField, 0, 2);
    layTB->addWidget(btnSave, 1, 0);
    layTB->addWidget(btnSaveAs, 1, 1);
    layTB->addWidget(btnCancel, 1, 2);
    layTB->addWidget(btnHelp, 2, 0);
    layTB->addWidget(btnExport, 2, 1);
    layTB->addWidget(btnPrint, 2, 2);
    // The list is filled before currentIndexChanged is connected, so the filling does not call
    // updateActions for each change. The call at the end of the constructor sets the first state
    // instead.
    LoadFieldList();
    connect(aAddField, &QAction::triggered, this, &THLMWordForm2::aAddFieldExecute);
    connect(aSave, &QAction::triggered, this, [this] { aSaveExecute(true); });
    connect(btnSave, &QPushButton::clicked, aSave, &QAction::trigger);
    connect(btnSaveAs, &QPushButton::clicked, this, &THLMWordForm2::btnSaveAsClick);
    // Cancel closes the designer, not this window: the designer's closeEvent asks about changes,
    // removes the working copy and then closes this window.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        if (HLMWordForm)
            HLMWordForm->close();
    });
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpContext(HelpContext); });
    connect(btnExport, &QPushButton::clicked, this, &THLMWordForm2::btnExportClick);
    connect(btnPrint, &QPushButton::clicked, this, [this] {
        if (HLMWordForm)
            HLMWordForm->btnPrintClick();
    });
    connect(cbFields, &QComboBox::currentIndexChanged, this, &THLMWordForm2::updateActions);
    // The container's signal brings Save up to date when the working copy changes, without any
    // action in this window.
    if (HLMWordForm)
        connect(HLMWordForm->WordContainer, &TWordContainer::FileChanged, this, &THLMWordForm2::updateActions);
    updateActions();
}

// The box gets one row for each entry of m_list, in the same order, so a row index is also a list
// index. Sorting or filtering the box alone would make Add pick the wrong field.
void THLMWordForm2::LoadFieldList()
{
    m_list = WordFieldCatalogue();
    for (const TFieldEntry& e : m_list)
        cbFields->addItem(e.DisplayName);
    // A combo box selects its first row as soon as it gets one; -1 clears that, so Add stays
    // disabled until the user chooses a field.
    cbFields->setCurrentIndex(-1);
}

// Add depends on the chosen row, Save on whether the container holds changes. The action and the
// button for Save are set together so that they agree.
void THLMWordForm2::updateActions()
{
    aAddField->setEnabled(cbFields->currentIndex() >= 0 && cbFields->currentIndex() < m_list.size());
    const bool modified = HLMWordForm && HLMWordForm->WordContainer->IsModified();
    aSave->setEnabled(modified);
    btnSave->setEnabled(modified);
}

// Looks up the entry, asks for an image number where the field needs one, builds the clip and puts
// it on the clipboard. Cancelling, an error or an empty clip returns before the last step, so the
// clipboard keeps what it had.
void THLMWordForm2::aAddFieldExecute()
{
    const int index = cbFields->currentIndex();
    // The index is tested again because it is used directly on m_list, and -1 stands for no
    // choice.
    if (index < 0 || index >= m_list.size())
        return;
    const TFieldEntry& entry = m_list.at(index);
    int number = 0;
    if (NeedsImageNumber(entry)) {
        TImageNoForm ask(HLMWordForm ? static_cast<QWidget*>(HLMWordForm) : this);
        if (RunModal(ask) != QDialog::Accepted)
            return;
        number = ask.ImageNo->value();
    }
    TFieldClip clip;
    try {
        clip = FieldClip(HWDataModule->dbHollowmere(), entry, number);
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
        return;
    }
    if (clip.Rtf.isEmpty())
        return;
    auto* data = new QMimeData;
    // FieldClip writes sample characters beyond ASCII as RTF escapes, so the change to Latin-1
    // loses none of them.
    const QByteArray rtf = clip.Rtf.toLatin1();
    // The same bytes go under three type names, because programs differ in the name they look for
    // when pasting RTF. The plain text serves those that read none of them.
    data->setData(QStringLiteral("text/rtf"), rtf);
    data->setData(QStringLiteral("text/richtext"), rtf);
    data->setData(QStringLiteral("application/rtf"), rtf);
    data->setText(clip.Text);
    // The clipboard takes ownership of the data object, so it must not be deleted or changed here.
    QApplication::clipboard()->setMimeData(data);
}

// Stores the working copy under the designer's current Template name. A failed read or a failed
// save returns early, with the designer open and its changes still marked as unsaved.
void THLMWordForm2::aSaveExecute(bool closeDesigner)
{
    if (!HLMWordForm)
        return;
    // A new template has only the placeholder name. Save As asks for a real one, puts it in
    // Template and calls back here to do the storing.
    if (HLMWordForm->IsNewTemplate()) {
        btnSaveAsClick();
        return;
    }
    QByteArray docx;
    {
        TWaitCursor busy;
        QFile f(HLMWordForm->WordContainer->CurrentDocFile());
        if (!f.open(QIODevice::ReadOnly)) {
            ShowMessageDlg(this, QStringLiteral("The template cannot be read: ") + f.errorString(), mtError, {mbOK});
            return;
        }
        docx = f.readAll();
        try {
            db::Unit unit(HWDataModule->dbHollowmere());
            SaveWordTemplate(unit, HLMWordForm->Template, docx);
            unit.commit();
        } catch (const std::exception& e) {
            ShowMessageDlg(this, QStringLiteral("The template could not be saved: ") + QString::fromUtf8(e.what()),
                           mtError, {mbOK});
            return;
        }
    }
    // Both marks must be set before the close below, or closeEvent would ask about changes that
    // have just been stored.
    HLMWordForm->WordContainer->MarkSaved();
    HLMWordForm->AlreadyAsked = true;
    if (closeDesigner)
        HLMWordForm->close();
}

// Changes the name the designer works under, then saves and closes. SaveWordTemplate looks the
// name up, so a name already in the table replaces that template's content instead of adding a
// second row.
void THLMWordForm2::btnSaveAsClick()
{
    if (!HLMWordForm)
        return;
    TSaveAsForm ask(QApplication::activeWindow());
    ask.NewFileName->setText(HLMWordForm->IsNewTemplate() ? QString() : HLMWordForm->Template);
    if (RunModal(ask) != QDialog::Accepted)
        return;
    // Spaces are trimmed before the cut, so they do not use up the 60 characters that
    // SaveWordTemplate accepts.
    HLMWordForm->Template = ask.NewFileName->text().trimmed().left(60);
    aSaveExecute(true);
}

// Writes a copy in doc format to a place the user picks, offering for example "Offer.doc" for a
// template named Offer. The database row and the unsaved mark are not touched here.
void THLMWordForm2::btnExportClick()
{
    if (!HLMWordForm)
        return;
    const QString chosen = ChooseSaveFileName(this, QStringLiteral("Export"), HLMWordForm->Template + QStringLiteral(".doc"),
                                              QStringLiteral("Doc Files (*.doc)"), QStringLiteral("doc"));
    if (chosen.isEmpty())
        return;
    try {
        TWaitCursor busy;
        HLMWordForm->WordContainer->ExportAs(chosen, QStringLiteral("doc"));
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QStringLiteral("The template could not be exported: ") + QString::fromUtf8(e.what()), mtError,
                       {mbOK});
    }
}

} // namespace hlm::letters
