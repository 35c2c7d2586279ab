/*
 * Moves paragraph formatting between a text document and a dialog. ParagraphValuesOf reads a block
 * format into TParagraphValues, TParagraphForm shows and edits these, and ApplyParagraphValues
 * writes them to the blocks under a cursor. The values use pixels throughout, and the reduced set
 * of spacing kinds is shared by all three steps. The form itself does not touch the document;
 * applying the result is left to its caller.
 */
#include "shell/common/ParagraphDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QTextCursor>
#include <QTextDocument>

namespace hlm {

namespace {

// The order is that of the captions in the form's alignment list, because positions are turned
// into alignments and back.
const QList<Qt::Alignment>& alignments()
{
    static const QList<Qt::Alignment> list{Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    return list;
}

constexpr double PointsPerPixel = 72.0 / 96.0;

} // namespace

TParagraphValues ParagraphValuesOf(const QTextBlockFormat& f, double indentWidth)
{
    TParagraphValues v;
    // The mask drops vertical flags, which would keep the value from matching an entry in the
    // list; what still does not match reads as left.
    const Qt::Alignment h = f.alignment() & Qt::AlignHorizontal_Mask;
    v.alignment = alignments().contains(h) ? h : Qt::AlignLeft;
    // With a margin of 10 and 2 levels of 40 pixels the left indent is 90.
    v.leftIndent = f.leftMargin() + f.indent() * indentWidth;
    v.rightIndent = f.rightMargin();
    v.firstLine = f.textIndent();
    v.spaceBefore = f.topMargin();
    v.spaceAfter = f.bottomMargin();
    switch (f.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        // Percentages are sorted into steps from the top down: 200 and more is Double, 150 to 199
        // is OneAndHalf, and anything lower, such as 115, is Single.
        v.spacing = f.lineHeight() >= 200 ? TParagraphValues::Spacing::Double
                    : f.lineHeight() >= 150 ? TParagraphValues::Spacing::OneAndHalf
                                            : TParagraphValues::Spacing::Single;
        break;
    case QTextBlockFormat::MinimumHeight:
        v.spacing = TParagraphValues::Spacing::AtLeast;
        v.lineHeight = f.lineHeight();
        break;
    case QTextBlockFormat::FixedHeight:
        v.spacing = TParagraphValues::Spacing::Exactly;
        v.lineHeight = f.lineHeight();
        break;
    // Other line height types keep the defaults, Single with a height of 0.
    default:
        break;
    }
    v.pageBreakBefore = f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
    return v;
}

// The cursor is taken by value, so the caller's own cursor is not replaced. The format is merged:
// properties not set here, such as a background, stay as they are in the paragraphs.
void ApplyParagraphValues(QTextCursor cursor, const TParagraphValues& v)
{
    QTextBlockFormat f;
    f.setAlignment(v.alignment);
    // The levels are already part of leftIndent. Left in place, 2 levels of 40 would be added to
    // an indent of 90 once more and give 170.
    f.setIndent(0);
    f.setLeftMargin(v.leftIndent);
    f.setRightMargin(v.rightIndent);
    f.setTextIndent(v.firstLine);
    f.setTopMargin(v.spaceBefore);
    f.setBottomMargin(v.spaceAfter);
    // 100, 150 and 200 per cent are read back by ParagraphValuesOf as the same three kinds. The
    // last two kinds carry a height in pixels instead.
    switch (v.spacing) {
    case TParagraphValues::Spacing::Single: f.setLineHeight(100, QTextBlockFormat::ProportionalHeight); break;
    case TParagraphValues::Spacing::OneAndHalf: f.setLineHeight(150, QTextBlockFormat::ProportionalHeight); break;
    case TParagraphValues::Spacing::Double: f.setLineHeight(200, QTextBlockFormat::ProportionalHeight); break;
    case TParagraphValues::Spacing::AtLeast: f.setLineHeight(v.lineHeight, QTextBlockFormat::MinimumHeight); break;
    case TParagraphValues::Spacing::Exactly: f.setLineHeight(v.lineHeight, QTextBlockFormat::FixedHeight); break;
    }
    // Auto is written explicitly, since a merge would leave an existing break in place if the
    // property were not set.
    f.setPageBreakPolicy(v.pageBreakBefore ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
    // The edit block makes the change to all selected paragraphs a single undo step.
    cursor.beginEditBlock();
    cursor.mergeBlockFormat(f);
    cursor.endEditBlock();
}

TParagraphForm::TParagraphForm(QWidget* owner, const TParagraphValues& values)
    : TFormatDialog(owner, QStringLiteral("Paragraph"), QStringLiteral("ParagraphForm"))
{
    cbAlignment = addChoice(QStringLiteral("&Alignment"), QStringLiteral("cbAlignment"),
                            {QStringLiteral("Left"), QStringLiteral("Centre"), QStringLiteral("Right"), QStringLiteral("Justified")},
                            int(alignments().indexOf(values.alignment)));
    edLeft = addLength(QStringLiteral("&Left indent"), QStringLiteral("edLeft"), values.leftIndent, 0, 20);
    edRight = addLength(QStringLiteral("&Right indent"), QStringLiteral("edRight"), values.rightIndent, 0, 20);
    edFirstLine = addLength(QStringLiteral("&First line"), QStringLiteral("edFirstLine"), values.firstLine, -20, 20);
    edBefore = addNumber(QStringLiteral("Space &before"), QStringLiteral("edBefore"), values.spaceBefore, PointsPerPixel, 0, 200,
                         QStringLiteral(" pt"), 1);
    edAfter = addNumber(QStringLiteral("Space a&fter"), QStringLiteral("edAfter"), values.spaceAfter, PointsPerPixel, 0, 200,
                        QStringLiteral(" pt"), 1);
    // The captions follow the order of the Spacing enum, which is cast to and from the position.
    cbSpacing = addChoice(QStringLiteral("Line &spacing"), QStringLiteral("cbSpacing"),
                          {QStringLiteral("Single"), QStringLiteral("1.5 lines"), QStringLiteral("Double"),
                           QStringLiteral("At least"), QStringLiteral("Exactly")},
                          int(values.spacing));
    // A paragraph without a height of its own starts at 16 pixels, shown as 12 pt, so there is a
    // usable figure once At least or Exactly is picked.
    edLineHeight = addNumber(QStringLiteral("Hei&ght"), QStringLiteral("edLineHeight"),
                             values.lineHeight > 0 ? values.lineHeight : 16.0, PointsPerPixel, 1, 200,
                             QStringLiteral(" pt"), 1);
    // AtLeast and Exactly are the last two entries of the enum, so one comparison covers both; a
    // new kind without a height must go before them.
    const auto heightUsed = [this] {
        edLineHeight->setEnabled(cbSpacing->currentIndex() >= int(TParagraphValues::Spacing::AtLeast));
    };
    connect(cbSpacing, &QComboBox::currentIndexChanged, this, heightUsed);
    // Connecting does not run the handler, so it is called once for the initial choice.
    heightUsed();
    cbPageBreak = new QCheckBox(QStringLiteral("&Page break before"), this);
    cbPageBreak->setObjectName(QStringLiteral("cbPageBreak"));
    cbPageBreak->setChecked(values.pageBreakBefore);
    form->addRow(QString(), cbPageBreak);
    finish();
}

TParagraphValues TParagraphForm::Values() const
{
    TParagraphValues v;
    // With no entry selected the position is -1, which is outside the list and gives left.
    v.alignment = alignments().value(cbAlignment->currentIndex(), Qt::AlignLeft);
    v.leftIndent = valueOf(edLeft);
    v.rightIndent = valueOf(edRight);
    v.firstLine = valueOf(edFirstLine);
    v.spaceBefore = valueOf(edBefore);
    v.spaceAfter = valueOf(edAfter);
    v.spacing = TParagraphValues::Spacing(cbSpacing->currentIndex());
    // For the other kinds the height stays 0, as ParagraphValuesOf leaves it. The 16 put into the
    // disabled field would otherwise make untouched values compare as changed.
    if (v.spacing == TParagraphValues::Spacing::AtLeast || v.spacing == TParagraphValues::Spacing::Exactly)
        v.lineHeight = valueOf(edLineHeight);
    v.pageBreakBefore = cbPageBreak->isChecked();
    return v;
}

} // namespace hlm
