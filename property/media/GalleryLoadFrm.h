#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <memory>

class QAction;

namespace hlm {

class Ribbon;
class TDBWithSession;
class TGalleryPool;
class TGrid;
class TTable;

// "Gallery": lists the image galleries (named sets of pictures kept for reuse)
// to load one into the image manager's pool, delete one, or save the pool as a
// new gallery. Names edit in place. OK (1) means "load the focused gallery";
// the caller then reads Images().
class TGalleryLoadForm : public QDialog {
    Q_OBJECT
public:
    explicit TGalleryLoadForm(QWidget* owner);
    ~TGalleryLoadForm() override;

    // The image manager whose Available Images "Save as..." saves.
    TGalleryPool* CaptureForm = nullptr;

    // The pictures of the focused gallery (tblGalleryI's rows).
    QList<QByteArray> Images();

    std::unique_ptr<TDBWithSession> session;
    std::unique_ptr<TTable> tblGallery;
    std::unique_ptr<TTable> tblGalleryI;
    TGrid* gGallery = nullptr;
    Ribbon* ribbon = nullptr;
    QAction *aLoad = nullptr, *aDelete = nullptr, *aNew = nullptr, *aHelp = nullptr;

    void updateActions();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void aDeleteExecute();
    void aNewExecute();
    bool postNameEdit();
};

} // namespace hlm
