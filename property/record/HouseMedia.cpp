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
    auto button = [&](const QString& caption, const char* name, auto slot) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        auto* b = new QToolButton(this);
        b->setDefaultAction(a);
        bar->addWidget(b);
        return a;
    };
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
    gImages->setWrapping(false);
    gImages->setIconSize(QSize(245, 184));
    gImages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gImages->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    connect(gImages, &QListWidget::currentRowChanged, this, [this] { updateActions(); });
    layout->addWidget(gImages, 1);
    lblNoImages = new QLabel(QStringLiteral("<No images>"), this);
    lblNoImages->setObjectName(QStringLiteral("lblNoImages"));
    lblNoImages->setAlignment(Qt::AlignCenter);
    lblNoImages->setTextFormat(Qt::PlainText);
    layout->addWidget(lblNoImages, 1);
    updateActions();
}

void TPropertyImageStrip::DisplayImages(const QString& houseGUID)
{
    gImages->setUpdatesEnabled(false);
    gImages->clear();
    QList<TStripImage> images;
    try {
        TDBWithSession s;
        images = ReadImageStrip(s.db(), houseGUID);
    } catch (const DbError&) {
        // An unreadable strip stays empty; the record itself is unaffected.
    }
    for (const TStripImage& img : images) {
        QPixmap pix;
        pix.loadFromData(img.SmallImage);
        auto* item = new QListWidgetItem(QIcon(pix), QString());
        item->setData(Qt::UserRole, img.GUID);
        gImages->addItem(item);
    }
    if (gImages->count())
        gImages->setCurrentRow(0);
    gImages->setUpdatesEnabled(true);
    updateActions();
}

int TPropertyImageStrip::Count() const { return gImages->count(); }
int TPropertyImageStrip::Position() const { return gImages->count() ? gImages->currentRow() + 1 : 0; }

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


// --- documents -----------------------------------------------------------------------------

QList<TPropertyDocument> ReadPropertyDocuments(QSqlDatabase& db, const QString& houseGUID)
{
    QList<TPropertyDocument> docs;
    QSqlQuery q = sql::keptSelect(
        db, QStringLiteral("SELECT FileName, \"GUID\" FROM CustomerLettersAtt WHERE LetterGUID=?"), {houseGUID});
    while (q.next())
        if (!q.value(0).toString().isEmpty())
            docs.append({q.value(1).toString(), q.value(0).toString()});
    q.finish();
    return docs;
}

TPropertyDocument AddPropertyDocument(QSqlDatabase& db, const QString& houseGUID, const QString& path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Cannot open this file because it is in use!"));
    const QByteArray bytes = file.readAll();
    // Only the name is kept: a stored name never names a folder.
    TPropertyDocument doc{NewGuid(), QFileInfo(path).fileName()};
    sql::exec(db,
              QStringLiteral("INSERT INTO CustomerLettersAtt (LetterGUID, \"GUID\", FileName, Attachment) "
                             "VALUES (?,?,?,?)"),
              {houseGUID, doc.GUID, doc.FileName, bytes});
    return doc;
}

void DeletePropertyDocument(QSqlDatabase& db, const QString& documentGUID)
{
    sql::exec(db, QStringLiteral("DELETE FROM CustomerLettersAtt WHERE \"GUID\"=?"), {documentGUID});
}

bool IsViewableDocumentName(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix();
    return !suffix.isEmpty() && FileExtImageIndex(QLatin1Char('.') + suffix) != 40;
}

TPropertyDocsPanel::TPropertyDocsPanel(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    aDocsAdd = new QAction(QStringLiteral("Add"), this);
    aDocsAdd->setObjectName(QStringLiteral("aDocsAdd"));
    aDocsAdd->setToolTip(QStringLiteral("Add Document"));
    aDocsDelete = new QAction(QStringLiteral("Delete"), this);
    aDocsDelete->setObjectName(QStringLiteral("aDocsDelete"));
    connect(aDocsAdd, &QAction::triggered, this, [this] { add(); });
    connect(aDocsDelete, &QAction::triggered, this, [this] { remove(); });
    for (QAction* a : {aDocsAdd, aDocsDelete}) {
        auto* b = new QToolButton(this);
        b->setDefaultAction(a);
        bar->addWidget(b);
    }
    bar->addStretch(1);
    layout->addLayout(bar);
    gDocs = new QTreeWidget(this);
    gDocs->setObjectName(QStringLiteral("gDocs"));
    gDocs->setRootIsDecorated(false);
    gDocs->setHeaderLabels({QStringLiteral("Filename")});
    connect(gDocs, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OpenDocument(gDocs->indexOfTopLevelItem(item)); });
    connect(gDocs, &QTreeWidget::currentItemChanged, this, [this] { updateActions(); });
    layout->addWidget(gDocs, 1);
    updateActions();
}

namespace {

void addRow(QTreeWidget* grid, const TPropertyDocument& doc)
{
    auto* item = new QTreeWidgetItem(grid, {doc.FileName});
    const QString suffix = QFileInfo(doc.FileName).suffix().left(10);
    item->setIcon(0, FileTypeImageList().Icon(FileExtImageIndex(QLatin1Char('.') + suffix)));
    item->setData(0, Qt::UserRole, doc.GUID);
}

} // namespace

void TPropertyDocsPanel::LoadDocuments(const QString& houseGUID)
{
    m_house = houseGUID;
    gDocs->clear();
    try {
        TDBWithSession s;
        for (const TPropertyDocument& doc : ReadPropertyDocuments(s.db(), houseGUID))
            addRow(gDocs, doc);
    } catch (const DbError&) {
        // The list stays empty.
    }
    updateActions();
}

void TPropertyDocsPanel::SetArchive(bool archive)
{
    m_archive = archive;
    updateActions();
}

void TPropertyDocsPanel::updateActions()
{
    aDocsAdd->setEnabled(!m_archive && !m_house.isEmpty());
    aDocsDelete->setEnabled(!m_archive && gDocs->currentItem());
}

void TPropertyDocsPanel::add()
{
    const QString path = ChooseOpenFileName(this, QString(), QString(), QString());
    if (path.isEmpty())
        return;
    try {
        TDBWithSession s;
        addRow(gDocs, AddPropertyDocument(s.db(), m_house, path));
    } catch (const std::exception&) {
        ShowMessageDlg(this, QStringLiteral("Cannot open this file because it is in use!"), mtError, {mbOK});
    }
    updateActions();
}

void TPropertyDocsPanel::remove()
{
    QTreeWidgetItem* item = gDocs->currentItem();
    if (!item)
        return;
    if (ShowMessageDlg(this, QStringLiteral("Do you wish to delete this document?"), mtConfirmation, {mbYes, mbNo}, 0,
                       {QStringLiteral("Delete"), QStringLiteral("Don't Delete")})
        != mrYes)
        return;
    try {
        TDBWithSession s;
        DeletePropertyDocument(s.db(), item->data(0, Qt::UserRole).toString());
    } catch (const DbError&) {
        // The row goes from the list either way; a failed delete leaves the stored file.
    }
    delete item;
    updateActions();
}

void TPropertyDocsPanel::OpenDocument(int row)
{
    QTreeWidgetItem* item = gDocs->topLevelItem(row);
    if (!item)
        return;
    const QString name = item->text(0);
    if (!IsViewableDocumentName(name)) {
        ShowMessageDlg(this,
                       QStringLiteral("\"%1\" is not a document type this program opens; it is kept but not opened.")
                           .arg(name),
                       mtWarning, {mbOK});
        return;
    }
    OpenLetterAttachment(this, item->data(0, Qt::UserRole).toString(), name);
}

} // namespace hlm
