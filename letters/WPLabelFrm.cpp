/*
 * Shows and prints address labels, several to a sheet. The widgets hold the state: Sheet() reads
 * the layout from the boxes whenever it is needed and SetSheet() writes one back. A change in a
 * box leads to ColCountChange, which fits the text width to one label and refreshes the preview,
 * and the preview asks for a new painting. While m_defaulting is set these reactions are held
 * back, so code that fills several widgets must set it first and refresh once afterwards. The last
 * settings are stored when the dialog closes.
 */
#include "letters/WPLabelFrm.h"

#include "platform/text/LetterDocument.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/PrinterRunner.h"

#include <QFile>
#include <QComboBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cmath>

namespace hlm::letters {

namespace {

constexpr double TwipsPerInch = 1440.0;
// 72 twips each side of an address line, in the text engine's 96-per-inch units.
constexpr double AddressIndent = 72.0 / TwipsPerInch * 96.0;

} // namespace

// A spin box whose value is in twips while its text is in inches. The range runs from 0 to 99
// inches, or 142560 twips.
TTwipsEdit::TTwipsEdit(QWidget* parent) : QSpinBox(parent)
{
    setRange(0, 99 * 1440);
    setSuffix(QStringLiteral(" in"));
}

QString TTwipsEdit::textFromValue(int twips) const
{
    return QString::number(twips / TwipsPerInch, 'f', 2);
}

int TTwipsEdit::valueFromText(const QString& text) const
{
    QString number = text;
    // The suffix begins with a blank, so it has to be removed before the blanks are; the other way
    // round it would no longer match. "0.75 in" becomes 0.75 and then 1080 twips.
    number.remove(suffix()).remove(QLatin1Char(' '));
    return qRound(number.toDouble() * TwipsPerInch);
}

QValidator::State TTwipsEdit::validate(QString& text, int&) const
{
    QString number = text;
    number.remove(suffix()).remove(QLatin1Char(' '));
    // An empty box or a lone point is a step on the way to a number, so it is let through while
    // typing.
    if (number.isEmpty() || number == QLatin1String("."))
        return QValidator::Intermediate;
    bool ok = false;
    const double inches = number.toDouble(&ok);
    // At most two digits may follow the point, as the box shows no more: "1.25" passes and "1.234"
    // is refused.
    if (!ok || inches < 0 || number.section(QLatin1Char('.'), 1).size() > 2)
        return QValidator::Invalid;
    return inches * TwipsPerInch <= maximum() ? QValidator::Acceptable : QValidator::Invalid;
}

void TTwipsEdit::stepBy(int steps)
{
    if (steps == 0)
        return;
    // Page Up and Down come as ten steps: a whole inch.
    const double inches = qAbs(steps) >= 10 ? steps / 10.0 : steps * 0.01;
    // One hundredth of an inch is 14.4 twips, not a whole number. Each step therefore starts from
    // the rounded hundredth on show, so rounding errors do not add up: 1440 goes to 1454 (1.01)
    // and then to 1469 (1.02). setValue keeps the result inside the range.
    const double now = std::round(value() / TwipsPerInch * 100) / 100;
    setValue(qRound((now + inches) * TwipsPerInch));
}

TWPLabelForm::TWPLabelForm(QWidget* owner, const QString& definitionsFile)
    : QDialog(owner), m_defs(definitionsFile), m_printer(QPrinter::HighResolution)
{
    setObjectName(QStringLiteral("WPLabelForm"));
    setWindowTitle(QStringLiteral("Print Label"));
    // Stays set until the sheet has been filled at the end, because the handlers need widgets that
    // do not exist yet.
    m_defaulting = true;
    Tabs = new QTabWidget(this);
    Tabs->addTab(buildAddressPage(), QStringLiteral("&Address"));
    Tabs->addTab(buildLabelPage(), QStringLiteral("&Label"));
    Preview = new QPrintPreviewWidget(&m_printer, this);
    Preview->setObjectName(QStringLiteral("Preview"));
    Preview->setMinimumSize(300, 400);
    // Reads the text, the sheet and the start position anew for each painting, so the pages built
    // above must exist before the preview asks for one.
    connect(Preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
        PaintLabels(*WPRichText1->document(), Sheet(), StartRow->value(), StartCol->value(), Copies->value(), *printer,
                    true);
    });

    btnPrint = new QPushButton(QStringLiteral("&Print Label"), this);
    btnPrinterSetup = new QPushButton(QStringLiteral("P&rinter Setup"), this);
    btnSelectFont = new QPushButton(QStringLiteral("Select &Font"), this);
    btnClose = new QPushButton(QStringLiteral("&Close"), this);
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintLabel(); });
    connect(btnPrinterSetup, &QPushButton::clicked, this, &TWPLabelForm::printerSetup);
    connect(btnSelectFont, &QPushButton::clicked, this, &TWPLabelForm::selectFont);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnPrinterSetup);
    buttons->addWidget(btnSelectFont);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);

    auto* body = new QHBoxLayout;
    body->addWidget(Tabs, 3);
    body->addWidget(Preview, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(960, 600);

    // The definitions: "current" holds the settings of the last time; without
    // it the printer's paper and offsets give the sheet.
    QString why;
    // After a failed load the file may still be there under its name or may have been set aside.
    // Whether it exists now decides which message is true.
    if (!m_defs.Load(&why))
        ShowMessageDlg(owner,
                       QFile::exists(m_defs.FileName())
                           ? QStringLiteral("The label definitions file \"%1\" could not be read: %2").arg(m_defs.FileName(), why)
                           : DamagedFileMessage(m_defs.FileName(), why),
                       mtWarning, {mbOK});
    fillNames(QString());
    // The printer's sheet is the fallback. Without stored settings it is divided into 2 columns
    // and 5 rows, 10 labels.
    TLabelSheet sheet = SheetFromPrinter(m_printer);
    if (!m_defs.Find(TLabelDefinitions::Current, sheet)) {
        sheet.ColCount = 2;
        sheet.RowCount = 5;
    }
    SetSheet(sheet);
    m_defaulting = false;
    // SetSheet ran with m_defaulting set, so its own refresh was skipped and has to be made here.
    ColCountChange();
    CentreFormOnControl(this, owner);
}

TWPLabelForm::~TWPLabelForm() = default;

QString TWPLabelForm::DamagedFileMessage(const QString& file, const QString& why)
{
    return QStringLiteral("The label definitions file \"%1\" could not be read (%2). It has been kept as \"%1.bad\" "
                          "and a new one is started.")
        .arg(file, why);
}

// Makes an inch box and enters it in m_inches under its name. The name is also the key of the
// sheet's setting, and Sheet() dereferences what setting() returns, so a new box needs a name the
// sheet knows.
TTwipsEdit* TWPLabelForm::inchBox(const QString& name)
{
    auto* box = new TTwipsEdit(this);
    box->setObjectName(name);
    m_inches.insert(name, box);
    connect(box, &QSpinBox::valueChanged, this, &TWPLabelForm::ColCountChange);
    return box;
}

QWidget* TWPLabelForm::buildLabelPage()
{
    auto* page = new QWidget(this);
    auto* defs = new QGroupBox(QStringLiteral("Label Definitions"), page);
    SelectLabelName = new QComboBox(defs);
    SelectLabelName->setObjectName(QStringLiteral("SelectLabelName"));
    // Only a choice by the user sends this signal, so ChooseDefinition can set the combo box's
    // text without being called again.
    connect(SelectLabelName, &QComboBox::textActivated, this, [this](const QString& name) { ChooseDefinition(name); });
    btnSaveAs = new QPushButton(QStringLiteral("&Save As ..."), defs);
    btnDelete = new QPushButton(QStringLiteral("&Delete"), defs);
    connect(btnSaveAs, &QPushButton::clicked, this, [this] {
        QString name;
        if (InputQueryWithDefault(this, QStringLiteral("Label Name"), QStringLiteral("Name"),
                                  SelectLabelName->currentText(), name))
            SaveDefinitionAs(name);
    });
    connect(btnDelete, &QPushButton::clicked, this, &TWPLabelForm::deleteDefinition);
    auto* defsRow = new QHBoxLayout(defs);
    defsRow->addWidget(SelectLabelName, 1);
    defsRow->addWidget(btnSaveAs);
    defsRow->addWidget(btnDelete);

    auto* sheet = new QGroupBox(QStringLiteral("Sheet"), page);
    auto* grid = new QGridLayout(sheet);
    ColCount = new QSpinBox(sheet);
    ColCount->setObjectName(QStringLiteral("ColCount"));
    ColCount->setRange(1, 20);
    RowCount = new QSpinBox(sheet);
    RowCount->setObjectName(QStringLiteral("RowCount"));
    RowCount->setRange(1, 50);
    connect(ColCount, &QSpinBox::valueChanged, this, &TWPLabelForm::ColCountChange);
    connect(RowCount, &QSpinBox::valueChanged, this, &TWPLabelForm::ColCountChange);
    int row = 0;
    // Adds one captioned row, with a second box for pairs such as top and bottom. The caption's
    // mnemonic leads to the left box.
    auto put = [&](const QString& caption, QWidget* left, QWidget* right = nullptr) {
        auto* label = new QLabel(caption, sheet);
        label->setBuddy(left);
        grid->addWidget(label, row, 0);
        grid->addWidget(left, row, 1);
        if (right)
            grid->addWidget(right, row, 2);
        ++row;
    };
    put(QStringLiteral("Sheet &Width"), inchBox(QStringLiteral("PageWidth")));
    put(QStringLiteral("Sheet &Height"), inchBox(QStringLiteral("PageHeight")));
    put(QStringLiteral("C&olumns"), ColCount);
    put(QStringLiteral("&Rows"), RowCount);
    put(QStringLiteral("&Margins (top, bottom)"), inchBox(QStringLiteral("TopMargin")), inchBox(QStringLiteral("BottomMargin")));
    put(QStringLiteral("Margins (left, ri&ght)"), inchBox(QStringLiteral("LeftMargin")), inchBox(QStringLiteral("RightMargin")));
    auto* gaps = new QLabel(QStringLiteral("Gaps between labels"), sheet);
    grid->addWidget(gaps, row++, 0, 1, 3);
    put(QStringLiteral("Hori&zontal:"), inchBox(QStringLiteral("HorzMargin")));
    put(QStringLiteral("&Vertical:"), inchBox(QStringLiteral("VertMargin")));
    // row now stands one past the last line, so the spare height collects below the boxes.
    grid->setRowStretch(row, 1);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(defs);
    layout->addWidget(sheet, 1);
    return page;
}

QWidget* TWPLabelForm::buildAddressPage()
{
    auto* page = new QWidget(this);
    WPRichText1 = new QTextEdit(page);
    WPRichText1->setObjectName(QStringLiteral("WPRichText1"));
    // With this mode the width set in ColCountChange counts as pixels.
    WPRichText1->setLineWrapMode(QTextEdit::FixedPixelWidth);
    connect(WPRichText1->document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_defaulting)
            Preview->updatePreview();
    });
    auto spin = [&](const QString& name, int max) {
        auto* box = new QSpinBox(page);
        box->setObjectName(name);
        box->setRange(1, max);
        box->setValue(1);
        connect(box, &QSpinBox::valueChanged, this, &TWPLabelForm::ColCountChange);
        return box;
    };
    // The limits match the ranges of RowCount and ColCount on the label page.
    StartRow = spin(QStringLiteral("StartRow"), 50);
    StartCol = spin(QStringLiteral("StartCol"), 20);
    Copies = spin(QStringLiteral("Copies"), 999);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Start R&ow"), StartRow);
    form->addRow(QStringLiteral("Start Col&umn"), StartCol);
    form->addRow(QStringLiteral("Cop&ies"), Copies);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(WPRichText1, 1);
    layout->addLayout(form);
    return page;
}

TLabelSheet TWPLabelForm::Sheet() const
{
    TLabelSheet sheet;
    for (auto it = m_inches.begin(); it != m_inches.end(); ++it)
        *sheet.setting(it.key()) = it.value()->value();
    sheet.ColCount = ColCount->value();
    sheet.RowCount = RowCount->value();
    return sheet;
}

void TWPLabelForm::SetSheet(const TLabelSheet& sheet)
{
    // The earlier state is put back rather than cleared, so a call from the constructor stays
    // silent. Holding the signals back also keeps the preview from painting a mix of old and new
    // sizes; one refresh follows at the end.
    const bool was = m_defaulting;
    m_defaulting = true;
    for (auto it = m_inches.begin(); it != m_inches.end(); ++it)
        it.value()->setValue(sheet.value(it.key()));
    ColCount->setValue(sheet.ColCount);
    RowCount->setValue(sheet.RowCount);
    m_defaulting = was;
    ColCountChange();
}

void TWPLabelForm::ColCountChange()
{
    if (m_defaulting)
        return;
    // The label text is as wide as one label.
    const TLabelSheet sheet = Sheet();
    // A label 5760 twips wide is 4 inches, or 384 pixels at 96 per inch. The lower limit of 40
    // keeps the text usable when margins and gaps leave little or no width.
    const double width = sheet.LabelSize().width() / TwipsPerInch * WPRichText1->logicalDpiX();
    WPRichText1->setLineWrapColumnOrWidth(qMax(40, int(width)));
    Preview->updatePreview();
}

// Passes on the result of PaintLabels, of which PrintLabel takes anything above 0 as success.
int TWPLabelForm::PaintSheet(QPagedPaintDevice& device) const
{
    return PaintLabels(*WPRichText1->document(), Sheet(), StartRow->value(), StartCol->value(), Copies->value(), device);
}

// Fills the label from the selected part of the letter or, without a selection, from the address
// lines found in it. m_defaulting holds back a preview refresh for each inserted line.
void TWPLabelForm::LoadAddress(const QTextDocument& letter, const QString& selectionHtml)
{
    m_defaulting = true;
    QTextDocument* label = WPRichText1->document();
    label->clear();
    if (!selectionHtml.isEmpty()) {
        SetDocumentHtml(*label, selectionHtml);
    } else {
        QTextCursor cursor(label);
        QTextBlockFormat format;
        format.setLeftMargin(AddressIndent);
        format.setRightMargin(AddressIndent);
        const QStringList lines = LetterAddressLines(letter);
        for (int i = 0; i < lines.size(); ++i) {
            // The cleared document already has one block, so a new one is needed only from the
            // second line on; three lines make three blocks.
            if (i > 0)
                cursor.insertBlock();
            cursor.setBlockFormat(format);
            cursor.insertText(lines[i]);
        }
    }
    QTextCursor all(label);
    all.select(QTextCursor::Document);
    QTextCharFormat font;
    font.setFontFamilies({QStringLiteral("Arial")});
    font.setFontPointSize(11);
    // Merging sets just the family and size, so bold or italic from a selection survives.
    all.mergeCharFormat(font);
    m_defaulting = false;
    ColCountChange();
}

bool TWPLabelForm::ChooseDefinition(const QString& name)
{
    // Starts from the present sheet and lets Find fill it; an unknown name returns before a widget
    // is touched.
    TLabelSheet sheet = Sheet();
    if (!m_defs.Find(name, sheet))
        return false;
    SelectLabelName->setCurrentText(name);
    SetSheet(sheet);
    return true;
}

void TWPLabelForm::SaveDefinitionAs(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    // The definition goes into m_defs here; keepCurrent calls Save for the file when the dialog
    // closes.
    m_defs.Put(trimmed, Sheet());
    fillNames(trimmed);
}

void TWPLabelForm::fillNames(const QString& choose)
{
    SelectLabelName->clear();
    SelectLabelName->addItems(m_defs.Names());
    // A name that is not in the list gives -1, which leaves the box without a choice.
    SelectLabelName->setCurrentIndex(SelectLabelName->findText(choose));
}

void TWPLabelForm::deleteDefinition()
{
    const QString name = SelectLabelName->currentText();
    if (name.isEmpty() || !m_defs.Names().contains(name))
        return;
    if (ShowMessageDlg(this, QStringLiteral("Delete label definition \"") + name + QStringLiteral("\""), mtConfirmation,
                       {mbYes, mbNo}, 0, {QStringLiteral("Delete"), QStringLiteral("Don't Delete")})
        != mrYes)
        return;
    // Only the definition goes; the boxes keep its measurements.
    m_defs.Remove(name);
    fillNames(QString());
}

bool TWPLabelForm::PrintLabel()
{
    // A printer of its own, apart from m_printer, so the choice made here does not alter the
    // preview's paper.
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Label"));
    if (!PrinterRunner::current().choose(printer, this))
        return false;
    if (PaintSheet(printer) > 0)
        return true;
    ShowMessageDlg(this, QStringLiteral("The label could not be printed on the printer '%1'.").arg(printer.printerName()),
                   mtError, {mbOK});
    return false;
}

void TWPLabelForm::printerSetup()
{
    if (!PrinterRunner::current().choose(m_printer, this))
        return;
    TLabelSheet sheet = Sheet();
    const TLabelSheet paper = SheetFromPrinter(m_printer);
    // Only the paper size is taken over from the printer; margins, gaps, columns and rows stay as
    // entered.
    sheet.PageWidth = paper.PageWidth;
    sheet.PageHeight = paper.PageHeight;
    SetSheet(sheet);
}

void TWPLabelForm::selectFont()
{
    // Without a selection the new font would apply only to text typed next, so the whole label is
    // selected first.
    if (!WPRichText1->textCursor().hasSelection())
        WPRichText1->selectAll();
    QFontDialog dialog(WPRichText1->currentFont(), this);
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    QTextCharFormat format;
    format.setFont(dialog.selectedFont());
    WPRichText1->mergeCurrentCharFormat(format);
}

void TWPLabelForm::keepCurrent()
{
    // Stores the settings once per dialog. The flag is set before saving, so a failed save is
    // reported a single time.
    if (m_kept)
        return;
    m_kept = true;
    m_defs.Put(TLabelDefinitions::Current, Sheet());
    QString error;
    if (!m_defs.Save(&error))
        ShowMessageDlg(this,
                       QStringLiteral("The label definitions could not be saved to \"%1\": %2").arg(m_defs.FileName(), error),
                       mtWarning, {mbOK});
}

// Accepting, rejecting and closing the visible dialog all end here, which makes it the one place
// to store the settings. They are stored first, so a warning still appears over the open dialog.
void TWPLabelForm::done(int result)
{
    keepCurrent();
    QDialog::done(result);
}

} // namespace hlm::letters
