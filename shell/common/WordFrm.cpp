/*
 * Shows a rich text document in an editor under a ribbon and closes with OK when it is to be
 * saved; reading and writing the document are left to the caller. Edits made after the window is
 * shown set IsModified, which together with the read-only flag decides whether saving is offered
 * and whether closing asks first. The ribbon's commands act on the one editor, and those that
 * change text are also collected in m_editing so that read-only mode can disable them together.
 */
#include "shell/common/WordFrm.h"

#include "platform/system/Clock.h"
#include "platform/text/UKFormat.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/PrinterRunner.h"
#include "platform/widgets/Ribbon.h"
#include "platform/widgets/RibbonIcons.h"

#include <QAction>
#include <QFontDialog>
#include <QLabel>
#include <QPrinter>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextTable>
#include <QVBoxLayout>

namespace hlm {

TWordForm::TWordForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("WordForm"));
    setWindowTitle(QStringLiteral("HLM Document Viewer"));
    // The flags are given in full to add a maximize button, which a dialog does not have on every
    // platform; a minimize button is not asked for.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMaximizeButtonHint);
    RichEdit = new QTextEdit(this);
    RichEdit->setObjectName(QStringLiteral("RichEdit"));
    RichEdit->setAcceptRichText(true);
    m_banner = new QLabel(this);
    m_banner->setObjectName(QStringLiteral("lblReadOnly"));
    m_banner->setWordWrap(true);
    m_banner->setStyleSheet(QStringLiteral("background:#fff4c2; padding:6px;"));
    m_banner->hide();
    // Has to come after RichEdit is made, because it connects to the editor's signals, and before
    // the layout, which takes m_ribbon.
    buildRibbon();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_ribbon);
    layout->addWidget(m_banner);
    layout->addWidget(RichEdit, 1);
    resize(1000, 700);
    updateActions();
}

void TWordForm::buildRibbon()
{
    m_ribbon = new Ribbon(this);
    // Makes a command owned by the window. With an empty icon name the icon is looked up by
    // caption instead. The slot may take the checked state, as the font toggles do, or nothing.
    auto action = [this](const QString& caption, const QString& icon, auto slot) {
        auto* a = new QAction(icon.isEmpty() ? CommandIcon(caption) : BuiltInIcon(icon), caption, this);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    aSave = action(QStringLiteral("Save && Exit"), QStringLiteral("document-save"), [this] {
        // The same condition that enables the action, tested again so that a trigger can never
        // accept an unchanged or read-only document.
        if (IsModified && !m_readOnly)
            accept();
    });
    aSave->setObjectName(QStringLiteral("aSave"));
    QAction* print = action(QStringLiteral("Print"), QStringLiteral("document-print"), [this] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(windowTitle());
        // Nothing is printed when choose() returns false.
        if (PrinterRunner::current().choose(printer, this))
            RichEdit->document()->print(&printer);
    });
    RibbonTab* file = m_ribbon->addTab(QStringLiteral("File"));
    file->addGroup(QStringLiteral("Common"))->addLargeButton(aSave, QStringLiteral("Save & Exit"));
    file->addGroup(QStringLiteral("Print"))->addLargeButton(print);

    RibbonTab* home = m_ribbon->addTab(QStringLiteral("Home"));
    // The same action sits on both tabs, so enabling it once in updateActions covers both buttons.
    home->addGroup(QStringLiteral("Document"))->addLargeButton(aSave, QStringLiteral("Save & Exit"));
    RibbonGroup* clipboard = home->addGroup(QStringLiteral("Clipboard"));
    QAction* undo = action(QStringLiteral("Undo"), QStringLiteral("edit-undo"), [this] { RichEdit->undo(); });
    QAction* cut = action(QStringLiteral("Cut"), QStringLiteral("edit-delete"), [this] { RichEdit->cut(); });
    QAction* copy = action(QStringLiteral("Copy"), QStringLiteral("edit-copy"), [this] { RichEdit->copy(); });
    QAction* paste = action(QStringLiteral("Paste"), QStringLiteral("edit-paste"), [this] { RichEdit->paste(); });
    clipboard->addLargeButton(paste);
    clipboard->addSmallButton(cut);
    clipboard->addSmallButton(copy);
    clipboard->addSmallButton(undo);
    RibbonGroup* font = home->addGroup(QStringLiteral("Font"));
    // Makes a checkable font command. The format holds just the one property that apply sets, so
    // merging it leaves the rest of the selection's formatting alone: Bold over mixed sizes keeps
    // the sizes.
    auto toggle = [&](const QString& caption, const QKeySequence& keys, auto apply) {
        QAction* a = action(caption, QStringLiteral("accessories-text-editor"), [this, apply](bool on) {
            QTextCharFormat format;
            apply(format, on);
            RichEdit->mergeCurrentCharFormat(format);
        });
        a->setCheckable(true);
        a->setShortcut(keys);
        font->addSmallButton(a);
        return a;
    };
    QAction* bold = toggle(QStringLiteral("Bold"), QKeySequence::Bold,
                           [](QTextCharFormat& f, bool on) { f.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    QAction* italic = toggle(QStringLiteral("Italic"), QKeySequence::Italic,
                             [](QTextCharFormat& f, bool on) { f.setFontItalic(on); });
    QAction* underline = toggle(QStringLiteral("Underline"), QKeySequence::Underline,
                                [](QTextCharFormat& f, bool on) { f.setFontUnderline(on); });
    QAction* chooseFont = action(QStringLiteral("Font..."), QStringLiteral("preferences-desktop-theme"), [this] {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, RichEdit->currentFont(), this, QStringLiteral("Font"));
        if (ok) {
            QTextCharFormat format;
            // Unlike the toggles, this fills in the whole font, so family, size, weight and style
            // of the selection are all replaced.
            format.setFont(chosen);
            RichEdit->mergeCurrentCharFormat(format);
        }
    });
    font->addLargeButton(chooseFont, QStringLiteral("Font"));
    // Keeps the three buttons in step with the text at the cursor. setChecked emits toggled but
    // not triggered, so moving the cursor never applies a format.
    connect(RichEdit, &QTextEdit::currentCharFormatChanged, this, [bold, italic, underline](const QTextCharFormat& f) {
        bold->setChecked(f.fontWeight() >= QFont::Bold);
        italic->setChecked(f.fontItalic());
        underline->setChecked(f.fontUnderline());
    });
    RibbonGroup* paragraph = home->addGroup(QStringLiteral("Paragraph"));
    for (const auto& [caption, align] : {std::pair{QStringLiteral("Align Left"), Qt::AlignLeft},
                                         std::pair{QStringLiteral("Center"), Qt::AlignHCenter},
                                         std::pair{QStringLiteral("Align Right"), Qt::AlignRight},
                                         std::pair{QStringLiteral("Justify"), Qt::AlignJustify}}) {
        // The value is copied into a capture of its own, since a structured binding cannot be
        // captured by name in every language standard, and the loop variable is gone when the
        // command runs.
        QAction* a = action(caption, QStringLiteral("text-x-generic"), [this, align = align] {
            RichEdit->setAlignment(align);
        });
        paragraph->addSmallButton(a);
        m_editing << a;
    }
    // Copy, Print and Save are left out: the first two still work on a read-only document, and
    // updateActions looks after Save. A new command that changes the text belongs in this list.
    m_editing << undo << cut << paste << bold << italic << underline << chooseFont;

    RibbonTab* insert = m_ribbon->addTab(QStringLiteral("Insert"));
    RibbonGroup* elements = insert->addGroup(QStringLiteral("Elements"));
    QAction* table = action(QStringLiteral("Table"), QStringLiteral("x-office-spreadsheet"), [this] {
        QTextTableFormat format;
        format.setBorder(0.5);
        format.setCellPadding(3);
        format.setCellSpacing(0);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        // Two rows by three columns, as wide as the page.
        RichEdit->textCursor().insertTable(2, 3, format);
    });
    QAction* pageBreak = action(QStringLiteral("Page Break"), QStringLiteral("document-new"), [this] {
        QTextCursor cursor = RichEdit->textCursor();
        // Starts from the current paragraph's format, so the new paragraph keeps its alignment and
        // indents and adds only the break before it.
        QTextBlockFormat format = cursor.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor.insertBlock(format);
    });
    QAction* date = action(QStringLiteral("Date"), QStringLiteral("x-office-calendar"),
                           [this] { RichEdit->textCursor().insertText(DateToStrUK(ServerDate())); });
    elements->addLargeButton(table);
    elements->addSmallButton(pageBreak);
    elements->addSmallButton(date);
    m_editing << table << pageBreak << date;
    // Opens on Home; File is index 0.
    m_ribbon->setCurrentIndex(1);
}

QString TWordForm::ChangedQuestion()
{
    return QStringLiteral("This document has been changed. Do you want to save the changes?");
}

// There is no way back: the flag and the disabled commands stay for the life of the window. An
// empty reason locks the document without showing the banner.
void TWordForm::SetReadOnly(const QString& reason)
{
    m_readOnly = true;
    RichEdit->setReadOnly(true);
    m_banner->setText(reason);
    m_banner->setVisible(!reason.isEmpty());
    for (QAction* a : m_editing)
        a->setEnabled(false);
    updateActions();
}

void TWordForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Queued, so it runs once control is back in the event loop, after the work of showing the
    // window. A second show before that may queue it twice, which startTracking allows for.
    if (!m_tracking)
        QMetaObject::invokeMethod(this, &TWordForm::startTracking, Qt::QueuedConnection);
}

void TWordForm::startTracking()
{
    // Only now: whatever loading and laying out the document did is no change.
    if (m_tracking)
        return;
    m_tracking = true;
    // Clears whatever was set before tracking began. From here on the flag only goes up: undoing
    // every edit still leaves the document changed.
    IsModified = false;
    connect(RichEdit->document(), &QTextDocument::contentsChanged, this, [this] {
        IsModified = true;
        updateActions();
    });
    updateActions();
}

void TWordForm::updateActions()
{
    aSave->setEnabled(IsModified && !m_readOnly);
}

void TWordForm::reject()
{
    // Escape and the window's close button come through here as well. MayCloseUnsaved is handed
    // accept() as the way to save; when it returns false the rejection is dropped. An unchanged or
    // read-only document closes without a question.
    if (IsModified && !m_readOnly && !MayCloseUnsaved(this, ChangedQuestion(), mtConfirmation, [this] { accept(); }))
        return;
    QDialog::reject();
}

} // namespace hlm
