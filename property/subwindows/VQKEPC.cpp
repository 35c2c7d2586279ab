/*
 * Draws a seven-band rating chart with up to two score columns and lets the user move the scores
 * by keyboard or mouse. The EPCBands functions answer from one table, with band 0 meaning no band.
 * BuildBaseImage paints the fixed part into BaseImage and records its geometry in
 * BaseLocationDetails, which ArrowBox, HitTest and ValueAtY rely on. Refresh copies that image and
 * adds the arrows and the focus frame; paintEvent only shows the result. Keys, dragging and
 * sliding all go through SetSelectedScore to SetCurrent or SetPotential, which signal the change
 * and redraw.
 */
#include "property/subwindows/VQKEPC.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QTimer>

#include <array>
#include <cmath>
#include <cstdlib>

namespace EPCBands {
namespace {

// One band on both scales. The eei members serve ctEPC2010EEI, where small scores are good; the
// others serve the remaining types, which differ only in colour. Labels are merely drawn, while
// lookups go by the ranges. The page members are the scores a page key lands on: the nearest score
// of the neighbouring band, or the end of the scale in the outermost bands.
struct BandRow {
    Range range;
    const char* letter;
    const char* label;
    QRgb epcColour;
    QRgb eicColour;
    Range eeiRange;
    const char* eeiLetter;
    const char* eeiLabel;
    int pageUp, pageDown, eeiPageUp, eeiPageDown;
};

// Band 1 (the best) first.
constexpr std::array<BandRow, BandCount> Rows{{
    {{92, 110}, "A", "(92 plus)", qRgb(0, 132, 90), qRgb(115, 206, 247), {0, 9}, "A+++", "(<10)", 110, 81, 0, 10},
    {{81, 91}, "B", "(81-91)", qRgb(25, 176, 89), qRgb(33, 181, 255), {10, 15}, "A++", "(<16)", 92, 69, 9, 16},
    {{69, 80}, "C", "(69-80)", qRgb(141, 198, 65), qRgb(0, 156, 222), {16, 22}, "A+", "(<23)", 81, 55, 15, 23},
    {{55, 68}, "D", "(55-68)", qRgb(255, 204, 0), qRgb(0, 123, 198), {23, 29}, "B", "(<30)", 69, 39, 22, 30},
    {{39, 54}, "E", "(39-54)", qRgb(247, 172, 100), qRgb(189, 189, 189), {30, 41}, "C", "(<42)", 55, 21, 29, 42},
    {{21, 38}, "F", "(21-38)", qRgb(247, 133, 33), qRgb(156, 156, 156), {42, 59}, "D", "(<60)", 39, 0, 41, 60},
    {{0, 20}, "G", "(1-20)", qRgb(239, 28, 57), qRgb(132, 132, 132), {60, 100}, "E", "(<80)", 21, 0, 59, 100},
}};

bool Valid(int band) { return band >= 1 && band <= BandCount; }
// Needs a band from 1 to BandCount, as the index is not checked; callers test Valid or a non-zero
// BandForScore first.
const BandRow& Row(int band) { return Rows[static_cast<size_t>(band - 1)]; }

} // namespace

// An unknown band gives an empty range, lo above hi, which no score can match.
Range BandRange(TVQKEPCChartType type, int band)
{
    if (!Valid(band))
        return {0, -1};
    return type == TVQKEPCChartType::ctEPC2010EEI ? Row(band).eeiRange : Row(band).range;
}

// A score of 75 is band 3 (69 to 80) on the ordinary scale but band 7 (60 to 100) on the EEI
// scale. Scores outside every range give 0, such as 105 on the EEI scale.
int BandForScore(TVQKEPCChartType type, int score)
{
    for (int band = 1; band <= BandCount; ++band) {
        const Range r = BandRange(type, band);
        if (score >= r.lo && score <= r.hi)
            return band;
    }
    return 0;
}

QString BandLetter(TVQKEPCChartType type, int band)
{
    if (!Valid(band))
        return {};
    return QString::fromLatin1(type == TVQKEPCChartType::ctEPC2010EEI ? Row(band).eeiLetter : Row(band).letter);
}

QString BandLabel(TVQKEPCChartType type, int band)
{
    if (!Valid(band))
        return {};
    return QString::fromLatin1(type == TVQKEPCChartType::ctEPC2010EEI ? Row(band).eeiLabel : Row(band).label);
}

// Only ctEIC has its own palette; the EEI chart shares the other one. Band 0 gives black, so
// ScoreColour paints a score without a band black.
QColor BandColour(TVQKEPCChartType type, int band)
{
    if (!Valid(band))
        return Qt::black;
    return QColor(type == TVQKEPCChartType::ctEIC ? Row(band).eicColour : Row(band).epcColour);
}

QColor ScoreColour(TVQKEPCChartType type, int score) { return BandColour(type, BandForScore(type, score)); }

// Bands 1 and 2 get white labels and the rest black, except on the ctEIC palette, where it is the
// other way round.
QColor LabelColour(TVQKEPCChartType type, int band)
{
    const bool darkBand = band <= 2;
    const bool white = type == TVQKEPCChartType::ctEIC ? !darkBand : darkBand;
    return white ? QColor(Qt::white) : QColor(Qt::black);
}

// Goes towards the better band on either scale: 60 becomes 69, while an EEI score of 25 becomes
// 22. A score without a band comes back unchanged.
int PageUp(TVQKEPCChartType type, int score)
{
    const int band = BandForScore(type, score);
    if (!band)
        return score;
    return type == TVQKEPCChartType::ctEPC2010EEI ? Row(band).eeiPageUp : Row(band).pageUp;
}

// The opposite of PageUp: 60 becomes 39, and an EEI score of 25 becomes 30.
int PageDown(TVQKEPCChartType type, int score)
{
    const int band = BandForScore(type, score);
    if (!band)
        return score;
    return type == TVQKEPCChartType::ctEPC2010EEI ? Row(band).eeiPageDown : Row(band).pageDown;
}

// Places the arrow so that its middle, not its top, marks the score within the band; hence the
// half stair taken off. With aTop 60, stairSize 20 and penWidth 2, a score of 75 lies in band 3, 5
// below its best score of 80: the step is 18 / 11, the offset 8, and the top 60 + 40 - 10 + 8 =
// 98. Each range must span more than one score, since the step divides by hi - lo. A score without
// a band gives 0.
int ArrowTop(TVQKEPCChartType type, int score, int aTop, int stairSize, int penWidth)
{
    const int band = BandForScore(type, score);
    if (!band)
        return 0;
    const Range r = BandRange(type, band);
    const double step = double(stairSize - penWidth) / double(r.hi - r.lo);
    const int along = type == TVQKEPCChartType::ctEPC2010EEI ? score - r.lo : r.hi - score;
    return aTop + (band - 1) * stairSize - stairSize / 2 + int(std::trunc(step * along));
}

// Unlike BandForScore it has no upper limit: 120 still gives A. Zero gives a space, not an empty
// string.
QString CertificateLetter(int score)
{
    if (score == 0)
        return QStringLiteral(" ");
    if (score < 0 || score >= 92)
        return QStringLiteral("A");
    return BandLetter(TVQKEPCChartType::ctEPC, BandForScore(TVQKEPCChartType::ctEPC, score));
}

// This and the two caption functions supply the text BuildBaseImage draws when the property is
// empty. The EEI chart uses the energy wording.
QString DefaultTitle(TVQKEPCChartType type)
{
    return type == TVQKEPCChartType::ctEIC ? QStringLiteral("Environmental Impact CO2 Rating")
                                           : QStringLiteral("Energy Efficiency Rating");
}

QString DefaultTopCaption(TVQKEPCChartType type)
{
    return type == TVQKEPCChartType::ctEIC ? QStringLiteral("Very environmentally friendly - lower CO2 emmissions")
                                           : QStringLiteral("Very energy efficient - lower running costs");
}

QString DefaultBottomCaption(TVQKEPCChartType type)
{
    return type == TVQKEPCChartType::ctEIC ? QStringLiteral("Not environmentally friendly - higher CO2 emmissions")
                                           : QStringLiteral("Not energy efficient - higher running costs");
}

} // namespace EPCBands

using namespace EPCBands;

// Starts at the box's height and shrinks a pixel at a time until the text is narrower than the
// box. The size never goes below 1, even when the box has no height or the text cannot fit.
void FitFontToRect(QFont& font, const QString& text, const QRect& box)
{
    int height = std::max(1, box.height());
    font.setPixelSize(height);
    while (height > 1 && QFontMetrics(font).horizontalAdvance(text) >= box.width()) {
        --height;
        font.setPixelSize(height);
    }
}

namespace {

// Rectangles here run from (left, top) to (right, bottom) exclusive, as the layout is worked out.
QRect Box(int left, int top, int right, int bottom) { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }

// The font is a copy, so the caller's stays as it was. The order matters: fit, then reduce, then
// cap. The reduction is skipped when it would leave a pixel or less, and a font sized in points
// reports a pixel size of -1, so without fit it passes through unaltered.
void DrawFitted(QPainter& p, QFont font, const QColor& colour, const QString& text, const QRect& box,
                Qt::Alignment align, bool fit, int maxHeight = 0, int reduceBy = 0)
{
    if (fit)
        FitFontToRect(font, text, box);
    if (reduceBy && font.pixelSize() > reduceBy + 1)
        font.setPixelSize(font.pixelSize() - reduceBy);
    if (maxHeight > 0 && font.pixelSize() > maxHeight)
        font.setPixelSize(maxHeight);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, int(align | Qt::AlignVCenter | Qt::TextSingleLine), text);
}

} // namespace

TVQKEPC::TVQKEPC(QWidget* owner)
    : QWidget(owner)
{
    QFont base(QStringLiteral("Tahoma"));
    setFont(base);
    FTitleFont = base;
    FTopCaptionFont = base;
    FTopCaptionFont.setItalic(true);
    FBottomCaptionFont = FTopCaptionFont;
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    resize(320, 250);
    // A hidden widget receives its resize event only when shown, so the picture is composed here
    // and exists before that.
    Refresh();
}

TVQKEPC::~TVQKEPC() = default;

// Values out of range are ignored, not clamped, and an equal value sends no signal. The signal
// goes out before Refresh, so a slot sees the new score but the old picture.
void TVQKEPC::SetCurrent(int value)
{
    if (value < MinScore || value > MaxScore || value == FCurrent)
        return;
    FCurrent = value;
    emit CurrentChange();
    Refresh();
}

void TVQKEPC::SetPotential(int value)
{
    if (value < MinScore || value > MaxScore || value == FPotential)
        return;
    FPotential = value;
    emit PotentialChange();
    Refresh();
}

// For whatever BaseImage shows. Between BeginUpdate and EndUpdate the flag stays set, and the
// final Refresh does the rebuild once.
void TVQKEPC::Changed()
{
    RebuildBaseImage = true;
    Refresh();
}

// Each generated setter ignores an equal value and otherwise rebuilds the base image, since all
// these properties affect its drawing or layout.
#define HLM_EPC_SETTER(Name, Field, Type)                                                                              \
    void TVQKEPC::Set##Name(Type value)                                                                                \
    {                                                                                                                  \
        if (Field == value)                                                                                            \
            return;                                                                                                    \
        Field = value;                                                                                                 \
        Changed();                                                                                                     \
    }
HLM_EPC_SETTER(ChartType, FChartType, TVQKEPCChartType)
HLM_EPC_SETTER(Title, FTitle, const QString&)
HLM_EPC_SETTER(TopCaption, FTopCaption, const QString&)
HLM_EPC_SETTER(BottomCaption, FBottomCaption, const QString&)
HLM_EPC_SETTER(CurrentTitle, FCurrentTitle, const QString&)
HLM_EPC_SETTER(PotentialTitle, FPotentialTitle, const QString&)
HLM_EPC_SETTER(CurrentTitleAutoSize, FCurrentTitleAutoSize, bool)
HLM_EPC_SETTER(PotentialTitleAutoSize, FPotentialTitleAutoSize, bool)
HLM_EPC_SETTER(PenWidth, FPenWidth, int)
HLM_EPC_SETTER(PenColor, FPenColor, const QColor&)
HLM_EPC_SETTER(TitleColor, FTitleColor, const QColor&)
HLM_EPC_SETTER(TitleFontColor, FTitleFontColor, const QColor&)
HLM_EPC_SETTER(TitleFont, FTitleFont, const QFont&)
HLM_EPC_SETTER(TopCaptionFont, FTopCaptionFont, const QFont&)
HLM_EPC_SETTER(BottomCaptionFont, FBottomCaptionFont, const QFont&)
HLM_EPC_SETTER(CurrentVisible, FCurrentVisible, bool)
HLM_EPC_SETTER(PotentialVisible, FPotentialVisible, bool)
HLM_EPC_SETTER(RangeVisible, FRangeVisible, bool)
#undef HLM_EPC_SETTER

void TVQKEPC::SetSelectedCol(int col)
{
    // Columns are numbered as HitTest returns them: 1 the bands, 2 the current score, 3 the
    // potential score, -1 none.
    if (col == FSelectedCol)
        return;
    FSelectedCol = col;
    Changed();
}

// Calls nest: two BeginUpdate calls need two EndUpdate calls before the chart is redrawn. Score
// signals are still sent meanwhile.
void TVQKEPC::BeginUpdate() { ++DoingUpdate; }

// The count stops at zero, so a surplus call only refreshes.
void TVQKEPC::EndUpdate()
{
    if (DoingUpdate > 0)
        --DoingUpdate;
    if (!DoingUpdate)
        Refresh();
}

// Writes the picture as last composed, including the arrows and, if the widget has focus, the
// selection frame. The format follows the file name's suffix.
bool TVQKEPC::SaveToFile(const QString& fileName) const { return FPicture.save(fileName); }

// Paints all that does not depend on the scores or the focus. T, a tenth of the height, is the row
// unit, and C, 15% of the width, is a score column; K is the width both visible columns take and
// K1 the part right of the current column. At 320 by 250 with both columns shown, T is 25, C 48, K
// 96 and K1 48.
void TVQKEPC::BuildBaseImage()
{
    const int W = width(), H = height(), P = FPenWidth, T = H / 10;
    const int C = int(std::trunc(W * 0.15));
    const int K = (FCurrentVisible ? C : 0) + (FPotentialVisible ? C : 0);
    const int K1 = FPotentialVisible ? C : 0;
    // At least one pixel each way, because a QPainter cannot work on an empty image.
    BaseImage = QImage(std::max(1, W), std::max(1, H), QImage::Format_RGB32);
    BaseImage.fill(Qt::white);
    QPainter p(&BaseImage);
    p.setRenderHint(QPainter::TextAntialiasing);

    // 1. Title bar.
    p.fillRect(Box(0, 0, W, T - P), FTitleColor);
    const QString title = FTitle.isEmpty() ? DefaultTitle(FChartType) : FTitle;
    DrawFitted(p, FTitleFont, FTitleFontColor, title, Box(P, P, W - 2 * P, T - 2 * P), Qt::AlignLeft, true);

    // 2-3. Column boxes and titles.
    auto& loc = BaseLocationDetails;
    // Positions are stored for hidden columns too, so users of them must check visibility. With W
    // 320 and P 2, the potential column starts at 274 and is 42 wide.
    loc.Potentialleft = W + P - C;
    loc.PotentialWidth = (W - 2 * P) - loc.Potentialleft;
    if (FPotentialVisible) {
        const QString text = FPotentialTitle.isEmpty() ? QStringLiteral("Potential") : FPotentialTitle;
        DrawFitted(p, font(), Qt::black, text, Box(loc.Potentialleft, T, W - 2 * P, 2 * T), Qt::AlignHCenter,
                   FPotentialTitleAutoSize);
    }
    // With the potential column hidden K1 is 0, and the current column moves into its place at the
    // right edge.
    loc.CurrentLeft = W + P - K1 - C;
    loc.CurrentWidth = (W - 2 * P - K1) - loc.CurrentLeft;
    if (FCurrentVisible) {
        const QString text = FCurrentTitle.isEmpty() ? QStringLiteral("Current") : FCurrentTitle;
        DrawFitted(p, font(), Qt::black, text, Box(loc.CurrentLeft, T, W - 2 * P - K1, 2 * T), Qt::AlignHCenter,
                   FCurrentTitleAutoSize);
    }

    // 4. Captions.
    const int topCapBottom = 2 * T + P + T / 2;
    const int bottomCapTop = H - 2 * P - T / 2;
    DrawFitted(p, FTopCaptionFont, Qt::black, FTopCaption.isEmpty() ? DefaultTopCaption(FChartType) : FTopCaption,
               Box(2 * P, 2 * T + P, W - 4 * P - K, topCapBottom), Qt::AlignLeft, true);
    DrawFitted(p, FBottomCaptionFont, Qt::black,
               FBottomCaption.isEmpty() ? DefaultBottomCaption(FChartType) : FBottomCaption,
               Box(2 * P, bottomCapTop, W - 4 * P - K, H - 2 * P), Qt::AlignLeft, true);

    // 5. Bands.
    const int S = std::max(1, (bottomCapTop - topCapBottom) / BandCount);
    // Continuing with 250 high and P 2, the captions leave 64 to 234 for the bands: 170 / 7 gives
    // stairs of 24, the first at 66. The stair is kept at 1 or more.
    loc.StairSize = S;
    loc.ATop = topCapBottom + P;
    const bool eei = FChartType == TVQKEPCChartType::ctEPC2010EEI;
    // The bars lengthen evenly from 34% to about 97% of the space left of the columns (0.34 + 6 *
    // 0.105), so the longest stays clear of them. Labels get less of the bar on the EEI chart,
    // whose letters run up to "A+++".
    const int firstRight = int(std::trunc((W - K) * 0.34));
    const int widen = int(std::trunc((W - K) * 0.105));
    const int labelRight = int(std::trunc(firstRight * (eei ? 0.33 : 0.66)));
    int labelMax = 0;
    for (int k = 1; k <= BandCount; ++k) {
        const int top = loc.ATop + (k - 1) * S;
        const int bottom = top + S - P;
        const int right = firstRight + (k - 1) * widen;
        const QRect band = Box(P, top, right, bottom);
        p.fillRect(band, BandColour(FChartType, k));
        DrawFitted(p, font(), Qt::white, BandLetter(FChartType, k), band.adjusted(0, 0, -3, 0), Qt::AlignRight, true,
                   0, eei ? 2 : 0);
        QFont labelFont = font();
        const QRect labelBox = Box(2 * P, top, labelRight, bottom);
        FitFontToRect(labelFont, BandLabel(FChartType, k), labelBox);
        // Band 1's label is fitted first and its size caps the others; shorter labels would
        // otherwise come out larger.
        if (k == 1)
            labelMax = labelFont.pixelSize();
        if (FRangeVisible)
            DrawFitted(p, labelFont, LabelColour(FChartType, k), BandLabel(FChartType, k), labelBox, Qt::AlignLeft,
                       false, labelMax);
    }

    // 6. Frame lines.
    QPen pen(FPenColor, P);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygon({QPoint(P, T), QPoint(W - P, T), QPoint(W - P, H - P), QPoint(P, H - P), QPoint(P, T)}));
    p.drawLine(P, 2 * T, W - P, 2 * T);
    if (FPotentialVisible)
        p.drawLine(W - C, T, W - C, H - P);
    if (FCurrentVisible)
        p.drawLine(W - K1 - C, T, W - K1 - C, H - P);
    RebuildBaseImage = false;
}

// Column 3 is the potential score; other values give the current one. It depends on the geometry
// of the last BuildBaseImage.
QRect TVQKEPC::ArrowBox(int col) const
{
    const auto& loc = BaseLocationDetails;
    const int P = FPenWidth;
    const int left = col == 3 ? loc.Potentialleft : loc.CurrentLeft;
    const int width = col == 3 ? loc.PotentialWidth : loc.CurrentWidth;
    const int score = col == 3 ? FPotential : FCurrent;
    const int top = ArrowTop(FChartType, score, loc.ATop, loc.StairSize, P);
    return Box(left + 2 * P, top, left + width - 2 * P, top + loc.StairSize);
}

// The outline is a five-sided arrow whose tip, halfway down the left side, points at the bands.
// The 1 added to right and bottom turns QRect's inclusive edges back into the exclusive ones Box
// took.
void TVQKEPC::DrawArrow(QPainter& p, const QRect& box, int score) const
{
    const int S = BaseLocationDetails.StairSize;
    const int L = box.left(), R = box.right() + 1, T1 = box.top(), B = box.bottom() + 1;
    const QPolygon outline({QPoint(L + S / 2, T1), QPoint(R, T1), QPoint(R, B), QPoint(L + S / 2, B),
                            QPoint(L, T1 + S / 2)});
    const QColor colour = ScoreColour(FChartType, score);
    p.setPen(QPen(colour, 1));
    p.setBrush(colour);
    p.drawPolygon(outline);
    p.setBrush(Qt::NoBrush);
    DrawFitted(p, font(), Qt::white, QString::number(score), Box(L + S / 2, T1, R, B), Qt::AlignLeft, true);
}

// Does nothing during an update bracket. Otherwise it repaints the base only if that is stale or
// of another size, so moving a score costs a copy and two arrows.
void TVQKEPC::Refresh()
{
    if (DoingUpdate)
        return;
    if (RebuildBaseImage || BaseImage.size() != size())
        BuildBaseImage();
    FPicture = BaseImage.copy();
    QPainter p(&FPicture);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (FCurrentVisible)
        DrawArrow(p, ArrowBox(2), FCurrent);
    if (FPotentialVisible)
        DrawArrow(p, ArrowBox(3), FPotential);
    if (hasFocus() && (FSelectedCol == 2 || FSelectedCol == 3)) {
        const int P = FPenWidth, T = height() / 10, H = height();
        const auto& loc = BaseLocationDetails;
        const int left = (FSelectedCol == 3 ? loc.Potentialleft : loc.CurrentLeft) - P / 2;
        int w = (FSelectedCol == 3 ? loc.PotentialWidth : loc.CurrentWidth) + P;
        // With the potential column shown, one more pen width brings the frame up to the line
        // between the columns.
        if (FSelectedCol == 2 && FPotentialVisible)
            w += P;
        QPen pen(QColor(0, 128, 0), P);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(Box(left, 2 * T + P - P / 2, left + w, H - P - P / 2));
    }
    // Painting on FPicture ends before the repaint is asked for.
    p.end();
    update();
}

// Scales the picture to the widget, so a resize during an update bracket shows the old picture
// stretched until EndUpdate.
void TVQKEPC::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(rect(), FPicture);
}

void TVQKEPC::resizeEvent(QResizeEvent*) { Refresh(); }

void TVQKEPC::changeEvent(QEvent* e)
{
    // Band letters, labels, column titles and arrow figures use the widget's own font, so the base
    // image has to be redrawn.
    if (e->type() == QEvent::FontChange)
        Changed();
    QWidget::changeEvent(e);
}

// The title bar and the bottom frame line count as outside, the column titles as inside. The gap
// between the columns belongs to neither: with the columns at 226 and 274, each 42 wide, x = 270
// gives -1.
int TVQKEPC::HitTest(const QPoint& pt) const
{
    const auto& loc = BaseLocationDetails;
    const int T = height() / 10, bottom = height() - FPenWidth;
    auto inColumn = [&](int left, int width) {
        return pt.x() >= left && pt.x() < left + width && pt.y() >= T && pt.y() < bottom;
    };
    if (FPotentialVisible && inColumn(loc.Potentialleft, loc.PotentialWidth))
        return 3;
    if (FCurrentVisible && inColumn(loc.CurrentLeft, loc.CurrentWidth))
        return 2;
    const int leftmost = FCurrentVisible ? loc.CurrentLeft : (FPotentialVisible ? loc.Potentialleft : width());
    if (pt.x() >= 0 && pt.x() < leftmost && pt.y() >= T && pt.y() < bottom)
        return 1;
    return -1;
}

// Reverses ArrowTop by trying the scores, so the arrow's middle follows the pointer. With the
// figures given there, a pointer at 108 means a top of 98 and finds 75. Where scores share a pixel
// row, the worse one wins on both scales.
int TVQKEPC::ValueAtY(int pointerY) const
{
    const auto& loc = BaseLocationDetails;
    const int y = pointerY - loc.StairSize / 2;
    auto top = [&](int v) { return ArrowTop(FChartType, v, loc.ATop, loc.StairSize, FPenWidth); };
    if (FChartType == TVQKEPCChartType::ctEPC2010EEI) {
        // Better (smaller) scores lie higher on this chart.
        if (y <= top(0))
            return 0;
        // Tops grow with the score here, so the last one not below the pointer is wanted.
        int best = 0;
        for (int v = 0; v <= 100; ++v)
            if (top(v) <= y)
                best = v;
        return best;
    }
    if (top(MaxScore) >= y)
        return MaxScore;
    // Tops shrink as the score grows, so the first match is the lowest score whose arrow is not
    // below the pointer.
    for (int v = MinScore; v <= MaxScore; ++v)
        if (top(v) <= y)
            return v;
    return MaxScore;
}

// Columns other than 3 give the current score, so callers check ScoreEditable first.
int TVQKEPC::SelectedScore() const { return FSelectedCol == 3 ? FPotential : FCurrent; }

void TVQKEPC::SetSelectedScore(int value)
{
    if (FSelectedCol == 3)
        SetPotential(value);
    else if (FSelectedCol == 2)
        SetCurrent(value);
}

bool TVQKEPC::ScoreEditable() const
{
    if (FReadOnly)
        return false;
    return (FSelectedCol == 2 && FCurrentVisible) || (FSelectedCol == 3 && FPotentialVisible);
}

// Left and Right are dealt with before the editable test, so the selection can be moved in a
// read-only chart. Other keys go to QWidget when no score can be edited.
void TVQKEPC::keyPressEvent(QKeyEvent* e)
{
    const bool eei = FChartType == TVQKEPCChartType::ctEPC2010EEI;
    const int top = eei ? 100 : MaxScore;
    switch (e->key()) {
    case Qt::Key_Left:
        if (FSelectedCol == 3 && FCurrentVisible)
            SetSelectedCol(2);
        return;
    case Qt::Key_Right:
        if (FPotentialVisible && FSelectedCol != 3)
            SetSelectedCol(3);
        return;
    default:
        break;
    }
    if (!ScoreEditable()) {
        QWidget::keyPressEvent(e);
        return;
    }
    const int score = SelectedScore();
    switch (e->key()) {
    // PageUp returns a score without a band as it is, so the limit is applied here: 105 on the EEI
    // chart becomes 100.
    case Qt::Key_PageUp: SetSelectedScore(std::min(PageUp(FChartType, score), top)); break;
    case Qt::Key_PageDown: SetSelectedScore(std::max(PageDown(FChartType, score), MinScore)); break;
    // End and Home go by number, the highest and the lowest on either scale. Up and Down follow
    // the drawing: Up takes 60 to 61, but 25 to 24 on the EEI chart.
    case Qt::Key_End: SetSelectedScore(top); break;
    case Qt::Key_Home: SetSelectedScore(MinScore); break;
    case Qt::Key_Up: SetSelectedScore(eei ? std::max(score - 1, MinScore) : std::min(score + 1, MaxScore)); break;
    case Qt::Key_Down: SetSelectedScore(eei ? std::min(score + 1, top) : std::max(score - 1, MinScore)); break;
    default: QWidget::keyPressEvent(e); return;
    }
}

// Keeps the potential column if it was selected and visible, otherwise prefers the current one.
// The Refresh is needed because SetSelectedCol does nothing for an unchanged column, yet the frame
// must appear.
void TVQKEPC::focusInEvent(QFocusEvent*)
{
    if (FCurrentVisible && !(FSelectedCol == 3 && FPotentialVisible))
        SetSelectedCol(2);
    else if (FPotentialVisible)
        SetSelectedCol(3);
    Refresh();
}

void TVQKEPC::focusOutEvent(QFocusEvent*) { Refresh(); }

// Leaves out a third of a stair at the left, where the arrow narrows to its tip. Tests the
// selected column's arrow, so the column has to be set first.
bool TVQKEPC::InArrowBox(const QPoint& pt) const
{
    return ArrowBox(FSelectedCol).adjusted(BaseLocationDetails.StairSize / 3, 0, 0, 0).contains(pt);
}

// The column is selected before the focus is taken, so focusInEvent finds the clicked one and
// keeps it. A press on the arrow starts a drag; elsewhere in a score column it starts a slide,
// whose first step waits for the timer or the release.
void TVQKEPC::mousePressEvent(QMouseEvent* e)
{
    if (FReadOnly || e->button() != Qt::LeftButton)
        return;
    const QPoint pt = e->position().toPoint();
    SetSelectedCol(HitTest(pt));
    if (FSelectedCol != 2 && FSelectedCol != 3)
        return;
    if (focusPolicy() != Qt::NoFocus && !hasFocus())
        setFocus(Qt::MouseFocusReason);
    if (InArrowBox(pt)) {
        FMouseDraging = true;
        return;
    }
    FMouseSliding = true;
    // -1 means no direction yet, 1 up and 0 down; SlideStep uses it to notice a reversal.
    FSlideDirUp = -1;
    FSliderDownPt = pt;
    if (!FRepeatTimer) {
        FRepeatTimer = new QTimer(this);
        connect(FRepeatTimer, &QTimer::timeout, this, &TVQKEPC::RepeatTimerTick);
    }
    FRepeatTimer->start(400);
}

void TVQKEPC::mouseMoveEvent(QMouseEvent* e)
{
    if (FReadOnly)
        return;
    // Sliding heads for where the pointer is now, not where it was pressed.
    if (FMouseSliding && (e->buttons() & Qt::LeftButton))
        FSliderDownPt = e->position().toPoint();
    if (FMouseDraging && ScoreEditable())
        SetSelectedScore(ValueAtY(e->position().toPoint().y()));
}

// The first tick comes after 400 ms, the later ones every 100 ms.
void TVQKEPC::RepeatTimerTick()
{
    FRepeatTimer->setInterval(100);
    if (FMouseSliding)
        SlideStep(FSliderDownPt.y());
    else
        FRepeatTimer->stop();
}

// Moves the score one unit towards the pointer. For an arrow from 100 to 124 the centre is 112: up
// to 111 it goes up, above 113 it goes down, and 112 and 113 leave it alone.
void TVQKEPC::SlideStep(int pointerY)
{
    if (!FMouseSliding || !ScoreEditable())
        return;
    const QRect box = ArrowBox(FSelectedCol);
    if (box.top() < 0)
        return;
    const int half = BaseLocationDetails.StairSize / 2;
    const int centre = box.top() + half;
    const bool nearCentre = std::abs(pointerY - centre) < half;
    const bool eei = FChartType == TVQKEPCChartType::ctEPC2010EEI;
    const int score = SelectedScore();
    if (pointerY <= centre - 1) {
        // A step can carry the arrow past the pointer. Turning back within half a stair is
        // refused, or the score would swing to and fro while the button is held.
        if (FSlideDirUp == 0 && nearCentre)
            return;
        SetSelectedScore(eei ? std::max(score - 1, MinScore) : std::min(score + 1, MaxScore));
        FSlideDirUp = 1;
    } else if (pointerY > box.bottom() + 1 - half + 1) {
        if (FSlideDirUp == 1 && nearCentre)
            return;
        SetSelectedScore(eei ? std::min(score + 1, 100) : std::max(score - 1, MinScore));
        FSlideDirUp = 0;
    }
}

void TVQKEPC::mouseReleaseEvent(QMouseEvent* e)
{
    if (FRepeatTimer)
        FRepeatTimer->stop();
    if (!FReadOnly && e->button() == Qt::LeftButton) {
        const QPoint pt = e->position().toPoint();
        // A short click thus moves the score by one step. The direction is cleared first so that
        // the reversal check cannot refuse it; if the arrow has already reached the pointer, no
        // step is added.
        if (FMouseSliding && HitTest(pt) == FSelectedCol && !InArrowBox(pt)) {
            FSlideDirUp = -1;
            SlideStep(pt.y());
            FSlideDirUp = -1;
        }
    }
    FMouseSliding = false;
    FMouseDraging = false;
}

// Entering and leaving both end a drag, but leave a slide and its timer alone.
void TVQKEPC::enterEvent(QEnterEvent*)
{
    FMouseDraging = false;
    emit MouseEnter();
}

void TVQKEPC::leaveEvent(QEvent*)
{
    FMouseDraging = false;
    emit MouseLeave();
}
