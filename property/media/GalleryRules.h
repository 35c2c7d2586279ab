#pragma once

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace hlm {

// The pool of pictures a gallery is saved from and loaded into: the image
// manager's Available Images. It lists the scratch files of its cards in order
// (only cards of no image kind; the kinds' own cards never go to a gallery).
class TGalleryPool {
public:
    virtual ~TGalleryPool() = default;
    virtual QStringList AvailableImageFiles() const = 0;
};

// A gallery's name is kept to the column's 30 characters.
inline constexpr int GalleryNameLength = 30;

// Whether a gallery of exactly that name (case counts) exists.
bool GalleryNameExists(QSqlDatabase& db, const QString& name);

// Saves the pictures of the files as a new gallery named name, in one
// transaction: the gallery row and one picture row per file that exists and
// reads as a picture (encoded again as JPEG); other files are skipped. Returns
// the new gallery's Ref. Database errors reach the caller with nothing saved.
int SaveGallery(QSqlDatabase& db, const QString& name, const QStringList& files);

// Deletes the gallery and every picture of it, in one transaction.
void DeleteGallery(QSqlDatabase& db, int ref);

// The JPEG pictures of the gallery.
QList<QByteArray> GalleryImages(QSqlDatabase& db, int ref);

} // namespace hlm
