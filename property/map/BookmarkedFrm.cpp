/*
 * Shows a chosen set of properties in a read-only grid with thumbnails and prints the rows on
 * show. The constructor opens one query over the GUIDs it is given and binds it to the grid, while
 * a delegate paints the first column straight from the query's image bytes. Print() takes its keys
 * from the grid rather than from the GUIDs passed in, so the printout follows what the user sees.
 * The keys go to PrintMailShot, which by default hands a request to the module registry.
 */
#include "property/map/BookmarkedFrm.h"

#include "platform/widgets/Grid.h"
#include "platform/widgets/GridColumn.h"
#include "platform/widgets/GridModel.h"
#include "platform/widgets/GridView.h"
#include "platform/widgets/HWMisc.h"
#include "reports/api/ReportWindows.h"
#include "shell/common/ModuleRegistry.h"
#include "platform/db/Sql.h"
#include "platform/db/SqlDataset.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace hlm {

namespace {

// Height meant for the picture itself: sizeHint() adds the 4 pixels that paint() takes off again
// as a margin.
constexpr int kPictureHeight = 60;

// Draws the thumbnail held by a field of the grid's dataset.
class PictureDelegate final : public QStyledItemDelegate {
public:
    PictureDelegate(TGridModel* model, TDataSet* ds, const QString& field, QObject* parent)
        : QStyledItemDelegate(parent), m_model(model), m_ds(ds), m_field(field)
    {
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(p, option, QModelIndex());
        // The view's row need not be the dataset's row, so the index is mapped back before the
        // field is read.
        const int row = m_model->sourceRow(index);
        if (row < 0)
            return;
        // Decoded afresh at each paint. An empty or unreadable field gives a null image, and the
        // cell then stays without a picture.
        const QImage picture = QImage::fromData(m_ds->VariantAt(row, m_ds->FieldIndex(m_field)).toByteArray());
        if (picture.isNull())
            return;
        // Fits the picture with its proportions kept: in a cell of 90 x 64 there is room for 86 x
        // 60, so a thumbnail of 400 x 300 is drawn at 80 x 60.
        const QSize size = picture.size().scaled(option.rect.size() - QSize(4, 4), Qt::KeepAspectRatio);
        const QRect target(option.rect.center() - QPoint(size.width() / 2, size.height() / 2), size);
        p->drawImage(target, picture);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {84, kPictureHeight + 4}; }

private:
    TGridModel* m_model;
    TDataSet* m_ds;
    QString m_field;
};

} // namespace

void PrintPortfolioMailShot(QWidget* owner, const QString& header, const QStringList& guids, const QString& pdfFile)
{
    ModuleRegistry::instance().open(
        TMailShotRequest{.owner = owner, .houseGUIDs = guids, .header = header, .pdfFile = pdfFile});
}

TBookMarkedForm::TBookMarkedForm(QWidget* owner, const QStringList& guids, const QString& header)
    : QDialog(owner)
    , Header(header)
{
    setWindowTitle(QStringLiteral("Bookmarked Properties"));
    resize(820, 520);
    PrintMailShot = [this](const QString& h, const QStringList& list) { PrintPortfolioMailShot(this, h, list); };
    QVariantList params;
    for (const QString& g : guids)
        params.append(g);
    // The IN list is built from the number of GUIDs alone and their values follow as parameters,
    // so both must come from the same list. The inner join leaves out a property without an image
    // of type 0 and would repeat one that has two. Ordering by GUID after the price keeps equally
    // priced properties in a fixed order.
    m_query = std::make_unique<TQuery>(
        m_session.db(),
        QStringLiteral("SELECT H.\"GUID\", H.AskPrice, UPPER(H.Town) AS Town, I.SmallImage, H.NumBeds, H.NumBaths, "
                       "UPPER(H.OverviewText) AS OverviewText, H.UserPriceDetails FROM Houses H JOIN NewImages I "
                       "ON I.HouseGUID=H.\"GUID\" AND I.ImageType=0 WHERE ")
            + sql::inList(QStringLiteral("H.\"GUID\""), int(guids.size()))
            + QStringLiteral(" ORDER BY H.AskPrice DESC, H.\"GUID\""));
    m_query->SetParams(params);
    m_query->SetFieldType(QStringLiteral("AskPrice"), ftMoney);
    m_query->Open();

    auto* layout = new QVBoxLayout(this);
    Grid = new TGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    TGridColumn picture = TGridColumn::Field(QStringLiteral("MainImage"), QStringLiteral("SmallImage"),
                                             QStringLiteral("Main Image"));
    picture.Width = 90;
    picture.Sortable = false;
    // The column is bound to raw image bytes, so its text is forced empty and the delegate does
    // the drawing.
    picture.OnGetText = [](const QVariant&) { return QString(); };
    TGridColumn price = TGridColumn::Field(QStringLiteral("AskPrice"), QStringLiteral("AskPrice"),
                                           QStringLiteral("Asking Price"));
    price.DisplayFormat = QStringLiteral("\u00a3,0");
    TGridColumn summary = TGridColumn::Field(QStringLiteral("OverviewText"), QStringLiteral("OverviewText"),
                                             QStringLiteral("Summary Details"));
    summary.Width = 300;
    TGridColumn beds = TGridColumn::Field(QStringLiteral("NumBeds"), QStringLiteral("NumBeds"), QStringLiteral("Beds"));
    TGridColumn baths =
        TGridColumn::Field(QStringLiteral("NumBaths"), QStringLiteral("NumBaths"), QStringLiteral("Baths"));
    beds.Width = baths.Width = 50;
    // The order matters further down: the picture delegate is installed on column 0 and the cursor
    // is placed in column 2, the location. Moving a column means changing those numbers too.
    Grid->SetColumns({picture, price, TGridColumn::Field(QStringLiteral("Town"), QStringLiteral("Town"),
                                                         QStringLiteral("Location")),
                      beds, baths, summary});
    Grid->SetKeyField(QStringLiteral("GUID"));
    Grid->SetReadOnly(true);
    Grid->SetIncrementalSearch(true);
    Grid->SetDataSet(m_query.get());
    Grid->View()->setItemDelegateForColumn(0, new PictureDelegate(Grid->Model(), m_query.get(),
                                                                  QStringLiteral("SmallImage"), Grid));
    // Typing searches the location first.
    Grid->View()->setCurrentIndex(Grid->Model()->index(0, 2));
    layout->addWidget(Grid, 1);
    auto* buttons = new QDialogButtonBox(this);
    auto* print = buttons->addButton(QStringLiteral("Print"), QDialogButtonBox::ActionRole);
    print->setObjectName(QStringLiteral("btnPrint"));
    buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    connect(print, &QPushButton::clicked, this, [this] { Print(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    CentreFormOnControl(this, owner);
}

TBookMarkedForm::~TBookMarkedForm()
{
    // The query is a member and is destroyed before the base class deletes the child widgets, so
    // the grid has to let go of it first.
    Grid->SetDataSet(nullptr);
}

bool TBookMarkedForm::Print()
{
    const QStringList guids = GridKeysShown(*Grid);
    if (guids.isEmpty()) {
        QApplication::beep();
        return false;
    }
    PrintMailShot(Header, guids);
    return true;
}

} // namespace hlm
