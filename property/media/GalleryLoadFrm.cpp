/*
 * Lists the saved galleries in a grid, where a name can be edited in place, and lets the user
 * pick, delete or add one. The constructor opens a gallery table and a picture table slaved to it,
 * both on the dialog's own session, so the picture rows follow the focused gallery. Delete and
 * "Save as..." work through the functions of GalleryRules and then refresh both tables. Load just
 * closes with mrOk; the caller reads Images() afterwards, while the dialog and its tables still
 * exist.
 */
#include "property/media/GalleryLoadFrm.h"

#include "shell/data/DataModule.h"
#include "platform/widgets/DialogRunner.h"
#include "property/media/GalleryRules.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/GridView.h"
#include "platform/widgets/HWMisc.h"
#include "platform/widgets/Ribbon.h"
#include "platform/db/SqlDataset.h"
#include "platform/db/TDBWithSession.h"
#include "TableNames.h"
#include "platform/widgets/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace hlm {

namespace {

constexpr int HelpContextGallery = 1983;

// Posts a pending edit through the data module's OptimisticPost when that module exists, and by a
// plain Post when it does not. In the plain case a table that is neither editing nor inserting has
// nothing to post and counts as success.
bool postDataSet(TDataSet& ds)
{
    if (HWDataModule)
        return HWDataModule->OptimisticPost(ds);
    if (ds.State() == dsEdit || ds.State() == dsInsert)
        ds.Post();
    return true;
}

} // namespace

TGalleryLoadForm::TGalleryLoadForm(QWidget* owner) : QDialog(owner), session(std::make_unique<TDBWithSession>())
{
    setObjectName(QStringLiteral("GalleryLoadForm"));
    setWindowTitle(QStringLiteral("Gallery"));

    tblGallery = std::make_unique<TTable>(session->db(), tbl::Gallery::table.name());
    tblGallery->SetName(QStringLiteral("tblGallery"));
    tblGallery->SetIndexFieldNames(tbl::Gallery::Name.name());
    tblGalleryI = std::make_unique<TTable>(session->db(), tbl::GalleryI::table.name());
    tblGalleryI->SetName(QStringLiteral("tblGalleryI"));
    // Ties the picture rows to the focused gallery by Ref. Images() relies on this link and does
    // no filtering of its own.
    tblGalleryI->SetMasterSource(tblGallery.get(), tbl::Gallery::Ref.name(), tbl::GalleryI::Ref.name());

    aLoad = new QAction(QStringLiteral("Load"), this);
    aDelete = new QAction(QStringLiteral("Delete"), this);
    aNew = new QAction(QStringLiteral("Save as..."), this);
    aHelp = new QAction(QStringLiteral("Help"), this);
    aHelp->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(aHelp);
    connect(aLoad, &QAction::triggered, this, [this] { done(mrOk); });
    connect(aDelete, &QAction::triggered, this, &TGalleryLoadForm::aDeleteExecute);
    connect(aNew, &QAction::triggered, this, &TGalleryLoadForm::aNewExecute);
    connect(aHelp, &QAction::triggered, this, [] { ShowHelpContext(HelpContextGallery); });

    ribbon = new Ribbon(this);
    RibbonGroup* group = ribbon->addTab(QStringLiteral("Gallery"))->addGroup(QStringLiteral("Gallery"));
    group->addLargeButton(aLoad);
    group->addLargeButton(aDelete);
    group->addLargeButton(aNew);
    ribbon->addQuickAccessButton(aHelp);

    gGallery = new TGrid(this);
    gGallery->setObjectName(QStringLiteral("gGallery"));
    TGridColumn name = TGridColumn::Field(QStringLiteral("Name"), tbl::Gallery::Name.name(), QStringLiteral("Name"));
    name.Sortable = false;
    name.Width = 260;
    gGallery->SetColumns({name});
    gGallery->SetKeyField(tbl::Gallery::Ref.name());
    gGallery->SetShowHeaders(false);
    gGallery->SetSwallowInsertDelete(true);
    // Edits posted by the grid take the same route as those posted by postNameEdit.
    gGallery->SetPostHandler([](TDataSet& ds) { postDataSet(ds); });
    // The master opens before its detail, and both are open before the grid is bound to the
    // master.
    tblGallery->Open();
    tblGalleryI->Open();
    gGallery->SetDataSet(tblGallery.get());
    connect(gGallery, &TGrid::FocusedRowChanged, this, [this] { updateActions(); });
    connect(gGallery->View(), &QAbstractItemView::doubleClicked, this, [this] {
        // On an empty list mrOk would promise the caller a gallery that is not there.
        if (!tblGallery->IsEmpty())
            done(mrOk);
    });

    auto* body = new QHBoxLayout;
    body->setContentsMargins(8, 4, 8, 8);
    body->addWidget(gGallery, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ribbon);
    layout->addLayout(body, 1);
    resize(420, 360);
    CentreFormOnControl(this, owner);
    updateActions();
}

TGalleryLoadForm::~TGalleryLoadForm()
{
    // The grid is a child widget and dies after this body, in the base destructor, so it must let
    // go of the table first. The detail table goes before the master it points to, and the
    // session, a member, outlives both.
    gGallery->SetDataSet(nullptr);
    tblGalleryI.reset();
    tblGallery.reset();
}

void TGalleryLoadForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    tblGallery->First();
    gGallery->View()->setFocus();
    updateActions();
}

void TGalleryLoadForm::updateActions()
{
    // The enabling tests never raise: a failing look-up disables.
    bool focused = false, pool = false;
    try {
        focused = tblGallery && !tblGallery->IsEmpty();
        // CaptureForm is still null when the constructor calls this, so "Save as..." starts
        // disabled; the call from showEvent picks up the pool the caller has set by then. If this
        // look-up throws, the value of focused already stands and Load and Delete keep their
        // proper state.
        pool = CaptureForm && !CaptureForm->AvailableImageFiles().isEmpty();
    } catch (...) {
    }
    aLoad->setEnabled(focused);
    aDelete->setEnabled(focused);
    aNew->setEnabled(pool);
}

// Walks the detail rows from first to last and leaves that table at its end. With no gallery in
// the list the result is empty.
QList<QByteArray> TGalleryLoadForm::Images()
{
    QList<QByteArray> out;
    if (tblGallery->IsEmpty())
        return out;
    for (tblGalleryI->First(); !tblGalleryI->Eof(); tblGalleryI->Next())
        out << tblGalleryI->FieldByName(tbl::GalleryI::Image.name()).AsVariant().toByteArray();
    return out;
}

void TGalleryLoadForm::aDeleteExecute()
{
    if (tblGallery->IsEmpty())
        return;
    if (ShowMessageDlg(this, QStringLiteral("Do you wish to permanently delete this gallery?"), mtConfirmation,
                       {mbYes, mbNo}, 0, {QStringLiteral("Delete"), QStringLiteral("Don't Delete")})
        != mrYes)
        return;
    // Drops a half-typed name first, so that no edit is left pending on a row about to be deleted.
    tblGallery->Cancel();
    DeleteGallery(session->db(), tblGallery->FieldByName(tbl::Gallery::Ref.name()).AsInteger());
    tblGallery->Refresh();
    tblGalleryI->Refresh();
    updateActions();
}

void TGalleryLoadForm::aNewExecute()
{
    if (!CaptureForm)
        return;
    QString name;
    if (!InputQueryDlg(this, QStringLiteral("Save Gallery"), QStringLiteral("Enter new gallery name"), name))
        return;
    if (name.isEmpty())
        return;
    // Tested before anything is written. Case counts, so "Sales" and "sales" can exist side by
    // side.
    if (GalleryNameExists(session->db(), name)) {
        QApplication::beep();
        ShowMessageDlg(this, QStringLiteral("Gallery already exists!"), mtError, {mbOK});
        return;
    }
    // A name still being edited is posted before the refresh below reloads the rows and the focus
    // moves to the new gallery.
    postNameEdit();
    int ref = 0;
    {
        // The inner braces end the wait cursor together with the save.
        TWaitCursor wait;
        ref = SaveGallery(session->db(), name, CaptureForm->AvailableImageFiles());
    }
    tblGallery->Refresh();
    // Focuses the new gallery by the Ref that SaveGallery returned, so that Load would take it
    // next.
    tblGallery->Locate(tbl::Gallery::Ref.name(), ref);
    tblGalleryI->Refresh();
    updateActions();
}

bool TGalleryLoadForm::postNameEdit()
{
    if (tblGallery->State() == dsEdit || tblGallery->State() == dsInsert)
        return postDataSet(*tblGallery);
    return true;
}

// Load, a double click and QDialog's own reject on Escape or the close box end here, which makes
// it the one place to post a name still being edited.
void TGalleryLoadForm::done(int result)
{
    postNameEdit();
    QDialog::done(result);
}

} // namespace hlm
