/*
 * Builds a toolbar that formats the text of one QTextEdit, and keeps its own controls in line with
 * that text. User actions go from the buttons and boxes to m_editor; in the other direction,
 * followCursor reads the format at the cursor back into the controls. The two directions must not
 * feed each other, which is why the controls react to signals of user input or are blocked while
 * they are updated. The editor has to exist before the bar, since the constructor connects to it.
 */
#include "letters/FormatBar.h"

#include "letters/StandardToolbarFrm.h"
#include "platform/widgets/RibbonIcons.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>

namespace hlm::letters {

TFormatBar::TFormatBar(QTextEdit* editor, QWidget* parent) : QToolBar(parent), m_editor(editor)
{
    cbFontCombo = new QFontComboBox(this);
    cbFontCombo->setToolTip(QStringLiteral("Font"));
    cbFontSize = new QComboBox(this);
    cbFontSize->setToolTip(QStringLiteral("Font Size"));
    for (int size : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        cbFontSize->addItem(QString::number(size));
    cbFontSize->setCurrentText(QStringLiteral("11"));
    addWidget(cbFontCombo);
    addWidget(cbFontSize);
    QAction* colour = addAction(QStringLiteral("Font Colour"));
    connect(colour, &QAction::triggered, this, [this] {
        // A cancelled dialog returns an invalid colour, and the text then keeps the one it has.
        const QColor c = QColorDialog::getColor(m_editor->textColor(), this);
        if (c.isValid())
            m_editor->setTextColor(c);
    });
    // Makes a checkable button whose new state is passed to apply. It listens to triggered, which
    // setChecked does not emit, so ticking a button from followCursor does not format the text.
    // The returned actions are kept in members because followCursor needs them later.
    auto toggle = [this](const QString& caption, const QKeySequence& key, std::function<void(bool)> apply) {
        QAction* a = addAction(caption);
        a->setCheckable(true);
        a->setShortcut(key);
        connect(a, &QAction::triggered, this, std::move(apply));
        return a;
    };
    bold = toggle(QStringLiteral("Bold"), QKeySequence(Qt::CTRL | Qt::Key_B),
                           [this](bool on) { m_editor->setFontWeight(on ? QFont::Bold : QFont::Normal); });
    italic = toggle(QStringLiteral("Italic"), QKeySequence(Qt::CTRL | Qt::Key_I),
                             [this](bool on) { m_editor->setFontItalic(on); });
    underline = toggle(QStringLiteral("Underlined"), QKeySequence(Qt::CTRL | Qt::Key_U),
                                [this](bool on) { m_editor->setFontUnderline(on); });
    addSeparator();
    const QList<std::pair<QString, Qt::Alignment>> aligns{{QStringLiteral("Left"), Qt::AlignLeft},
                                                          {QStringLiteral("Center"), Qt::AlignHCenter},
                                                          {QStringLiteral("Right"), Qt::AlignRight},
                                                          {QStringLiteral("Justified"), Qt::AlignJustify}};
    // Matched to aligns by index, so both lists need the same length and order. Justified has an
    // empty key sequence and therefore no shortcut.
    const QList<QKeySequence> alignKeys{QKeySequence(Qt::CTRL | Qt::Key_L), QKeySequence(Qt::CTRL | Qt::Key_E),
                                        QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence()};
    for (int i = 0; i < aligns.size(); ++i) {
        QAction* a = addAction(aligns[i].first);
        a->setShortcut(alignKeys[i]);
        const Qt::Alignment al = aligns[i].second;
        connect(a, &QAction::triggered, this, [this, al] { m_editor->setAlignment(al); });
    }
    addSeparator();
    // Switches list formatting for the cursor's paragraph. Inside a list either button takes the
    // paragraph out, whatever the style: Numbers pressed in a bulleted list ends the bullet and
    // does not turn it into a number.
    auto list = [this](QTextListFormat::Style style) {
        QTextCursor c = m_editor->textCursor();
        if (c.currentList()) {
            QTextBlockFormat plain;
            // QTextList::remove leaves the list's indentation on the paragraph, so the indent is
            // set back to 0 to return it to the margin.
            plain.setIndent(0);
            c.currentList()->remove(c.block());
            c.setBlockFormat(plain);
        } else {
            c.createList(style);
        }
    };
    // The helper lambdas are captured by copy, because the local ones are gone once the
    // constructor returns.
    connect(addAction(QStringLiteral("Bullets")), &QAction::triggered, this, [list] { list(QTextListFormat::ListDisc); });
    connect(addAction(QStringLiteral("Numbers")), &QAction::triggered, this, [list] { list(QTextListFormat::ListDecimal); });
    auto level = [this](int step) {
        QTextCursor c = m_editor->textCursor();
        QTextBlockFormat f = c.blockFormat();
        // Starting from the current block format keeps its other properties. The indent stops at
        // 0: Prior Level takes 2 to 1, but at 0 the step to -1 is raised to 0 again.
        f.setIndent(qMax(0, f.indent() + step));
        c.setBlockFormat(f);
    };
    connect(addAction(QStringLiteral("Prior Level")), &QAction::triggered, this, [level] { level(-1); });
    connect(addAction(QStringLiteral("Next Level")), &QAction::triggered, this, [level] { level(1); });
    btnShowSymbols = addAction(QStringLiteral("Show/Hide Symbols"));
    btnShowSymbols->setCheckable(true);
    // The marks are a display option of the document, so the text itself is not changed. Only
    // these two flags are set or cleared and the other options stay. As this is connected to
    // toggled, setting the button from code switches the marks too.
    connect(btnShowSymbols, &QAction::toggled, this, [this](bool on) {
        QTextOption o = m_editor->document()->defaultTextOption();
        o.setFlags(on ? (o.flags() | QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators)
                      : (o.flags() & ~(QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators)));
        m_editor->document()->setDefaultTextOption(o);
    });
    addSeparator();
    connect(addAction(QStringLiteral("Copy")), &QAction::triggered, m_editor, &QTextEdit::copy);
    connect(addAction(QStringLiteral("Paste")), &QAction::triggered, m_editor, &QTextEdit::paste);
    connect(addAction(QStringLiteral("Cut")), &QAction::triggered, m_editor, &QTextEdit::cut);
    connect(addAction(QStringLiteral("Undo")), &QAction::triggered, m_editor, &QTextEdit::undo);
    connect(addAction(QStringLiteral("Redo")), &QAction::triggered, m_editor, &QTextEdit::redo);
    btnThesaurus = addAction(QStringLiteral("Thesaurus"));
    connect(btnThesaurus, &QAction::triggered, this, [this] { ShowThesaurus(m_editor); });
    // A font is applied only while the box has the focus, so a change of its current font made by
    // code does not reach the letter.
    connect(cbFontCombo, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        if (cbFontCombo->hasFocus())
            m_editor->setFontFamily(f.family());
    });
    // textActivated is emitted for a choice by the user, not for setCurrentText, so followCursor
    // can update this box without blocking its signals.
    connect(cbFontSize, &QComboBox::textActivated, this, [this](const QString& size) {
        m_editor->setFontPointSize(size.toDouble());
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
    // Captions found here get a built-in icon, the others a face from the table above. Both tables
    // are looked up by the exact caption, so renaming a button means changing its key as well.
    const QHash<QString, QString> icons{{QStringLiteral("Copy"), QStringLiteral("edit-copy")},
                                        {QStringLiteral("Paste"), QStringLiteral("edit-paste")},
                                        {QStringLiteral("Undo"), QStringLiteral("edit-undo")}};
    setToolButtonStyle(Qt::ToolButtonFollowStyle);
    cbFontCombo->setMaximumWidth(180);
    // Runs after all buttons have been added, as an action added later would miss its tooltip and
    // face. Separators and the two combo boxes, whose actions have no text, are skipped. A
    // shortcut is appended to the caption, as in "Bold (Ctrl+B)"; a caption in neither table is
    // shown in full.
    for (QAction* a : actions()) {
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
    connect(m_editor, &QTextEdit::cursorPositionChanged, this, &TFormatBar::followCursor);
}

// Shows the format at the cursor in the controls without changing the letter. The font box is
// blocked because it may hold the focus at that moment and would then pass its font on to the
// editor.
void TFormatBar::followCursor()
{
    const QTextCharFormat f = m_editor->currentCharFormat();
    const QSignalBlocker block(cbFontCombo);
    const QStringList families = f.fontFamilies().toStringList();
    // A format need not name a font family or a point size; the box concerned then keeps what it
    // showed before.
    if (!families.isEmpty())
        cbFontCombo->setCurrentFont(QFont(families.first()));
    if (f.fontPointSize() > 0)
        cbFontSize->setCurrentText(QString::number(int(f.fontPointSize())));
    const QSignalBlocker b1(bold), b2(italic), b3(underline);
    // Weights above Bold, such as Black, also count as bold, while DemiBold does not.
    bold->setChecked(f.fontWeight() >= QFont::Bold);
    italic->setChecked(f.fontItalic());
    underline->setChecked(f.fontUnderline());
}

} // namespace hlm::letters
