/*
 * Fills a report's bands from its datasets and lays them out page by page. feed() turns one master
 * row into filled instances on a queue; NextPage() takes them from the front, calls feed() when
 * the queue is empty, and places, splits or holds back each one. The title, page header and page
 * footer skip the queue and are built for the page being made. Pagers on one report share its
 * datasets, so each keeps its own row number and returns to it before reading. Texts are measured
 * in millimetres here, so that drawing needs no further layout.
 */
#include "platform/report/Report.h"

#include "platform/system/Clock.h"
#include "platform/db/Dataset.h"
#include "platform/text/UKFormat.h"

#include <QFont>
#include <QFontMetricsF>
#include <QTextLayout>
#include <deque>

namespace hlm::report {

namespace {

// Text is measured on a 1,200 dpi image, fine enough that what fits here fits
// on every device the page is drawn on.
constexpr double MeasureDpi = 1200;

// One shared pixel is enough, since only the image's resolution matters to the font metrics: 1200
// / 0.0254 rounds to 47,244 dots per metre.
const QImage& measureDevice()
{
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        const int dpm = int(MeasureDpi / 0.0254 + 0.5);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return image;
}

constexpr double pxToMM(double px) { return px * 25.4 / MeasureDpi; }

double lineHeightMM(const TFontSpec& spec)
{
    return pxToMM(QFontMetricsF(FontOf(spec), &measureDevice()).lineSpacing());
}

// The text cut with an ellipsis where it would run past its width.
QString elided(const QString& text, const TFontSpec& spec, double widthMM)
{
    // A text with line breaks is left whole, because eliding treats its input as a single line.
    if (text.isEmpty() || text.contains(QLatin1Char('\n')))
        return text;
    const QFontMetricsF fm(FontOf(spec), &measureDevice());
    return fm.elidedText(text, Qt::ElideRight, widthMM * MeasureDpi / 25.4);
}

// The text broken into lines that fit the width, at word boundaries where it can.
QStringList wrapLines(const QString& text, const TFontSpec& spec, double widthMM)
{
    QStringList lines;
    const QFont font = FontOf(spec);
    const double width = widthMM * MeasureDpi / 25.4;
    QString normal = text;
    // "\r\n" is replaced before a lone "\r"; the other way round, one Windows line break would
    // become two.
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString& paragraph : normal.split(QLatin1Char('\n'))) {
        // An empty paragraph is kept as a blank line, so blank lines inside a memo survive.
        if (paragraph.isEmpty()) {
            lines.append(QString());
            continue;
        }
        QTextLayout layout(paragraph, font, const_cast<QImage*>(&measureDevice()));
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // Trimming drops the space left at a wrap, and with it any indent at the start of a
            // line.
            lines.append(paragraph.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
    }
    // Blank lines at the end would only make the band taller. A text of nothing but line breaks
    // gives an empty list.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Counts and sums over the rows of one group or of the whole report.
struct Totals {
    qint64 count = 0;
    QHash<QString, Money> money;
    QHash<QString, double> number;
    QHash<QString, bool> isMoney;

    void add(TDataSet& ds, const QStringList& fields)
    {
        // The row is counted before its fields are looked at, so null or unknown fields still
        // leave it in the count.
        ++count;
        for (const QString& name : fields) {
            const TField* f = ds.FindField(name);
            if (!f || f->IsNull())
                continue;
            // Money is summed as Money, apart from the other numbers, so that it does not pass
            // through floating point.
            if (f->DataType() == ftMoney) {
                money[name] += f->AsMoney();
                isMoney[name] = true;
            } else {
                number[name] += f->AsFloat();
            }
        }
    }
    QVariant value(const TReportComponent& c) const
    {
        if (c.calc == CalcKind::Count)
            return count;
        // A field is known as money only after its first non-null value; before that its sum is
        // the plain number 0, which the display format then shapes.
        if (isMoney.value(c.field))
            return QVariant::fromValue(money.value(c.field));
        return number.value(c.field);
    }
};

// One group field with its bands and state. It is open from the row that queues its header to the
// row that queues its footer, and its totals cover just those rows.
struct Group {
    const TReportBand* header = nullptr;
    const TReportBand* footer = nullptr;
    QString field;
    bool open = false;
    Totals totals;
};

// A band filled for one row, its items placed from the band's top.
struct Instance {
    QList<TDrawnItem> items;
    double height = 0;
    struct Memo {
        int item;
        QStringList lines;
        double lineHeight;
    };
    QList<Memo> memos;
    bool inColumns = false; // a master detail band of a layout in columns
};

} // namespace

// Null gives an empty text. A format name not handled here falls through to the value's own text,
// or to the UK money format for Money.
QString FormatValue(const QVariant& v, const QString& format)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (format == QLatin1String("currency0") || format == QLatin1String("currency2")) {
        const Money m = v.userType() == qMetaTypeId<Money>() ? v.value<Money>() : Money::fromVariant(v);
        return FormatMoneyUK(m, format == QLatin1String("currency0") ? 0 : 2);
    }
    if (format == QLatin1String("integer")) {
        const qint64 n = qRound64(v.toDouble());
        // The sign is taken off so that only digits are counted: for -1234567 commas go in at 4
        // and then 1, giving "1,234,567", and the minus is put back in front.
        QString digits = QString::number(n < 0 ? -n : n);
        for (int i = digits.size() - 3; i > 0; i -= 3)
            digits.insert(i, QLatin1Char(','));
        return n < 0 ? QLatin1Char('-') + digits : digits;
    }
    if (format == QLatin1String("date"))
        return DateToStrUK(VariantToDate(v));
    if (format == QLatin1String("datetime"))
        return DateTimeToStrUK(VariantToDateTime(v));
    if (v.userType() == qMetaTypeId<Money>())
        return FormatMoneyUK(v.value<Money>());
    return v.toString();
}

QString FormatFieldValue(const TField& field, const QString& format)
{
    if (format.isEmpty() || format == QLatin1String("check"))
        return field.DisplayText();
    return FormatValue(field.AsVariant(), format);
}

// The band pointers here and in the groups point into the report's own template. Its bands must
// not be replaced or rearranged while a pager is alive.
struct TReportPager::State {
    TReport& report;
    TReportTemplate& layout;
    QRectF body;
    QSizeF paper;
    QDateTime printed;
    const TReportBand* title = nullptr;
    const TReportBand* pageHeader = nullptr;
    const TReportBand* pageFooter = nullptr;
    const TReportBand* summary = nullptr;
    QList<const TReportBand*> masterDetails; // in layout order, each once per master row
    QList<const TReportBand*> subDetails;
    std::vector<Group> groups; // outermost first
    Totals reportTotals;
    QStringList sumFields;
    TDataSet* master = nullptr;
    // This pager's own place in the master rows: another pager over the same
    // report (an export while the preview still lays out) moves the dataset,
    // so each one puts it back on its own row before reading.
    int row = 0;
    bool rowsDone = true;
    std::deque<Instance> queue;
    enum Phase { Rows, Finishing, Done } phase = Rows;
    bool cancelled = false;
    int pages = 0;

    State(TReport& r) : report(r), layout(r.Template()) {}

    void start();
    void feed();
    void prefeed()
    {
        // A row may queue nothing, for instance when its bands are all hidden. The loop reads on
        // until there is something to print or the report has ended, so an empty queue afterwards
        // means there is no more.
        while (queue.empty() && phase != Done && !cancelled)
            feed();
    }
    std::optional<Instance> build(const TReportBand* band, const Totals* totals, int page);
    void place(TReportPage& page, Instance inst, double top, std::optional<double> left = {});
    static Instance split(Instance& inst, double cut);
};

void TReportPager::State::start()
{
    body = layout.printableMM();
    paper = layout.pageSizeMM();
    // The time is taken once, so every page of this pager shows the same one.
    printed = report.PrintDateTime.isValid() ? report.PrintDateTime : ServerNow();
    for (const auto& b : layout.bands) {
        switch (b.kind) {
        // If the layout has two bands of one of these single kinds, the later one is used.
        case BandKind::Title: title = &b; break;
        case BandKind::PageHeader: pageHeader = &b; break;
        case BandKind::PageFooter: pageFooter = &b; break;
        case BandKind::Summary: summary = &b; break;
        case BandKind::Detail:
            if (b.dataSet.isEmpty())
                masterDetails.append(&b);
            else
                subDetails.append(&b);
            break;
        case BandKind::GroupHeader:
        case BandKind::GroupFooter: {
            // A header and footer with the same field share one group. Groups stand in the order
            // in which their fields first appear in the layout, and that order decides which group
            // is the outer one.
            auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.field == b.groupField; });
            if (it == groups.end()) {
                groups.push_back(Group{nullptr, nullptr, b.groupField, false, {}});
                it = groups.end() - 1;
            }
            (b.kind == BandKind::GroupHeader ? it->header : it->footer) = &b;
            break;
        }
        }
        // Each summed field is listed once, however many components show it; a second entry would
        // add every row's value twice.
        for (const auto& c : b.components)
            if (c.kind == ComponentKind::Calc && c.calc == CalcKind::Sum && !sumFields.contains(c.field))
                sumFields.append(c.field);
    }
    // The footer's room is taken off the body in advance: a body ending at 280 mm with a 15 mm
    // footer ends at 265. The room stays reserved even if a handler hides the footer.
    if (pageFooter)
        body.setBottom(body.bottom() - pageFooter->height);
    master = report.DataSet();
    if (master && master->Active()) {
        master->First();
        row = 0;
        rowsDone = master->Eof();
    } else {
        // Without an open master dataset no detail prints, but the title, page bands and summary
        // still do.
        phase = Finishing;
    }
}

// Queues the bands of the next master row, or the closing bands after the last.
void TReportPager::State::feed()
{
    // The summary is built after the last row has been added, so its totals cover the whole
    // report. The phase moves on even when the summary is hidden, which ends the report.
    if (phase == Finishing) {
        if (summary)
            if (auto inst = build(summary, &reportTotals, pages))
                queue.push_back(std::move(*inst));
        phase = Done;
        return;
    }
    // CurrentIndex() counts from 0 and SetRecNo() from 1, so row 4 is reached with SetRecNo(5).
    if (master && !rowsDone && master->CurrentIndex() != row)
        master->SetRecNo(row + 1);
    // If the dataset could not be put back on this pager's row, the rows end here and no other row
    // is printed in its place.
    if (!master || rowsDone || master->CurrentIndex() != row) {
        phase = Finishing;
        return feed();
    }
    // Groups open from the outermost in. A header is built before the row is added, so a
    // calculated value in it still starts from zero.
    for (auto& g : groups) {
        if (g.open)
            continue;
        g.open = true;
        g.totals = {};
        if (g.header)
            if (auto inst = build(g.header, &g.totals, pages))
                queue.push_back(std::move(*inst));
    }
    // Adding the row before its detail bands are built makes sums in them running totals that
    // include this row: values 10, 20 and 30 show 10, 30 and 60. Detail bands get the report's
    // totals, not the group's.
    for (auto& g : groups)
        g.totals.add(*master, sumFields);
    reportTotals.add(*master, sumFields);
    for (const TReportBand* band : masterDetails)
        if (auto inst = build(band, &reportTotals, pages)) {
            inst->inColumns = layout.columns.active();
            queue.push_back(std::move(*inst));
        }
    for (const TReportBand* band : subDetails) {
        TDataSet* ds = report.DataSet(band->dataSet);
        if (!ds || !ds->Active())
            continue;
        // The rows of a detail dataset are all queued at once for this master row, and they are
        // not added to any totals.
        for (ds->First(); !ds->Eof(); ds->Next())
            if (auto inst = build(band, &reportTotals, pages))
                queue.push_back(std::move(*inst));
    }
    // The group ends here when the next row starts another value (or there is
    // no next row); its footer is filled while this row is still current.
    if (row + 1 >= master->LoadedRowCount() && master->CanFetchMore())
        master->FetchMore(master->PageSize());
    const bool last = row + 1 >= master->LoadedRowCount();
    size_t breakAt = groups.size();
    for (size_t i = 0; i < groups.size(); ++i) {
        const int f = master->FieldIndex(groups[i].field);
        // The outermost group whose value changes also closes every group inside it. With groups
        // region and town, a new region gives breakAt 0 and closes both; a new town alone gives 1
        // and closes only the town. A group field missing from the dataset closes its group after
        // each row.
        if (last || f < 0
            || !fieldValuesEqual(master->Fields(f).DataType(), master->ValueAt(row, f), master->ValueAt(row + 1, f))) {
            breakAt = i;
            break;
        }
    }
    // Footers print from the innermost group out. The index is tested before it is lowered, so the
    // unsigned count also stops correctly at breakAt 0.
    for (size_t i = groups.size(); i-- > breakAt;) {
        if (groups[i].footer)
            if (auto inst = build(groups[i].footer, &groups[i].totals, pages))
                queue.push_back(std::move(*inst));
        groups[i].open = false;
    }
    ++row;
    // After the last row the dataset is not moved on, so the summary can still show fields of that
    // row.
    rowsDone = last;
    if (!last)
        master->Next();
}

// Fills a band from the rows its datasets stand on at this moment, so it must be called before
// they move. Gives nothing when the layout or a handler hides the band. Items stay relative to the
// band's top until place() moves them.
std::optional<Instance> TReportPager::State::build(const TReportBand* band, const Totals* totals, int page)
{
    if (!band->visible)
        return std::nullopt;
    TBandPrintEvent be{*band};
    // find() is used so that looking up a band adds no entry, and an empty handler is skipped
    // because calling it would throw.
    if (auto it = report.BeforePrintBand.find(band->name); it != report.BeforePrintBand.end() && it->second)
        it->second(be);
    if (!be.visible)
        return std::nullopt;
    Instance inst;
    inst.height = band->height;
    // Bands printed in columns keep their layout height, so their memos are cut to the box and do
    // not grow.
    const bool fixedHeight = layout.columns.active() && masterDetails.contains(band);
    TDataSet* bandData = report.DataSet(band->dataSet);
    for (const auto& c : band->components) {
        if (!c.visible)
            continue;
        TComponentPrintEvent ce{c};
        TDataSet* ds = c.dataSet.isEmpty() ? bandData : report.DataSet(c.dataSet);
        // The field stays null when the dataset is absent, closed or empty, or has no such field;
        // the cases below then print no value.
        const TField* field = ds && ds->Active() && !c.field.isEmpty() && !ds->IsEmpty() ? ds->FindField(c.field) : nullptr;
        TDrawnItem item;
        item.rect = c.rect;
        item.font = c.font;
        item.alignment = c.alignment;
        item.colour = c.colour;
        item.fill = c.fill;
        item.penWidth = c.penWidth;
        item.radius = c.radius;
        item.pageNumber = page;
        switch (c.kind) {
        case ComponentKind::Text:
            ce.text = c.text;
            break;
        case ComponentKind::FieldText:
        case ComponentKind::Memo:
            if (field) {
                ce.text = FormatFieldValue(*field, c.displayFormat);
                // A boolean field ticks the box by its value, and a field of another type ticks it
                // when it is not null.
                ce.checked = field->DataType() == ftBoolean ? field->AsBoolean() : !field->IsNull();
            } else if (c.field.isEmpty()) {
                ce.text = c.text;
            }
            break;
        case ComponentKind::Picture:
            // The picture comes from the field's bytes, or else from the file that the component's
            // text names. A failed load leaves a null image, which RenderPage() skips.
            if (field)
                ce.picture.loadFromData(field->AsBytes());
            else if (!c.text.isEmpty())
                ce.picture.load(c.text);
            break;
        case ComponentKind::SystemValue:
            switch (c.system) {
            case SystemValueKind::PageNumber: ce.text = QString::number(page); break;
            // These two are only marked here, since the total is not known yet; finalText() writes
            // them when the page is drawn.
            case SystemValueKind::PageCount: item.pending = TDrawnItem::PageCount; break;
            case SystemValueKind::PageNofM: item.pending = TDrawnItem::PageNofM; break;
            case SystemValueKind::PrintDate: ce.text = DateToStrUK(printed.date()); break;
            case SystemValueKind::PrintDateTime: ce.text = DateTimeToStrUK(printed); break;
            }
            break;
        case ComponentKind::Calc:
            ce.text = totals ? FormatValue(totals->value(c), c.displayFormat) : QString();
            break;
        default:
            break;
        }
        // The handler runs after the default value is filled in and before the text is fitted, so
        // it can read the value, and a replacement is cut or wrapped in the same way.
        if (auto it = report.BeforePrintComponent.find(c.name); it != report.BeforePrintComponent.end() && it->second)
            it->second(ce);
        if (!ce.visible)
            continue;
        item.text = ce.text;
        item.checked = ce.checked;
        switch (c.kind) {
        case ComponentKind::Line: item.kind = TDrawnItem::Line; break;
        case ComponentKind::Rect: item.kind = TDrawnItem::Rect; break;
        case ComponentKind::RoundRect: item.kind = TDrawnItem::RoundRect; break;
        case ComponentKind::Picture:
            item.kind = TDrawnItem::Image;
            item.image = ce.picture;
            break;
        default:
            item.kind = c.displayFormat == QLatin1String("check") ? TDrawnItem::CheckBox : TDrawnItem::Text;
            // Memos are wrapped below instead, and a pending page count has no text to measure
            // yet.
            if (c.kind != ComponentKind::Memo && item.pending == TDrawnItem::None)
                item.text = elided(item.text, c.font, c.rect.width());
            break;
        }
        if (c.kind == ComponentKind::Memo && fixedHeight) {
            // Only the lines the box holds: the band keeps its height.
            const double lineHeight = lineHeightMM(c.font);
            // The small allowance keeps rounding from losing a line: 12 mm at 4 mm a line may come
            // out as 2.9999999 and still counts as 3. At least one line is kept.
            const int fit = std::max(1, int(c.rect.height() / lineHeight + 1e-6));
            item.text = wrapLines(ce.text, c.font, c.rect.width()).mid(0, fit).join(QLatin1Char('\n'));
            item.alignment = (c.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
        } else if (c.kind == ComponentKind::Memo) {
            // The memo remembers its item by index; size() is right because the item is appended
            // only at the end of this loop.
            Instance::Memo memo{int(inst.items.size()), wrapLines(ce.text, c.font, c.rect.width()), lineHeightMM(c.font)};
            item.text = memo.lines.join(QLatin1Char('\n'));
            // Lines have to start at the top of the box, because split() works out from there
            // which lines fall above the cut.
            item.alignment = (c.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
            item.rect.setHeight(std::max(c.rect.height(), memo.lines.size() * memo.lineHeight));
            // The gap below the memo in the layout is kept. In a 10 mm band with a memo from 2 to
            // 8 mm, five lines of 4 mm reach down to 22, and the band becomes 24 mm high.
            inst.height = std::max(inst.height, item.rect.bottom() + std::max(0.0, band->height - c.rect.bottom()));
            inst.memos.append(memo);
        }
        inst.items.append(item);
    }
    return inst;
}

// Cuts an instance at `cut` millimetres from its top: the memo lines below the
// cut, and every item that starts below it, go to the continuation returned.
Instance TReportPager::State::split(Instance& inst, double cut)
{
    Instance rest;
    QList<TDrawnItem> keep;
    // Memos refer to items by their old index; this maps each one to its place among the items
    // kept, with -1 for those moved to the continuation.
    QList<int> newIndex(inst.items.size(), -1);
    for (int i = 0; i < inst.items.size(); ++i) {
        const TDrawnItem& item = inst.items[i];
        if (item.rect.top() >= cut) {
            TDrawnItem moved = item;
            // Measured again from the continuation's top: an item at 30 mm with a cut at 20 starts
            // at 10.
            moved.rect.translate(0, -cut);
            rest.items.append(moved);
        } else {
            newIndex[i] = int(keep.size());
            keep.append(item);
        }
    }
    for (const auto& memo : inst.memos) {
        const int k = newIndex[memo.item];
        if (k < 0)
            continue;
        TDrawnItem& item = keep[k];
        // With the cut at 20 mm, the memo's top at 4 and lines of 4 mm, four lines stay; of seven
        // lines, three go on in a box 12 mm high.
        const int fit = std::max(0, int((cut - item.rect.top()) / memo.lineHeight + 1e-6));
        if (fit >= memo.lines.size())
            continue;
        // Copied before the item is shortened, so the rest of the text keeps its font, colour and
        // alignment.
        TDrawnItem tail = item;
        const QStringList rem = memo.lines.mid(fit);
        item.text = memo.lines.mid(0, fit).join(QLatin1Char('\n'));
        item.rect.setHeight(fit * memo.lineHeight);
        tail.text = rem.join(QLatin1Char('\n'));
        tail.rect = QRectF(item.rect.left(), 0, item.rect.width(), rem.size() * memo.lineHeight);
        // The remaining lines are recorded as a memo again, so a long text can be split over as
        // many pages as it needs.
        rest.memos.append({int(rest.items.size()), rem, memo.lineHeight});
        rest.items.append(tail);
    }
    inst.items = keep;
    inst.height = cut;
    // The continuation is only as high as its lowest item; blank space at the foot of the band is
    // not carried over.
    for (const auto& item : rest.items)
        rest.height = std::max(rest.height, item.rect.bottom());
    return rest;
}

// Moves a filled band from its own coordinates to the paper's. Without a left position it starts
// at the body's left edge; a column's position is used as it stands, measured from the paper.
void TReportPager::State::place(TReportPage& page, Instance inst, double top, std::optional<double> left)
{
    for (auto& item : inst.items) {
        item.rect.translate(left.value_or(body.left()), top);
        page.items.append(std::move(item));
    }
}

TReportPager::TReportPager(TReport& report) : d(std::make_unique<State>(report)) { d->start(); }
TReportPager::~TReportPager() = default;

// Reliable after each NextPage(), which reads ahead before it returns; on a new pager it is false
// even if there are no rows.
bool TReportPager::Done() const { return d->cancelled || (d->phase == State::Done && d->queue.empty()); }
int TReportPager::PagesMade() const { return d->pages; }
// Only sets a flag, which the layout loops test before they take the next band or row.
void TReportPager::Cancel() { d->cancelled = true; }
bool TReportPager::Cancelled() const { return d->cancelled; }

bool TReportPager::NextPage(TReportPage& page)
{
    d->prefeed();
    // The first page is made even with an empty queue, so a report without rows still prints its
    // title and page bands.
    if (d->cancelled || (d->pages > 0 && d->queue.empty()))
        return false;
    page = TReportPage();
    page.sizeMM = d->paper;
    page.number = ++d->pages;
    double y = d->body.top();
    // Places a band directly at the current height, without checking for room; it is used for the
    // bands that open the page.
    auto put = [&](const TReportBand* band, const Totals* totals) {
        if (!band)
            return;
        if (auto inst = d->build(band, totals, page.number)) {
            const double h = inst->height;
            d->place(page, std::move(*inst), y);
            y += h;
        }
    };
    if (page.number == 1)
        put(d->title, &d->reportTotals);
    put(d->pageHeader, &d->reportTotals);
    // Marks where the body begins. Comparing y with it shows whether the page still has no body
    // bands, which keeps a band that is too tall from being put off for ever.
    const double bodyStart = y;
    // The line of columns being filled: the next column and the line's height.
    const QList<double>& columns = d->layout.columns.positions;
    int column = 0;
    double lineHeight = 0;
    auto endLine = [&] {
        y += lineHeight;
        column = 0;
        lineHeight = 0;
    };
    while (!d->cancelled) {
        if (d->queue.empty()) {
            if (d->phase == State::Done)
                break;
            // Rows are read only when the queue has run dry, so a page costs no more rows than it
            // needs.
            d->feed();
            continue;
        }
        Instance& inst = d->queue.front();
        if (inst.inColumns) {
            // A new line starts only where it fits, unless the page is still
            // empty (then it could never fit, and prints cut off here).
            if (column == 0 && inst.height > d->body.bottom() - y + 1e-6 && y > bodyStart + 1e-6)
                break;
            // The line is as high as its tallest band, and y moves down only when the line ends.
            lineHeight = std::max(lineHeight, inst.height);
            d->place(page, std::move(inst), y, columns[column]);
            d->queue.pop_front();
            if (++column == columns.size())
                endLine();
            continue;
        }
        // A band outside the columns first closes a part-filled line, so it prints below it and
        // not over it.
        if (column > 0)
            endLine();
        const double avail = d->body.bottom() - y;
        if (inst.height <= avail + 1e-6) {
            // The height is copied first, because inst refers to the queue's front and is gone
            // after pop_front().
            const double h = inst.height;
            d->place(page, std::move(inst), y);
            d->queue.pop_front();
            y += h;
            continue;
        }
        // Too tall for what is left: a memo splits where its lines stop fitting;
        // any other band moves whole to the next page, unless the page is still
        // empty (then it could never fit, and prints cut off here).
        bool split = false;
        // The first memo with room for at least one line sets the cut, and split() divides the
        // band's other memos at the same height.
        for (const auto& memo : inst.memos) {
            const TDrawnItem& item = inst.items[memo.item];
            if (item.rect.top() + memo.lineHeight <= avail + 1e-6) {
                const int fit = int((avail - item.rect.top()) / memo.lineHeight + 1e-6);
                // With 30 mm left, the memo at 4 mm and lines of 4 mm, six lines fit and the cut
                // falls at 28 mm, between two lines.
                Instance rest = State::split(inst, item.rect.top() + fit * memo.lineHeight);
                const double h = inst.height;
                d->place(page, std::move(inst), y);
                // The rest takes the front place in the queue, so it opens the next page's body
                // ahead of the bands behind it.
                d->queue.front() = std::move(rest);
                y += h;
                split = true;
                break;
            }
        }
        if (split)
            break;
        // Placing the band here, though it runs past the body, takes it off the queue; otherwise
        // each new page would meet it again.
        if (y <= bodyStart + 1e-6) {
            const double h = inst.height;
            d->place(page, std::move(inst), y);
            d->queue.pop_front();
            y += h;
        }
        break;
    }
    // The body's bottom was raised by the footer's height in start(), so the footer fills exactly
    // the room kept for it.
    if (d->pageFooter)
        if (auto inst = d->build(d->pageFooter, &d->reportTotals, page.number))
            d->place(page, std::move(*inst), d->body.bottom());
    // Reads ahead so that Done() tells whether this was the last page.
    d->prefeed();
    return true;
}


} // namespace hlm::report
