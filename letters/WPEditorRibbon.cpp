// The letter view's tools: the ribbon of the standard letter editor and the
// header-and-footer window.
#include "letters/WPEditorFrm.h"

#include "letters/WPEditorRules.h"

#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/FileChooser.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/Ribbon.h"
#include "platform/widgets/RibbonIcons.h"
#include "shell/common/LetterTextEdit.h"
#include "shell/common/SymbolDlg.h"
#include "shell/data/DataModule.h"
#include "shell/record/AdminListBar.h"

#include <QAction>
#include <QBuffer>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QVBoxLayout>

namespace hlm::letters {

namespace {

// The header and footer of a letter, each with its page numbers.
class THeaderFooterDialog : public QDialog {
public:
    // The two editors work on copies of the header and footer HTML. Nothing goes back to the
    // letter until HeaderFooterExecute reads them after OK. Both are filled before their cursor
    // signals are connected at the end, so loading the text leaves m_last null.
    THeaderFooterDialog(QWidget* owner, const QString& header, const QString& footer) : QDialog(owner)
    {
        setObjectName(QStringLiteral("HeaderFooterForm"));
        setWindowTitle(QStringLiteral("Header & Footer"));
        edHeader = new TLetterTextEdit(this);
        edHeader->setObjectName(QStringLiteral("edHeader"));
        edFooter = new TLetterTextEdit(this);
        edFooter->setObjectName(QStringLiteral("edFooter"));
        edHeader->setHtml(header);
        edFooter->setHtml(footer);
        auto* layout = new QVBoxLayout(this);
        auto* tools = new QHBoxLayout;
        // Makes a button that inserts a fixed piece of HTML. The click handler keeps its own copy
        // of html because it runs long after this local helper is gone.
        const auto add = [&](const QString& caption, const QString& html) {
            auto* b = new QPushButton(caption, this);
            // Tab focus only: a mouse click on the button does not take the keyboard focus from
            // the editor, so typing can go on after the insertion.
            b->setFocusPolicy(Qt::TabFocus);
            connect(b, &QPushButton::clicked, this, [this, html] {
                // Until a cursor has moved in either editor the footer is the target. textCursor()
                // is a copy, but inserting through it still changes the editor's document, at the
                // cursor and in place of a selection.
                TLetterTextEdit* target = m_last ? m_last : edFooter;
                target->textCursor().insertHtml(html);
            });
            tools->addWidget(b);
        };
        add(QStringLiteral("Page No"), PageNumberHtml());
        add(QStringLiteral("Page Count"), PageCountHtml());
        add(QStringLiteral("Page Group"), PageNumberHtml() + QStringLiteral(" of ") + PageCountHtml());
        tools->addStretch();
        layout->addLayout(tools);
        layout->addWidget(new QLabel(QStringLiteral("Header"), this));
        layout->addWidget(edHeader, 1);
        layout->addWidget(new QLabel(QStringLiteral("Footer"), this));
        layout->addWidget(edFooter, 1);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
        // The editor whose cursor moved last becomes the target of the page number buttons.
        for (TLetterTextEdit* e : {edHeader, edFooter})
            connect(e, &QTextEdit::cursorPositionChanged, this, [this, e] { m_last = e; });
        resize(640, 420);
    }
    // An emptied editor still returns a full HTML skeleton from toHtml(), so blank text has to be
    // turned into a null string here or the letter would keep an empty header. Text of blanks only
    // counts as empty; a picture counts as content even without words.
    static QString htmlOf(TLetterTextEdit* e) { return e->toPlainText().trimmed().isEmpty() && !e->toHtml().contains(QLatin1String("<img")) ? QString() : e->toHtml(); }
    TLetterTextEdit* edHeader;
    TLetterTextEdit* edFooter;

private:
    // Points to edHeader or edFooter, which the dialog owns as child widgets; never deleted
    // through this pointer.
    TLetterTextEdit* m_last = nullptr;
};

} // namespace

// Edits the header and footer of the open letter. A letter that is itself the e-mail header or
// footer has none of its own, so the command does nothing there.
void TWPEditorForm::HeaderFooterExecute()
{
    if (IsHeaderOrFooter(CustType))
        return;
    THeaderFooterDialog dialog(this, m_doc.headerHtml, m_doc.footerHtml);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    // The dialog lives on the stack until the end of this method, so its editors can still be read
    // after it closes. Both texts are stored before the single letterChanged(); Cancel has
    // returned earlier and leaves m_doc as it was.
    m_doc.headerHtml = THeaderFooterDialog::htmlOf(dialog.edHeader);
    m_doc.footerHtml = THeaderFooterDialog::htmlOf(dialog.edFooter);
    letterChanged();
}

// Builds the Home and Format tabs. The local helpers are copied by value into the handlers, since
// the handlers run after this method has returned; capturing a helper by reference in a handler
// would leave it dangling. The order matters in places: the Format menu uses the pageLayout action
// and the borders menu, so it comes after both.
void TWPEditorForm::buildRibbon()
{
    ribbon = new Ribbon(this);
    TLetterTextEdit* wp = WPRichText1;
    // Makes an action owned by the form and runs slot when the user triggers it. Without an icon
    // name the caption itself is the key for CommandIcon, so changing such a caption also changes
    // the icon that is looked up.
    auto action = [this](const QString& caption, auto slot, const QString& icon = {}) {
        auto* a = new QAction(icon.isEmpty() ? CommandIcon(caption) : BuiltInIcon(icon), caption, this);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // Changes character formatting by merging: set fills an empty format, and only the properties
    // it sets reach the selection or the text typed next. Setting bold therefore leaves font, size
    // and colour alone.
    auto format = [wp](const std::function<void(QTextCharFormat&)>& set) {
        QTextCharFormat f;
        set(f);
        wp->mergeCurrentCharFormat(f);
    };
    // Changes paragraph formatting. setBlockFormat replaces the whole format, so set must start
    // from the cursor paragraph's present one; starting from an empty format would lose its
    // margins, indent and alignment.
    auto block = [wp](const std::function<void(QTextBlockFormat&)>& set) {
        QTextCursor c = wp->textCursor();
        QTextBlockFormat f = c.blockFormat();
        set(f);
        c.setBlockFormat(f);
    };

    RibbonTab* home = ribbon->addTab(QStringLiteral("Home"));
    RibbonGroup* clipboard = home->addGroup(QStringLiteral("Clipboard"));
    clipboard->addSmallButton(action(QStringLiteral("Copy"), [wp] { wp->copy(); }, QStringLiteral("edit-copy")));
    clipboard->addSmallButton(action(QStringLiteral("Paste"), [wp] { wp->paste(); }, QStringLiteral("edit-paste")));
    clipboard->addSmallButton(action(QStringLiteral("Cut"), [wp] { wp->cut(); }, QStringLiteral("edit-cut")));

    RibbonGroup* document = home->addGroup(QStringLiteral("Document"));
    aDuplicate = action(QStringLiteral("Duplicate"), [this] { DuplicateExecute(); }, QStringLiteral("edit-copy"));
    aDuplicate->setObjectName(QStringLiteral("aDuplicate"));
    document->addLargeButton(aDuplicate);
    // The doubled ampersand shows as a single one; one alone would mark the next character as a
    // keyboard mnemonic. No icon name is given, so CommandIcon receives the caption with both
    // ampersands.
    aEdHeader = action(QStringLiteral("Header && Footer"), [this] { HeaderFooterExecute(); });
    aEdHeader->setObjectName(QStringLiteral("aEdHeader"));
    QAction* thesaurus = action(QStringLiteral("Thesaurus"), [this, wp] {
        TThesaurusForm form(this, wp, HWDataModule->AddictThesaurus());
        RunModal(form);
    }, QStringLiteral("accessories-dictionary"));
    thesaurus->setObjectName(QStringLiteral("aThesaurus"));
    document->addLargeButton(aEdHeader);
    document->addSmallButton(thesaurus);
    QAction* pageLayout = action(QStringLiteral("Page Layout"), [this] { PageLayoutExecute(); }, QStringLiteral("document-page-setup"));
    pageLayout->setObjectName(QStringLiteral("aPageLayout"));
    document->addSmallButton(pageLayout);

    RibbonGroup* editing = home->addGroup(QStringLiteral("Editing"));
    QAction* undo = action(QStringLiteral("Undo"), [wp] { wp->undo(); }, QStringLiteral("edit-undo"));
    QAction* redo = action(QStringLiteral("Redo"), [wp] { wp->redo(); }, QStringLiteral("edit-redo"));
    // The editor reports when its undo and redo stacks gain or lose steps, and the buttons follow.
    // Those signals come only on a change, so the two buttons are first disabled by hand below.
    connect(wp, &QTextEdit::undoAvailable, undo, &QAction::setEnabled);
    connect(wp, &QTextEdit::redoAvailable, redo, &QAction::setEnabled);
    undo->setEnabled(false);
    redo->setEnabled(false);
    editing->addSmallButton(undo);
    editing->addSmallButton(redo);
    editing->addSmallButton(action(QStringLiteral("Select All"), [wp] { wp->selectAll(); }, QStringLiteral("edit-select-all")));
    aReplace = action(QStringLiteral("Replace"), [this] { ReplaceExecute(); }, QStringLiteral("edit-find-replace"));
    aReplace->setObjectName(QStringLiteral("aReplace"));
    aReplace->setShortcut(QKeySequence::Replace);
    editing->addSmallButton(aReplace);

    RibbonGroup* insert = home->addGroup(QStringLiteral("Insert"));
    insert->addSmallButton(action(QStringLiteral("Image"), [this, wp] {
        const QString path = ChooseOpenFileName(this, QStringLiteral("Image"), QString(),
                                                QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)"));
        if (path.isEmpty())
            return;
        // Auto transform applies the orientation stored in the file, so a photograph taken
        // sideways comes in upright.
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        // read() returns a null image for a damaged or unsupported file; the reader then still
        // holds the reason for the message.
        if (image.isNull()) {
            ShowMessageDlg(this, QStringLiteral("The picture cannot be read: ") + reader.errorString(), mtError, {mbOK});
            return;
        }
        // The picture travels inside the letter, as a data address.
        QByteArray png;
        // The picture is encoded again as PNG whatever its file type was, so the fixed image/png
        // prefix of the address is right for a JPEG or BMP too.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const QString source = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
        // Registers the decoded picture under the same address that the image format names, so the
        // document finds it without decoding the address again.
        wp->document()->addResource(QTextDocument::ImageResource, QUrl(source), image);
        QTextImageFormat f;
        f.setName(source);
        // Wide pictures are shrunk to 600 units and the height follows in proportion: 1200 by 800
        // becomes 600 by 400, while 300 by 200 keeps its size. Only the displayed size changes;
        // the embedded PNG keeps all its pixels.
        f.setWidth(std::min(image.width(), 600));
        f.setHeight(image.height() * f.width() / std::max(1, image.width()));
        wp->textCursor().insertImage(f);
    }, QStringLiteral("insert-image")));
    aMergeField = action(QStringLiteral("Merge Field"), [this] { MergeFieldExecute(); }, QStringLiteral("insert-text"));
    aMergeField->setObjectName(QStringLiteral("aMergeField"));
    insert->addLargeButton(aMergeField);
    insert->addSmallButton(action(QStringLiteral("Hyperlink"), [this, wp] {
        QString address;
        // Cancel and a blank address both end the command without a message.
        if (!InputQueryDlg(this, QStringLiteral("Hyperlink"), QStringLiteral("Enter Hyperlink"), address) || address.trimmed().isEmpty())
            return;
        // insertLink decides whether the address is acceptable; a false result is answered with
        // the warning.
        if (!wp->insertLink(address))
            ShowMessageDlg(this, QStringLiteral("Only web addresses (http or https) can be linked."), mtWarning, {mbOK});
    }, QStringLiteral("insert-link")));
    aTextBox = action(QStringLiteral("Text Box"), [wp] { wp->insertTextBox(); }, QStringLiteral("insert-text-frame"));
    aTextBox->setObjectName(QStringLiteral("aTextBox"));
    insert->addSmallButton(aTextBox);
    insert->addSmallButton(action(QStringLiteral("Symbol"), [this, wp] {
        TSymbolForm form(this);
        // The symbol goes in as plain text, so it takes the formatting at the cursor. OK without a
        // chosen symbol inserts nothing.
        if (RunModal(form) == QDialog::Accepted && !form.Chosen.isEmpty())
            wp->insertPlainText(form.Chosen);
    }, QStringLiteral("accessories-character-map")));
    // Text flows beside a picture on one side only: the document cannot lay
    // it out around both sides, so there is no "Surround".
    auto* wrapMenu = new QMenu(this);
    wrapMenu->setObjectName(QStringLiteral("mnWrap"));
    const QList<QPair<QString, TLetterTextEdit::ImageWrap>> wraps{{QStringLiteral("Auto"), TLetterTextEdit::ImageWrap::Auto},
                                                                  {QStringLiteral("Left"), TLetterTextEdit::ImageWrap::Left},
                                                                  {QStringLiteral("Off"), TLetterTextEdit::ImageWrap::Off},
                                                                  {QStringLiteral("Right"), TLetterTextEdit::ImageWrap::Right}};
    for (const auto& [caption, how] : wraps) {
        QAction* a = wrapMenu->addAction(caption);
        // how = how stores the value itself in the handler, because the wraps list ends with this
        // method.
        connect(a, &QAction::triggered, this, [wp, how = how] { wp->setImageWrap(how); });
        // Only while a picture is at the cursor.
        connect(wrapMenu, &QMenu::aboutToShow, a, [a, wp] { a->setEnabled(!wp->isReadOnly() && !wp->pictureCursor().isNull()); });
    }
    insert->addLargeMenuButton(QStringLiteral("Wrap"), CommandIcon(QStringLiteral("Wrap")), wrapMenu);

    // The formatting tools have a tab of their own, so that no group folds away at 1024 pixels.
    RibbonTab* formatTab = ribbon->addTab(QStringLiteral("Format"));
    RibbonGroup* font = formatTab->addGroup(QStringLiteral("Font"));
    auto* fontName = new QFontComboBox(font);
    fontName->setObjectName(QStringLiteral("cbFontName"));
    fontName->setMaximumWidth(170);
    // This signal also comes when code sets the font, not just when the user does. The handler for
    // currentCharFormatChanged below has to block it for that reason.
    connect(fontName, &QFontComboBox::currentFontChanged, this,
            [format](const QFont& f) { format([&](QTextCharFormat& c) { c.setFontFamilies({f.family()}); }); });
    auto* fontSize = new QComboBox(font);
    fontSize->setObjectName(QStringLiteral("cbFontSize"));
    for (int size = 6; size <= 72; ++size)
        fontSize->addItem(QString::number(size));
    // textActivated comes only from a choice by the user, so showing the size at the cursor does
    // not write it back to the text.
    connect(fontSize, &QComboBox::textActivated, this,
            [format](const QString& t) { format([&](QTextCharFormat& c) { c.setFontPointSize(t.toDouble()); }); });
    font->addWidget(fontName);
    font->addWidget(fontSize);
    // A checkable format button with a shortcut. The triggered signal passes the new checked
    // state, which apply turns into a character format: on sets the property and off sets its
    // plain value, so that the merge can also switch it off.
    auto toggle = [&](const QString& caption, const QKeySequence& keys, std::function<void(QTextCharFormat&, bool)> apply) {
        QAction* a = action(caption, [format, apply](bool on) { format([&](QTextCharFormat& c) { apply(c, on); }); });
        a->setCheckable(true);
        a->setShortcut(keys);
        font->addSmallButton(a);
        return a;
    };
    QAction* bold = toggle(QStringLiteral("Bold"), QKeySequence::Bold,
                           [](QTextCharFormat& f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    QAction* italic = toggle(QStringLiteral("Italic"), QKeySequence::Italic, [](QTextCharFormat& f, bool on) { f.setFontItalic(on); });
    QAction* underline = toggle(QStringLiteral("Underlined"), QKeySequence::Underline,
                                [](QTextCharFormat& f, bool on) { f.setFontUnderline(on); });
    font->addSmallButton(action(QStringLiteral("Text Colour"), [this, format, wp] {
        const QColor c = QColorDialog::getColor(wp->textColor(), this, QStringLiteral("Text Colour"));
        // A cancelled colour dialog returns an invalid colour; the text then keeps the one it has.
        if (c.isValid())
            format([&](QTextCharFormat& f) { f.setForeground(c); });
    }, QStringLiteral("format-text-color")));
    // Colours the background of the whole paragraph through block, not just of the selected
    // characters. The dialog starts at white rather than at the paragraph's present colour.
    font->addSmallButton(action(QStringLiteral("Background Colour"), [this, block, wp] {
        const QColor c = QColorDialog::getColor(Qt::white, this, QStringLiteral("Background Colour"));
        if (c.isValid())
            block([&](QTextBlockFormat& f) { f.setBackground(c); });
    }, QStringLiteral("format-fill-color")));
    // Brings the font tools in line with the text at the cursor. setChecked emits toggled but not
    // triggered, so the three buttons do not format the text in turn.
    connect(wp, &QTextEdit::currentCharFormatChanged, this,
            [bold, italic, underline, fontName, fontSize](const QTextCharFormat& f) {
                // Weights from Bold upwards show as bold; a demi-bold text leaves the button up.
                bold->setChecked(f.fontWeight() >= QFont::Bold);
                italic->setChecked(f.fontItalic());
                underline->setChecked(f.fontUnderline());
                // Without the blockers setCurrentFont would emit currentFontChanged, and merely
                // moving the cursor would write the font family back into the text.
                const QSignalBlocker b1(fontName), b2(fontSize);
                fontName->setCurrentFont(f.font());
                // The size is 0 when the format holds no point size; the box then keeps its last
                // entry. Fractions are dropped for display, so 10.5 shows as 10.
                if (f.fontPointSize() > 0)
                    fontSize->setCurrentText(QString::number(int(f.fontPointSize())));
            });

    RibbonGroup* paragraph = formatTab->addGroup(QStringLiteral("Paragraph"));
    const auto list = [wp](QTextListFormat::Style style) {
        QTextCursor c = wp->textCursor();
        if (QTextList* l = c.currentList(); l && l->format().style() == style) {
            // A second press ends the list.
            QTextBlockFormat f = c.blockFormat();
            l->remove(c.block());
            f.setIndent(0);
            c.setBlockFormat(f);
            return;
        }
        // Reached outside a list or in a list of another style: Numbers pressed on a bulleted
        // paragraph puts it in a new numbered list.
        c.createList(style);
    };
    paragraph->addSmallButton(action(QStringLiteral("Bullets"), [list] { list(QTextListFormat::ListDisc); }, QStringLiteral("format-list-unordered")));
    paragraph->addSmallButton(action(QStringLiteral("Numbers"), [list] { list(QTextListFormat::ListDecimal); }, QStringLiteral("format-list-ordered")));
    paragraph->addSmallButton(action(QStringLiteral("Increase Indent"), [block] { block([](QTextBlockFormat& f) { f.setIndent(f.indent() + 1); }); }, QStringLiteral("format-indent-more")));
    // Indent counts whole levels and stops at 0, so pressing the button on an unindented paragraph
    // changes nothing.
    paragraph->addSmallButton(action(QStringLiteral("Decrease Indent"), [block] { block([](QTextBlockFormat& f) { f.setIndent(std::max(0, f.indent() - 1)); }); }, QStringLiteral("format-indent-less")));
    const QList<QPair<QString, Qt::Alignment>> alignments{{QStringLiteral("Align Left"), Qt::AlignLeft},
                                                          {QStringLiteral("Centre"), Qt::AlignHCenter},
                                                          {QStringLiteral("Align Right"), Qt::AlignRight},
                                                          {QStringLiteral("Justify"), Qt::AlignJustify}};
    for (const auto& [caption, align] : alignments)
        paragraph->addSmallButton(action(caption, [wp, align = align] { wp->setAlignment(align); }));
    auto* borders = new QMenu(this);
    borders->setObjectName(QStringLiteral("mnBorders"));
    const QList<QPair<QString, TLetterTextEdit::BorderSide>> sides{{QStringLiteral("Bottom Border"), TLetterTextEdit::BorderSide::Bottom},
                                                                   {QStringLiteral("Left Border"), TLetterTextEdit::BorderSide::Left},
                                                                   {QStringLiteral("Right Border"), TLetterTextEdit::BorderSide::Right},
                                                                   {QStringLiteral("Top Border"), TLetterTextEdit::BorderSide::Top}};
    for (const auto& [caption, side] : sides) {
        QAction* a = borders->addAction(caption);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [wp, side = side] { wp->toggleParagraphBorder(side); });
        // The ticks are read from the paragraph whenever the menu opens. The tick an action gave
        // itself on the last click does not matter, as it is overwritten here before it is seen
        // again.
        connect(borders, &QMenu::aboutToShow, a, [a, wp, side = side] { a->setChecked(wp->hasParagraphBorder(side)); });
    }
    paragraph->addLargeMenuButton(QStringLiteral("Borders"), CommandIcon(QStringLiteral("Borders")), borders);
    // The Format menu: the paragraph's dialogs and the page's.
    auto* formatMenu = new QMenu(this);
    formatMenu->setObjectName(QStringLiteral("mnFormat"));
    // The same menu object hangs here and under the Borders button, so both places share its
    // actions and their refresh. It was made without a title, so its entry gets the text here.
    formatMenu->addMenu(borders)->setText(QStringLiteral("Borders"));
    formatMenu->addAction(pageLayout);
    aParagraph = formatMenu->addAction(QStringLiteral("Paragraph"), this, [wp] { wp->editParagraph(); });
    aParagraph->setObjectName(QStringLiteral("aParagraph"));
    aTabStops = formatMenu->addAction(QStringLiteral("Tab Stops"), this, [wp] { wp->editTabStops(); });
    aTabStops->setObjectName(QStringLiteral("aTabStops"));
    aBullets = formatMenu->addAction(QStringLiteral("Bullets"), this, [wp] { wp->editBullets(); });
    aBullets->setObjectName(QStringLiteral("aBullets"));
    // This button belongs to the Home tab's Editing group although it is added this late, because
    // its menu needs the borders menu and the page layout action.
    editing->addLargeMenuButton(QStringLiteral("Format"), CommandIcon(QStringLiteral("Format")), formatMenu);

    // Shows or hides the marks for tabs, blanks and paragraph ends. Only the document's display
    // option changes, not its text. The present option is read first so that its other settings
    // survive; off clears all the flags.
    QAction* symbols = action(QStringLiteral("Show/Hide Symbols"), [wp](bool on) {
        QTextOption o = wp->document()->defaultTextOption();
        o.setFlags(on ? QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators | QTextOption::AddSpaceForLineAndParagraphSeparators
                      : QTextOption::Flags());
        wp->document()->setDefaultTextOption(o);
    }, QStringLiteral("format-text-direction-ltr"));
    symbols->setCheckable(true);
    paragraph->addSmallButton(symbols);

    RibbonGroup* table = formatTab->addGroup(QStringLiteral("Table"));
    // Inserts a table of two rows and two columns at the cursor. Its width is a percentage, so it
    // fills the available width and follows a change of the page.
    table->addSmallButton(action(QStringLiteral("Create Table"), [wp] {
        QTextTableFormat f;
        f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        f.setCellPadding(3);
        f.setCellSpacing(0);
        f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        wp->textCursor().insertTable(2, 2, f);
    }, QStringLiteral("insert-table")));
    // Runs work on the table around the cursor, with the cell at the cursor, and does nothing
    // outside a table. The row, column and cell commands rely on this check and use the table
    // pointer without testing it.
    const auto onTable = [wp](const std::function<void(QTextTable*, QTextTableCell, QTextCursor&)>& work) {
        QTextCursor c = wp->textCursor();
        if (QTextTable* t = c.currentTable())
            work(t, t->cellAt(c), c);
    };
    // New rows go below the cursor's cell and new columns to its right: in row 0 the new row gets
    // index 1.
    table->addSmallButton(action(QStringLiteral("Insert Row"), [onTable] { onTable([](QTextTable* t, QTextTableCell cell, QTextCursor&) { t->insertRows(cell.row() + 1, 1); }); }));
    table->addSmallButton(action(QStringLiteral("Insert Column"), [onTable] { onTable([](QTextTable* t, QTextTableCell cell, QTextCursor&) { t->insertColumns(cell.column() + 1, 1); }); }));
    // Qt removes the whole table when its only row is deleted, and likewise for its only column.
    table->addSmallButton(action(QStringLiteral("Delete Row"), [onTable] { onTable([](QTextTable* t, QTextTableCell cell, QTextCursor&) { t->removeRows(cell.row(), 1); }); }));
    table->addSmallButton(action(QStringLiteral("Delete Column"), [onTable] { onTable([](QTextTable* t, QTextTableCell cell, QTextCursor&) { t->removeColumns(cell.column(), 1); }); }));
    // Merging uses the cursor's selection of cells; with just a cursor in one cell Qt leaves the
    // table unchanged.
    table->addSmallButton(action(QStringLiteral("Combine Cells"), [onTable] { onTable([](QTextTable* t, QTextTableCell, QTextCursor& c) { t->mergeCells(c); }); }));
    table->addSmallButton(action(QStringLiteral("Split Cell"), [onTable] {
        onTable([](QTextTable* t, QTextTableCell cell, QTextCursor&) {
            // Only a cell that spans several rows or columns can be split. It goes back to a span
            // of one by one, which frees the other places it covered.
            if (cell.rowSpan() > 1 || cell.columnSpan() > 1)
                t->splitCell(cell.row(), cell.column(), 1, 1);
        });
    }));

    // F2: a hanging indent at the cursor.
    auto* hanging = new QAction(QStringLiteral("Hanging Indent"), this);
    hanging->setShortcut(QKeySequence(Qt::Key_F2));
    connect(hanging, &QAction::triggered, this, [wp, block] {
        // cursorRect is relative to the visible area, so the scroll offset is added to get a
        // position in the document, and the document's margin is taken off because paragraph
        // margins start inside it.
        const qreal x = wp->cursorRect().left() + wp->horizontalScrollBar()->value() - wp->document()->documentMargin();
        block([x](QTextBlockFormat& f) {
            // The left margin moves all lines to x and the negative text indent pulls the first
            // one back. With x at 80 the first line starts at 80 - 80 = 0 and the others at 80. A
            // negative x counts as 0 in both, which keeps the pair balanced.
            f.setLeftMargin(std::max<qreal>(0, x));
            f.setTextIndent(-std::max<qreal>(0, x));
        });
    });
    // This action and Help sit on no ribbon button, so they must be added to the form for their
    // shortcuts to work.
    addAction(hanging);

    auto* help = new QAction(BuiltInIcon(QStringLiteral("help-browser")), QStringLiteral("Help"), this);
    help->setShortcut(QKeySequence(Qt::Key_F1));
    connect(help, &QAction::triggered, this, [] { ShowHelpContext(5121); });
    addAction(help);
}

} // namespace hlm::letters
