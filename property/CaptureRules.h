// The rules of the property image manager that need no widget: the cards of the
// eight views, the drag rules, deleting, the scratch folder, making a card from
// a picture, reading the stored images and saving them.
#pragma once

#include <functional>

#include "ImageStore.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace hlm {

// The pool of pictures not yet sorted into a kind.
inline constexpr int AvailableImagesTag = 99;

struct TImageCard {
    QByteArray Image;      // the thumbnail JPEG (245 pixels on the longer side)
    std::optional<QString> Caption; // unset for a card that never had one
    QString FName;         // the full-size JPEG in the scratch folder
    QString GUID;          // of the NewImages row; empty when not stored yet
    bool Edited = false;   // the picture was changed in the photo editor
};

// The eight views in screen order and what they hold.
struct TCardViewInfo {
    int Tag;
    const char* Title;
};
const std::array<TCardViewInfo, 8>& CardViews();
// The kinds in the order a save writes them.
const std::array<int, 7>& SaveOrder();

class TCaptureCards {
public:
    QList<TImageCard>& View(int tag);
    const QList<TImageCard>& View(int tag) const;
    // "Main Image [1]".
    QString GroupCaption(int tag) const;

    bool Changed(int tag) const;
    bool AnyChanged() const;
    void SetChanged(int tag, bool on = true);
    void ClearChanged();

    // The drag rules: a card may not be dropped on itself, a second on the main
    // picture, nor a third on the EPC graphs.
    bool CanDrop(int fromTag, int fromIndex, int toTag, int toIndex) const;
    // Moves the card; toIndex -1 (or past the end) appends. Marks both kinds changed.
    void Drop(int fromTag, int fromIndex, int toTag, int toIndex);

    // Removes a card, listing a stored one for deletion at the next save.
    void Delete(int tag, int index);
    void DeleteAll(int tag);
    const QStringList& DeletedImageList() const { return m_deleted; }
    void ClearDeletedImageList() { m_deleted.clear(); }

    // Cards a save visits: those of the changed kinds.
    int ImagesToSaveCount() const;

private:
    std::array<QList<TImageCard>, 8> m_views;
    std::array<bool, 8> m_changed{};
    QStringList m_deleted;
};

// The window's private scratch folder: MyTempFolder + a new GUID as 32 hex digits,
// emptied and made at creation (owner only) and removed with its contents at the end.
class TScratchFolder {
public:
    explicit TScratchFolder(const QString& parent);
    ~TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    QString Path() const { return m_path; }
    // Takes the next free "ImageNNNN.jpg", reserving it at once so that pictures
    // prepared side by side get distinct names.
    QString Reserve();

private:
    QString m_path;
};

// A picture read (as untrusted), written as JPEG to the reserved scratch file,
// and its thumbnail. Safe to run on a worker thread. Error empty on success; on
// failure Card.FName still names the reserved scratch file, for the caller to remove.
struct TPreparedCard {
    TImageCard Card;
    QString Error;
};
TPreparedCard PrepareCardFromFile(const QString& source, const QString& scratchFile);
TPreparedCard PrepareCardFromData(const QByteArray& data, const QString& scratchFile);
// After the photo editor: the picture over the scratch file and a new thumbnail.
bool RewriteCard(TImageCard& card, const QImage& picture);

// The pictures a folder load takes: files (no sub-folders) whose extension names a
// picture format that can be read, in the order the file system lists them.
QStringList PictureFilesOfFolder(const QString& folder);

// Reads the property's stored images with a full picture into the kind views
// (other kinds are left out), copying each full picture to a scratch file.
void LoadStoredImages(QSqlDatabase& db, const QString& houseGUID, TCaptureCards& cards, TScratchFolder& scratch);

// Writes the changed kinds and deletes the listed rows in one transaction: on any
// error nothing is kept and the error reaches the caller. Cards get their new
// GUIDs and lose their edited marks only once the transaction is committed.
// Houses.Thumbnail follows the main picture. advanced is called once for every card
// of a changed kind as it is passed (written or not), ImagesToSaveCount times in all.
// Returns the number of rows written.
int SaveCapturedImages(QSqlDatabase& db, const QString& houseGUID, TCaptureCards& cards,
                       const std::function<void()>& advanced = {});

} // namespace hlm
