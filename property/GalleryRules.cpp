/*
 * Stores a named gallery as one head row and a row per picture, tied together by the head's
 * number. SaveGallery returns that number, and GalleryImages and DeleteGallery take it. Pictures
 * are held as JPEG bytes in the database, so the source files are not needed afterwards.
 */
#include "GalleryRules.h"

#include "Guid.h"
#include "ImageFile.h"
#include "Sql.h"
#include "Unit.h"
#include "TableNames.h"

#include <QFileInfo>
#include <QSqlQuery>

namespace hlm {

namespace G = tbl::Gallery;
namespace GI = tbl::GalleryI;

// Cuts the name as SaveGallery does, so a long name is compared in the form it is stored in.
bool GalleryNameExists(QSqlDatabase& db, const QString& name)
{
    return sql::scalar(db, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1").arg(G::table, G::Name),
                       {name.left(GalleryNameLength)})
        .isValid();
}

int SaveGallery(QSqlDatabase& db, const QString& name, const QStringList& files)
{
    hlm::db::Unit unit(db);
    // The database assigns the number, and RETURNING hands it back for the picture rows.
    const int ref = sql::scalar(db,
                                QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?) RETURNING %4")
                                    .arg(G::table, G::GUID, G::Name, G::Ref),
                                {NewGuid(), name.left(GalleryNameLength)})
                        .toInt();
    const QString insert = QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                               .arg(GI::table, GI::GUID, GI::Ref, GI::Image);
    for (const QString& file : files) {
        // Files that are missing, unreadable or cannot be encoded are passed over, so a gallery
        // may hold fewer pictures than files, or none.
        if (file.isEmpty() || !QFileInfo(file).isFile())
            continue;
        const imaging::ImageRead r = imaging::ReadImageFile(file);
        if (!r.ok())
            continue;
        const QByteArray jpeg = imaging::EncodeJpeg(r.image);
        if (jpeg.isEmpty())
            continue;
        sql::exec(db, insert, {NewGuid(), ref, jpeg});
    }
    unit.commit();
    return ref;
}

void DeleteGallery(QSqlDatabase& db, int ref)
{
    hlm::db::Unit unit(db);
    // Pictures go before their head row, so none is left pointing at a deleted gallery.
    sql::exec(db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(GI::table, GI::Ref), {ref});
    sql::exec(db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(G::table, G::Ref), {ref});
    unit.commit();
}

QList<QByteArray> GalleryImages(QSqlDatabase& db, int ref)
{
    // No column orders a gallery's pictures; they come as the engine keeps them,
    // which for rows only ever inserted is the order they were saved in.
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(GI::Image, GI::table, GI::Ref),
                            {ref});
    QList<QByteArray> out;
    while (q.next())
        out << q.value(0).toByteArray();
    return out;
}

} // namespace hlm
