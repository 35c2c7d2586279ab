/*
 * Lets the user tune one colour adjustment at a time by slider or typed number and see it beside
 * the source. Both inputs end in trackBarChange, which keeps the numbers in m_values, builds the
 * adjustment from them and applies it to m_resultBase, a copy of the source at display size.
 * resultToSource makes the adjustment part of the source and adds it to m_applied; save does the
 * same for the last one and hands the values back to the caller. Result then replays m_applied on
 * the full picture. The flag dochange mutes the handlers while code sets the controls.
 */
#include "property/media/Previews.h"

#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"
#include "property/media/PictureView.h"
#include "property/media/ReSampleFrm.h"
#include "platform/imaging/Resample.h"
#include "platform/widgets/Ribbon.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

namespace hlm {

namespace {
constexpr int HelpContextPreviews = 2048;
// The views show at most this much; larger pictures are reduced once.
const QSize PreviewBounds(800, 600);
} // namespace

// Keeps params by reference, reads it whenever a page is loaded and writes it in save, so the
// caller's object must outlive the dialog. An effects value of 0 means all pages. Save starts
// disabled, and resultToSource enables it.
TfPreviews::TfPreviews(QWidget* owner, const QImage& picture, int effects, TPreviewParams& params, int initialPage)
    : QDialog(owner), m_full(picture), m_params(params), m_effects(effects ? effects : peAll),
      m_initialPage(initialPage)
{
    setObjectName(QStringLiteral("fPreviews"));
    setWindowTitle(QStringLiteral("Colour Adjustments"));
    aSave = new QAction(QStringLiteral("Save"), this);
    aSave->setEnabled(false);
    aHelp = new QAction(QStringLiteral("Help"), this);
    aHelp->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(aHelp);
    connect(aSave, &QAction::triggered, this, &TfPreviews::save);
    connect(aHelp, &QAction::triggered, this, [] { ShowHelpContext(HelpContextPreviews); });
    ribbon = new Ribbon(this);
    ribbon->addTab(QStringLiteral("Colour Adjustments"))->addGroup(QStringLiteral("Actions"))->addLargeButton(aSave);
    ribbon->addQuickAccessButton(aHelp);

    m_source = m_full;
    // Either side over its bound is enough: a 700 by 2000 picture is reduced too. m_full stays
    // untouched for Result.
    if (m_full.width() > PreviewBounds.width() || m_full.height() > PreviewBounds.height()) {
        const QSize s = imaging::FitSize(m_full.size(), PreviewBounds);
        m_source = imaging::Resample(m_full, s.width(), s.height(), imaging::ResampleFilter::Triangle);
    }

    ImageEn1 = new TPictureView(this);
    ImageEn1->setPicture(m_source);
    ImageEn2 = new TPictureView(this);
    ResultToSourceButton = new QPushButton(QStringLiteral("<<"), this);
    ResultToSourceButton->setObjectName(QStringLiteral("ResultToSourceButton"));
    ResultToSourceButton->setToolTip(QStringLiteral("Apply the result to the source"));
    connect(ResultToSourceButton, &QPushButton::clicked, this, &TfPreviews::resultToSource);

    pages = new QTabWidget(this);
    const QPair<int, int> hundred{-100, 100}, hue{-180, 180}, full{-255, 255};
    QList<QLineEdit*> e;
    QList<QSlider*> b;
    // makePage clears and refills e and b, so each page's controls must be copied to the named
    // members before the next page is made.
    pages->addTab(makePage(pgContrast, {"Contrast", "Brightness"}, {hundred, hundred}, {10, 10}, e, b),
                  QStringLiteral("Contrast"));
    edContrast = e[0], edBrightness = e[1], tbContrast = b[0], tbBrightness = b[1];
    pages->addTab(makePage(pgHSV, {"(H)ue", "(S)aturation", "(V)alue"}, {hue, hundred, hundred}, {10, 10, 10}, e, b),
                  QStringLiteral("HSV"));
    edHue = e[0], edSaturation = e[1], edValue = e[2], tbHue = b[0], tbSaturation = b[1], tbValue = b[2];
    pages->addTab(
        makePage(pgHSL, {"(H)ue", "(S)aturation", "(L)uminosity"}, {hue, hundred, hundred}, {18, 10, 10}, e, b),
        QStringLiteral("HSL"));
    edHue2 = e[0], EdSaturation2 = e[1], edLuminosity = e[2], tbHue2 = b[0], tbSaturation2 = b[1],
    tbLuminosity = b[2];
    pages->addTab(makePage(pgRGB, {"(R)ed", "(G)reen", "(B)lue"}, {full, full, full}, {10, 10, 10}, e, b),
                  QStringLiteral("RGB"));
    edRed = e[0], edGreen = e[1], edBlue = e[2], tbRed = b[0], tbGreen = b[1], tbBlue = b[2];
    // showEvent selects the opening tab before fHaveActivated is set, so that change does not
    // compute a result for views not yet laid out.
    connect(pages, &QTabWidget::currentChanged, this, [this] {
        if (fHaveActivated)
            pageChange();
    });

    auto* views = new QGridLayout;
    views->addWidget(new QLabel(QStringLiteral("Source"), this), 0, 0);
    views->addWidget(new QLabel(QStringLiteral("Result"), this), 0, 2);
    views->addWidget(ImageEn1, 1, 0);
    views->addWidget(ResultToSourceButton, 1, 1, Qt::AlignVCenter);
    views->addWidget(ImageEn2, 1, 2);
    views->setRowStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(ribbon);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    body->addLayout(views, 1);
    body->addWidget(pages);
    layout->addLayout(body, 1);
    resize(640, 480);
    CentreFormOnControl(this, owner);
}

// Builds one row of caption, field and slider per caption; ranges and ticks must be at least as
// long as captions. The row order is the order of the values in m_values, paramsOf and
// storeParams.
QWidget* TfPreviews::makePage(int tag, const QStringList& captions, const QList<QPair<int, int>>& ranges,
                              const QList<int>& ticks, QList<QLineEdit*>& edits, QList<QSlider*>& bars)
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    edits.clear();
    bars.clear();
    for (int i = 0; i < captions.size(); ++i) {
        auto* ed = new QLineEdit(QStringLiteral("0"), page);
        ed->setMaximumWidth(60);
        auto* tb = new QSlider(Qt::Horizontal, page);
        tb->setRange(ranges[i].first, ranges[i].second);
        tb->setTickInterval(ticks[i]);
        tb->setTickPosition(QSlider::TicksBelow);
        grid->addWidget(new QLabel(captions[i], page), i, 0);
        grid->addWidget(ed, i, 1);
        grid->addWidget(tb, i, 2);
        connect(tb, &QSlider::valueChanged, this, [this, tag] { trackBarChange(tag); });
        // textEdited comes from typing only, not from setText, so trackBarChange can rewrite the
        // fields without calling editChange.
        connect(ed, &QLineEdit::textEdited, this, [this, tag] { editChange(tag); });
        edits << ed;
        bars << tb;
    }
    page->setProperty("tag", tag);
    m_pages.append(PageControls{tag, edits, bars, false, page});
    // Zeros of the right count let CurrentAdjustment index the list even before the page is
    // loaded.
    m_values[tag] = QList<int>(captions.size(), 0);
    return page;
}

// The pointer leads into m_pages and would dangle if the list grew; pages are added in the
// constructor only. An unknown tag gives null.
TfPreviews::PageControls* TfPreviews::controls(int tag)
{
    for (PageControls& p : m_pages)
        if (p.tag == tag)
            return &p;
    return nullptr;
}

int TfPreviews::CurrentPage() const
{
    return pages->currentWidget() ? pages->currentWidget()->property("tag").toInt() : pgContrast;
}

QList<int> TfPreviews::paramsOf(int tag) const
{
    const TPreviewParams& p = m_params;
    switch (tag) {
    case pgContrast: return {p.Contrast, p.Brightness};
    case pgHSV: return {p.HSV_H, p.HSV_S, p.HSV_V};
    case pgHSL: return {p.HSL_H, p.HSL_S, p.HSL_L};
    default: return {p.RGB_R, p.RGB_G, p.RGB_B};
    }
}

void TfPreviews::storeParams(int tag, const QList<int>& v)
{
    TPreviewParams& p = m_params;
    switch (tag) {
    case pgContrast: p.Contrast = v[0], p.Brightness = v[1]; break;
    case pgHSV: p.HSV_H = v[0], p.HSV_S = v[1], p.HSV_V = v[2]; break;
    case pgHSL: p.HSL_H = v[0], p.HSL_S = v[1], p.HSL_L = v[2]; break;
    default: p.RGB_R = v[0], p.RGB_G = v[1], p.RGB_B = v[2]; break;
    }
}

// Reads m_values, not the controls, so the values must be stored there before this is called.
imaging::ColourAdjustment TfPreviews::CurrentAdjustment() const
{
    const int tag = CurrentPage();
    const QList<int> v = m_values.value(tag);
    switch (tag) {
    case pgContrast: return {imaging::ColourAdjustment::ContrastBrightness, v[0], v[1], 0, m_mean};
    case pgHSV: return {imaging::ColourAdjustment::HSV, v[0], v[1], v[2], {}};
    case pgHSL: return {imaging::ColourAdjustment::HSL, v[0], v[1], v[2], {}};
    default: return {imaging::ColourAdjustment::RGB, v[0], v[1], v[2], {}};
    }
}

// Copies the caller's values into a page once; later calls return early and so keep what the user
// has set, until loaded is cleared. The handlers are muted, as setting the first slider would
// otherwise start a calculation with the others still old.
void TfPreviews::loadPage(int tag)
{
    PageControls* pc = controls(tag);
    if (!pc || pc->loaded)
        return;
    const bool was = dochange;
    dochange = false;
    const QList<int> v = paramsOf(tag);
    m_values[tag] = v;
    for (int i = 0; i < v.size(); ++i) {
        pc->edits[i]->setText(QString::number(v[i]));
        pc->bars[i]->setValue(v[i]);
    }
    pc->loaded = true;
    // The mean belongs to the present source, so it is taken again when this page is reloaded
    // after resultToSource. It travels inside the adjustment, so Result uses the preview's mean on
    // the full picture too.
    if (tag == pgContrast)
        m_mean = imaging::MeanColour(m_source);
    dochange = was;
}

// Does its setup on the first show only; showing the dialog again keeps the values and the source
// as they are.
void TfPreviews::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (fHaveActivated)
        return;
    OpList.clear();
    dochange = true;
    for (PageControls& p : m_pages)
        p.loaded = false;
    const QList<QPair<int, int>> shown{{pgContrast, peContrast}, {pgHSV, peHSV}, {pgHSL, peHSL}, {pgRGB, peRGB}};
    int first = -1;
    for (const auto& [tag, effect] : shown) {
        const int index = pages->indexOf(controls(tag)->page);
        pages->setTabVisible(index, (m_effects & effect) != 0);
        if ((m_effects & effect) && first < 0)
            first = index;
    }
    // The requested page wins only if it exists and its effect is offered. With effects peHSV |
    // peRGB (10) and initial page pgContrast, that tab is hidden, so the first visible one, HSV,
    // opens.
    int open = first;
    if (m_initialPage && controls(m_initialPage)) {
        const int index = pages->indexOf(controls(m_initialPage)->page);
        if (pages->isTabVisible(index))
            open = index;
    }
    pages->setCurrentIndex(std::max(open, 0));
    loadPage(CurrentPage());
    // Lets pending layout and resize events run first, so that displayRect gives the real size
    // when pageChange computes the first result.
    QApplication::processEvents();
    fHaveActivated = true;
    pageChange();
}

void TfPreviews::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    if (fHaveActivated)
        refreshResult();
}

void TfPreviews::pageChange()
{
    loadPage(CurrentPage());
    refreshResult();
}

// Rebuilds m_resultBase at the size the source is drawn, then applies the current adjustment.
// Needed after a change of source or size; slider moves reuse the base and so cost only one pass
// over the displayed pixels.
void TfPreviews::refreshResult()
{
    QSize shown = ImageEn1->displayRect().size();
    if (shown.isEmpty())
        shown = imaging::FitSize(m_source.size(), ImageEn2->size());
    m_resultBase = shown == m_source.size()
                       ? m_source
                       : imaging::Resample(m_source, shown.width(), shown.height(), imaging::ResampleFilter::None);
    const imaging::ColourAdjustment a = CurrentAdjustment();
    CurrentOp = a.text();
    ImageEn2->setPicture(a.apply(m_resultBase));
}

// Takes all sliders of the page as the new values, brings the fields into line and redraws the
// result. Equal values end it early, without a calculation.
void TfPreviews::trackBarChange(int tag)
{
    PageControls* pc = controls(tag);
    if (!dochange || !pc || tag != CurrentPage())
        return;
    QList<int> v;
    for (QSlider* b : pc->bars)
        v << b->value();
    if (v == m_values[tag])
        return;
    m_values[tag] = v;
    for (int i = 0; i < v.size(); ++i)
        if (pc->edits[i]->text() != QString::number(v[i]))
            pc->edits[i]->setText(QString::number(v[i]));
    const imaging::ColourAdjustment a = CurrentAdjustment();
    CurrentOp = a.text();
    ImageEn2->setPicture(a.apply(m_resultBase));
}

// Moves the sliders to the typed numbers and lets trackBarChange do the rest. Text that is no
// number counts as 0, so a lone minus typed while the value is 0 changes nothing and may be
// completed.
void TfPreviews::editChange(int tag)
{
    PageControls* pc = controls(tag);
    if (!dochange || !pc)
        return;
    QList<int> typed;
    for (QLineEdit* ed : pc->edits)
        typed << WholeNumber(ed->text());
    if (typed == m_values[tag])
        return;
    dochange = false;
    // The handlers are muted until all sliders stand right. With contrast at 20, typing 150 stops
    // the slider at 100, and trackBarChange then writes 100 into the field.
    for (int i = 0; i < typed.size(); ++i)
        pc->bars[i]->setValue(typed[i]); // a bar stops at its ends
    dochange = true;
    trackBarChange(tag);
}

// Makes the result the new source, so that further adjustments build on it.
void TfPreviews::resultToSource()
{
    if (!CurrentOp.isEmpty()) {
        OpList << CurrentOp;
        const imaging::ColourAdjustment a = CurrentAdjustment();
        if (!a.isIdentity()) {
            m_applied << a;
            m_source = a.apply(m_source);
            ImageEn1->setPicture(m_source);
        }
    }
    // The pages go back to the caller's values, not to zero: with a starting contrast of 20,
    // applying 35 sets the slider to 20 again, and the result shows 20 on top of the new source.
    for (PageControls& p : m_pages)
        p.loaded = false;
    loadPage(CurrentPage());
    refreshResult();
    aSave->setEnabled(true);
}

void TfPreviews::save()
{
    const imaging::ColourAdjustment a = CurrentAdjustment();
    if (!a.isIdentity()) {
        m_applied << a;
        m_source = a.apply(m_source);
    }
    // A page not loaded holds zeros or values from before the last resultToSource; storing those
    // would overwrite the caller's numbers.
    for (const PageControls& p : m_pages)
        if (p.loaded)
            storeParams(p.tag, m_values[p.tag]);
    OpList << CurrentOp;
    accept();
}

// Applies the operations in the order they were made, since each was tuned on the outcome of those
// before it. Nothing is cached, so every call repeats the work on the full picture.
QImage TfPreviews::Result() const
{
    QImage out = m_full;
    for (const imaging::ColourAdjustment& a : m_applied)
        out = a.apply(out);
    return out;
}

} // namespace hlm
