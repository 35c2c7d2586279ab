/*
 * Runs the image window: drags, typed captions and ribbon actions change m_cards, and the views
 * concerned are then filled again from those cards. Loads pass through startLoad, whose workers
 * post each result back to the window's thread until finishLoad adds the good cards to the pool.
 * CurrentGrid is the view that the card actions work on, and updateActions has to follow a change
 * of it, of the changed flags or of Loading(). Save hands the cards to SaveCapturedImages, and
 * closing the window first settles unsaved changes, then waits for the workers.
 */
#include "CaptureFrm.h"

#include "ColumnWidths.h"
#include "DataModule.h"
#include "DbError.h"
#include "DialogRunner.h"
#include "FileChooser.h"
#include "GalleryLoadFrm.h"
#include "HWFiles.h"
#include "HWMisc.h"
#include "ImageFile.h"
#include "PaintFrm.h"
#include "Ribbon.h"
#include "TDBWithSession.h"
#include "WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QProgressBar>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

namespace {

// The data under this type is the sending view's tag and row as text, written by startDrag and
// read back by accepts.
const char* const CardMime = "application/x-hollowmere-image-card";
// Holds a card's position counted from 1, which refill sets and the delegate draws.
constexpr int OrderRole = Qt::UserRole + 1;

// Draws a card (thumbnail, order, caption) and edits its caption, each keystroke
// reaching the card at once.
class TCardDelegate : public QStyledItemDelegate {
public:
    TCardDelegate(bool showOrder, QObject* parent) : QStyledItemDelegate(parent), m_showOrder(showOrder) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base class draws the thumbnail and caption first, so that the number lies on top of
        // them.
        QStyledItemDelegate::paint(p, option, index);
        if (!m_showOrder)
            return;
        p->save();
        const QRect r = option.rect.adjusted(3, 2, -3, 0);
        p->setPen(option.palette.color(QPalette::Text));
        p->drawText(r, Qt::AlignLeft | Qt::AlignTop, QString::number(index.data(OrderRole).toInt()));
        p->restore();
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // Without an editor the caption cannot be typed over, whatever the view's edit triggers
        // say.
        if (!m_showOrder)
            return nullptr;
        auto* edit = new QLineEdit(parent);
        LimitToColumn(edit, QStringLiteral("NewImages"), QStringLiteral("Caption"));
        // createEditor is const, but commitData is a signal that is not, hence the cast.
        auto* self = const_cast<TCardDelegate*>(this);
        // textEdited fires for typing only and not for setText, so filling the editor with the
        // stored caption commits nothing. A commit changes the item, which brings captionEdited to
        // the card.
        connect(edit, &QLineEdit::textEdited, self, [self, edit] { emit self->commitData(edit); });
        return edit;
    }

private:
    // False for the pool, whose cards get neither a number nor a caption editor.
    bool m_showOrder;
};

} // namespace

// --- card view ---------------------------------------------------------------------------

TCardView::TCardView(int tag, QWidget* parent)
    : QListWidget(parent)
    , m_tag(tag)
{
    // The tag tells which list of m_cards this view shows. It goes into the drag data and decides
    // whether captions can be edited.
    setObjectName(QStringLiteral("CardView%1").arg(tag));
    setViewMode(QListView::IconMode);
    setIconSize(QSize(140, 105));
    setGridSize(QSize(150, 150));
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // In Qt, setMovement(Static) switches dragging off, so dragging and dropping have to be
    // enabled after it.
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setEditTriggers(tag == AvailableImagesTag ? QAbstractItemView::NoEditTriggers
                                              : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                                    | QAbstractItemView::SelectedClicked);
    setItemDelegate(new TCardDelegate(tag != AvailableImagesTag, this));
    setProperty("helpContext", 1647);
}

void TCardView::startDrag(Qt::DropActions)
{
    // Sends only the position of the card, not the card itself. For example, "3 5" means row 5 of
    // the view tagged 3, and the window looks the card up again when it is dropped.
    const int row = currentRow();
    if (row < 0)
        return;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(CardMime), QStringLiteral("%1 %2").arg(m_tag).arg(row).toLatin1());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    if (QListWidgetItem* it = currentItem())
        drag->setPixmap(it->icon().pixmap(70, 52));
    // Nothing may touch the item after exec: the drop is handled while exec runs, and refill may
    // by then have cleared this view and freed its items.
    drag->exec(Qt::MoveAction);
}

bool TCardView::accepts(const QDropEvent* e, int* fromTag, int* fromIndex, int* toIndex) const
{
    // Unpacks the drag data and finds the row under the pointer, with -1 for the empty area. The
    // outputs are complete only when the result is true. Data of another type comes back empty and
    // splits into a single part, so the size test refuses it.
    const QByteArray data = e->mimeData()->data(QString::fromLatin1(CardMime));
    const QList<QByteArray> parts = data.split(' ');
    if (parts.size() != 2)
        return false;
    *fromTag = parts[0].toInt();
    *fromIndex = parts[1].toInt();
    const QModelIndex at = indexAt(e->position().toPoint());
    *toIndex = at.isValid() ? at.row() : -1;
    // Within one view a drop has to land on a card, because the empty area names no new position.
    // From another view, -1 is passed on and means "append".
    if (*fromTag == m_tag && *toIndex == -1)
        return false;
    // A view whose CanDrop was not set refuses every drop.
    return CanDrop && CanDrop(*fromTag, *fromIndex, m_tag, *toIndex);
}

void TCardView::dragEnterEvent(QDragEnterEvent* e)
{
    // Looks at the data type only. Whether the drop is possible depends on the pointer's position,
    // which dragMoveEvent checks at each move.
    if (e->mimeData()->hasFormat(QString::fromLatin1(CardMime)))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TCardView::dragMoveEvent(QDragMoveEvent* e)
{
    int fromTag, fromIndex, toIndex;
    if (accepts(e, &fromTag, &fromIndex, &toIndex))
        e->acceptProposedAction();
    else
        e->ignore();
}

void TCardView::dropEvent(QDropEvent* e)
{
    // The base class is not called, since it would change the items itself. The signal leads to
    // cardDropped, which changes m_cards and fills the views from it.
    int fromTag, fromIndex, toIndex;
    if (!accepts(e, &fromTag, &fromIndex, &toIndex)) {
        e->ignore();
        return;
    }
    // The cards are moved by the window; the view is filled again from them.
    e->setDropAction(Qt::IgnoreAction);
    e->accept();
    emit CardDropped(fromTag, fromIndex, m_tag, toIndex);
}

// --- the window --------------------------------------------------------------------------

TCaptureForm::TCaptureForm(QWidget* owner, QWidget* HForm, const QString& HGUID, const QString& AddStr,
                           THWDataModule& dm)
    : QWidget(owner)
    , HouseGUID(HGUID)
    , AddressString(AddStr)
    , HouseDetailsForm(HForm)
    , m_dm(dm)
{
    // Closing the window also deletes it, so pointers to it are invalid after an accepted close.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Property Images"));
    setProperty("helpContext", 1762);
    // A few at a time: a 12-megapixel photograph takes some 50 MB while it is read.
    m_workers.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 1, 4));
    AltDir = m_dm.AdminSettings.SanDiskDir;
    // The scratch folder has to exist before LoadStoredImages, which writes the stored pictures
    // into it, and the layout before refill, which needs the views.
    m_scratch = std::make_unique<TScratchFolder>(MyTempFolder());
    buildLayout();
    TDBWithSession session;
    LoadStoredImages(session.db(), HouseGUID, m_cards, *m_scratch);
    for (const auto& v : CardViews())
        refill(v.Tag);
    UpdateCounts();
    m_cards.ClearChanged();
    updateActions();
}

TCaptureForm::~TCaptureForm()
{
    // clear() drops the jobs that have not started and waitForDone lets the running ones end. Jobs
    // use this window and files in the scratch folder, so neither may go before them. closeEvent
    // does the same, but a window deleted by its owner gets no close event.
    m_workers.clear();
    m_workers.waitForDone();
}

TCardView* TCaptureForm::View(int tag) const
{
    // CardViews(), m_views and m_boxes share one index, so a tag's place in the table finds its
    // widget. An unknown tag gives a null pointer, which refill does not test for.
    for (size_t i = 0; i < CardViews().size(); ++i)
        if (CardViews()[i].Tag == tag)
            return m_views[i];
    return nullptr;
}

void TCaptureForm::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    ribbon = new Ribbon(this);
    RibbonTab* tab = ribbon->addTab(QStringLiteral("Images"));
    // Makes an action owned by the window and connects it to its slot. A help number of 0 leaves
    // the help property unset.
    auto action = [this](const QString& caption, const char* name, int help, auto slot) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        if (help)
            a->setProperty("helpContext", help);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    aSave = action(QStringLiteral("Save"), "aSave", 1638, [this] { Save(); });
    aCancel = action(QStringLiteral("Cancel and Exit"), "aCancel", 1639, [this] { aCancelExecute(); });
    // The chooser only collects names. Files picked here are added to the pool, while the folder
    // actions replace its content.
    aCaptureLoad = action(QStringLiteral("File"), "aCaptureLoad", 1640, [this] {
        const QStringList files = ChooseOpenFileNames(
            this, QStringLiteral("Select Images to Load"), AltDir,
            QStringLiteral("Pictures (*.jpg *.jpeg *.png *.bmp *.gif *.tif *.tiff *.webp)"));
        if (!files.isEmpty())
            LoadFiles(files);
    });
    aPredefinedFolder = action(QStringLiteral("Predefined Folder"), "aPredefinedFolder", 1641,
                               [this] { LoadFolder(AltDir); });
    aAnyFolder = action(QStringLiteral("Select Folder"), "aAnyFolder", 1641, [this] { aAnyFolderExecute(); });
    aFolder = action(QStringLiteral("Folder"), "aFolder", 1641, [this] { aFolderExecute(); });
    aGalleryLoad = action(QStringLiteral("Gallery"), "aGalleryLoad", 1642, [this] { aGalleryLoadExecute(); });
    aDeleteAll = action(QStringLiteral("Delete All"), "aDeleteAll", 1643, [this] { aDeleteAllExecute(); });
    aDelete = action(QStringLiteral("Delete"), "aDelete", 1644, [this] { aDeleteExecute(); });
    aEdit = action(QStringLiteral("Edit"), "aEdit", 1645, [this] { aEditExecute(); });
    aCopyToClipboard = action(QStringLiteral("Copy"), "aCopyToClipboard", 1646, [this] { aCopyExecute(); });
    aSaveAs = action(QStringLiteral("Save As"), "aSaveAs", 0, [this] { aSaveAsExecute(); });

    RibbonGroup* file = tab->addGroup(QStringLiteral("File"));
    file->addLargeButton(aSave);
    file->addLargeButton(aCancel, QStringLiteral("Cancel"));
    PB = new QProgressBar(this);
    PB->setObjectName(QStringLiteral("PB"));
    PB->setFixedWidth(140);
    PB->hide();
    file->addWidget(PB);
    RibbonGroup* load = tab->addGroup(QStringLiteral("Load From"));
    load->addLargeButton(aCaptureLoad);
    auto* folderMenu = new QMenu(this);
    folderMenu->addAction(aPredefinedFolder);
    folderMenu->addAction(aAnyFolder);
    // A click on the button itself runs aFolder, which takes AltDir when one is set and asks
    // otherwise. The arrow beside it opens the menu, where either way can be chosen directly.
    QToolButton* folderButton = load->addLargeButton(aFolder);
    folderButton->setMenu(folderMenu);
    folderButton->setPopupMode(QToolButton::MenuButtonPopup);
    load->addLargeButton(aGalleryLoad);
    RibbonGroup* images = tab->addGroup(QStringLiteral("Images"));
    for (QAction* a : {aDeleteAll, aDelete, aEdit, aCopyToClipboard, aSaveAs})
        images->addLargeButton(a);
    layout->addWidget(ribbon);

    // Builds the group box and view for one place in CardViews() and stores both under that index,
    // where View, UpdateCounts and refill rely on them.
    auto makeBox = [this](size_t slot, QWidget* parent) {
        const TCardViewInfo& info = CardViews()[slot];
        auto* box = new QGroupBox(parent);
        box->setObjectName(QStringLiteral("Box%1").arg(info.Tag));
        auto* l = new QVBoxLayout(box);
        auto* view = new TCardView(info.Tag, box);
        // The view knows nothing of limits; it asks m_cards during the drag, so the pointer
        // already shows whether the drop will be taken.
        view->CanDrop = [this](int ft, int fi, int tt, int ti) { return m_cards.CanDrop(ft, fi, tt, ti); };
        connect(view, &TCardView::CardDropped, this, &TCaptureForm::cardDropped);
        connect(view, &QListWidget::currentRowChanged, this, [this, view] { SetCurrentGrid(view); });
        connect(view, &QListWidget::itemChanged, this, [this, view](QListWidgetItem* it) { captionEdited(view, it); });
        view->setContextMenuPolicy(Qt::ActionsContextMenu);
        // All views share the same actions, which work on CurrentGrid and not on the view whose
        // menu was opened.
        view->addActions({aCopyToClipboard, aDelete, aEdit, aSaveAs});
        l->addWidget(view);
        m_views[slot] = view;
        m_boxes[slot] = box;
        return box;
    };
    // Slot 0 is the pool and sits above the tabs, so that its cards can be dragged to the kinds on
    // either page.
    QGroupBox* pool = makeBox(0, this);
    pool->setMinimumHeight(190);
    layout->addWidget(pool);
    Pages = new QTabWidget(this);
    auto* primary = new QWidget(Pages);
    auto* pl = new QHBoxLayout(primary);
    // Slots 1 to 4 are the main image, EPC graphs, floor plans and additional images. The last
    // gets a stretch of 2 and so about twice the width of the others.
    for (size_t slot = 1; slot <= 4; ++slot)
        pl->addWidget(makeBox(slot, primary), slot == 4 ? 2 : 1);
    auto* secondary = new QWidget(Pages);
    auto* sl = new QHBoxLayout(secondary);
    for (size_t slot = 5; slot <= 7; ++slot)
        sl->addWidget(makeBox(slot, secondary));
    Pages->addTab(primary, QStringLiteral("Primary Images"));
    Pages->addTab(secondary, QStringLiteral("Secondary Images"));
    layout->addWidget(Pages, 1);
}

void TCaptureForm::refill(int tag)
{
    // Rebuilds one view from its cards, so call it after each change to a list in m_cards that the
    // view does not show yet. The tag has to be one from CardViews().
    TCardView* view = View(tag);
    // The row has to be read before clear(), which resets it.
    const int keep = view->currentRow();
    // Clearing and filling move the current row and would otherwise reach SetCurrentGrid, making
    // whichever view was filled last the current one.
    m_filling = true;
    view->clear();
    const QList<TImageCard>& cards = m_cards.View(tag);
    for (int i = 0; i < cards.size(); ++i) {
        QPixmap pix;
        pix.loadFromData(cards[i].Image, "JPEG");
        auto* item = new QListWidgetItem(QIcon(pix), cards[i].Caption.value_or(QString()));
        item->setData(OrderRole, i + 1);
        if (tag != AvailableImagesTag)
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        view->addItem(item);
    }
    // Keeps the selection near its old place. With row 4 current and the last of five cards
    // deleted, four remain and row 3 is chosen; a view that had no current row (-1) gets row 0.
    if (!cards.isEmpty())
        view->setCurrentRow(std::clamp(keep, 0, int(cards.size()) - 1));
    m_filling = false;
}

void TCaptureForm::UpdateCounts()
{
    // The titles contain the number of cards, so this has to run whenever a list grows or shrinks.
    for (size_t i = 0; i < CardViews().size(); ++i)
        m_boxes[i]->setTitle(m_cards.GroupCaption(CardViews()[i].Tag));
}

void TCaptureForm::SetCurrentGrid(TCardView* view)
{
    // Row changes made by refill are not a choice of the user.
    if (m_filling)
        return;
    CurrentGrid = view;
    updateActions();
}

// -1 stands for no view or no current card. A result of 0 or more therefore also proves that
// CurrentGrid is set, which the card actions rely on.
int TCaptureForm::focusedIndex() const { return CurrentGrid ? CurrentGrid->currentRow() : -1; }

void TCaptureForm::updateActions()
{
    // Saving and loading are locked while a load runs, but the card actions stay open, so cards
    // can be moved, edited or deleted before the load ends.
    const bool changed = m_cards.AnyChanged();
    const bool idle = !Loading();
    aSave->setEnabled(changed && idle);
    aCancel->setEnabled(changed);
    aCaptureLoad->setEnabled(idle);
    aFolder->setEnabled(idle);
    aAnyFolder->setEnabled(idle);
    aPredefinedFolder->setEnabled(idle && !AltDir.isEmpty());
    aGalleryLoad->setEnabled(idle);
    const bool focused = CurrentGrid && focusedIndex() >= 0;
    aDeleteAll->setEnabled(focused);
    aDelete->setEnabled(focused);
    aEdit->setEnabled(focused);
    const bool any = CurrentGrid && CurrentGrid->count() > 0;
    aCopyToClipboard->setEnabled(any);
    aSaveAs->setEnabled(any);
}

void TCaptureForm::cardDropped(int fromTag, int fromIndex, int toTag, int toIndex)
{
    // The card is checked again here because Drop would refuse silently, and the code below would
    // then select a row as if it had moved.
    if (!m_cards.CanDrop(fromTag, fromIndex, toTag, toIndex))
        return;
    m_cards.Drop(fromTag, fromIndex, toTag, toIndex);
    refill(fromTag);
    if (toTag != fromTag)
        refill(toTag);
    // Repeats the rule by which Drop chose the place. A card dropped on an empty kind has toIndex
    // -1, the list then has 1 card, and row 0 is selected.
    const int placed = (toIndex < 0 || toIndex >= m_cards.View(toTag).size()) ? int(m_cards.View(toTag).size()) - 1
                                                                             : toIndex;
    View(toTag)->setCurrentRow(placed);
    // refill may already have made this row current, in which case setCurrentRow sends no signal,
    // so the view is set as current explicitly.
    SetCurrentGrid(View(toTag));
    UpdateCounts();
    updateActions();
}

void TCaptureForm::captionEdited(TCardView* view, QListWidgetItem* item)
{
    // Called for each keystroke through the delegate's commit. Changes during refill come from the
    // cards themselves and must not mark the kind as changed.
    if (m_filling || view->Tag() == AvailableImagesTag)
        return;
    const int row = view->row(item);
    QList<TImageCard>& cards = m_cards.View(view->Tag());
    if (row < 0 || row >= cards.size())
        return;
    // Cut to the width of the database column, so that the card never holds a caption longer than
    // the column takes.
    const QString text = item->text().left(CatalogueTextWidth(QStringLiteral("NewImages"), QStringLiteral("Caption")));
    // An item can change without its text changing; that must not enable Save.
    if (cards[row].Caption == text)
        return;
    cards[row].Caption = text;
    m_cards.SetChanged(view->Tag());
    updateActions();
}

// --- loading -----------------------------------------------------------------------------

QStringList TCaptureForm::AvailableImageFiles() const
{
    QStringList files;
    for (const TImageCard& card : m_cards.View(AvailableImagesTag))
        files << card.FName;
    return files;
}

void TCaptureForm::LoadFiles(const QStringList& files)
{
    // Each source has either a file name or data, and startLoad tells them apart by the empty file
    // name.
    QList<Source> sources;
    for (const QString& f : files)
        sources.append({f, {}});
    startLoad(sources, false);
}

void TCaptureForm::LoadFolder(const QString& folder)
{
    // A missing folder ends here, before startLoad could empty the pool.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    QList<Source> sources;
    for (const QString& f : PictureFilesOfFolder(folder))
        sources.append({f, {}});
    // True replaces the pool: the cards of the folder take the place of those still lying there.
    // Cards already assigned to a kind stay.
    startLoad(sources, true);
}

void TCaptureForm::LoadPictureData(const QList<QByteArray>& pictures)
{
    QList<Source> sources;
    for (const QByteArray& data : pictures)
        sources.append({{}, data});
    startLoad(sources, false);
}

void TCaptureForm::startLoad(const QList<Source>& sources, bool replacePool)
{
    // One load at a time, because m_results and m_loadPending belong to a single load. A second
    // request is dropped without an ImagesLoaded signal.
    if (Loading())
        return;
    if (replacePool) {
        m_cards.View(AvailableImagesTag).clear();
        refill(AvailableImagesTag);
        UpdateCounts();
    }
    // One place per source. Workers finish in any order, but each writes to its own index, so the
    // pool keeps the order of the sources.
    m_results = QList<TPreparedCard>(sources.size());
    // With no sources no worker would ever call finishLoad, so the end of the load is signalled
    // here.
    if (sources.isEmpty()) {
        emit ImagesLoaded(0);
        return;
    }
    PB->setRange(0, int(sources.size()));
    PB->setValue(0);
    PB->show();
    // Set before the first worker starts and before updateActions, which sees Loading() as true
    // and locks the load actions and Save.
    m_loadPending = int(sources.size());
    // Each job carries the number of its load, so that results arriving after closeEvent has
    // raised the number can be told apart and ignored.
    const int generation = ++m_loadGeneration;
    updateActions();
    for (int i = 0; i < sources.size(); ++i) {
        const Source src = sources[i];
        // Names are reserved here on the window's thread, one after another, so the workers never
        // compete for one.
        const QString scratch = m_scratch->Reserve();
        m_workers.start([this, src, scratch, i, generation] {
            TPreparedCard prepared = src.file.isEmpty() ? PrepareCardFromData(src.data, scratch)
                                                        : PrepareCardFromFile(src.file, scratch);
            // The worker touches no widget or card list. The queued call runs in the window's
            // thread, so m_results, the bar and the counter need no lock.
            QMetaObject::invokeMethod(
                this,
                [this, prepared = std::move(prepared), i, generation]() mutable {
                    if (generation != m_loadGeneration)
                        return;
                    m_results[i] = std::move(prepared);
                    PB->setValue(PB->value() + 1);
                    if (--m_loadPending == 0)
                        finishLoad();
                },
                Qt::QueuedConnection);
        });
    }
}

void TCaptureForm::finishLoad()
{
    // Runs once, when the last result is in. m_loadPending is already 0, so updateActions below
    // unlocks the load actions again.
    int failures = 0;
    QList<TImageCard>& pool = m_cards.View(AvailableImagesTag);
    for (TPreparedCard& r : m_results) {
        if (r.Error.isEmpty()) {
            pool.append(r.Card);
        } else {
            ++failures;
            // The scratch file was created when its name was reserved, so a failed picture can
            // leave an empty or partial file behind.
            if (!r.Card.FName.isEmpty())
                QFile::remove(r.Card.FName);
        }
    }
    m_results.clear();
    refill(AvailableImagesTag);
    if (!pool.isEmpty())
        View(AvailableImagesTag)->setCurrentRow(int(pool.size()) - 1);
    PB->hide();
    PB->setRange(0, 100);
    PB->setValue(0);
    UpdateCounts();
    updateActions();
    // The signal comes after the message has been answered, when the pool and the views are
    // complete.
    if (failures)
        ShowMessageDlg(this,
                       QStringLiteral("There was a problem loading one or more images (%1)").arg(failures),
                       mtWarning, {mbOK});
    emit ImagesLoaded(failures);
}

void TCaptureForm::aFolderExecute()
{
    if (!AltDir.isEmpty())
        LoadFolder(AltDir);
    else
        aAnyFolderExecute();
}

void TCaptureForm::aAnyFolderExecute()
{
    const QString folder = ChooseFolder(this, QStringLiteral("Load Folder"), AltDir);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        LoadFolder(folder);
}

void TCaptureForm::aGalleryLoadExecute()
{
    TGalleryLoadForm gallery(this);
    gallery.CaptureForm = this;
    // RunModal giving 1 means the choice was confirmed; with another result the pool stays as it
    // is.
    if (RunModal(gallery) == 1)
        LoadPictureData(gallery.Images());
}

// --- card actions ------------------------------------------------------------------------

void TCaptureForm::aDeleteExecute()
{
    const int index = focusedIndex();
    if (index < 0)
        return;
    // The tag is taken first, because refill may change the current row. After it, focusedIndex
    // gives the neighbour of the deleted card, or -1 if none is left.
    const int tag = CurrentGrid->Tag();
    m_cards.Delete(tag, index);
    refill(tag);
    UpdateCounts();
    updateActions();
}

void TCaptureForm::aDeleteAllExecute()
{
    // Empties the current view only, not the other kinds.
    if (!CurrentGrid)
        return;
    const int tag = CurrentGrid->Tag();
    m_cards.DeleteAll(tag);
    refill(tag);
    UpdateCounts();
    updateActions();
}

void TCaptureForm::aEditExecute()
{
    const int index = focusedIndex();
    if (index < 0)
        return;
    const int tag = CurrentGrid->Tag();
    TImageCard& card = m_cards.View(tag)[index];
    if (card.FName.isEmpty())
        return;
    std::unique_ptr<TPaintForm> editor;
    {
        // The block limits the wait cursor to opening the editor.
        TWaitCursor wait;
        editor = std::make_unique<TPaintForm>(this, card.FName);
    }
    int result = RunModal(*editor);
    // Result 2 with a modified picture leads to a question, and the answer "Save" turns it into
    // result 1, the only one that stores the picture.
    if (result == 2 && editor->PictureModified()
        && ShowMessageDlg(this, QStringLiteral("Image has been modified. Do you wish to save changes?"),
                          mtConfirmation, {mbYes, mbNo}, 0, {QStringLiteral("Save"), QStringLiteral("Don't Save")})
            == mrYes)
        result = 1;
    if (result != 1)
        return;
    // The card is looked up again instead of using the reference from above: a load that ends
    // while the editor is open appends to the pool and may move its cards in memory.
    if (RewriteCard(m_cards.View(tag)[index], editor->Picture())) {
        m_cards.SetChanged(tag);
        refill(tag);
        updateActions();
    }
}

void TCaptureForm::aCopyExecute()
{
    const int index = focusedIndex();
    if (index < 0)
        return;
    // Reads the full picture from the card's file, since card.Image is only the thumbnail. If it
    // cannot be read, the clipboard keeps its content.
    const imaging::ImageRead read = imaging::ReadImageFile(m_cards.View(CurrentGrid->Tag())[index].FName);
    if (read.ok())
        QApplication::clipboard()->setImage(read.image);
}

void TCaptureForm::aSaveAsExecute()
{
    const int index = focusedIndex();
    if (index < 0)
        return;
    const QString source = m_cards.View(CurrentGrid->Tag())[index].FName;
    if (source.isEmpty())
        return;
    QString target = ChooseSaveFileName(this, QString(), QString(), QStringLiteral("JPEG pictures (*.jpg)"),
                                        QStringLiteral("jpg"));
    if (target.isEmpty())
        return;
    const QFileInfo info(target);
    if (!info.absoluteDir().exists()) {
        ShowMessageDlg(this, QStringLiteral("The folder specified does not exist!"), mtError, {mbOK});
        return;
    }
    // A name typed without an ending gets one, so "plan" becomes "plan.jpg".
    if (info.suffix().isEmpty())
        target += QStringLiteral(".jpg");
    TWaitCursor wait;
    // QFile::copy does not overwrite an existing file, so the old one has to go first.
    QFile::remove(target);
    QFile::copy(source, target);
}

// --- saving and closing ------------------------------------------------------------------

bool TCaptureForm::Save()
{
    // Returns true only when everything is stored. closeEvent relies on this and keeps the window
    // open on false.
    if (Loading())
        return false;
    // Deleting the last card of a kind leaves 0 pictures to write but still a change to save. A
    // range of 0 to 0 would make Qt show a busy bar, hence the minimum of 1.
    PB->setRange(0, std::max(1, m_cards.ImagesToSaveCount()));
    PB->setValue(0);
    PB->show();
    bool saved = false;
    QString failure;
    bool locked = false;
    {
        TWaitCursor wait;
        // Tries twice, 250 ms apart, after any DbError, each time with a new session. The second
        // try can start from the same cards, because SaveCapturedImages changes them only after
        // its commit.
        for (int attempt = 0; attempt < 2 && !saved; ++attempt) {
            if (attempt)
                QThread::msleep(250);
            try {
                // The first attempt may have moved the bar before it failed.
                PB->setValue(0);
                TDBWithSession session;
                // The bar moves on with every picture passed.
                SaveCapturedImages(session.db(), HouseGUID, m_cards, [this] {
                    PB->setValue(PB->value() + 1);
                    // The event loop does not run during the save, so the bar has to be painted
                    // directly.
                    PB->repaint();
                });
                saved = true;
            } catch (const DbError& e) {
                failure = QString::fromUtf8(e.what());
                // Taken from the latest failure, so the message fits the last attempt.
                locked = e.kind() == DbError::RecordLocked;
            }
        }
    }
    PB->setValue(PB->maximum());
    PB->hide();
    PB->setRange(0, 100);
    PB->setValue(0);
    if (!saved) {
        ShowMessageDlg(this,
                       locked ? QStringLiteral("Unable to save images due to a record lock by another user. "
                                               "Please try again!")
                              : QStringLiteral("Unable to save images: %1").arg(failure),
                       mtError, {mbOK});
        updateActions();
        return false;
    }
    updateActions();
    return true;
}

void TCaptureForm::aCancelExecute()
{
    if (ShowMessageDlg(this, QStringLiteral("Are you sure you want to lose these changes made to assigned images?"),
                       mtConfirmation, {mbYes, mbNo}, 0, {QStringLiteral("Lose"), QStringLiteral("Don't Lose")})
        != mrYes)
        return;
    // With the flags cleared, closeEvent finds nothing changed and does not ask a second time.
    m_cards.ClearChanged();
    close();
}

void TCaptureForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Starts on the main image if there is one, so that the card actions are usable without a
    // click.
    if (!m_cards.View(ikMainImage).isEmpty()) {
        View(ikMainImage)->setCurrentRow(0);
        View(ikMainImage)->setFocus();
        SetCurrentGrid(View(ikMainImage));
    }
}

void TCaptureForm::closeEvent(QCloseEvent* e)
{
    if (m_cards.AnyChanged()) {
        const int answer = ShowMessageDlg(
            this, QStringLiteral("Changes have been made to assigned images. Do you wish to save changes?"),
            mtConfirmation, {mbYes, mbNo, mbCancel}, 0, {QStringLiteral("Save"), QStringLiteral("Don't Save")});
        // Closing goes on only after a successful save or the choice not to save. Save also
        // refuses while a load runs, so the window then stays open.
        if (answer == mrCancel || (answer == mrYes && !Save())) {
            e->ignore();
            return;
        }
    }
    // Waits after the question, so that a cancelled close leaves a running load untouched.
    m_workers.clear();
    m_workers.waitForDone();
    ++m_loadGeneration; // results still queued are dropped
    // The dropped results will no longer count this down, so it is reset by hand; otherwise
    // Loading() would stay true.
    m_loadPending = 0;
    e->accept();
}

} // namespace hlm
