#include "letters/StandardToolbarFrm.h"

#include "platform/db/Dataset.h"
#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"
#include "platform/report/LetterLayout.h"
#include "platform/text/LetterDocument.h"
#include "platform/text/SpellChecker.h"
#include "platform/text/SpellHighlighter.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/RibbonIcons.h"
#include "shell/common/HWRichEdit.h"
#include "shell/common/PropertyTextEdit.h"
#include "shell/data/DataModule.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QToolBar>
#include <QVBoxLayout>

namespace hlm::letters {

namespace {
constexpr int HelpContextEditor = 2310;
}

TStandardToolbarSetup TStandardToolbarSetup::FromProgram()
{
    TStandardToolbarSetup s;
    if (HWDataModule) {
        s.UseMetricConv = HWDataModule->AdminSettings.UseMetricConv;
        s.CapitaliseFields = HWDataModule->AdminSettings.CapitaliseFields;
        if (HWDataModule->AdminSettings.DoSpellChecking)
            s.Spell = &HWDataModule->AddictSpell();
        try {
            TDBWithSession session;
            s.PhraseNames = sql::firstColumn(session.db(), QStringLiteral("SELECT PhraseName FROM Phrases ORDER BY PhraseName"));
        } catch (const std::exception&) {
            s.PhraseNames.clear();
        }
    }
    return s;
}

TStandardToolbarForm::TStandardToolbarForm(QWidget* owner, bool rOnly, QTextEdit* wp, TStandardToolbarSetup setup)
    : QDialog(owner), IsReadOnly(rOnly), OrigWP(wp), m_setup(std::move(setup))
{
    setObjectName(QStringLiteral("TStandardToolbarForm"));
    setWindowTitle(QStringLiteral("Editor"));
    setSizeGripEnabled(true);
    resize(760, 560);
    auto* layout = new QVBoxLayout(this);

    StandardLetter = new TPropertyTextEdit(this);
    StandardLetter->setObjectName(QStringLiteral("StandardLetter"));
    StandardLetter->setReadOnly(IsReadOnly);
    StandardLetter->UseMetricConv = m_setup.UseMetricConv;
    StandardLetter->Capitalise = m_setup.CapitaliseFields;
    StandardLetter->PhraseNames = m_setup.PhraseNames;
    StandardLetter->OnInsertEntry = [this](const QString& name) {
        if (!StandardLetter->isReadOnly())
            InsertSymbolOrPhrase(name, StandardLetter);
    };

    ButtonsBar = new QToolBar(QStringLiteral("Buttons Bar"), this);
    cbFontCombo = new QFontComboBox(ButtonsBar);
    cbFontCombo->setToolTip(QStringLiteral("Font"));
    cbFontSize = new QComboBox(ButtonsBar);
    cbFontSize->setToolTip(QStringLiteral("Font Size"));
    for (int size : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        cbFontSize->addItem(QString::number(size));
    cbFontSize->setCurrentText(QStringLiteral("11"));
    ButtonsBar->addWidget(cbFontCombo);
    ButtonsBar->addWidget(cbFontSize);
    QAction* colour = ButtonsBar->addAction(QStringLiteral("Font Colour"));
    connect(colour, &QAction::triggered, this, [this] {
        const QColor c = QColorDialog::getColor(StandardLetter->textColor(), this);
        if (c.isValid())
            StandardLetter->setTextColor(c);
    });
    auto toggle = [this](const QString& caption, const QKeySequence& key, std::function<void(bool)> apply) {
        QAction* a = ButtonsBar->addAction(caption);
        a->setCheckable(true);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, std::move(apply));
        return a;
    };
    QAction* bold = toggle(QStringLiteral("Bold"), QKeySequence(Qt::CTRL | Qt::Key_B),
                           [this](bool on) { StandardLetter->setFontWeight(on ? QFont::Bold : QFont::Normal); });
    QAction* italic = toggle(QStringLiteral("Italic"), QKeySequence(Qt::CTRL | Qt::Key_I),
                             [this](bool on) { StandardLetter->setFontItalic(on); });
    QAction* underline = toggle(QStringLiteral("Underlined"), QKeySequence(Qt::CTRL | Qt::Key_U),
                                [this](bool on) { StandardLetter->setFontUnderline(on); });
    ButtonsBar->addSeparator();
    const QList<std::pair<QString, Qt::Alignment>> aligns{{QStringLiteral("Left"), Qt::AlignLeft},
                                                          {QStringLiteral("Center"), Qt::AlignHCenter},
                                                          {QStringLiteral("Right"), Qt::AlignRight},
                                                          {QStringLiteral("Justified"), Qt::AlignJustify}};
    const QList<QKeySequence> alignKeys{QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::CTRL | Qt::Key_E),
                                        QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence()};
    for (int i = 0; i < aligns.size(); ++i) {
        QAction* a = ButtonsBar->addAction(aligns[i].first);
        a->setShortcut(alignKeys[i]);
        const Qt::Alignment al = aligns[i].second;
        connect(a, &QAction::triggered, this, [this, al] { StandardLetter->setAlignment(al); });
    }
    ButtonsBar->addSeparator();
    auto list = [this](QTextListFormat::Style style) {
        QTextCursor c = StandardLetter->textCursor();
        if (c.currentList()) {
            QTextBlockFormat plain;
            plain.setIndent(0);
            c.currentList()->remove(c.block());
            c.setBlockFormat(plain);
        } else {
            c.createList(style);
        }
    };
    connect(ButtonsBar->addAction(QStringLiteral("Bullets")), &QAction::triggered, this, [list] { list(QTextListFormat::ListDisc); });
    connect(ButtonsBar->addAction(QStringLiteral("Numbers")), &QAction::triggered, this, [list] { list(QTextListFormat::ListDecimal); });
    auto level = [this](int step) {
        QTextCursor c = StandardLetter->textCursor();
        QTextBlockFormat f = c.blockFormat();
        f.setIndent(qMax(0, f.indent() + step));
        c.setBlockFormat(f);
    };
    connect(ButtonsBar->addAction(QStringLiteral("Prior Level")), &QAction::triggered, this, [level] { level(-1); });
    connect(ButtonsBar->addAction(QStringLiteral("Next Level")), &QAction::triggered, this, [level] { level(1); });
    btnShowSymbols = ButtonsBar->addAction(QStringLiteral("Show/Hide Symbols"));
    btnShowSymbols->setCheckable(true);
    connect(btnShowSymbols, &QAction::toggled, this, [this](bool on) {
        QTextOption o = StandardLetter->document()->defaultTextOption();
        o.setFlags(on ? (o.flags() | QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators)
                      : (o.flags() & ~(QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators)));
        StandardLetter->document()->setDefaultTextOption(o);
    });
    ButtonsBar->addSeparator();
    connect(ButtonsBar->addAction(QStringLiteral("Copy")), &QAction::triggered, StandardLetter, &QTextEdit::copy);
    connect(ButtonsBar->addAction(QStringLiteral("Paste")), &QAction::triggered, StandardLetter, &QTextEdit::paste);
    connect(ButtonsBar->addAction(QStringLiteral("Cut")), &QAction::triggered, StandardLetter, &QTextEdit::cut);
    connect(ButtonsBar->addAction(QStringLiteral("Undo")), &QAction::triggered, StandardLetter, &QTextEdit::undo);
    connect(ButtonsBar->addAction(QStringLiteral("Redo")), &QAction::triggered, StandardLetter, &QTextEdit::redo);
    btnThesaurus = ButtonsBar->addAction(QStringLiteral("Thesaurus"));
    connect(btnThesaurus, &QAction::triggered, this, [this] { ShowThesaurus(StandardLetter); });
    connect(cbFontCombo, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        if (cbFontCombo->hasFocus())
            StandardLetter->setFontFamily(f.family());
    });
    connect(cbFontSize, &QComboBox::textActivated, this, [this](const QString& size) {
        StandardLetter->setFontPointSize(size.toDouble());
    });
    // Short faces for the toolbar; the captions stay the tooltips.
    const QHash<QString, QString> faces{{QStringLiteral("Font Colour"), QStringLiteral("A")},
                                        {QStringLiteral("Bold"), QStringLiteral("B")},
                                        {QStringLiteral("Italic"), QStringLiteral("I")},
                                        {QStringLiteral("Underlined"), QStringLiteral("U")},
                                        {QStringLiteral("Left"), QStringLiteral("\u2190")},
                                        {QStringLiteral("Center"), QStringLiteral("\u2194")},
                                        {QStringLiteral("Right"), QStringLiteral("\u2192")},
                                        {QStringLiteral("Justified"), QStringLiteral("\u2261")},
                                        {QStringLiteral("Bullets"), QStringLiteral("\u2022")},
                                        {QStringLiteral("Numbers"), QStringLiteral("1.")},
                                        {QStringLiteral("Prior Level"), QStringLiteral("\u00AB")},
                                        {QStringLiteral("Next Level"), QStringLiteral("\u00BB")},
                                        {QStringLiteral("Show/Hide Symbols"), QStringLiteral("\u00B6")},
                                        {QStringLiteral("Cut"), QStringLiteral("\u2702")},
                                        {QStringLiteral("Redo"), QStringLiteral("\u21B7")},
                                        {QStringLiteral("Thesaurus"), QStringLiteral("Th")}};
    const QHash<QString, QString> icons{{QStringLiteral("Copy"), QStringLiteral("edit-copy")},
                                        {QStringLiteral("Paste"), QStringLiteral("edit-paste")},
                                        {QStringLiteral("Undo"), QStringLiteral("edit-undo")}};
    ButtonsBar->setToolButtonStyle(Qt::ToolButtonFollowStyle);
    cbFontCombo->setMaximumWidth(180);
    for (QAction* a : ButtonsBar->actions()) {
        if (a->isSeparator() || a->text().isEmpty())
            continue;
        const QString caption = a->text();
        a->setToolTip(a->shortcut().isEmpty() ? caption
                                              : caption + QStringLiteral(" (") + a->shortcut().toString(QKeySequence::NativeText) + QLatin1Char(')'));
        if (icons.contains(caption))
            a->setIcon(BuiltInIcon(icons.value(caption)));
        else
            a->setIconText(faces.value(caption, caption));
    }
    layout->addWidget(ButtonsBar);
    layout->addWidget(StandardLetter, 1);

    auto* bottom = new QHBoxLayout;
    auto* phrase = new QPushButton(QStringLiteral("Insert Phrase"), this);
    aInsertPhrase = new QAction(QStringLiteral("Insert Phrase"), this);
    connect(phrase, &QPushButton::clicked, aInsertPhrase, &QAction::trigger);
    connect(aInsertPhrase, &QAction::changed, phrase, [this, phrase] { phrase->setEnabled(aInsertPhrase->isEnabled()); });
    connect(aInsertPhrase, &QAction::triggered, this, [this] {
        QMenu* menu = StandardLetter->createPopupMenu(StandardLetter->viewport()->rect().center());
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(StandardLetter->mapToGlobal(StandardLetter->rect().center()));
    });
    auto* print = new QPushButton(QStringLiteral("Print"), this);
    btnPrint = new QAction(QStringLiteral("Print"), this);
    connect(print, &QPushButton::clicked, btnPrint, &QAction::trigger);
    connect(btnPrint, &QAction::triggered, this, [this] {
        LetterDocument letter = LetterDocument::fromHtml(StandardLetter->document()->toHtml());
        QString error;
        if (!PrintLetter(letter, this, &error) && !error.isEmpty())
            ShowMessageDlg(this, error, mtError, {mbOK});
    });
    auto* help = new QPushButton(QStringLiteral("Help"), this);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(HelpContextEditor); });
    auto* save = new QPushButton(BuiltInIcon(QStringLiteral("document-save")), QStringLiteral("Save"), this);
    save->setObjectName(QStringLiteral("btnSave"));
    aSave = new QAction(QStringLiteral("Save"), this);
    connect(save, &QPushButton::clicked, aSave, &QAction::trigger);
    connect(aSave, &QAction::changed, save, [this, save] {
        save->setEnabled(aSave->isEnabled());
        save->setVisible(aSave->isVisible());
    });
    connect(aSave, &QAction::triggered, this, [this] { aSaveExecute(); });
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    for (QPushButton* b : {phrase, print, help, save, close})
        b->setAutoDefault(false);
    bottom->addWidget(phrase);
    bottom->addWidget(print);
    bottom->addWidget(help);
    bottom->addStretch();
    bottom->addWidget(save);
    bottom->addWidget(close);
    layout->addLayout(bottom);

    ButtonsBar->setVisible(!IsReadOnly);
    if (!IsReadOnly && m_setup.Spell)
        StandardLetter->SetSpellChecker(m_setup.Spell);
    // Save is only for a bound editor; without one the caller takes the text.
    aSave->setVisible(OrigWP != nullptr);
    connect(StandardLetter->document(), &QTextDocument::modificationChanged, this, &TStandardToolbarForm::updateActions);
    connect(StandardLetter, &QTextEdit::cursorPositionChanged, this, &TStandardToolbarForm::followCursor);
    (void)bold;
    (void)italic;
    (void)underline;
    updateActions();
}

TStandardToolbarForm::~TStandardToolbarForm()
{
    if (StandardLetter)
        DetachLiveSpelling(StandardLetter->document());
}

void TStandardToolbarForm::followCursor()
{
    const QTextCharFormat f = StandardLetter->currentCharFormat();
    QSignalBlocker block(cbFontCombo);
    if (!f.fontFamilies().toStringList().isEmpty())
        cbFontCombo->setCurrentFont(QFont(f.fontFamilies().toStringList().first()));
    if (f.fontPointSize() > 0)
        cbFontSize->setCurrentText(QString::number(int(f.fontPointSize())));
}

void TStandardToolbarForm::updateActions()
{
    aInsertPhrase->setEnabled(!IsReadOnly);
    aSave->setEnabled(OrigWP && !IsReadOnly && StandardLetter->document()->isModified());
}

bool TStandardToolbarForm::aSaveExecute()
{
    if (!OrigWP || IsReadOnly)
        return false;
    // One change of the bound editor, which writes it into its record...
    QTextCursor c(OrigWP->document());
    c.beginEditBlock();
    c.select(QTextCursor::Document);
    c.removeSelectedText();
    c.insertFragment(QTextDocumentFragment::fromHtml(StandardLetter->document()->toHtml(), OrigWP->document()));
    c.endEditBlock();
    // ... and the record is posted now, its own checks run.
    if (auto* bound = qobject_cast<TPropertyTextEdit*>(OrigWP)) {
        if (TDataSet* ds = bound->BoundDataSet()) {
            try {
                if (ds->State() != dsBrowse) {
                    if (HWDataModule) {
                        if (!HWDataModule->OptimisticPost(*ds))
                            return false;
                    } else {
                        ds->Post();
                    }
                }
            } catch (const EAbort&) {
                return false;
            } catch (const std::exception& e) {
                ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
                return false;
            }
        }
    }
    StandardLetter->document()->setModified(false);
    updateActions();
    return true;
}

QMenu* ThesaurusMenu(QTextEdit* editor, const TThesaurus& thesaurus, QWidget* parent)
{
    if (!editor || editor->isReadOnly())
        return nullptr;
    QTextCursor word = editor->textCursor();
    if (!word.hasSelection())
        word.select(QTextCursor::WordUnderCursor);
    const QString text = word.selectedText().trimmed();
    if (text.isEmpty())
        return nullptr;
    const QList<TThesaurusMeaning> meanings = thesaurus.Lookup(text);
    if (meanings.isEmpty())
        return nullptr;
    auto* menu = new QMenu(parent);
    for (const TThesaurusMeaning& m : meanings) {
        QMenu* sub = menu->addMenu(m.Definition.isEmpty() ? text : m.Definition);
        for (const QString& synonym : m.Synonyms)
            QObject::connect(sub->addAction(synonym), &QAction::triggered, editor, [editor, word, synonym] {
                QTextCursor c = word;
                c.insertText(synonym);
                editor->setTextCursor(c);
            });
    }
    return menu;
}

void ShowThesaurus(QTextEdit* editor)
{
    QMenu* menu = HWDataModule && editor ? ThesaurusMenu(editor, HWDataModule->AddictThesaurus(), editor) : nullptr;
    if (!menu) {
        QApplication::beep();
        return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(editor->viewport()->mapToGlobal(editor->cursorRect().bottomLeft()));
}

void InstallStandardToolbarEditor()
{
    SetRichTextEditorFactory([](QWidget* owner, bool readOnly, QTextEdit* field) {
        auto form = std::make_unique<TStandardToolbarForm>(owner, readOnly, field);
        RichTextEditorWindow w;
        w.editor = form->StandardLetter;
        w.dialog = std::move(form);
        return w;
    });
}

} // namespace hlm::letters
