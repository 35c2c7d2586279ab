/*
 * Reads, edits and applies the list format of paragraphs in a text document. TBulletValues carries
 * the settings between the steps: BulletValuesAt takes them from the cursor, TBulletsForm shows
 * them and returns the choice from Values, and ApplyBulletValues writes them to the selected
 * paragraphs. The table in styles() ties the dialog to Qt's list styles, as the position in the
 * combo box is the position in the table.
 */
#include "shell/common/BulletsDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

namespace hlm {

namespace {

struct TStyleItem {
    QTextListFormat::Style style;
    const char* caption;
};

// The order here is the order of the choices on screen, and both the constructor and Values turn
// an index back into a style through it. Captions are UTF-8.
const QList<TStyleItem>& styles()
{
    static const QList<TStyleItem> list{
        {QTextListFormat::ListStyleUndefined, "None"},   {QTextListFormat::ListDisc, "Bullet \u25CF"},
        {QTextListFormat::ListCircle, "Circle \u25CB"},  {QTextListFormat::ListSquare, "Square \u25A0"},
        {QTextListFormat::ListDecimal, "1, 2, 3"},       {QTextListFormat::ListLowerAlpha, "a, b, c"},
        {QTextListFormat::ListUpperAlpha, "A, B, C"},    {QTextListFormat::ListLowerRoman, "i, ii, iii"},
        {QTextListFormat::ListUpperRoman, "I, II, III"},
    };
    return list;
}

// Qt's style values run downwards: disc is -1, square -3, decimal -4 and upper roman -8. At or
// below decimal therefore means a numbering, while ListStyleUndefined, being 0, does not.
bool numbered(QTextListFormat::Style s)
{
    return s <= QTextListFormat::ListDecimal;
}

// The paragraphs the selection touches, first to last.
QList<QTextBlock> blocksOf(const QTextCursor& c)
{
    QList<QTextBlock> out;
    const QTextDocument* doc = c.document();
    // Without a selection, start and end are the same position, so the result is the one paragraph
    // holding the cursor.
    const QTextBlock last = doc->findBlock(c.selectionEnd());
    for (QTextBlock b = doc->findBlock(c.selectionStart()); b.isValid(); b = b.next()) {
        out << b;
        if (b == last)
            break;
    }
    return out;
}

} // namespace

// Outside a list the defaults of TBulletValues come back, meaning no bullet.
TBulletValues BulletValuesAt(const QTextCursor& cursor)
{
    TBulletValues v;
    if (const QTextList* list = cursor.currentList()) {
        const QTextListFormat f = list->format();
        v.style = f.style();
        v.level = std::max(1, f.indent());
        v.prefix = f.numberPrefix();
        // A suffix that was never set is shown as ".", whereas one deliberately set to empty stays
        // empty.
        v.suffix = f.hasProperty(QTextFormat::ListNumberSuffix) ? f.numberSuffix() : QStringLiteral(".");
    }
    return v;
}

void ApplyBulletValues(QTextCursor cursor, const TBulletValues& v)
{
    // Grouped so that one undo takes back the whole change.
    cursor.beginEditBlock();
    const QList<QTextBlock> blocks = blocksOf(cursor);
    if (v.style == QTextListFormat::ListStyleUndefined) {
        for (const QTextBlock& b : blocks) {
            if (QTextList* list = b.textList()) {
                list->remove(b);
                QTextCursor at(b);
                QTextBlockFormat f = at.blockFormat();
                // Removing a paragraph from a list leaves the list's indent on the paragraph, so
                // without this it would stay indented.
                f.setIndent(0);
                at.setBlockFormat(f);
            }
        }
    } else {
        QTextListFormat f;
        f.setStyle(v.style);
        f.setIndent(std::clamp(v.level, 1, 9));
        // Bullets get no prefix or suffix; these belong to numbers only.
        if (numbered(v.style)) {
            f.setNumberPrefix(v.prefix);
            f.setNumberSuffix(v.suffix);
        }
        QTextList* list = cursor.currentList();
        if (!list) {
            // The first paragraph already in a list lends it; otherwise a new one.
            for (const QTextBlock& b : blocks) {
                if ((list = b.textList()))
                    break;
            }
        }
        if (list) {
            // The format belongs to the list as a whole, so its paragraphs outside the selection
            // change as well.
            list->setFormat(f);
            for (const QTextBlock& b : blocks) {
                // Paragraphs already in the target list stay put; those in another list leave it
                // before they join this one.
                if (b.textList() != list) {
                    if (QTextList* other = b.textList())
                        other->remove(b);
                    list->add(b);
                }
            }
        } else {
            cursor.createList(f);
        }
    }
    cursor.endEditBlock();
}

TBulletsForm::TBulletsForm(QWidget* owner, const TBulletValues& values)
    : TFormatDialog(owner, QStringLiteral("Bullets"), QStringLiteral("BulletsForm"))
{
    QStringList captions;
    int current = 0;
    // A style that is not in the table leaves current at 0, which is "None".
    for (int i = 0; i < styles().size(); ++i) {
        captions << QString::fromUtf8(styles().at(i).caption);
        if (styles().at(i).style == values.style)
            current = i;
    }
    cbStyle = addChoice(QStringLiteral("&Style"), QStringLiteral("cbStyle"), captions, current);
    edLevel = new QSpinBox(this);
    edLevel->setObjectName(QStringLiteral("edLevel"));
    edLevel->setRange(1, 9);
    edLevel->setValue(std::clamp(values.level, 1, 9));
    form->addRow(QStringLiteral("&Level"), edLevel);
    edPrefix = new QLineEdit(values.prefix, this);
    edPrefix->setObjectName(QStringLiteral("edPrefix"));
    edPrefix->setMaxLength(10);
    form->addRow(QStringLiteral("Text &before the number"), edPrefix);
    edSuffix = new QLineEdit(values.suffix, this);
    edSuffix->setObjectName(QStringLiteral("edSuffix"));
    edSuffix->setMaxLength(10);
    form->addRow(QStringLiteral("Text &after the number"), edSuffix);
    // Level applies to any list, the texts only to numberings. For "Circle" the level can be
    // edited while both text boxes are disabled.
    const auto used = [this] {
        const QTextListFormat::Style s = styles().value(cbStyle->currentIndex()).style;
        edLevel->setEnabled(s != QTextListFormat::ListStyleUndefined);
        edPrefix->setEnabled(numbered(s) && s != QTextListFormat::ListStyleUndefined);
        edSuffix->setEnabled(edPrefix->isEnabled());
    };
    connect(cbStyle, &QComboBox::currentIndexChanged, this, used);
    // Called once by hand, since connecting does not run it for the initial choice.
    used();
    finish();
}

TBulletValues TBulletsForm::Values() const
{
    TBulletValues v;
    v.style = styles().value(cbStyle->currentIndex()).style;
    // "None" returns plain defaults, so what is left in the disabled boxes cannot make two "None"
    // results differ.
    if (v.style == QTextListFormat::ListStyleUndefined)
        return v;
    v.level = edLevel->value();
    // For a bullet the texts keep their defaults, an empty prefix and ".", whatever the boxes
    // hold.
    if (numbered(v.style)) {
        v.prefix = edPrefix->text();
        v.suffix = edSuffix->text();
    }
    return v;
}

} // namespace hlm
