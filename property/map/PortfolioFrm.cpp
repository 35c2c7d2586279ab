/*
 * Lets the user leaf through a set of properties, with pictures, room counts and details, and mark
 * them as bookmarks or outline viewings. OpenPortfolioQuery() fills m_houses and MoveTo() sets
 * m_row; showHouse() then redraws the window from that row and ends in updateActions(), which
 * works out the state of the buttons. The query runs when the window is first shown, unless
 * DoExternalSearch() came earlier, and again after each accepted search. The marks are kept apart
 * from the rows and feed the bookmark list, the applicant registration and the question asked on
 * closing.
 */
#include "property/map/PortfolioFrm.h"

#include "applicants/api/ApplicantWindows.h"

#include "property/map/BookmarkedFrm.h"
#include "shell/data/DataModule.h"
#include "platform/db/DbError.h"
#include "platform/widgets/DialogRunner.h"
#include "property/map/GoogleMapsFrm.h"
#include "platform/widgets/HWMisc.h"
#include "shell/main/Frame.h"
#include "property/api/PropertyWindows.h"
#include "shell/common/ModuleRegistry.h"
#include "platform/widgets/Ribbon.h"
#include "property/map/SearchFrm.h"
#include "platform/db/TDBWithSession.h"
#include "platform/widgets/WaitCursor.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace hlm {

namespace {

const QString kCaption = QStringLiteral("Hollowmere Portfolio");

} // namespace

TPortfolioForm::TPortfolioForm(QWidget* owner, const QString& HGUID, THWDataModule& dm)
    : QWidget(owner)
    , PassedHouseGUID(HGUID)
    , m_dm(dm)
{
    // Closing deletes the window, so it has to be created with new, as RegisterPortfolioWindow()
    // does.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kCaption);
    Criteria.ActiveSale = m_dm.Session.DefSaleTypeInt == 1;
    // Starts with each subclass of class 1 switched on. The keys inserted here are also the ones
    // DoExternalSearch() goes through, so a type missing from this map cannot be switched on
    // there.
    for (const TSubClassRow& s : m_dm.Classifications.SubClassesOf(1))
        Criteria.ActivePropType.insert(s.SubID, true);
    buildLayout();
    updateActions();
}

TPortfolioForm::~TPortfolioForm() = default;

void TPortfolioForm::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ribbon = new Ribbon(this);
    RibbonTab* tab = ribbon->addTab(QStringLiteral("Portfolio"));
    auto action = [this](const QString& caption, const char* name, auto slot) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    aFirst = action(QStringLiteral("First"), "aFirst", [this] { MoveTo(0); });
    // One step may lead outside the list; MoveTo() brings it back into range.
    aPrior = action(QStringLiteral("Prior"), "aPrior", [this] { MoveTo(m_row - 1); });
    aNext = action(QStringLiteral("Next"), "aNext", [this] { MoveTo(m_row + 1); });
    aLast = action(QStringLiteral("Last"), "aLast", [this] { MoveTo(int(m_houses.size()) - 1); });
    aMap = action(QStringLiteral("Map"), "aMap", [this] { MapExecute(); });
    aList = action(QStringLiteral("List"), "aList", [this] { ListExecute(); });
    // Registering hands the criteria and the outline viewings to the applicant record.
    aRegister = action(QStringLiteral("Register Applicant"), "aRegister", [this] { RegisterExecute(); });
    aSearch = action(QStringLiteral("Search"), "aSearch", [this] { SearchExecute(); });
    aViewing = action(QStringLiteral("Viewing"), "aViewing", [this] { ViewingExecute(); });
    aBookmark = action(QStringLiteral("Bookmark"), "aBookmark", [this] { BookmarkExecute(); });
    aDetails = action(QStringLiteral("Details"), "aDetails", [this] { DetailsExecute(); });
    // Details and Register Applicant depend on other modules, so their state is worked out again
    // whenever the set of modules changes.
    connect(&ModuleRegistry::instance(), &ModuleRegistry::modulesChanged, this, &TPortfolioForm::updateActions);
    aViewing->setCheckable(true);
    aBookmark->setCheckable(true);
    RibbonGroup* nav = tab->addGroup(QStringLiteral("Navigate"));
    for (QAction* a : {aFirst, aPrior, aNext, aLast})
        nav->addLargeButton(a);
    RibbonGroup* acts = tab->addGroup(QStringLiteral("Actions"));
    for (QAction* a : {aMap, aList, aRegister, aSearch})
        acts->addLargeButton(a);
    RibbonGroup* cur = tab->addGroup(QStringLiteral("Current Property"));
    for (QAction* a : {aViewing, aBookmark, aDetails})
        cur->addLargeButton(a);
    lblStatus = new QLabel(QStringLiteral("Status"), cur);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setText(QStringLiteral("UNDER OFFER"));
    lblStatus->setStyleSheet(QStringLiteral("QLabel { background: #c0392b; color: white; font-weight: bold; "
                                            "padding: 4px 8px; border-radius: 3px; }"));
    lblStatus->setVisible(false);
    cur->addWidget(lblStatus);
    layout->addWidget(ribbon);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(body, 1);
    auto* all = new QGroupBox(QStringLiteral("All Images"), this);
    auto* al = new QVBoxLayout(all);
    lstImages = new QListWidget(all);
    lstImages->setObjectName(QStringLiteral("lstImages"));
    lstImages->setViewMode(QListView::ListMode);
    lstImages->setIconSize(QSize(160, 120));
    lstImages->setFixedWidth(190);
    connect(lstImages, &QListWidget::currentRowChanged, this, [this] { showImage(); });
    al->addWidget(lstImages);
    body->addWidget(all);

    auto* middle = new QVBoxLayout;
    body->addLayout(middle, 1);
    gbSelectedImage = new QGroupBox(QStringLiteral("Selected Image"), this);
    auto* sl = new QVBoxLayout(gbSelectedImage);
    imgSelected = new QLabel(gbSelectedImage);
    imgSelected->setObjectName(QStringLiteral("imgSelected"));
    imgSelected->setAlignment(Qt::AlignCenter);
    imgSelected->setMinimumSize(320, 240);
    // Keeps the pixmap's size out of the layout. Otherwise each scaled picture would set the
    // label's preferred size, and the window would resist being made smaller.
    imgSelected->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    sl->addWidget(imgSelected);
    middle->addWidget(gbSelectedImage, 1);

    auto* bottom = new QHBoxLayout;
    middle->addLayout(bottom);
    auto* acc = new QGroupBox(QStringLiteral("Accommodations"), this);
    auto* grid = new QGridLayout(acc);
    // Puts a caption in row 0 and a large, bold number in row 1 of the given column, and returns
    // the number's label for showHouse() to fill.
    auto count = [acc, grid](int column, const QString& caption, const char* name) {
        auto* title = new QLabel(caption, acc);
        title->setAlignment(Qt::AlignCenter);
        auto* value = new QLabel(QStringLiteral("0"), acc);
        value->setObjectName(QString::fromLatin1(name));
        value->setAlignment(Qt::AlignCenter);
        QFont f = value->font();
        f.setPointSize(f.pointSize() + 6);
        f.setBold(true);
        value->setFont(f);
        grid->addWidget(title, 0, column);
        grid->addWidget(value, 1, column);
        return value;
    };
    lblBeds = count(0, QStringLiteral("Beds"), "lblBeds");
    lblBaths = count(1, QStringLiteral("Baths"), "lblBaths");
    lblRecept = count(2, QStringLiteral("Recept"), "lblRecept");
    lblGarages = count(3, QStringLiteral("Garages"), "lblGarages");
    bottom->addWidget(acc);
    auto* det = new QGroupBox(QStringLiteral("Details"), this);
    auto* dl = new QHBoxLayout(det);
    memDetails = new QTextEdit(det);
    memDetails->setObjectName(QStringLiteral("memDetails"));
    memDetails->setReadOnly(true);
    memDetails->setMaximumHeight(110);
    lblKeysHeld = new QLabel(QStringLiteral("Keys Held"), det);
    lblKeysHeld->setObjectName(QStringLiteral("lblKeysHeld"));
    dl->addWidget(memDetails, 1);
    dl->addWidget(lblKeysHeld);
    bottom->addWidget(det, 1);
}

void TPortfolioForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A show event also arrives when a hidden window is shown again; the query belongs to the
    // first one.
    if (m_shown)
        return;
    m_shown = true;
    // DoExternalSearch may have run the query already.
    if (FirstTime)
        OpenPortfolioQuery();
    // Sets the caption for an empty result too, which OpenPortfolioQuery() leaves alone.
    setWindowTitle(PortfolioCaption(int(m_houses.size())));
}

void TPortfolioForm::OpenPortfolioQuery()
{
    try {
        TDBWithSession session;
        // The first query is run with FirstTime set. It is cleared below whether or not the load
        // succeeds, so later searches are told apart from the opening one.
        m_houses = LoadPortfolio(session.db(), Criteria, PassedHouseGUID, FirstTime);
    } catch (const DbError& e) {
        // m_houses still holds the previous result when the load throws. Clearing it keeps old
        // rows from being shown under the new criteria.
        m_houses.clear();
        ShowMessageDlg(this, e.message(), mtError, {mbOK});
    }
    FirstTime = false;
    if (!m_houses.isEmpty())
        setWindowTitle(PortfolioCaption(int(m_houses.size())));
    m_row = -1;
    MoveTo(0);
    // Told last, once the window behind the message has already been emptied by MoveTo().
    if (m_houses.isEmpty())
        ShowMessageDlg(this, QStringLiteral("No Properties found"), mtWarning, {mbOK});
}

void TPortfolioForm::DoExternalSearch(Money MinPrice, Money MaxPrice, int NumBeds, int NumBaths, int NumRecept,
                                      int NumGarage, const QList<bool>& PropClass, bool IsSale)
{
    // updateActions() asks for this flag, so a search handed in from outside keeps Register
    // Applicant disabled, even with outline viewings marked.
    CanRegister = false;
    // The criteria take whole numbers, so the amounts are rounded to the nearest: 249999.5 becomes
    // 250000.
    Criteria.ActiveMax = int(qRound64(MaxPrice.toDouble()));
    Criteria.ActiveMin = int(qRound64(MinPrice.toDouble()));
    Criteria.ActiveNumBeds = NumBeds;
    Criteria.ActiveNumBaths = NumBaths;
    Criteria.ActiveNumRecept = NumRecept;
    Criteria.ActiveNumGarage = NumGarage;
    Criteria.ActiveBranchIndex = 0;
    Criteria.ActiveBranch.clear();
    Criteria.ActiveSale = IsSale;
    // The element index is the property-type value; values without an element stay unset.
    for (auto it = Criteria.ActivePropType.begin(); it != Criteria.ActivePropType.end(); ++it)
        it.value() = it.key() >= 0 && it.key() < PropClass.size() && PropClass[it.key()];
    // Cleared before the query, so that it runs as an ordinary search and showEvent() does not
    // start a second one.
    FirstTime = false;
    OpenPortfolioQuery();
}

// The property at m_row, or nullptr when there is none. The pointer leads into m_houses, so it
// must not be kept across a new query or a clearing of the list.
const TPortfolioHouse* TPortfolioForm::Current() const
{
    return m_row >= 0 && m_row < m_houses.size() ? &m_houses[m_row] : nullptr;
}

void TPortfolioForm::MoveTo(int row)
{
    // With five properties, row 5 becomes 4 and row -1 becomes 0. An empty list needs its own
    // case, since std::clamp would get an upper bound of -1 below its lower bound of 0, which is
    // undefined.
    if (m_houses.isEmpty())
        row = -1;
    else
        row = std::clamp(row, 0, int(m_houses.size()) - 1);
    m_row = row;
    showHouse();
}

// Rebuilds the whole display for the current row. Without one it shows zeros, no text and no
// pictures, so it also serves to empty the window after a search that found nothing.
void TPortfolioForm::showHouse()
{
    const TPortfolioHouse* h = Current();
    Bookmarked = h && Marks.IsBookmarked(h->GUID);
    Viewed = h && Marks.IsViewed(h->GUID);
    memDetails->clear();
    lstImages->clear();
    m_images.clear();
    if (h) {
        memDetails->setPlainText(PortfolioDetails(*h));
        // The alignment applies to the selected paragraphs, so the whole text is selected first;
        // otherwise just the paragraph at the cursor would be centred.
        memDetails->selectAll();
        memDetails->setAlignment(Qt::AlignCenter);
        // A failure here costs only the pictures: m_images stays empty and the rest of the
        // property is still shown.
        try {
            TDBWithSession session;
            m_images = LoadPortfolioImages(session.db(), h->GUID);
        } catch (const DbError& e) {
            ShowMessageDlg(this, e.message(), mtError, {mbOK});
        }
    }
    lblKeysHeld->setVisible(h && h->KeyNo > 0);
    lblBeds->setText(QString::number(h ? h->NumBeds : 0));
    lblBaths->setText(QString::number(h ? h->NumBaths : 0));
    lblRecept->setText(QString::number(h ? h->NumRecept : 0));
    lblGarages->setText(QString::number(h ? h->NumGarage : 0));
    // Adds one list item per image in the same order, because showImage() uses the list's row as
    // an index into m_images.
    for (const TPortfolioImage& img : m_images) {
        auto* item = new QListWidgetItem(lstImages);
        item->setIcon(QIcon(QPixmap::fromImage(QImage::fromData(img.SmallImage))));
        item->setToolTip(img.Caption);
    }
    if (!m_images.isEmpty())
        lstImages->setCurrentRow(0);
    // Without images no row gets selected, so this direct call makes sure the previous property's
    // picture and title go.
    showImage();
    // The label needs both the criteria's flag and a sale status of 10; a property with that
    // status stays unlabelled while the flag is off.
    lblStatus->setVisible(h && Criteria.UnderOfferFlag && h->SaleStatusInt == 10);
    updateActions();
}

void TPortfolioForm::showImage()
{
    const int i = lstImages->currentRow();
    // The current row is -1 when nothing is selected. It is checked against m_images as well,
    // since the list and the images are not cleared in the same step.
    if (i < 0 || i >= m_images.size()) {
        gbSelectedImage->setTitle(SelectedImageCaption({}));
        imgSelected->clear();
        return;
    }
    gbSelectedImage->setTitle(SelectedImageCaption(m_images[i].Caption));
    const QImage picture = QImage::fromData(m_images[i].LargeImage);
    // Scaled from the stored large image each time, not from the pixmap on show, so repeated
    // resizing does not wear the picture down.
    imgSelected->setPixmap(QPixmap::fromImage(
        picture.scaled(imgSelected->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TPortfolioForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    showImage();
}

void TPortfolioForm::updateActions()
{
    // Each button's state is derived afresh from the rows, the position, the marks and the
    // registered modules, so code that changes one of these has to call this method afterwards.
    const bool rows = !m_houses.isEmpty();
    const TPortfolioHouse* h = Current();
    aFirst->setEnabled(rows && m_row > 0);
    aPrior->setEnabled(rows && m_row > 0);
    aNext->setEnabled(rows && m_row < m_houses.size() - 1);
    aLast->setEnabled(rows && m_row < m_houses.size() - 1);
    aBookmark->setEnabled(rows);
    aViewing->setEnabled(rows);
    aDetails->setEnabled(rows && ModuleRegistry::instance().has<TPropertyWindowRequest>());
    aList->setEnabled(rows && !Marks.Bookmarks.isEmpty());
    const bool applicants = ModuleRegistry::instance().has<TApplicantsRequest>();
    // Registering takes the applicant module, CanRegister and at least one outline viewing;
    // bookmarks alone do not enable it.
    EnableAction(aRegister, applicants && CanRegister && !Marks.Viewings.isEmpty(),
                 applicants ? QStringLiteral("Waits for an outline viewing") : QStringLiteral("Waits for the applicant window"));
    // A coordinate of 0 counts as not set, so the map stays off when either one is 0.
    aMap->setEnabled(h && h->Longtitude != 0 && h->Latitude != 0);
    // A click flips a checkable action by itself, so the tick is set again from the actual marks.
    // setChecked() does not emit triggered, so this cannot toggle a mark again.
    aBookmark->setChecked(Bookmarked);
    aViewing->setChecked(Viewed);
}

void TPortfolioForm::RegisterExecute()
{
    // Covers calls that do not come through the button, so the conditions in updateActions() hold
    // for them too.
    if (!aRegister->isEnabled())
        return;
    if (ShowMessageDlg(this,
                       QStringLiteral("A new applicant, and outline viewings, will be added to Hollowmere. Do you wish "
                                      "to continue?"),
                       mtConfirmation, {mbYes, mbNo}, 0,
                       {QStringLiteral("Continue"), QStringLiteral("Don't Continue")}) != mrYes)
        return;
    // Passes on the upper price limit but not the lower one, and a sale type of 1 for sales or 3
    // otherwise. The viewings have to be read here, before the marks are cleared below.
    OpenDocument(this, TApplicantsRequest{.owner = this,
                                          .registerNew = true,
                                          .maxPrice = Criteria.ActiveMax,
                                          .numBeds = Criteria.ActiveNumBeds,
                                          .numBaths = Criteria.ActiveNumBaths,
                                          .numRecept = Criteria.ActiveNumRecept,
                                          .numGarage = Criteria.ActiveNumGarage,
                                          .saleType = Criteria.ActiveSale ? 1 : 3,
                                          .viewingHouseGUIDs = Marks.Viewings});
    // The marks went to the applicant: the portfolio starts again from a search.
    Marks.Clear();
    Marks.SecondSearch = false;
    m_houses.clear();
    m_row = -1;
    Bookmarked = Viewed = false;
    setWindowTitle(kCaption);
    // With no rows left, this switches off navigation, marking, list, details and map, while
    // Search stays available for the next start.
    updateActions();
}

bool TPortfolioForm::askClearMarks()
{
    // Returns true on every path: the answer decides what becomes of the old marks, not whether
    // the caller goes on to set the new one.
    if (!Marks.NeedsClearQuestion())
        return true;
    const int answer =
        ShowMessageDlg(this, QStringLiteral("A bookmarked list of properties already exists! Do you wish to clear the "
                                            "existing list?"),
                       mtConfirmation, {mbYes, mbNo}, 0, {QStringLiteral("Clear"), QStringLiteral("Don't Clear")});
    Marks.AnswerClearQuestion(answer == mrYes);
    return true;
}

void TPortfolioForm::BookmarkExecute()
{
    const TPortfolioHouse* h = Current();
    if (!h)
        return;
    // Asked before the toggle, because clearing the list afterwards would take the new mark with
    // it.
    askClearMarks();
    Marks.ToggleBookmark(h->GUID);
    // Both flags are read back rather than flipped, as the answer to the question may have changed
    // either of them.
    Bookmarked = Marks.IsBookmarked(h->GUID);
    Viewed = Marks.IsViewed(h->GUID);
    updateActions();
}

void TPortfolioForm::ViewingExecute()
{
    const TPortfolioHouse* h = Current();
    if (!h)
        return;
    askClearMarks();
    const bool added = Marks.ToggleViewing(h->GUID);
    Bookmarked = Marks.IsBookmarked(h->GUID);
    Viewed = Marks.IsViewed(h->GUID);
    // The buttons are brought up to date before the message, which holds this method until it is
    // closed.
    updateActions();
    ShowMessageDlg(this,
                   added ? QStringLiteral("An outline viewing has been added for this property.")
                         : QStringLiteral("The outline viewing has been removed for this property."),
                   mtInformation, {mbOK});
}

void TPortfolioForm::SearchExecute()
{
    TSearchForm form(this, m_dm);
    form.Load(Criteria, ActiveRepHeader);
    const int result = RunModal(form);
    // The heading is taken over even when the dialog is cancelled; the criteria change only when
    // it is accepted.
    ActiveRepHeader = form.Heading();
    if (result != QDialog::Accepted)
        return;
    Criteria = form.Criteria();
    Marks.SearchRan();
    OpenPortfolioQuery();
    // OpenPortfolioQuery() does not touch the caption when nothing is found, so without this line
    // it would still give the previous search's count.
    setWindowTitle(PortfolioCaption(int(m_houses.size())));
}

void TPortfolioForm::ListExecute()
{
    if (Marks.Bookmarks.isEmpty())
        return;
    // The heading from the last search goes along to head the printed list.
    TBookMarkedForm form(this, Marks.Bookmarks, ActiveRepHeader);
    RunModal(form);
}

QWidget* TPortfolioForm::mainWindow() const
{
    // Climbs from the direct parent to the nearest ancestor that AsFrame() accepts. Without one
    // the result is nullptr, and MapExecute() then opens a separate window.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (AsFrame(w))
            return w;
    }
    return nullptr;
}

void TPortfolioForm::MapExecute()
{
    const TPortfolioHouse* h = Current();
    if (!h)
        return;
    TWaitCursor wait;
    QStringList inOrder;
    for (const TPortfolioHouse& row : m_houses)
        inOrder.append(row.GUID);
    // The map gets the whole result in its row order, with the current property's GUID passed
    // separately to single it out.
    auto* map = new TGoogleMapsForm(this, this, PortfolioMapList(h->GUID, inOrder), QString(), m_dm);
    if (auto* main = AsFrame(mainWindow())) {
        main->showDocument(map);
        return;
    }
    // With no main window to hold it, the flag makes the map a top-level window instead of a panel
    // inside this one.
    map->setWindowFlag(Qt::Window);
    map->resize(1000, 700);
    map->show();
}

void TPortfolioForm::DetailsExecute()
{
    const TPortfolioHouse* h = Current();
    if (!h)
        return;
    OpenDocument(this, TPropertyWindowRequest{.owner = this, .houseGUID = h->GUID});
}

void TPortfolioForm::closeEvent(QCloseEvent* event)
{
    // Bookmarks alone raise the question. Without them the close is accepted at once.
    if (!Marks.Bookmarks.isEmpty()
        && ShowMessageDlg(this, QStringLiteral("Properties have been bookmarked! Are you sure you wish to Exit?"),
                          mtConfirmation, {mbYes, mbNo}, 0, {QStringLiteral("Exit"), QStringLiteral("Don't Exit")})
               != mrYes) {
        // An ignored event keeps the window open, bookmarks included; it is the accepted close
        // that leads to its deletion.
        event->ignore();
        return;
    }
    event->accept();
}

void RegisterPortfolioWindow()
{
    ModuleRegistry::instance().add<TPortfolioRequest>([](const TPortfolioRequest& r) -> QWidget* {
        // The data module is looked up when a request arrives, not at registration, so registering
        // may come before the module exists.
        if (!HWDataModule)
            return nullptr;
        auto* form = new TPortfolioForm(r.owner, r.houseGUID, *HWDataModule);
        // The search runs before the window is shown, so showEvent() finds the query done and only
        // sets the caption. A request without a search leaves the query to showEvent().
        if (r.search) {
            const TPortfolioSearch& s = *r.search;
            form->ActiveRepHeader = s.header;
            form->DoExternalSearch(Money::fromPounds(s.minPrice), Money::fromPounds(s.maxPrice), s.numBeds, s.numBaths,
                                   s.numRecept, s.numGarage, s.propClass, s.isSale);
        }
        return form;
    });
}

} // namespace hlm
