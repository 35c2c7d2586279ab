#pragma once

#include "CaptureRules.h"
#include "GalleryRules.h"

#include <QListWidget>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QGroupBox;
class QProgressBar;
class QTabWidget;

namespace hlm {

class Ribbon;
class THWDataModule;

// One card view of the image manager: the thumbnails of one image kind (or of the
// pool) with their order and caption; cards are dragged between views.
class TCardView : public QListWidget {
    Q_OBJECT
public:
    TCardView(int tag, QWidget* parent);
    int Tag() const { return m_tag; }
    // Asked while a card is dragged over the view: may it drop here?
    std::function<bool(int fromTag, int fromIndex, int toTag, int toIndex)> CanDrop;

signals:
    void CardDropped(int fromTag, int fromIndex, int toTag, int toIndex);

protected:
    void startDrag(Qt::DropActions actions) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    bool accepts(const QDropEvent* e, int* fromTag, int* fromIndex, int* toIndex) const;
    int m_tag;
};

// "Property Images": the photos, plans, maps and EPC graphs of one property,
// gathered into a pool from files, a folder or a gallery, sorted into their kinds
// by dragging, captioned, ordered, edited and saved. Pictures are read and their
// thumbnails made on worker threads, so the window answers while a folder loads.
class TCaptureForm : public QWidget, public TGalleryPool {
    Q_OBJECT
public:
    TCaptureForm(QWidget* owner, QWidget* HForm, const QString& HGUID, const QString& AddStr, THWDataModule& dm);
    ~TCaptureForm() override;

    QString HouseGUID, AddressString, AltDir;
    QPointer<QWidget> HouseDetailsForm;

    TCaptureCards& Cards() { return m_cards; }
    QString TempFolderName() const { return m_scratch->Path(); }
    TCardView* View(int tag) const;
    TCardView* CurrentGrid = nullptr;
    void SetCurrentGrid(TCardView* view);
    void UpdateCounts();
    void updateActions();
    // True while pictures are being read in the background.
    bool Loading() const { return m_loadPending > 0; }

    // The loaders (the actions run these after their choosers).
    void LoadFiles(const QStringList& files);
    void LoadFolder(const QString& folder);
    void LoadPictureData(const QList<QByteArray>& pictures);
    bool Save();

    QStringList AvailableImageFiles() const override;

    Ribbon* ribbon = nullptr;
    QProgressBar* PB = nullptr;
    QTabWidget* Pages = nullptr;
    QAction *aSave = nullptr, *aCancel = nullptr, *aCaptureLoad = nullptr, *aPredefinedFolder = nullptr,
            *aAnyFolder = nullptr, *aFolder = nullptr, *aGalleryLoad = nullptr, *aDeleteAll = nullptr,
            *aDelete = nullptr, *aEdit = nullptr, *aCopyToClipboard = nullptr, *aSaveAs = nullptr;

signals:
    // A load finished: the pool holds its cards; failures were counted.
    void ImagesLoaded(int failures);

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    struct Source {
        QString file;
        QByteArray data;
    };
    void buildLayout();
    void refill(int tag);
    void startLoad(const QList<Source>& sources, bool replacePool);
    void finishLoad();
    void cardDropped(int fromTag, int fromIndex, int toTag, int toIndex);
    void captionEdited(TCardView* view, QListWidgetItem* item);
    int focusedIndex() const;
    void aDeleteExecute();
    void aDeleteAllExecute();
    void aEditExecute();
    void aCopyExecute();
    void aSaveAsExecute();
    void aGalleryLoadExecute();
    void aFolderExecute();
    void aAnyFolderExecute();
    void aCancelExecute();

    THWDataModule& m_dm;
    std::unique_ptr<TScratchFolder> m_scratch;
    TCaptureCards m_cards;
    std::array<TCardView*, 8> m_views{};
    std::array<QGroupBox*, 8> m_boxes{};
    QThreadPool m_workers;
    QList<TPreparedCard> m_results;
    int m_loadPending = 0;
    int m_loadGeneration = 0;
    bool m_filling = false;
    bool m_closing = false;
};

} // namespace hlm
