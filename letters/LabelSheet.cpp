/*
 * Lays copies of one text out on label stationery and keeps named sheet measurements in an XML
 * file. PaintLabels gets the page, row and column of each copy from LabelPlaces, LabelRect turns
 * row and column into twips, and one scale turns twips into device units. SettingNames ties the
 * measurements to the file: Find and Put walk that list and reach the fields by name.
 * TLabelDefinitions works on a tree in memory, so Load comes before the lookups, and what Put and
 * Remove change reaches the disk only through Save.
 */
#include "letters/LabelSheet.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextDocument>
#include <memory>

namespace hlm::letters {

namespace {

constexpr double TwipsPerInch = 1440.0;

int toTwips(double inches)
{
    return qRound(inches * TwipsPerInch);
}

} // namespace

const QStringList& TLabelSheet::SettingNames()
{
    static const QStringList names{
        QStringLiteral("PageWidth"),    QStringLiteral("PageHeight"),  QStringLiteral("ColCount"),
        QStringLiteral("RowCount"),     QStringLiteral("TopMargin"),   QStringLiteral("LeftMargin"),
        QStringLiteral("RightMargin"),  QStringLiteral("BottomMargin"), QStringLiteral("HorzMargin"),
        QStringLiteral("VertMargin")};
    return names;
}

int* TLabelSheet::setting(const QString& name)
{
    // The name's index in SettingNames picks the field, so both lists must keep the same order and
    // length; a new setting goes into both at the same place.
    int* fields[] = {&PageWidth,  &PageHeight,  &ColCount,     &RowCount,   &TopMargin,
                     &LeftMargin, &RightMargin, &BottomMargin, &HorzMargin, &VertMargin};
    const qsizetype i = SettingNames().indexOf(name);
    return i < 0 ? nullptr : fields[i];
}

int TLabelSheet::value(const QString& name) const
{
    // The cast only lets this share the lookup in setting; nothing is written through the pointer.
    // An unknown name reads as 0.
    const int* v = const_cast<TLabelSheet*>(this)->setting(name);
    return v ? *v : 0;
}

// What is left after the margins and the gaps between labels is shared out equally. The default
// sheet gives 11906 / 2 = 5953 by 16838 / 5 = 3367.6 twips. Counts below 1 are taken as 1, which
// avoids a division by zero, and margins larger than the page give a size of 0 rather than a
// negative one.
QSizeF TLabelSheet::LabelSize() const
{
    const int cols = qMax(1, ColCount);
    const int rows = qMax(1, RowCount);
    const double w = (PageWidth - LeftMargin - RightMargin - (cols - 1) * double(HorzMargin)) / cols;
    const double h = (PageHeight - TopMargin - BottomMargin - (rows - 1) * double(VertMargin)) / rows;
    return QSizeF(qMax(0.0, w), qMax(0.0, h));
}

// Each step is a label plus its gap: on the default sheet row 2, column 1 starts at 5953 across
// and 6735.2 down. Row and column are not checked against the sheet.
QRectF TLabelSheet::LabelRect(int row, int col) const
{
    const QSizeF size = LabelSize();
    return QRectF(LeftMargin + col * (size.width() + HorzMargin), TopMargin + row * (size.height() + VertMargin),
                  size.width(), size.height());
}

TLabelSheet SheetFromPrinter(const QPrinter& printer)
{
    TLabelSheet sheet;
    // paperRect is the whole sheet and pageRect its printable part, so their distance is the
    // margin: a quarter of an inch becomes 360 twips. The counts and gaps keep their defaults.
    const QRectF paper = printer.paperRect(QPrinter::Inch);
    const QRectF page = printer.pageRect(QPrinter::Inch);
    sheet.PageWidth = toTwips(paper.width());
    sheet.PageHeight = toTwips(paper.height());
    sheet.LeftMargin = toTwips(page.left() - paper.left());
    sheet.TopMargin = toTwips(page.top() - paper.top());
    sheet.RightMargin = sheet.LeftMargin;
    sheet.BottomMargin = sheet.TopMargin;
    return sheet;
}

QList<TLabelPlace> LabelPlaces(const TLabelSheet& sheet, int startRow, int startCol, int copies)
{
    const int cols = qMax(1, sheet.ColCount);
    const int rows = qMax(1, sheet.RowCount);
    const int perSheet = cols * rows;
    // Positions are numbered across and then down, on through the sheets. With 2 columns and 5
    // rows, a start at row 2, column 2 is index 3, and the eighth copy has index 10: page 1, row
    // 0, column 0. A start outside the grid is moved to its nearest edge.
    int index = (qBound(1, startRow, rows) - 1) * cols + qBound(1, startCol, cols) - 1;
    QList<TLabelPlace> places;
    for (int i = 0; i < copies; ++i, ++index)
        places.append({index / perSheet, (index % perSheet) / cols, index % cols});
    return places;
}

int PaintLabels(const QTextDocument& label, const TLabelSheet& sheet, int startRow, int startCol, int copies,
                QPagedPaintDevice& device, bool outlines)
{
    const QList<TLabelPlace> places = LabelPlaces(sheet, startRow, startCol, copies);
    if (places.isEmpty())
        return 0;
    // The page must be set before the painter begins, as a device being painted on does not take a
    // new layout for the current page. ExactMatch keeps the custom size from being swapped for a
    // standard one close to it.
    device.setPageLayout(QPageLayout(QPageSize(QSizeF(sheet.PageWidth / TwipsPerInch, sheet.PageHeight / TwipsPerInch),
                                               QPageSize::Inch, QString(), QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    if (auto* printer = dynamic_cast<QPrinter*>(&device))
        printer->setFullPage(true); // the sheet's corner is the origin, whatever the printer's offsets
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    const double scale = device.logicalDpiX() / TwipsPerInch; // device units per twip
    // The layout is changed for this device, so it is done on a copy and the caller's document
    // stays as it was. Setting the paint device makes line breaks follow the device's font
    // metrics, and the width is given in its units.
    std::unique_ptr<QTextDocument> text(label.clone());
    text->documentLayout()->setPaintDevice(&device);
    text->setDocumentMargin(0);
    text->setTextWidth(sheet.LabelSize().width() * scale);
    auto outline = [&] {
        if (!outlines)
            return;
        painter.save();
        // A pen of width 0 is drawn one device pixel wide at any scale.
        painter.setPen(QPen(Qt::lightGray, 0, Qt::DashLine));
        for (int row = 0; row < qMax(1, sheet.RowCount); ++row)
            for (int col = 0; col < qMax(1, sheet.ColCount); ++col) {
                const QRectF r = sheet.LabelRect(row, col);
                painter.drawRect(QRectF(r.left() * scale, r.top() * scale, r.width() * scale, r.height() * scale));
            }
        painter.restore();
    };
    int page = 0;
    outline();
    for (const TLabelPlace& place : places) {
        // Places come in rising page order, so moving forward is enough. Each new sheet gets its
        // outlines before its labels, which are then painted over them.
        while (page < place.page) {
            device.newPage();
            ++page;
            outline();
        }
        const QRectF r = sheet.LabelRect(place.row, place.col);
        const QRectF box(r.left() * scale, r.top() * scale, r.width() * scale, r.height() * scale);
        painter.save();
        painter.translate(box.topLeft());
        // Text longer than the label is cut at its edge instead of running into the next one.
        painter.setClipRect(QRectF(QPointF(0, 0), box.size()));
        text->drawContents(&painter, QRectF(QPointF(0, 0), box.size()));
        painter.restore();
    }
    painter.end();
    return page + 1;
}

// A blank line inside a block ends the address just as an empty paragraph does.
QStringList LetterAddressLines(const QTextDocument& letter)
{
    QStringList lines;
    for (QTextBlock b = letter.begin(); b.isValid(); b = b.next()) {
        // A block may hold line breaks of its own: each is a line of the address.
        const QStringList parts = b.text().split(QChar::LineSeparator);
        for (const QString& part : parts) {
            const QString line = part.trimmed();
            if (line.isEmpty()) {
                if (!lines.isEmpty())
                    return lines;
                continue;
            }
            lines.append(line);
            if (lines.size() == 8)
                return lines;
        }
    }
    return lines;
}

TLabelDefinitions::TLabelDefinitions(QString fileName) : m_file(std::move(fileName)) {}

namespace {

std::optional<XmlTree> emptyTree()
{
    return XmlTree::parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?><LabelDefinitions><Labels/></LabelDefinitions>");
}

} // namespace

bool TLabelDefinitions::Load(QString* error)
{
    // Set first, so that a missing or unreadable file still leaves a tree that Put and Save can
    // work on.
    m_tree = emptyTree();
    QFile file(m_file);
    if (!file.exists())
        return true;
    QString why;
    if (!file.open(QIODevice::ReadOnly)) {
        // Unreadable (rights, say), but not damaged: it stays where it is.
        if (error)
            *error = file.errorString();
        return false;
    }
    std::optional<XmlTree> read = XmlTree::parse(file.readAll(), &why);
    file.close();
    if (read) {
        m_tree = std::move(read);
        if (labels())
            return true;
        m_tree = emptyTree();
        why = QStringLiteral("it holds no label definitions");
    }
    // Kept for whoever can mend it; a new file starts beside it.
    const QString bad = m_file + QStringLiteral(".bad");
    // QFile::rename does not replace an existing file, so an earlier .bad copy has to go first;
    // only the latest is kept.
    QFile::remove(bad);
    QFile::rename(m_file, bad);
    if (error)
        *error = why;
    return false;
}

// Looks under the root and then one level further down. The pointer leads into m_tree and is no
// longer valid once Load or Put replaces the tree.
XmlNode* TLabelDefinitions::labels() const
{
    if (!m_tree)
        return nullptr;
    XmlNode& root = const_cast<XmlTree&>(*m_tree).root();
    if (XmlNode* top = root.child(QStringLiteral("Labels")))
        return top;
    for (const auto& c : root.children)
        if (c->kind == XmlNode::Kind::Element)
            if (XmlNode* found = c->child(QStringLiteral("Labels")))
                return found;
    return nullptr;
}

// Names must match exactly, case included, and the first of several equal ones is taken.
XmlNode* TLabelDefinitions::def(const QString& name) const
{
    XmlNode* top = labels();
    if (!top)
        return nullptr;
    for (const auto& c : top->children)
        if (c->is(QStringLiteral("Def")) && c->attribute(QStringLiteral("Name")) == name)
            return c.get();
    return nullptr;
}

QStringList TLabelDefinitions::Names() const
{
    QStringList names;
    if (XmlNode* top = labels())
        for (const auto& c : top->children)
            if (c->is(QStringLiteral("Def")))
                names.append(c->attribute(QStringLiteral("Name")));
    return names;
}

bool TLabelDefinitions::Find(const QString& name, TLabelSheet& sheet) const
{
    const XmlNode* d = def(name);
    if (!d)
        return false;
    for (const QString& setting : TLabelSheet::SettingNames()) {
        const XmlNode* e = d->child(setting);
        bool ok = false;
        const int v = e ? e->textContent().trimmed().toInt(&ok) : 0;
        if (ok)
            *sheet.setting(setting) = v;
    }
    return true;
}

void TLabelDefinitions::Put(const QString& name, const TLabelSheet& sheet)
{
    // Ensures labels() is not null below, also when Load was never called.
    if (!m_tree || !labels())
        m_tree = emptyTree();
    XmlNode* d = def(name);
    if (!d)
        d = labels()->append(XmlNode::element(QStringLiteral("Def"), {{QStringLiteral("Name"), name}}));
    for (const QString& setting : TLabelSheet::SettingNames()) {
        XmlNode* e = d->child(setting);
        if (!e)
            e = d->append(XmlNode::element(setting));
        // The old number is removed first, or the new one would be added to its text.
        e->children.clear();
        e->append(XmlNode::textNode(QString::number(sheet.value(setting))));
    }
}

bool TLabelDefinitions::Remove(const QString& name)
{
    XmlNode* d = def(name);
    if (!d)
        return false;
    d->parent->takeChild(d->indexInParent());
    return true;
}

bool TLabelDefinitions::Save(QString* error) const
{
    // QSaveFile writes to a temporary file that replaces the real one only on commit, so a short
    // write or a failed commit leaves the old definitions in place.
    QSaveFile out(m_file);
    const QByteArray bytes = m_tree ? m_tree->toBytes() : QByteArray();
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit())
        return true;
    if (error)
        *error = out.errorString();
    return false;
}

} // namespace hlm::letters
