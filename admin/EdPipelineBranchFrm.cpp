/*
 * Builds the list window of the PLBranches rows and, below it, a group of options kept in the
 * separate Admin table. One bar serves both datasets: the list uses its row hooks, while
 * OtherPending, SaveOther and CancelOther bring in a pending edit of the options. After a change
 * the copies loaded in HWDataModule are renewed, so they follow what was stored.
 */
#include "admin/EdPipelineBranchFrm.h"

#include "shell/record/AdminListBar.h"
#include "admin/AdminPMFrm.h"
#include "shell/data/DataModule.h"
#include "admin/EdBranchRules.h"
#include "shell/record/FieldLinks.h"
#include "platform/widgets/Grid.h"
#include "platform/db/Guid.h"
#include "platform/widgets/HWMisc.h"
#include "platform/db/Sql.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

namespace hlm {

QString PipelineHelpText()
{
    const QString gap = QStringLiteral("\n\n");
    return QStringLiteral("The purpose of the Sales Pipeline is to be able to have a different structure for financial "
                          "reporting rather than purely by branch.")
        + gap + QStringLiteral("If Active is set to 'No' then the Pipeline will not be available.") + gap
        + QStringLiteral("If the basis is set to 'Branch' then the Pipeline Branches set here will be ignored.") + gap
        + QStringLiteral("If the basis is set to 'Pipeline Branch' then a new drop-down called 'Pipeline Branch' will be "
                         "visible in the Vendor Classifications of the Properties screen. Whatever this is set to will be "
                         "the 'Listing Branch' in the Pipeline screen.")
        + gap
        + QStringLiteral("Please note that the Pipeline Branch does not have to be an actual branch but if it is the "
                         "Associated Branch should be set. It is also important that the Mnem remains the same as the "
                         "Associated Branch one.")
        + gap
        + QStringLiteral("The commission split between the listing, referral and selling branch should add up to 100%. "
                         "If there is no referral branch set the listing branch will also get the referral split.")
        + gap + QStringLiteral("Access to the Pipeline screen can be defined per user and defaults to none");
}

TEdPipelineBranchForm::TEdPipelineBranchForm(QWidget* parent)
    : TAdminListForm(parent, QStringLiteral("Pipeline Branches"))
{
    setObjectName(QStringLiteral("EdPipelineBranchForm"));
    QSqlDatabase& db = AdminDb();

    // The associated branches by name.
    QList<TGridValueItem> branches;
    QSqlQuery q = sql::exec(db, QStringLiteral("SELECT \"GUID\", BranchName FROM Branches ORDER BY BranchName"));
    // The item takes the name first and the GUID second, the reverse of the query's column order;
    // the column itself holds the GUID.
    while (q.next())
        branches << TGridValueItem{q.value(1).toString(), q.value(0).toString(), {}};
    TGridColumn mnem = TGridColumn::Field(QStringLiteral("Mnem"), QStringLiteral("Mnem"), QStringLiteral("Mnem"));
    mnem.Width = 60;
    TGridColumn name = TGridColumn::Field(QStringLiteral("BranchName"), QStringLiteral("BranchName"),
                                          QStringLiteral("Pipeline Branch Name"));
    name.Width = 200;
    TGridColumn associated = TGridColumn::Field(QStringLiteral("BranchGUID"), QStringLiteral("BranchGUID"),
                                                QStringLiteral("Associated Branch"));
    // The lambda holds its own copy of the list read above, so the choices stay as they were when
    // the window was built; a branch added later appears once the window is created again.
    associated.Values = [branches] { return branches; };
    associated.Width = 200;
    auto table = std::make_unique<TTable>(db, QStringLiteral("PLBranches"));
    table->SetIndexFieldNames(QStringLiteral("BranchName"));
    SetList(std::move(table), {mnem, name, associated});

    // The pipeline's options.
    m_admin = std::make_unique<TTable>(db, QStringLiteral("Admin"));
    m_admin->SetName(QStringLiteral("tblAdmin"));
    m_admin->Open();
    m_links = new TFieldLinks(*m_admin, this);
    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    auto* form = new QFormLayout(options);
    cbActive = new QCheckBox(QStringLiteral("Active"), options);
    m_links->Link(cbActive, QStringLiteral("PLActive"));
    cbBasis = new QComboBox(options);
    cbBasis->addItem(QStringLiteral("Branches"), 0);
    cbBasis->addItem(QStringLiteral("Pipeline Branches"), 1);
    m_links->Link(cbBasis, QStringLiteral("PLBasis"));
    // Makes one percentage editor: whole numbers from 0 to 100, linked to the given Admin field.
    // The range applies to each share by itself.
    const auto split = [this, options](const char* field) {
        auto* s = new QSpinBox(options);
        s->setRange(0, 100);
        s->setSuffix(QStringLiteral("%"));
        m_links->Link(s, QString::fromLatin1(field));
        return s;
    };
    seListing = split("PLLBSplit");
    seSelling = split("PLSBSplit");
    seReferring = split("PLRBSplit");
    form->addRow(cbActive);
    form->addRow(QStringLiteral("Basis"), cbBasis);
    form->addRow(QStringLiteral("Listing"), seListing);
    form->addRow(QStringLiteral("Selling"), seSelling);
    form->addRow(QStringLiteral("Referring"), seReferring);
    auto* help = new QLabel(PipelineHelpText(), this);
    help->setWordWrap(true);
    m_layout->addWidget(options);
    m_layout->addWidget(help);

    bar->OnNewRow = [](TDataSet& ds) { ds.FieldByName(QStringLiteral("GUID")).SetAsString(NewGuid()); };
    // Refuses a row unless the mnemonic is three ASCII letters and the name has at least 3
    // characters. The associated branch is not checked, as a pipeline branch need not be an actual
    // one.
    bar->Validate = [this](TDataSet& ds) {
        TField& mnemField = ds.FieldByName(QStringLiteral("Mnem"));
        if (!IsAlphabeticMnemonic(mnemField.AsString())
            || ds.FieldByName(QStringLiteral("BranchName")).AsString().size() < 3) {
            ShowMessageDlg(this, MsgBranchInvalid, mtError, {mbOK});
            return false;
        }
        // Comes after the letter check, so upper case cannot change the length: "abc" becomes
        // "ABC". The field is written only when it differs.
        if (mnemField.AsString() != mnemField.AsString().toUpper())
            mnemField.SetAsString(mnemField.AsString().toUpper());
        return true;
    };
    bar->AfterChange = [] { HWDataModule->LoadPipelineBranches(); };
    // The options are edited in m_admin, not in the list's dataset, so the bar would not know of a
    // pending change there without this hook.
    bar->OtherPending = [this] { return IsEditing(m_admin.get()); };
    // If the post throws, tblAdminAfterPost is not reached and the loaded settings keep their
    // former values.
    bar->SaveOther = [this] {
        m_admin->Post();
        tblAdminAfterPost();
    };
    bar->CancelOther = [this] { m_admin->Cancel(); };
    // A changed option does not touch the list's dataset, so the bar is told to update its actions
    // here.
    m_links->OnFieldChanged = [this](const QString&) { bar->UpdateActions(); };
    // Called last, when the hooks that the bar consults are all set.
    bar->UpdateActions();
}

TEdPipelineBranchForm::~TEdPipelineBranchForm()
{
    // The list's own teardown updates the bar once more, after m_admin is gone.
    bar->OtherPending = nullptr;
    // The links refer to m_admin, which is destroyed with the members after this body, so they
    // must go first.
    delete m_links;
}

// Carries the posted active flag and basis over to the loaded settings and shows or hides the
// pipeline action of the main window at once. It must run after the post, so that the settings
// never hold values that were not stored.
void TEdPipelineBranchForm::tblAdminAfterPost()
{
    TAdminSettings& s = HWDataModule->AdminSettings;
    s.PLActive = m_admin->FieldByName(QStringLiteral("PLActive")).AsBoolean();
    s.PLBasis = m_admin->FieldByName(QStringLiteral("PLBasis")).AsInteger();
    ShowMainWindowAction(QStringLiteral("aPL"), s.PLActive);
}

} // namespace hlm
