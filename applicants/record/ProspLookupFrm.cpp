#include "applicants/record/ProspLookupFrm.h"

#include "applicants/record/ProspLookup.h"
#include "platform/db/SqlDataset.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/ImageLists.h"
#include "shell/data/DataModule.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace hlm {

namespace {

TGridColumn column(const QString& field, const QString& caption, int width)
{
    TGridColumn c = TGridColumn::Field(field, field, caption);
    c.Width = width;
    return c;
}

} // namespace

TProspLookupForm::TProspLookupForm(QWidget* owner, const TApplicantLookupRequest& request)
    : QDialog(owner, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ProspLookupForm"));
    setWindowTitle(request.caption.isEmpty() ? QStringLiteral("Applicant Look-up") : request.caption);
    setProperty("HelpContext", HelpContext);

    m_grid = new TGrid(this);
    m_grid->setObjectName(QStringLiteral("AppGrid"));
    TGridColumn archived = column(QStringLiteral("Archived"), QString(), 22);
    archived.Visible = request.withArchived;
    archived.PicturesOnly = true;
    archived.Values = GridValueList(HWDataModule->PickList(QStringLiteral("ArchiveCombo")));
    TGridColumn guid = column(QStringLiteral("ProspGUID"), QString(), 80);
    guid.Visible = false;
    guid.Choosable = false;
    TGridColumn name = column(QStringLiteral("NameAndAddressString"), QStringLiteral("Name and Address"), 420);
    name.Sortable = false;
    name.Footer = TGridSummary{TAggregateKind::Count, QStringLiteral(",0 Applicants")};
    TGridColumn first = column(QStringLiteral("FirstNames"), QStringLiteral("First Name"), 100);
    first.Visible = false;
    TGridColumn price = column(QStringLiteral("MaxPrice"), QStringLiteral("Price to Pay"), 90);
    price.DisplayFormat = QStringLiteral("£,0");
    m_grid->SetColumns({archived, guid, name, first, price, column(QStringLiteral("StatusName"), QStringLiteral("Status"), 140)});
    m_grid->SetKeyField(QStringLiteral("ProspGUID"));
    m_grid->SetReadOnly(true);
    m_grid->SetSwallowInsertDelete(true);
    m_grid->SetFindPanelMode(TFindPanelMode::Always);
    m_grid->SetIncrementalSearch(true);
    m_grid->SetSearchColumn(QStringLiteral("NameAndAddressString"));
    m_grid->SetMultiSelect(request.multiSelect);
    m_grid->View()->installEventFilter(this);
    connect(m_grid->View(), &QAbstractItemView::doubleClicked, this, [this] { btnSelectClick(); });

    auto* help = new QPushButton(QStringLiteral("Help"), this);
    help->setShortcut(QKeySequence::HelpContents);
    btnSelect = new QPushButton(QStringLiteral("Select"), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    for (QPushButton* b : {help, btnSelect})
        b->setAutoDefault(false);
    connect(help, &QPushButton::clicked, this, [] { ShowHelpContext(HelpContext); });
    connect(btnSelect, &QPushButton::clicked, this, &TProspLookupForm::btnSelectClick);
    auto* bar = new QHBoxLayout;
    bar->addWidget(help);
    bar->addWidget(btnSelect);
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_grid, 1);
    resize(760, 520);
    CentreFormOnControl(this, owner);

    QList<QPair<int, QString>> statuses;
    for (const TSubClassRow& s : HWDataModule->Classifications.memTblSubClasses)
        if (s.ClassID == -1)
            statuses.append({s.SubID, s.SubName});
    QSqlDatabase& db = HWDataModule->dbHollowmere();
    const SqlFragment statement = ProspLookupStatement(request, statuses);
    m_query = std::make_unique<TQuery>(db, statement.text);
    m_query->SetName(QStringLiteral("pQuery"));
    m_query->SetParams(statement.params);
    m_query->SetSortFields(QStringLiteral("NameAndAddressString"));
    m_query->Open();
    m_grid->SetDataSet(m_query.get());
}

TProspLookupForm::~TProspLookupForm()
{
    m_grid->SetDataSet(nullptr);
}

void TProspLookupForm::btnSelectClick()
{
    if (!m_query || !m_query->Active() || m_query->IsEmpty())
        return;
    QStringList chosen;
    for (const QVariant& key : m_grid->SelectedKeys())
        if (!key.toString().isEmpty())
            chosen << key.toString();
    if (chosen.isEmpty())
        return;
    AppList = chosen;
    accept();
}

bool TProspLookupForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid->View() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            btnSelectClick();
            return true; // Enter never reaches the grid, chosen or not
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<QStringList> RunApplicantLookup(const TApplicantLookupRequest& request)
{
    TProspLookupForm lookup(request.owner, request);
    if (RunModal(lookup) != QDialog::Accepted)
        return std::nullopt;
    return lookup.AppList;
}

} // namespace hlm
