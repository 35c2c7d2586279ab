/*
 * Runs the Word-template window in one of four modes: designing a template, testing it on a sample
 * property, generating a property's document, or converting a stored one. Bytes read by the
 * constructor go through loadDocument into m_body and from there into the text editor, with
 * fieldValue supplying what each merge field shows. Saving and exporting go back through
 * DocumentBytes, while SavePDF prints the body and stores the result under the property.
 * FMyModified ties these together: it enables the save actions, holds back Test and decides
 * whether closing asks a question. m_body must be loaded before anything is inserted, saved or
 * printed.
 */
#include "letters/NewWordFrm.h"

#include "letters/NewWordRules.h"
#include "letters/WordTemplateMerge.h"
#include "platform/db/Unit.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/FileChooser.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/Ribbon.h"
#include "platform/widgets/WaitCursor.h"
#include "shell/data/DataModule.h"
#include "shell/common/SaveAsFrm.h"
#include "shell/common/StoredDocFrm.h"
#include "shell/data/StoredDocs.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QSaveFile>
#include <QStyle>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextTable>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace hlm::letters {

namespace {

// One set of replacement dialogs shared by every window, built on first use. It is handed out by
// reference so that SetNewWordDialogs can swap it in place.
TNewWordDialogs& installedDialogs()
{
    static TNewWordDialogs dialogs;
    return dialogs;
}

// The template-name dialog and the stored-document name dialog, unless a test answers.
bool askTemplateName(QWidget* owner, QString& name)
{
    if (const auto& f = installedDialogs().TemplateName)
        return f(owner, name);
    TSaveAsForm dialog(owner);
    dialog.NewFileName->setText(name);
    // Cancel returns before name is written, so the caller's text changes only on OK.
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    name = dialog.NewFileName->text();
    return true;
}

bool askStoredDocName(QWidget* owner, const QStringList& names, QString& name)
{
    if (const auto& f = installedDialogs().StoredDocName)
        return f(owner, names, name);
    TStoredDocForm dialog(owner);
    dialog.cbStoredDocs->addItems(names);
    // Only the proposed name is cut to NameMax; on OK the caller gets whatever text the box then
    // holds.
    dialog.cbStoredDocs->setCurrentText(name.left(TStoredDocForm::NameMax));
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    name = dialog.cbStoredDocs->currentText();
    return true;
}

// One small picture per kind of merge item.
QIcon kindIcon(TFieldType kind)
{
    // Indexed by the number of the field kind, as are the colours below, so both tables must keep
    // ten entries in the order of TFieldType.
    static const char* const glyphs[] = {"", "B", "#", "T", "\u00b6", "R", "D", "t", "DT", "P"};
    static const QColor colours[] = {Qt::gray, QColor(120, 80, 160), QColor(40, 120, 60), QColor(40, 90, 170),
                                     QColor(20, 60, 130), QColor(170, 60, 40), QColor(170, 110, 20), QColor(90, 90, 90),
                                     QColor(130, 90, 20), QColor(30, 130, 140)};
    // Keeps an unexpected kind inside the tables: 12 would take entry 9, and -1 the grey entry 0
    // without a letter.
    const int k = std::clamp(int(kind), 0, 9);
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colours[k]);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(qstrlen(glyphs[k]) > 1 ? 7 : 10);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QString::fromUtf8(glyphs[k]));
    return QIcon(pm);
}

// A sample list that fills itself the first time it drops down.
class SampleCombo : public QComboBox {
public:
    // Runs once, before the list first opens; empty from then on.
    std::function<void()> beforeFirstPopup;
    using QComboBox::QComboBox;
    void showPopup() override
    {
        if (beforeFirstPopup) {
            // Moved out and cleared before the call, so a popup requested from inside the callback
            // cannot run it again. The explicit nullptr is needed because a moved-from
            // std::function is not guaranteed to be empty.
            auto f = std::move(beforeFirstPopup);
            beforeFirstPopup = nullptr;
            f();
        }
        QComboBox::showPopup();
    }
};

// The width of an A4 page's text between margins of 12.7 mm, at 96 pixels an inch.
constexpr int PageTextWidthPx = 698;

QString docxFilter()
{
    return QStringLiteral("Word documents (*.docx)");
}

// Offers .doc and .rtf as well because ImportTemplate converts whatever is not docx. It goes by
// the file's content, so the extension only matters for this filter.
QString importFilter()
{
    return QStringLiteral("Word documents (*.docx *.doc *.rtf)");
}

} // namespace

// Replaces the whole set and returns the old one, so a caller can put it back afterwards. A
// callback left empty brings back the built-in dialog for that question.
TNewWordDialogs SetNewWordDialogs(TNewWordDialogs dialogs)
{
    TNewWordDialogs previous = std::move(installedDialogs());
    installedDialogs() = std::move(dialogs);
    return previous;
}

// Throws std::runtime_error when the stored document or template is absent, cannot be converted or
// cannot be read, so a caller never gets a half-loaded window. A non-empty DocToConv wins over
// TempGUID; with neither, the editor starts from a blank body.
TNewWordForm::TNewWordForm(QWidget* owner, bool IsDesign, const QString& TempGUID, const QString& HGUID,
                           const QString& DocToConv, bool IsTM, QSqlDatabase db)
    : QDialog(owner), m_db(db), IsDesigning(IsDesign), IsTestMode(IsTM), TemplateGUID(TempGUID),
      DocumentToConvert(DocToConv), HouseGUID(HGUID)
{
    // The first match wins: designing comes before testing, testing before converting, and
    // generating is what remains.
    m_mode = IsDesigning ? Mode::Design : IsTestMode ? Mode::Test : !DocumentToConvert.isEmpty() ? Mode::Convert : Mode::Generate;
    setObjectName(QStringLiteral("NewWordForm"));
    resize(1000, 720);
    // Must come before any loading, which writes into Editor, and before updateActions, which
    // touches the actions and the property list.
    buildWindow();
    FList = NewWordCatalogue();
    if (IsDesigning) {
        // Painting is held back while the items are added, so the list is drawn once and not per
        // item.
        MergeItems->setUpdatesEnabled(false);
        for (int i = 0; i < FList.size(); ++i) {
            auto* item = new QListWidgetItem(kindIcon(FList.at(i).FType), NewWordFieldCaption(FList.at(i)), MergeItems);
            // The row carries its position in FList, which is what InsertMergeItem expects; the
            // caption is for display only.
            item->setData(Qt::UserRole, i);
        }
        MergeItems->setUpdatesEnabled(true);
        MergeItems->setCurrentRow(0);
    } else {
        // Prefers the server's date, so that a workstation with a wrong clock does not alter the
        // document; without a data module the local date has to do.
        const QDate today = HWDataModule ? HWDataModule->ServerDate() : QDate::currentDate();
        // Read before the document is loaded, because loadDocument takes pictures and field values
        // from m_property.
        m_property = ReadNewWordProperty(m_db, HouseGUID, today);
    }
    if (!DocumentToConvert.isEmpty()) {
        const std::optional<QByteArray> stored = ReadStoredDoc(m_db, HouseGUID, DocumentToConvert);
        if (!stored)
            throw std::runtime_error("The stored document \"" + DocumentToConvert.toStdString() + "\" is not there.");
        loadDocument(*stored, false);
        // Nothing has been edited yet, but updateActions enables the PDF action only for a
        // modified document.
        FMyModified = true;
    } else if (!TemplateGUID.isEmpty()) {
        const std::optional<TWordTempRow> row = ReadWordTemp(m_db, TemplateGUID);
        if (!row)
            throw std::runtime_error("The template is not there.");
        TempName = row->Name;
        QString error;
        // Older .doc and RTF templates go through the office suite first.
        const QByteArray docx = DetectDocFormat(row->Doc) == TDocFormat::Docx ? row->Doc : TemplateAsDocx(row->Doc, 0, &error);
        // An empty result is the sign of a failed conversion, and error then holds the text to
        // show.
        if (docx.isEmpty())
            throw std::runtime_error(error.toStdString());
        loadDocument(docx, true);
        if (IsTestMode) {
            // Converting older fields during the load may have set the flag. A test is for looking
            // at only, so it starts read-only and unmodified.
            Editor->setReadOnly(true);
            FMyModified = false;
        } else if (!IsDesigning) {
            // A freshly generated document exists nowhere else yet, so it counts as unsaved: the
            // PDF action is enabled and closing offers to store it.
            FMyModified = true;
        }
    } else {
        m_body = TDocxBody::blank();
        m_body->load(*Editor->document(), [this](const QString& n) { return fieldValue(n); }, IsDesigning);
    }
    if (IsDesigning) {
        // From here on every change counts; the load itself does not.
        connect(Editor->document(), &QTextDocument::contentsChanged, this, [this] { setModified(true); });
    }
    // The flag was assigned directly above, without setModified, so the actions are brought into
    // line here.
    updateActions();
}

TNewWordForm::~TNewWordForm() = default;

// Creates the widgets and actions of all modes and hides the unwanted ones at the end. Other
// methods can therefore use any of them without testing for null.
void TNewWordForm::buildWindow()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ribbon = new Ribbon(this);
    layout->addWidget(ribbon);

    // Each action is also added to the window itself, so its shortcut does not depend on which
    // ribbon tab is showing.
    auto action = [this](const QString& caption, const QString& name, QStyle::StandardPixmap icon) {
        auto* a = new QAction(style()->standardIcon(icon), caption, this);
        a->setObjectName(name);
        addAction(a);
        return a;
    };
    aSaveTemplate = action(QStringLiteral("Save Template"), QStringLiteral("aSaveTemplate"), QStyle::SP_DialogSaveButton);
    aSaveTemplate->setShortcut(QKeySequence::Save);
    aSaveTemplateAs = action(QStringLiteral("Save Template As"), QStringLiteral("aSaveTemplateAs"), QStyle::SP_DriveFDIcon);
    aExportTemplate = action(QStringLiteral("Export Template"), QStringLiteral("aExportTemplate"), QStyle::SP_ArrowUp);
    aImportTemplate = action(QStringLiteral("Import Template"), QStringLiteral("aImportTemplate"), QStyle::SP_ArrowDown);
    aSavePDF = action(QStringLiteral("Save Property PDF && Exit"), QStringLiteral("aSavePDF"), QStyle::SP_DialogApplyButton);
    aExportDoc = action(QStringLiteral("Export Document"), QStringLiteral("aExportDoc"), QStyle::SP_ArrowUp);
    aTest = action(QStringLiteral("Test"), QStringLiteral("aTest"), QStyle::SP_MediaPlay);
    connect(aSaveTemplate, &QAction::triggered, this, [this] { SaveTemplate(); });
    connect(aSaveTemplateAs, &QAction::triggered, this, [this] { SaveTemplateAs(); });
    connect(aExportTemplate, &QAction::triggered, this, [this] { ExportTemplate(); });
    // Shares the handler with the template export; ExportTemplate picks its caption from
    // IsDesigning.
    connect(aExportDoc, &QAction::triggered, this, [this] { ExportTemplate(); });
    connect(aImportTemplate, &QAction::triggered, this, [this] { ImportTemplate(); });
    connect(aSavePDF, &QAction::triggered, this, [this] { SavePDF(); });
    connect(aTest, &QAction::triggered, this, [this] { Test(); });

    Editor = new QTextEdit(this);
    Editor->setObjectName(QStringLiteral("Editor"));
    Editor->setLineWrapMode(QTextEdit::FixedPixelWidth);
    // A4 is 210 mm wide; less two margins of 12.7 mm that leaves 184.6 mm, or 7.27 inches, which
    // at 96 pixels an inch is about 698. Lines so wrap at the page's text width whatever the
    // window's size.
    Editor->setLineWrapColumnOrWidth(PageTextWidthPx);
    Editor->setAcceptRichText(true);

    RibbonTab* file = ribbon->addTab(QStringLiteral("File"));
    RibbonGroup* common = file->addGroup(QStringLiteral("Common"));
    for (QAction* a : {aSaveTemplate, aSaveTemplateAs, aExportTemplate, aImportTemplate, aSavePDF, aExportDoc})
        common->addLargeButton(a);

    RibbonTab* home = ribbon->addTab(QStringLiteral("Home"));
    RibbonGroup* font = home->addGroup(QStringLiteral("Font"));
    auto toggle = [&](const QString& caption, const QKeySequence& key, const std::function<void(bool)>& apply) {
        auto* a = new QAction(caption, this);
        a->setCheckable(true);
        a->setShortcut(key);
        addAction(a);
        // Connected to triggered, not toggled: the setChecked calls that follow the caret emit
        // only toggled, so moving through bold text does not apply bold again.
        connect(a, &QAction::triggered, this, apply);
        font->addSmallButton(a);
        return a;
    };
    QAction* bold = toggle(QStringLiteral("Bold"), QKeySequence::Bold, [this](bool on) {
        // Only the weight is set in this format, so merging it leaves the font, size and other
        // attributes of the selection alone. Italic and underline work the same way.
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        Editor->mergeCurrentCharFormat(f);
    });
    QAction* italic = toggle(QStringLiteral("Italic"), QKeySequence::Italic, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        Editor->mergeCurrentCharFormat(f);
    });
    QAction* underline = toggle(QStringLiteral("Underline"), QKeySequence::Underline, [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        Editor->mergeCurrentCharFormat(f);
    });
    connect(Editor, &QTextEdit::currentCharFormatChanged, this, [bold, italic, underline](const QTextCharFormat& f) {
        // Any weight from DemiBold up lights the button; Medium does not.
        bold->setChecked(f.fontWeight() >= QFont::DemiBold);
        italic->setChecked(f.fontItalic());
        underline->setChecked(f.fontUnderline());
    });
    RibbonGroup* paragraph = home->addGroup(QStringLiteral("Paragraph"));
    for (const auto& [caption, align] : QList<QPair<QString, Qt::Alignment>>{{QStringLiteral("Align Left"), Qt::AlignLeft},
                                                                             {QStringLiteral("Center"), Qt::AlignHCenter},
                                                                             {QStringLiteral("Align Right"), Qt::AlignRight},
                                                                             {QStringLiteral("Justify"), Qt::AlignJustify}}) {
        auto* a = new QAction(caption, this);
        // Copied into a plain variable for the lambda to capture by value, since it runs long
        // after the loop and its temporary list are gone.
        const Qt::Alignment alignment = align;
        connect(a, &QAction::triggered, this, [this, alignment] { Editor->setAlignment(alignment); });
        paragraph->addSmallButton(a);
    }
    RibbonTab* insert = ribbon->addTab(QStringLiteral("Insert"));
    RibbonGroup* objects = insert->addGroup(QStringLiteral("Insert"));
    auto* aPicture = new QAction(style()->standardIcon(QStyle::SP_FileIcon), QStringLiteral("Picture"), this);
    connect(aPicture, &QAction::triggered, this, [this] { insertPicture(); });
    objects->addLargeButton(aPicture);
    auto* aTable = new QAction(style()->standardIcon(QStyle::SP_FileDialogDetailedView), QStringLiteral("Table"), this);
    connect(aTable, &QAction::triggered, this, [this] { insertTable(); });
    objects->addLargeButton(aTable);

    RibbonTab* merge = ribbon->addTab(QStringLiteral("Mail Merge"));
    RibbonGroup* particulars = merge->addGroup(QStringLiteral("Particulars"));
    auto* samples = new SampleCombo(this);
    // The query for sample properties waits until the list is first dropped down, so opening the
    // window does not pay for it.
    samples->beforeFirstPopup = [this] { OpenSampleList(); };
    cbSelectProperty = samples;
    cbSelectProperty->setObjectName(QStringLiteral("cbSelectProperty"));
    cbSelectProperty->setMinimumWidth(260);
    cbSelectProperty->setPlaceholderText(QStringLiteral("Select Property"));
    cbSelectProperty->setToolTip(QStringLiteral("Select Property"));
    connect(cbSelectProperty, &QComboBox::currentIndexChanged, this, [this] { updateActions(); });
    particulars->addWidget(cbSelectProperty);
    particulars->addLargeButton(aTest);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(4, 4, 4, 4);
    auto* side = new QWidget(this);
    side->setObjectName(QStringLiteral("MergeItemPanel"));
    side->setFixedWidth(285);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Insert &Merge Item"), side);
    btnInsertItem = new QToolButton(side);
    btnInsertItem->setObjectName(QStringLiteral("btnInsertItem"));
    btnInsertItem->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    btnInsertItem->setToolTip(QStringLiteral("Insert the chosen merge item at the caret"));
    head->addWidget(label);
    head->addStretch();
    head->addWidget(btnInsertItem);
    sideLayout->addLayout(head);
    MergeItems = new QListWidget(side);
    MergeItems->setObjectName(QStringLiteral("MergeItems"));
    // Makes the label's mnemonic, Alt+M, move the focus to the list.
    label->setBuddy(MergeItems);
    sideLayout->addWidget(MergeItems);
    connect(btnInsertItem, &QToolButton::clicked, this, [this] {
        // There is no current item while the list is empty, as it is outside design mode.
        if (QListWidgetItem* item = MergeItems->currentItem())
            InsertMergeItem(item->data(Qt::UserRole).toInt());
    });
    connect(MergeItems, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { InsertMergeItem(item->data(Qt::UserRole).toInt()); });
    body->addWidget(side);
    body->addWidget(Editor, 1);
    layout->addLayout(body, 1);

    if (IsDesigning) {
        ribbon->setCurrentIndex(ribbon->indexOf(merge));
        aSavePDF->setVisible(false);
        aExportDoc->setVisible(false);
    } else {
        ribbon->setCurrentIndex(ribbon->indexOf(file));
        for (QAction* a : {aSaveTemplate, aSaveTemplateAs, aExportTemplate, aImportTemplate})
            a->setVisible(false);
        particulars->setVisible(false);
        side->setVisible(false);
        // Nothing to merge by hand here: the tab goes with its groups.
        ribbon->tabButton(ribbon->indexOf(merge))->setVisible(false);
    }
    common->refresh();
}

// Tells three cases apart: a value to show, an empty value for a catalogue name the property has
// nothing for, and none for a name outside the catalogue.
std::optional<TNewWordValue> TNewWordForm::fieldValue(const QString& name) const
{
    if (IsDesigning) {
        if (std::optional<TNewWordValue> v = NewWordFieldValue(name, nullptr))
            return v;
        // A kind without a value still shows where it is while designing.
        if (const TFieldEntry* e = NewWordEntry(name))
            return TNewWordValue{NewWordSampleText(*e)};
        return std::nullopt;
    }
    if (std::optional<TNewWordValue> v = NewWordFieldValue(name, &m_property))
        return v;
    // For example, the caption of a picture the property lacks becomes empty text in the finished
    // document, whereas an unknown name still gives nullopt.
    return NewWordEntry(name) ? std::optional<TNewWordValue>(TNewWordValue{}) : std::nullopt;
}

// Replaces the open document. The bytes are parsed into a local body first, so unreadable input
// throws before m_body or the editor has changed, and ImportTemplate can report it with the old
// template still open.
void TNewWordForm::loadDocument(const QByteArray& docx, bool legacy)
{
    QString error;
    std::optional<TDocxBody> body = TDocxBody::fromBytes(docx, &error);
    if (!body)
        throw std::runtime_error(("The document cannot be read: " + error).toStdString());
    // A positive count means older items were rewritten, so the document now differs from its
    // source and counts as modified.
    if (legacy && body->convertLegacy() > 0)
        FMyModified = true;
    // Property pictures and text-box fields are put into the body before the editor is filled from
    // it. While designing, the template keeps its own pictures and fields.
    if (!IsDesigning) {
        body->putImages(m_property.Images);
        body->fillTextBoxFields([this](const QString& n) { return fieldValue(n); });
    }
    m_body = std::move(body);
    // Filling the editor emits contentsChanged, which in design mode sets the flag once the
    // constructor has connected it. Restoring the value keeps a load from counting as an edit, but
    // the actions may have been refreshed meanwhile, so the caller must run updateActions.
    const bool wasModified = FMyModified;
    m_body->load(*Editor->document(), [this](const QString& n) { return fieldValue(n); }, IsDesigning);
    FMyModified = wasModified;
}

void TNewWordForm::setModified(bool modified)
{
    // contentsChanged arrives with every edit; only the first one after a save gets past this
    // test. Code that changes other state, such as TemplateGUID, must therefore call updateActions
    // itself.
    if (FMyModified == modified)
        return;
    FMyModified = modified;
    updateActions();
}

void TNewWordForm::updateActions()
{
    aSaveTemplate->setEnabled(FMyModified);
    aSaveTemplateAs->setEnabled(FMyModified);
    aSavePDF->setEnabled(!IsTestMode && FMyModified);
    // Test reads the template from the database, not from the editor, so it needs a stored
    // template without unsaved edits as well as a chosen property.
    const bool canTest = IsDesigning && !TemplateGUID.isEmpty() && !FMyModified && m_samplesOpened
                         && cbSelectProperty->currentIndex() >= 0 && !cbSelectProperty->currentData().toString().isEmpty();
    EnableAction(aTest, canTest,
                 FMyModified ? QStringLiteral("Save the template first")
                 : TemplateGUID.isEmpty() ? QStringLiteral("Save the template first")
                                          : QStringLiteral("Select a property first"));
}

// Takes a position in FList. A position out of range or a read-only editor makes it do nothing.
void TNewWordForm::InsertMergeItem(int index)
{
    if (index < 0 || index >= FList.size() || Editor->isReadOnly())
        return;
    const TFieldEntry& entry = FList.at(index);
    QTextCursor c = Editor->textCursor();
    if (entry.FType == ftcGraphic) {
        QTextImageFormat f;
        // addPicture hands the sample's bytes to the body and returns the name by which the image
        // format refers to them.
        f.setName(m_body->addPicture(*Editor->document(), PlaceholderPng(entry)));
        // The size of the sample picture, 300 x 240.
        f.setWidth(300);
        f.setHeight(240);
        // Keeps the merge item's name on the picture, as the image name itself is only the body's
        // reference to the bytes.
        f.setProperty(dpPictureName, entry.FName);
        c.insertImage(f);
    } else {
        const std::optional<TNewWordValue> v = fieldValue(entry.FName);
        InsertDocVariable(c, entry.FName, v.value_or(TNewWordValue{entry.FName}), IsDesigning);
    }
    // textCursor gave a copy, so the position after the inserted item has to be handed back to the
    // editor.
    Editor->setTextCursor(c);
    Editor->setFocus();
    setModified(true);
}

void TNewWordForm::OpenSampleList()
{
    // Filled once per window; a later call keeps the list and the user's choice.
    if (m_samplesOpened)
        return;
    TWaitCursor wait;
    const QList<TSampleProperty> samples = SampleProperties(m_db);
    // Clearing and filling would emit currentIndexChanged several times; the single updateActions
    // at the end replaces those.
    const QSignalBlocker block(cbSelectProperty);
    cbSelectProperty->clear();
    for (const TSampleProperty& s : samples)
        cbSelectProperty->addItem(s.AddressStringLower, s.GUID);
    // Adding the first entry to an empty combo box selects it. Going back to -1 shows the
    // placeholder again and leaves the choice to the user.
    cbSelectProperty->setCurrentIndex(-1);
    m_samplesOpened = true;
    updateActions();
}

// An empty result means failure, with the reason in error; callers must test for it before they
// write anything.
QByteArray TNewWordForm::DocumentBytes(QString* error)
{
    return m_body->save(*Editor->document(), error);
}

void TNewWordForm::SaveTemplate()
{
    // Without a GUID the template has never been stored, so a name is needed; otherwise the known
    // name is kept and nothing is asked.
    if (TemplateGUID.isEmpty()) {
        TempName.clear();
        QString name;
        if (!askTemplateName(this, name))
            return;
        TempName = name.trimmed();
    }
    // A name of blanks only was trimmed to nothing, and counts as giving up the save.
    if (TempName.isEmpty())
        return;
    QString error;
    // Made before the database unit is opened, so a document that cannot be written leaves the
    // stored template untouched.
    const QByteArray docx = DocumentBytes(&error);
    if (docx.isEmpty()) {
        ShowMessageDlg(this, QStringLiteral("The template could not be saved: ") + error, mtError, {mbOK});
        return;
    }
    db::Unit unit(m_db);
    // The returned GUID is kept, so the next save goes to this template without asking for a name.
    TemplateGUID = SaveWordTemplate(unit, TemplateGUID, TempName, docx);
    unit.commit();
    setWindowTitle(TempName);
    // Reached only after the commit; if storing throws, the edits still count as unsaved.
    setModified(false);
    // Needed besides setModified, which returns early when the flag was already clear although the
    // GUID may be new.
    updateActions();
}

void TNewWordForm::SaveTemplateAs()
{
    const QString kept = TemplateGUID;
    // An empty GUID is what makes SaveTemplate ask for a name and store a new template, leaving
    // the present one as it is.
    TemplateGUID.clear();
    SaveTemplate();
    if (TemplateGUID.isEmpty())
        TemplateGUID = kept; // cancelled: still the template it was
    updateActions();
}

void TNewWordForm::ImportTemplate()
{
    if (FMyModified) {
        // Answering No goes on to the file choice; the edits stay in the editor until another file
        // has been loaded.
        const int answer = AskSaveChanges(this, QStringLiteral("Save changes made to the template?"), mtConfirmation);
        if (answer == mrCancel)
            return;
        if (answer == mrYes)
            SaveTemplate();
    }
    const QString path = ChooseOpenFileName(this, QStringLiteral("Import Template"), QString(), importFilter());
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageDlg(this, QStringLiteral("The file cannot be read: ") + file.errorString(), mtError, {mbOK});
        return;
    }
    QByteArray bytes = file.readAll();
    if (DetectDocFormat(bytes) != TDocFormat::Docx) {
        QString error;
        TWaitCursor wait;
        bytes = TemplateAsDocx(bytes, 0, &error);
        // A failed conversion ends here, with the open template still in place.
        if (bytes.isEmpty()) {
            ShowMessageDlg(this, error, mtError, {mbOK});
            return;
        }
    }
    try {
        loadDocument(bytes, true);
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
        return;
    }
    // The import becomes a new template: the next save asks for a name and does not overwrite the
    // template that was open before.
    TemplateGUID.clear();
    setModified(true);
    // If the flag was already set, setModified did nothing, yet Test and its hint also depend on
    // the GUID just cleared.
    updateActions();
}

// Writes a copy to disk only. The modified flag stays as it was, so an exported template still has
// to be saved.
void TNewWordForm::ExportTemplate()
{
    const QString path = ChooseSaveFileName(this, IsDesigning ? QStringLiteral("Export Template") : QStringLiteral("Export Document"),
                                            TempName.isEmpty() ? QStringLiteral("Template") : TempName, docxFilter(),
                                            QStringLiteral("docx"));
    if (path.isEmpty())
        return;
    QString error;
    const QByteArray docx = DocumentBytes(&error);
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed export
    // leaves an existing file of that name intact.
    QSaveFile out(path);
    // The tests run in order: an empty document never opens the file, and a short write never
    // reaches the commit. The message prefers the body's own error and falls back on the file's.
    if (docx.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(docx) != docx.size() || !out.commit()) {
        ShowMessageDlg(this, QStringLiteral("The document could not be written: ") + (error.isEmpty() ? out.errorString() : error),
                       mtError, {mbOK});
    }
}

// Returns true only once the PDF is committed; a cancelled or blank name and a failed print give
// false and store nothing.
bool TNewWordForm::SavePDF()
{
    // A conversion reuses the name of the stored document without asking; otherwise the template's
    // name is proposed.
    QString name = DocumentToConvert;
    if (name.isEmpty()) {
        QString chosen = TempName;
        if (!askStoredDocName(this, StoredDocNames(m_db, HouseGUID), chosen))
            return false;
        name = chosen.trimmed();
    }
    if (name.isEmpty())
        return false;
    QByteArray pdf;
    {
        TWaitCursor wait;
        // The printed bands get their fields from the same source as the text, so both show the
        // same property.
        const DocVariableValue value = [this](const QString& n) { return fieldValue(n); };
        pdf = TemplatePDF(*m_body->printable(*Editor->document()), m_body->bandHtml(true, value), m_body->bandHtml(false, value));
    }
    if (pdf.isEmpty()) {
        ShowMessageDlg(this, QStringLiteral("The PDF could not be made."), mtError, {mbOK});
        return false;
    }
    db::Unit unit(m_db);
    StoreDocument(unit, HouseGUID, name, pdf);
    unit.commit();
    m_pdfStored = true;
    // Outside conversion a stored PDF ends the window. The flag is cleared first because
    // closeEvent, which may be the caller, reads it to see whether the save went through. A
    // conversion leaves the window open and only returns true.
    if (m_mode != Mode::Convert) {
        FMyModified = false;
        done(QDialog::Accepted);
    }
    return true;
}

void TNewWordForm::Test()
{
    // The GUID that OpenSampleList stored with the entry; empty when nothing is chosen.
    const QString house = cbSelectProperty->currentData().toString();
    if (house.isEmpty() || TemplateGUID.isEmpty())
        return;
    // Owned here although it also has this window as parent: it is deleted on return, and Qt then
    // drops it from the parent's children.
    std::unique_ptr<TNewWordForm> test;
    {
        // The wait cursor covers only the construction, which reads and fills the document, and is
        // gone before the window runs.
        TWaitCursor wait;
        test = std::make_unique<TNewWordForm>(this, false, TemplateGUID, house, QString(), true, m_db);
        test->setWindowTitle(cbSelectProperty->currentText());
    }
    RunModal(*test);
}

void TNewWordForm::insertPicture()
{
    const QString path = ChooseOpenFileName(this, QStringLiteral("Insert Picture"), QString(),
                                            QStringLiteral("Pictures (*.png *.jpg *.jpeg)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    // Decoded only to check the file and learn its size; the body receives the original bytes.
    const QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
        ShowMessageDlg(this, QStringLiteral("The file is not a picture."), mtError, {mbOK});
        return;
    }
    QTextImageFormat f;
    f.setName(m_body->addPicture(*Editor->document(), bytes));
    // Shrinks wide pictures to the text width and never enlarges: 1396 pixels gives 0.5 and so 698
    // wide at half the height, while 400 pixels stays at 1.0.
    const double scale = std::min(1.0, double(PageTextWidthPx) / image.width());
    f.setWidth(image.width() * scale);
    f.setHeight(image.height() * scale);
    // The file name without folder and last extension: "front.view.png" gives "front.view".
    f.setProperty(dpPictureName, QFileInfo(path).completeBaseName());
    Editor->textCursor().insertImage(f);
}

void TNewWordForm::insertTable()
{
    Editor->textCursor().insertTable(2, 2, EditorTableFormat());
}

void TNewWordForm::closeEvent(QCloseEvent* event)
{
    // A conversion closes without a question even though its flag has been set since loading.
    if (IsTestMode || !FMyModified || m_mode == Mode::Convert) {
        event->accept();
        return;
    }
    const QString question = IsDesigning ? QStringLiteral("Save changes made to the template?")
                                         : QStringLiteral("Save the generated document as a PDF for the associated property?");
    const int answer = AskSaveChanges(this, question, mtConfirmation);
    if (answer == mrCancel) {
        event->ignore();
        return;
    }
    if (answer == mrYes) {
        if (IsDesigning)
            SaveTemplate();
        else
            SavePDF();
        // A save given up at its name question keeps the window and its changes.
        if (FMyModified) {
            event->ignore();
            return;
        }
    }
    event->accept();
    // An Accepted result set by SavePDF through done() must not be overwritten here.
    if (result() != QDialog::Accepted)
        setResult(m_pdfStored ? QDialog::Accepted : QDialog::Rejected);
}

// QDialog's own reject would hide the window without a closeEvent and drop unsaved changes
// unasked. For the same reason closeEvent must not call its base version, which calls reject and
// would lead back here.
void TNewWordForm::reject()
{
    // Escape goes through the close question.
    close();
}

} // namespace hlm::letters
