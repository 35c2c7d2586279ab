// The documents letters and e-mails are built from: the e-mail header and
// footer (RTF in and out through LibreOffice) and the property templates,
// which are files edited in the office suite and stored back when saved.
#include "options/PreferencesFrm.h"
#include "letters/api/LetterWindows.h"
#include "shell/common/ModuleRegistry.h"
#include "shell/data/ChangeHub.h"
#include "shell/data/DataModule.h"
#include "platform/db/DbError.h"
#include "platform/system/Desktop.h"
#include "shell/data/DocConvert.h"
#include "platform/widgets/FileChooser.h"
#include "platform/db/Guid.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/InstalledSoftware.h"
#include "options/OptionsRules.h"
#include "options/SettingsPages.h"
#include "platform/db/Sql.h"
#include "platform/widgets/WaitCursor.h"
#include "shell/data/HWFiles.h"
#include "shell/data/TemplateEditing.h"
#include "shell/common/ModuleRegistry.h"
#include "letters/api/LetterWindows.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QFormLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace hlm {

namespace {

// Every kind other than 'H' counts as the footer. The text is more than a caption: it begins the
// button keys, such as "Header Delete", by which UpdateHeaderFooterButtons finds the buttons, so
// both must change together.
QString kindName(QChar kind)
{
    return kind == QLatin1Char('H') ? QStringLiteral("Header") : QStringLiteral("Footer");
}

// Tells the user itself when LibreOffice is not found, so a caller that gets true only has to stop
// and must not show a second message.
bool officeMissing(QWidget* owner)
{
    if (!LibreOfficeProgram().isEmpty())
        return false;
    ShowMessageDlg(owner, QStringLiteral("LibreOffice is not installed, so RTF documents cannot be read or written."),
                   mtError, {mbOK});
    return true;
}

// Converts the chosen RTF file to HTML in a temporary folder and stores the bytes as the header or
// footer. Every failure returns before StoreStandardLetter, so the document stored until then
// stays as it was.
void importHeaderFooter(TPreferencesForm* form, QChar kind)
{
    const QString path = ChooseOpenFileName(form, QStringLiteral("Import ") + kindName(kind), QString(),
                                            QStringLiteral("RTF files (*.rtf)"));
    // The path is tested first, so cancelling the file dialog never brings up the message about
    // LibreOffice.
    if (path.isEmpty() || officeMissing(form))
        return;
    TWaitCursor wait;
    // The folder and the converted file in it are removed when this goes out of scope, so the HTML
    // has to be read and stored before the function returns.
    QTemporaryDir work;
    const QString html = work.filePath(QStringLiteral("letter.html"));
    QString error;
    if (!work.isValid() || !ConvertDocument(path, html, QStringLiteral("html"), &error)) {
        ShowMessageDlg(form, error, mtError, {mbOK});
        return;
    }
    QFile file(html);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageDlg(form, file.errorString(), mtError, {mbOK});
        return;
    }
    // Letters keep their documents as HTML; the old rows go in the same step.
    StoreStandardLetter(HWDataModule->dbHollowmere(), kind, file.readAll());
    // A document is now stored, so Delete and Export can become available.
    form->UpdateHeaderFooterButtons();
}

// Writes the stored document to an RTF file in one of two ways: a document already in RTF is
// copied out byte for byte, while anything else is taken as HTML and converted through
// LibreOffice. Both ways leave their failure in error, which is shown once at the end.
void exportHeaderFooter(TPreferencesForm* form, QChar kind)
{
    const QString target = ChooseSaveFileName(form, QStringLiteral("Export ") + kindName(kind),
                                              kindName(kind) + QStringLiteral(".rtf"),
                                              QStringLiteral("Rich Text Files (*.rtf)"), QStringLiteral("rtf"));
    if (target.isEmpty())
        return;
    TWaitCursor wait;
    const QByteArray document = StandardLetterDocument(HWDataModule->dbHollowmere(), kind);
    // The document can have gone since the button was last enabled. No file is written then;
    // refreshing the buttons shows the user that there is nothing to export.
    if (document.isEmpty()) {
        form->UpdateHeaderFooterButtons();
        return;
    }
    QString error;
    // Stored RTF is recognised by its opening characters. It needs no conversion, so this way also
    // works without LibreOffice.
    if (document.startsWith("{\\rtf")) {
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(document) != document.size())
            error = out.errorString();
    } else if (!officeMissing(form)) {
        QTemporaryDir work;
        const QString html = work.filePath(QStringLiteral("letter.html"));
        const QString rtf = work.filePath(QStringLiteral("letter.rtf"));
        QFile in(html);
        if (!work.isValid() || !in.open(QIODevice::WriteOnly) || in.write(document) != document.size())
            error = QStringLiteral("The document cannot be prepared for export");
        // Closing flushes the buffered HTML to disk, where the converter reads it; it must come
        // before the conversion.
        in.close();
        if (error.isEmpty() && ConvertDocument(html, rtf, QStringLiteral("rtf"), &error)) {
            // QFile::copy does not overwrite, so an existing target has to be removed first. This
            // happens only after the conversion has succeeded, so a failed one leaves the user's
            // old file in place.
            QFile::remove(target);
            if (!QFile::copy(rtf, target))
                error = QStringLiteral("The file cannot be written: ") + target;
        }
    } else {
        // officeMissing has already told the user, and nothing was written.
        return;
    }
    if (!error.isEmpty())
        ShowMessageDlg(form, error, mtError, {mbOK});
    form->UpdateHeaderFooterButtons();
}

} // namespace

// Adds to pages that must already be built: it looks for the "Email Header/Footer" group by object
// name and extends that group's form layout. It ends by setting the state of its buttons and by
// subscribing to changes, so it is meant to run once per window.
void TPreferencesForm::buildLettersParts()
{
    // The standard letters are edited in the letter editor of the letters subsystem.
    QWidget* letters = Page(QStringLiteral("Options Letters"));
    auto* edit = new QGroupBox(QStringLiteral("Edit Standard Letters"), letters);
    auto* editRow = new QHBoxLayout(edit);
    for (const char* caption : {"Applicant", "Vendor", "Marketing"})
        addPageButton(editRow, edit, QString::fromLatin1(caption), QString::fromLatin1(caption))->setEnabled(false);
    editRow->addStretch();
    auto* lettersLayout = qobject_cast<QVBoxLayout*>(letters->layout());
    // Goes in before the page's closing stretch, so the group stays directly under the settings.
    lettersLayout->insertWidget(lettersLayout->count() - 1, edit);

    QWidget* company = Page(QStringLiteral("Company General"));
    auto* group = company->findChild<QGroupBox*>(QStringLiteral("Email Header/Footer"));
    auto* groupLayout = new QVBoxLayout;
    for (const QChar kind : {QLatin1Char('H'), QLatin1Char('F')}) {
        const QString name = kindName(kind);
        auto* row = new QHBoxLayout;
        addPageButton(row, group, name + QStringLiteral(" Edit"), QStringLiteral("Edit ") + name)->setEnabled(false);
        // The kind is captured by value, so the header's and the footer's buttons each act on
        // their own document.
        connect(addPageButton(row, group, name + QStringLiteral(" Delete"), QStringLiteral("Delete ") + name),
                &QPushButton::clicked, this, [this, kind] {
                    TWaitCursor wait;
                    DeleteStandardLetters(HWDataModule->dbHollowmere(), kind);
                    UpdateHeaderFooterButtons();
                });
        connect(addPageButton(row, group, name + QStringLiteral(" Import"), QStringLiteral("Import ") + name),
                &QPushButton::clicked, this, [this, kind] { importHeaderFooter(this, kind); });
        connect(addPageButton(row, group, name + QStringLiteral(" Export"), QStringLiteral("Export ") + name),
                &QPushButton::clicked, this, [this, kind] { exportHeaderFooter(this, kind); });
        row->addStretch();
        groupLayout->addLayout(row);
    }
    // The rows need a widget of their own to enter the form layout as one spanning row. setLayout
    // also makes the holder the parent of the buttons, which were created under the group.
    auto* holder = new QWidget(group);
    holder->setLayout(groupLayout);
    if (auto* form = qobject_cast<QFormLayout*>(group->layout()))
        form->addRow(holder);
    // Must follow the loop, since it finds the Delete and Export buttons in the map that the loop
    // fills.
    UpdateHeaderFooterButtons();

    QWidget* templates = Page(QStringLiteral("Property Templates Edit"));
    auto* word = new QGroupBox(QStringLiteral("Word Templates"), templates);
    auto* wordRow = new QHBoxLayout(word);
    cbTemplates = new QComboBox(word);
    cbTemplates->setObjectName(QStringLiteral("cbTemplates"));
    cbTemplates->setMinimumWidth(260);
    wordRow->addWidget(cbTemplates);
    QPushButton* add = addPageButton(wordRow, word, QStringLiteral("New"), QStringLiteral("New"));
    QPushButton* change = addPageButton(wordRow, word, QStringLiteral("Edit Template"), QStringLiteral("Edit"));
    QPushButton* remove = addPageButton(wordRow, word, QStringLiteral("Delete Template"), QStringLiteral("Delete"));
    QPushButton* import = addPageButton(wordRow, word, QStringLiteral("Import"), QStringLiteral("Import"));
    wordRow->addStretch();
    auto* templatesLayout = qobject_cast<QVBoxLayout*>(templates->layout());
    templatesLayout->insertWidget(templatesLayout->count() - 1, word);
    auto updateTemplateButtons = [this, add, change, remove] {
        // Templates are edited in the office suite or in the built-in editor; with
        // neither they can only be listed.
        const bool office = !LibreOfficeProgram().isEmpty()
                            || (UseBuiltInTemplateEditor() && ModuleRegistry::instance().has<TNewWordRequest>());
        // The blank entry carries an empty GUID and so counts as no choice. Deleting needs only a
        // chosen template, while editing also needs something to edit it with.
        const bool chosen = !cbTemplates->currentData().toString().isEmpty();
        add->setEnabled(office);
        change->setEnabled(chosen && office);
        remove->setEnabled(chosen);
    };
    connect(cbTemplates, &QComboBox::currentIndexChanged, this, updateTemplateButtons);
    connect(change, &QPushButton::clicked, this, [this] { EditWordTemplate(); });
    connect(add, &QPushButton::clicked, this, [this] {
        // Entry 0 is the blank one that LoadTemplates puts first. With it selected,
        // EditWordTemplate sees an empty GUID and starts a new template.
        cbTemplates->setCurrentIndex(0);
        EditWordTemplate();
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        // The GUID is taken before the question is asked, so the template deleted is the one that
        // was selected at the click.
        const QString guid = cbTemplates->currentData().toString();
        if (guid.isEmpty()
            || ShowMessageDlg(this, QStringLiteral("Delete template?"), mtConfirmation, {mbYes, mbNo}, 0,
                              {QStringLiteral("Delete"), QStringLiteral("Don't Delete")})
                   != mrYes)
            return;
        DeleteWordTemplate(HWDataModule->dbHollowmere(), guid);
        cbTemplates->removeItem(cbTemplates->currentIndex());
    });
    connect(import, &QPushButton::clicked, this, [this] {
        const QString path = ChooseOpenFileName(this, QStringLiteral("Import Template"), QString(),
                                                QStringLiteral("Word files (*.doc *.docx *.rtf)"));
        if (path.isEmpty())
            return;
        TWaitCursor wait;
        const QString guid = ImportWordTemplate(HWDataModule->dbHollowmere(), path);
        // The item carries the GUID of the new row, as the loaded entries do, so editing and
        // deleting work on it without reloading the list.
        cbTemplates->addItem(FileNameWithoutExt(path), guid);
        cbTemplates->setCurrentIndex(cbTemplates->count() - 1);
    });
    // The built-in editor comes from another module, so New and Edit may become possible, or stop
    // being so, while this window is open.
    connect(&ModuleRegistry::instance(), &ModuleRegistry::modulesChanged, this, updateTemplateButtons);
    // The list is loaded before the buttons are set, because their state depends on the selected
    // entry.
    LoadTemplates();
    updateTemplateButtons();
    // The template designer saves on its own, also after this window's command has ended.
    TChangeHub::instance().subscribe(this, [this, updateTemplateButtons](const db::ChangeSet& changes) {
        // Changes to other tables are ignored. The reload keeps the user's selection, so a save
        // elsewhere does not move it.
        if (changes.touches(QStringLiteral("WordTemp"))) {
            LoadTemplates();
            updateTemplateButtons();
        }
    });
}

// Delete and Export are enabled only while a document of their kind is stored. The database is
// asked each time, so this has to be called after whatever stores or deletes one. A key without a
// button gives null and is passed over.
void TPreferencesForm::UpdateHeaderFooterButtons()
{
    QSqlDatabase& db = HWDataModule->dbHollowmere();
    for (const QChar kind : {QLatin1Char('H'), QLatin1Char('F')}) {
        const bool stored = HasStandardLetter(db, kind);
        const QString name = kindName(kind);
        if (QPushButton* b = buttons.value(name + QStringLiteral(" Delete")))
            b->setEnabled(stored);
        if (QPushButton* b = buttons.value(name + QStringLiteral(" Export")))
            b->setEnabled(stored);
    }
}

void TPreferencesForm::LoadTemplates()
{
    // The selection is remembered by GUID and not by index, since added, renamed or deleted
    // templates shift the positions.
    const QString kept = cbTemplates->currentData().toString();
    cbTemplates->clear();
    // The blank entry with an empty GUID stands for no template and must stay at index 0: the New
    // button and the fallback below rely on it.
    cbTemplates->addItem(QString(), QString());
    for (const TTemplateItem& t : WordTemplateList(HWDataModule->dbHollowmere()))
        cbTemplates->addItem(t.Name, t.GUID);
    // findData gives -1 when the remembered template no longer exists, and max turns that into 0,
    // the blank entry. With nothing remembered, the combo already stands on the first entry added.
    if (!kept.isEmpty())
        cbTemplates->setCurrentIndex(std::max(0, cbTemplates->findData(kept)));
}

// Opens the selected template, or a new one when the blank entry is selected, by the first way
// available: the template designer, then the built-in editor, then a plain file opened in the
// office suite. The first two return early and leave the storing to their windows; only the last
// one writes to WordTemp from here.
void TPreferencesForm::EditWordTemplate()
{
    // The template designer takes the template into the office suite's word processor beside its field toolbar.
    if (HWDataModule->AdminSettings.UseWordForTemplates && Registered<TWordTemplateRequest>()
        && !LibreOfficeProgram().isEmpty()) {
        // The designer is given the template's name, not its GUID; an empty name stands for the
        // blank entry.
        const QString name = cbTemplates->currentData().toString().isEmpty() ? QString() : cbTemplates->currentText();
        // The window comes back not yet shown, or null when none was made. It is not modal, so
        // this method returns at once and the list learns of saved templates through the change
        // subscription.
        if (QWidget* w = ModuleRegistry::instance().open(TWordTemplateRequest{.owner = this, .houseGUID = {},
                                                                               .templateName = name, .caption = {}}))
            w->show();
        return;
    }
    QSqlDatabase& db = HWDataModule->dbHollowmere();
    QString guid = cbTemplates->currentData().toString();
    QString name = cbTemplates->currentText();
    if (UseBuiltInTemplateEditor() && ModuleRegistry::instance().has<TNewWordRequest>()) {
        // The built-in editor names a new template when it is first saved.
        OpenModal(this, TNewWordRequest{.owner = this, .isDesign = true, .templateGUID = guid});
        // OpenModal returns after the editor has closed, so templates added or renamed in it
        // appear now.
        LoadTemplates();
        return;
    }
    if (guid.isEmpty()) {
        // A new template starts as an empty document of the suite, named by the user.
        if (!InputQueryDlg(this, QStringLiteral("New Template"), QStringLiteral("Template name"), name)
            || name.trimmed().isEmpty())
            return;
        // Longer names are cut to 60 characters after trimming: one of 70 loses its last 10.
        name = name.trimmed().left(60);
        QTemporaryDir work;
        const QString blank = work.filePath(QStringLiteral("blank.html"));
        const QString docx = work.filePath(QStringLiteral("template.docx"));
        QFile seed(blank);
        QString error;
        if (!work.isValid() || !seed.open(QIODevice::WriteOnly) || seed.write("<html><body><p></p></body></html>") < 0)
            error = QStringLiteral("The new template cannot be prepared");
        // The seed has to be on disk before the converter reads it.
        seed.close();
        TWaitCursor wait;
        if (error.isEmpty())
            ConvertDocument(blank, docx, QStringLiteral("docx"), &error);
        if (!error.isEmpty()) {
            ShowMessageDlg(this, error, mtError, {mbOK});
            return;
        }
        QFile made(docx);
        made.open(QIODevice::ReadOnly);
        // From here on the new template is handled like an existing one: the code below reads it
        // back by this GUID.
        guid = NewGuid();
        // Type 2 goes with a .docx document; the file extension below is chosen by it.
        sql::exec(db, QStringLiteral("INSERT INTO WordTemp (\"GUID\", Name, \"Type\", Doc) VALUES (?, ?, ?, ?)"),
                  {guid, name, 2, made.readAll()});
        LoadTemplates();
        cbTemplates->setCurrentIndex(std::max(0, cbTemplates->findData(guid)));
    }
    // Read from the database for new and existing templates alike, so the file holds what is
    // stored now. If the row was deleted in the meantime, nothing is opened.
    const QSqlRecord row = sql::firstRow(db, QStringLiteral("SELECT \"Type\", Doc FROM WordTemp WHERE \"GUID\" = ?"), {guid});
    if (row.isEmpty())
        return;
    // The file gets a name of the program's making; the template's name is only shown.
    const QString folder = HWDataModule->Session.MyTempFolder.isEmpty() ? QDir::tempPath()
                                                                        : HWDataModule->Session.MyTempFolder;
    // Only the hex digits of the GUID are kept, so braces and hyphens drop out: a GUID beginning
    // "{1A2B3C4D-" gives "template-1A2B3C4D" and so on. The same template gets the same file name
    // each time.
    const QString path = QDir(folder).filePath(QStringLiteral("template-") + QString(guid).remove(QRegularExpression(QStringLiteral("[^0-9A-Fa-f]")))
                                               + (row.value(0).toInt() == 2 ? QStringLiteral(".docx") : QStringLiteral(".doc")));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(row.value(1).toByteArray()) < 0) {
        ShowMessageDlg(this, QStringLiteral("The template cannot be written: ") + out.errorString(), mtError, {mbOK});
        return;
    }
    // Closed before the watch begins and the suite opens the file, so that the whole document is
    // on disk by then.
    out.close();
    // Whatever the suite saves goes back into the template, also once this window has closed.
    WatchFileEdits(path, [guid](const QByteArray& saved) {
        // The handler holds a copy of the GUID and nothing of this window. The data module may be
        // gone by the time a save arrives, so it is checked first.
        if (HWDataModule)
            sql::exec(HWDataModule->dbHollowmere(), QStringLiteral("UPDATE WordTemp SET Doc = ? WHERE \"GUID\" = ?"),
                      {saved, guid});
    });
    // Opened last, so the watch is already in place when the user first saves.
    OpenDocumentFile(path);
}

} // namespace hlm
