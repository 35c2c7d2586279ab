/*
 * Keeps the cards of a property in one list per image kind plus the pool, and moves them between
 * the database, scratch files and those lists. The tag of a list leads through Slot to its place
 * in the tables and flags. Changes go through Drop, Delete and SetChanged, which mark the kinds
 * that SaveCapturedImages then writes in a single unit. LoadStoredImages and the Prepare functions
 * give a card its full picture as a scratch file and keep only the thumbnail in memory.
 */
#include "CaptureRules.h"

#include "Guid.h"
#include "ImageFile.h"
#include "Sql.h"
#include "Unit.h"
#include "TempFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QUuid>

namespace hlm {

namespace {

// The position in this table is the slot used for the lists and changed flags here and for the
// widgets of the window, so a new order moves all of them together.
constexpr std::array<TCardViewInfo, 8> Views{{
    {AvailableImagesTag, "Available Images"},
    {ikMainImage, "Main Image"},
    {ikEPCGraph, "EPC Graphs"},
    {ikFloorPlan, "Floor Plans"},
    {ikAdditional, "Additional Images"},
    {ikAerialPhoto, "Aerial Photo's"},
    {ikStreetMap, "Street Maps"},
    {ikOther, "Other Images"},
}};

// The kinds that are stored, in the order they are saved. The pool is absent, so its cards are
// neither counted nor written.
constexpr std::array<int, 7> Order{ikMainImage, ikEPCGraph, ikAdditional, ikFloorPlan,
                                    ikAerialPhoto, ikStreetMap, ikOther};

size_t Slot(int tag)
{
    for (size_t i = 0; i < Views.size(); ++i)
        if (Views[i].Tag == tag)
            return i;
    // An unknown tag throws instead of reaching a wrong list, so View and the functions built on
    // it throw as well.
    throw std::out_of_range("image kind");
}

int Limit(int tag)
{
    // One main image, two EPC graphs, and no real limit for the other kinds or the pool.
    if (tag == ikMainImage)
        return 1;
    if (tag == ikEPCGraph)
        return 2;
    return INT_MAX;
}

} // namespace

const std::array<TCardViewInfo, 8>& CardViews() { return Views; }
const std::array<int, 7>& SaveOrder() { return Order; }

QList<TImageCard>& TCaptureCards::View(int tag) { return m_views[Slot(tag)]; }
const QList<TImageCard>& TCaptureCards::View(int tag) const { return m_views[Slot(tag)]; }

QString TCaptureCards::GroupCaption(int tag) const
{
    // Gives, for example, "Floor Plans [3]".
    return QStringLiteral("%1 [%2]").arg(QLatin1String(Views[Slot(tag)].Title)).arg(View(tag).size());
}

bool TCaptureCards::Changed(int tag) const { return tag != AvailableImagesTag && m_changed[Slot(tag)]; }

bool TCaptureCards::AnyChanged() const
{
    for (int tag : Order)
        if (Changed(tag))
            return true;
    return false;
}

void TCaptureCards::SetChanged(int tag, bool on)
{
    // Changes to the pool are ignored, so callers can pass any tag without asking first.
    if (tag != AvailableImagesTag)
        m_changed[Slot(tag)] = on;
}

void TCaptureCards::ClearChanged() { m_changed.fill(false); }

bool TCaptureCards::CanDrop(int fromTag, int fromIndex, int toTag, int toIndex) const
{
    if (fromIndex < 0 || fromIndex >= View(fromTag).size())
        return false;
    // A move within one list does not make it longer, so the limit is not asked; a full list can
    // still be put in another order.
    if (fromTag == toTag)
        return toIndex != fromIndex;
    // With one main image present, 1 < 1 is false and a second one is refused until the first is
    // moved away or deleted.
    return View(toTag).size() < Limit(toTag);
}

void TCaptureCards::Drop(int fromTag, int fromIndex, int toTag, int toIndex)
{
    if (!CanDrop(fromTag, fromIndex, toTag, toIndex))
        return;
    QList<TImageCard>& from = View(fromTag);
    QList<TImageCard>& to = View(toTag);
    if (fromTag == toTag) {
        // Without a valid target the card goes to the end: in a list of 4, toIndex -1 gives target
        // 3.
        const int target = (toIndex < 0 || toIndex >= to.size()) ? int(to.size()) - 1 : toIndex;
        to.move(fromIndex, target);
    } else {
        // The card keeps its GUID when it changes lists, so the save updates its existing row with
        // the new kind instead of adding another.
        TImageCard card = from.takeAt(fromIndex);
        if (toIndex < 0 || toIndex >= to.size())
            to.append(card);
        else
            to.insert(toIndex, card);
    }
    SetChanged(fromTag);
    SetChanged(toTag);
}

void TCaptureCards::Delete(int tag, int index)
{
    QList<TImageCard>& view = View(tag);
    if (index < 0 || index >= view.size())
        return;
    // Only a card with a GUID can have a row in the database, so only its GUID is noted for the
    // delete at the next save.
    if (!view[index].GUID.isEmpty())
        m_deleted << view[index].GUID;
    view.removeAt(index);
    SetChanged(tag);
}

void TCaptureCards::DeleteAll(int tag)
{
    // Takes the last card each time, so no other card has to move up, and goes through Delete so
    // that the GUIDs are noted.
    while (!View(tag).isEmpty())
        Delete(tag, int(View(tag).size()) - 1);
    SetChanged(tag);
}

int TCaptureCards::ImagesToSaveCount() const
{
    // Counts every card of a changed kind, written or not, which matches the calls of advanced
    // during the save. A changed main image of 1 card and floor plans of 3 give 4.
    int n = 0;
    for (int tag : Order)
        if (Changed(tag))
            n += int(View(tag).size());
    return n;
}

// --- scratch folder ----------------------------------------------------------------------

TScratchFolder::TScratchFolder(const QString& parent)
{
    QString base = parent;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // A new GUID as folder name keeps windows that are open at the same time apart.
    m_path = base + QUuid::createUuid().toString(QUuid::Id128).toUpper();
    QDir(m_path).removeRecursively();
    QDir().mkpath(m_path);
    // Only the owner may enter the folder, as it holds the pictures in full.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TScratchFolder::~TScratchFolder()
{
    // An empty path would make QDir stand for the current directory. The files named by the cards
    // disappear here, so cards are of no use beyond the life of this object.
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
}

QString TScratchFolder::Reserve()
{
    // Creates the empty file at once, so the name is in use on disk before a worker gets round to
    // writing the picture.
    const QString name = NextNumberedFileName(m_path, QStringLiteral("Image"), QStringLiteral("jpg"));
    QFile f(name);
    if (f.open(QIODevice::WriteOnly))
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return name;
}

// --- cards ------------------------------------------------------------------------------

namespace {

TPreparedCard Prepare(const imaging::ImageRead& read, const QString& scratchFile)
{
    TPreparedCard out;
    // Set before anything can fail, so that finishLoad knows which file to remove for a failed
    // card.
    out.Card.FName = scratchFile;
    if (!read.ok()) {
        // The caller recognises failure by a text in Error, so it must not stay empty when the
        // reader gives no reason.
        out.Error = read.error.isEmpty() ? QStringLiteral("unreadable") : read.error;
        return out;
    }
    QString error;
    if (!imaging::WriteImageFile(read.image, scratchFile, &error)) {
        out.Error = error.isEmpty() ? QStringLiteral("cannot write") : error;
        return out;
    }
    out.Card.Image = ThumbnailJpeg(read.image);
    if (out.Card.Image.isEmpty())
        out.Error = QStringLiteral("no thumbnail");
    return out;
}

} // namespace

TPreparedCard PrepareCardFromFile(const QString& source, const QString& scratchFile)
{
    return Prepare(imaging::ReadImageFile(source), scratchFile);
}

TPreparedCard PrepareCardFromData(const QByteArray& data, const QString& scratchFile)
{
    return Prepare(imaging::ReadImageData(data), scratchFile);
}

bool RewriteCard(TImageCard& card, const QImage& picture)
{
    // The file is written first; if that fails, the card keeps its old thumbnail and is not
    // marked.
    if (card.FName.isEmpty() || !imaging::WriteImageFile(picture, card.FName))
        return false;
    card.Image = ThumbnailJpeg(picture);
    // Makes the save write the picture even if its kind, order and caption are unchanged.
    card.Edited = true;
    return true;
}

QStringList PictureFilesOfFolder(const QString& folder)
{
    // The endings come from the formats that Qt can read at run time. Both sides are in lower
    // case, so "A.JPG" matches "jpg".
    QStringList readable;
    for (const QByteArray& f : QImageReader::supportedImageFormats())
        readable << QString::fromLatin1(f).toLower();
    QStringList files;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo& info : entries)
        if (readable.contains(info.suffix().toLower()))
            files << info.absoluteFilePath();
    return files;
}

void LoadStoredImages(QSqlDatabase& db, const QString& houseGUID, TCaptureCards& cards, TScratchFolder& scratch)
{
    // Sorting by "Order" within each type lets a plain append below restore the saved order.
    QSqlQuery q = sql::exec(db,
                            QStringLiteral("SELECT \"GUID\", ImageType, SmallImage, LargeImage, Caption FROM NewImages "
                                           "WHERE HouseGUID=? AND LargeImage IS NOT NULL ORDER BY ImageType, \"Order\""),
                            {houseGUID});
    while (q.next()) {
        const int kind = q.value(1).toInt();
        if (kind < ikMainImage || kind > ikEPCGraph)
            continue;
        TImageCard card;
        card.GUID = q.value(0).toString();
        card.Image = q.value(2).toByteArray();
        // A NULL caption leaves the card's caption unset, which the save treats differently from
        // an empty text.
        if (!q.value(4).isNull())
            card.Caption = q.value(4).toString();
        card.FName = scratch.Reserve();
        QFile f(card.FName);
        if (f.open(QIODevice::WriteOnly))
            f.write(q.value(3).toByteArray());
        cards.View(kind).append(card);
    }
    // Loaded cards equal the database, so nothing counts as changed.
    cards.ClearChanged();
}

// Writes the changed kinds and returns the number of rows inserted or updated. An exception leaves
// before the commit and before any card, flag or delete list is touched, so the caller can try
// again with the same cards.
int SaveCapturedImages(QSqlDatabase& db, const QString& houseGUID, TCaptureCards& cards,
                       const std::function<void()>& advanced)
{
    struct Pending {
        TImageCard* card;
        QString guid;
    };
    // New GUIDs wait here until the commit. The pointers stay valid because no list changes its
    // length in between.
    QList<Pending> done;
    int written = 0;
    hlm::db::Unit unit(db);
    // Without GUIDs there would be an empty IN list, so the statement is left out.
    if (!cards.DeletedImageList().isEmpty())
        sql::exec(db,
                  QStringLiteral("DELETE FROM NewImages WHERE ") + sql::inList(QStringLiteral("\"GUID\""),
                                                                               int(cards.DeletedImageList().size())),
                  QVariantList(cards.DeletedImageList().begin(), cards.DeletedImageList().end()));
    for (int tag : SaveOrder()) {
        if (!cards.Changed(tag))
            continue;
        QList<TImageCard>& view = cards.View(tag);
        // Cleared first, so that a house whose main image was removed keeps no old thumbnail; the
        // loop sets it again if there is one.
        if (tag == ikMainImage)
            sql::exec(db, QStringLiteral("UPDATE Houses SET Thumbnail=NULL WHERE \"GUID\"=?"), {houseGUID});
        // p is the stored "Order" and counts from 1, while the list counts from 0.
        for (int p = 1; p <= view.size(); ++p) {
            if (advanced)
                advanced();
            TImageCard& card = view[p - 1];
            if (card.FName.isEmpty() || !QFileInfo::exists(card.FName))
                continue;
            if (tag == ikMainImage)
                sql::exec(db, QStringLiteral("UPDATE Houses SET Thumbnail=? WHERE \"GUID\"=?"), {card.Image, houseGUID});
            const QString guid = card.GUID.isEmpty() ? NewGuid() : card.GUID;
            const QSqlRecord row = sql::firstRow(
                db, QStringLiteral("SELECT HouseGUID, ImageType, \"Order\", Caption FROM NewImages WHERE \"GUID\"=?"),
                {guid});
            // The file is read only when a row is really written. A failure is thrown as DbError,
            // which Save catches and reports like a database error.
            auto large = [&] {
                QFile f(card.FName);
                if (!f.open(QIODevice::ReadOnly))
                    throw DbError(QStringLiteral("The picture %1 cannot be read").arg(card.FName));
                return f.readAll();
            };
            if (!row.isEmpty()) {
                // Rows that already match are left alone. If B is deleted from A, B, C, then A
                // still has order 1 and is skipped, while C goes from 3 to 2 and is the only one
                // written.
                const bool same = row.value(0).toString() == houseGUID && row.value(1).toInt() == tag
                    && row.value(2).toInt() == p && !card.Edited
                    && (!card.Caption || *card.Caption == row.value(3).toString());
                if (same)
                    continue;
                // An unset caption means "not touched", so the stored one is kept.
                const QVariant caption = card.Caption ? QVariant(*card.Caption) : row.value(3);
                sql::exec(db,
                          QStringLiteral("UPDATE NewImages SET HouseGUID=?, ImageType=?, \"Order\"=?, Caption=?, "
                                         "SmallImage=?, LargeImage=? WHERE \"GUID\"=?"),
                          {houseGUID, tag, p, caption, card.Image, large(), guid});
            } else {
                sql::exec(db,
                          QStringLiteral("INSERT INTO NewImages (\"GUID\", HouseGUID, ImageType, \"Order\", Caption, "
                                         "SmallImage, LargeImage) VALUES (?,?,?,?,?,?,?)"),
                          {guid, houseGUID, tag, p, card.Caption ? QVariant(*card.Caption) : QVariant(QMetaType::fromType<QString>()),
                           card.Image, large()});
            }
            ++written;
            done.append({&card, guid});
        }
    }
    unit.commit();
    // Only now do the cards take their GUIDs, so a later save finds their rows and updates them
    // instead of inserting again.
    for (const Pending& d : done) {
        d.card->GUID = d.guid;
        d.card->Edited = false;
    }
    cards.ClearDeletedImageList();
    cards.ClearChanged();
    return written;
}

} // namespace hlm
