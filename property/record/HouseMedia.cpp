/*
 * Reads a property's thumbnails and shows them as a row of cards with navigation commands and a
 * counter. DisplayImages reads the rows in a short database session, rebuilds the list and selects
 * the first card. From then on the list's current row is the only record of the position: the
 * commands move it through go, and updateActions derives the enabled commands, the counter and the
 * choice between list and "no images" label from it. A database error ends as an empty strip and
 * does not reach the caller.
 */
#include "property/record/HouseMedia.h"

#include "platform/db/DbError.h"
#include "platform/widgets/FileChooser.h"
#include "platform/db/Guid.h"
#include "shell/data/HWFiles.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/ImageLists.h"
#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace hlm {

// --- image strip ---------------------------------------------------------------------------

QList<TStripImage> ReadImageStrip(QSqlDatabase& db, const QString& houseGUID)
{
    // An empty GUID returns before any SQL is run. The rows are copied into the list, so the
    // result no longer needs the connection; finish releases the cursor once the last row is read.
    QList<TStripImage> images;
    if (houseGUID.isEmpty())
        return images;
    QSqlQuery q = sql::keptSelect(db,
                                  QStringLiteral("SELECT \"GUID\", SmallImage, Caption FROM NewImages WHERE HouseGUID=? "
                                                 "AND SmallImage IS NOT NULL AND ImageType<=1 ORDER BY ImageType, \"Order\""),
                                  {houseGUID});
    while (q.next())
        images.append({q.value(0).toString(), q.value(1).toByteArray(), q.value(2).toString()});
    q.finish();
    return images;
}

QString ImageCounterText(int position, int count)
{
    return count > 0 ? QStringLiteral("%1 of %2").arg(position).arg(count) : QString();
}

TPropertyImageStrip::TPropertyImageStrip(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    // Each tool button takes its caption and enabled state from its action, so updateActions only
    // has to switch the actions.
    auto button = [&](const QString& caption, const char* name, auto slot) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        auto* b = new QToolButton(this);
        b->setDefaultAction(a);
        bar->addWidget(b);
        return a;
    };
    // OpenImages is looked at when the command is triggered, so the window may set it after
    // construction; unset, the command does nothing.
    aImages = button(QStringLiteral("Images"), "aImages", [this] {
        if (OpenImages)
            OpenImages();
    });
    aImages->setProperty("helpContext", 1491);
    aImgFirst = button(QStringLiteral("First"), "aImgFirst", [this] { go(0); });
    aImgPrev = button(QStringLiteral("Previous"), "aImgPrev", [this] { go(gImages->currentRow() - 1); });
    aImgNext = button(QStringLiteral("Next"), "aImgNext", [this] { go(gImages->currentRow() + 1); });
    aImgLast = button(QStringLiteral("Last"), "aImgLast", [this] { go(gImages->count() - 1); });
    lblImageCount = new QLabel(this);
    lblImageCount->setObjectName(QStringLiteral("lblImageCount"));
    bar->addWidget(lblImageCount);
    bar->addStretch(1);
    layout->addLayout(bar);
    gImages = new QListWidget(this);
    gImages->setObjectName(QStringLiteral("gImages"));
    gImages->setViewMode(QListView::IconMode);
    gImages->setFlow(QListView::LeftToRight);
    // Icon mode wraps by default; with wrapping off the cards stay in a single row that scrolls
    // sideways.
    gImages->setWrapping(false);
    gImages->setIconSize(QSize(245, 184));
    gImages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gImages->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    // Selecting a card with the mouse or keyboard refreshes the commands and counter just as the
    // navigation commands do.
    connect(gImages, &QListWidget::currentRowChanged, this, [this] { updateActions(); });
    layout->addWidget(gImages, 1);
    lblNoImages = new QLabel(QStringLiteral("<No images>"), this);
    lblNoImages->setObjectName(QStringLiteral("lblNoImages"));
    lblNoImages->setAlignment(Qt::AlignCenter);
    // Plain text keeps the angle brackets of the caption from being taken for markup.
    lblNoImages->setTextFormat(Qt::PlainText);
    layout->addWidget(lblNoImages, 1);
    // Sets the state of the empty strip. It has to come last, as it uses the actions, the list and
    // both labels.
    updateActions();
}

void TPropertyImageStrip::DisplayImages(const QString& houseGUID)
{
    gImages->setUpdatesEnabled(false);
    gImages->clear();
    QList<TStripImage> images;
    // The session lasts only for the read and is closed before the icons are made. The list is
    // assigned only when the read completes, so a failure halfway shows no partial strip.
    try {
        TDBWithSession s;
        images = ReadImageStrip(s.db(), houseGUID);
    } catch (const DbError&) {
        // An unreadable strip stays empty; the record itself is unaffected.
    }
    for (const TStripImage& img : images) {
        QPixmap pix;
        // Data that cannot be decoded leaves the pixmap null, but the card is still added, so the
        // counter agrees with the rows read.
        pix.loadFromData(img.SmallImage);
        auto* item = new QListWidgetItem(QIcon(pix), QString());
        item->setData(Qt::UserRole, img.GUID);
        gImages->addItem(item);
    }
    // Without a current row the position would be 0, the counter would read "0 of 5" for five
    // cards and the navigation commands would be disabled.
    if (gImages->count())
        gImages->setCurrentRow(0);
    gImages->setUpdatesEnabled(true);
    updateActions();
}

int TPropertyImageStrip::Count() const { return gImages->count(); }
int TPropertyImageStrip::Position() const { return gImages->count() ? gImages->currentRow() + 1 : 0; }

// A row out of range is ignored, so callers pass their sums unchecked: Previous on the first card
// asks for row -1, and Last on an empty list does too.
void TPropertyImageStrip::go(int row)
{
    if (row >= 0 && row < gImages->count()) {
        gImages->setCurrentRow(row);
        gImages->scrollToItem(gImages->item(row), QAbstractItemView::PositionAtTop);
    }
    updateActions();
}

void TPropertyImageStrip::updateActions()
{
    // An empty list has current row -1, which disables all four moves. With five cards and row 4
    // current, First and Previous are enabled, Next and Last are not (4 < 4 fails), and the
    // counter reads "5 of 5".
    const int row = gImages->currentRow();
    const bool current = row >= 0;
    aImgFirst->setEnabled(current && row > 0);
    aImgPrev->setEnabled(current && row > 0);
    aImgNext->setEnabled(current && row < gImages->count() - 1);
    aImgLast->setEnabled(current && row < gImages->count() - 1);
    gImages->setVisible(Count() > 0);
    lblNoImages->setVisible(Count() == 0);
    const QString counter = ImageCounterText(Position(), Count());
    if (lblImageCount->text() != counter)
        lblImageCount->setText(counter);
}


} // namespace hlm
