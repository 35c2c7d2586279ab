/*
 * Maintains the Users table in one window: a master grid of users, a detail grid of the chosen
 * user's targets, and side controls for values the grid only displays. The constructor opens the
 * queries and wires grids and bars to them by callbacks. Moving to a user may add default targets
 * and redraws the signature. A post is checked first, then copied into the running session when it
 * concerns the logged-in user. The password actions leave the row in editing for a later save,
 * while a signature is saved at once. UpdateActions works out which buttons are usable.
 */
#include "admin/UserAdminFrm.h"

#include "shell/data/SendSMTP.h"


#include "shell/record/AdminListBar.h"
#include "shell/record/AdminListFrm.h"
#include "shell/common/CheckListEdit.h"
#include "shell/common/ColourEdit.h"
#include "platform/security/CredentialStore.h"
#include "shell/data/DataModule.h"
#include "shell/record/FieldLinks.h"
#include "platform/widgets/FileChooser.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/HWMisc.h"
#include "platform/security/PasswordHash.h"
#include "admin/SetPasswordDlg.h"
#include "platform/db/Sql.h"
#include "admin/UserAdminRules.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QColor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace hlm {

namespace {

using Items = QList<QPair<QString, int>>;

TGridColumn col(const QString& field, const QString& caption, int width = 90)
{
    TGridColumn c = TGridColumn::Field(field, field, caption);
    c.Width = width;
    return c;
}

// Makes a column for an integer code that has a text for each value. The pairs give the text first
// and the stored code second, as in None and 0.
TGridColumn listCol(const QString& field, const QString& caption, const Items& items, int width = 110)
{
    TGridColumn c = col(field, caption, width);
    c.Values = AdminValues(items);
    return c;
}

// The days worked, kept as one bit a day from Sunday (1) to Saturday (64).
const char* const DayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Tests bit d for DayNames[d] and joins the names found. A value of 62 is 2+4+8+16+32 and gives
// Monday to Friday; 65 is 1+64 and gives "Sunday,Saturday"; 0 gives "None".
QString workdaysText(int days)
{
    QStringList list;
    for (int d = 0; d < 7; ++d)
        if (days & (1 << d))
            list << QString::fromLatin1(DayNames[d]);
    return list.isEmpty() ? QStringLiteral("None") : list.join(QStringLiteral(","));
}

// The colour a user's diary entries take; the stored default means none of his own.
constexpr int DefaultDiaryColour = 536870912;

// Builds the user grid's columns in display order. Branch and Use for Login can be edited only
// with allBranches, and Is Roaming only with severalBranches; otherwise they are shown read-only.
QList<TGridColumn> userColumns(bool allBranches, bool severalBranches, const QList<TGridValueItem>& pipelineBranches)
{
    QList<TGridColumn> c;
    c << col(QStringLiteral("UserName"), QStringLiteral("Username"), 110) << col(QStringLiteral("Title"), QStringLiteral("Title"))
      << col(QStringLiteral("Initials"), QStringLiteral("Initials"), 60)
      << col(QStringLiteral("FullName"), QStringLiteral("Full Name"), 160)
      << col(QStringLiteral("Qualifications"), QStringLiteral("Qualifications"));
    TGridColumn branch = col(QStringLiteral("UserBranch"), QStringLiteral("Branch"), 60);
    branch.ReadOnly = !allBranches;
    TGridColumn login = col(QStringLiteral("UseForLogin"), QStringLiteral("Use for Login"));
    login.ReadOnly = !allBranches;
    TGridColumn roaming = col(QStringLiteral("IsFloating"), QStringLiteral("Is Roaming"));
    roaming.ReadOnly = !severalBranches;
    c << branch << login << roaming
      << listCol(QStringLiteral("AdminAccessRights"), QStringLiteral("Admin Rights"),
                 {{QStringLiteral("None"), 0}, {QStringLiteral("Local"), 1}, {QStringLiteral("Full"), 2}});
    // These fields need no value list and take the default width of 90, so another one takes just
    // a pair here.
    const QList<QPair<const char*, const char*>> ticks = {
        {"CanChangeBranch", "Change Branch"},        {"CanEditDatedNotes", "Edit Old Dated Notes"},
        {"CanSkipAppValidation", "Skip App Validation"}, {"CanDelAllApps", "Delete Multiple Apps"},
        {"CanEditPropStat", "Change Activities"},    {"CanEditArchived", "Limited Editing"},
        {"ShowNotesAmendDT", "Show Notes Amend"},    {"Negotiator", "Negotiator"},
        {"Valuer", "Valuer"},                        {"Accompanee", "Accompanee"},
        {"ViewYTD", "View YTD Stats"}};
    for (const auto& [f, caption] : ticks)
        c << col(QString::fromLatin1(f), QString::fromLatin1(caption));
    // The numbers in these lists are what the rows store, and they are not always consecutive:
    // Rent is 3 and Use Internal is 2. Captions can be reworded freely, but renumbering would
    // change the meaning of existing rows.
    c << listCol(QStringLiteral("DefaultAppTab"), QStringLiteral("Default App Tab"),
                 {{QStringLiteral("Name & Address"), 0}, {QStringLiteral("Full Name"), 1}, {QStringLiteral("Ref"), 2}})
      << listCol(QStringLiteral("DefSaleType"), QStringLiteral("App/Prop Default"),
                 {{QStringLiteral("Sale"), 1}, {QStringLiteral("Rent"), 3}})
      << listCol(QStringLiteral("PMAccess"), QStringLiteral("Property Management"),
                 {{QStringLiteral("None"), 0}, {QStringLiteral("Lettings"), 1}, {QStringLiteral("Sales"), 2},
                  {QStringLiteral("Both"), 3}})
      << listCol(QStringLiteral("PLAccess"), QStringLiteral("Sales Pipeline"),
                 {{QStringLiteral("None"), 0}, {QStringLiteral("Own Branch"), 1}, {QStringLiteral("All Branches"), 2}})
      << listCol(QStringLiteral("TemplateMethod"), QStringLiteral("Template Override"),
                 {{QStringLiteral("Use Default"), 0}, {QStringLiteral("Use Internal"), 2}});
    const QList<QPair<const char*, const char*>> diary = {
        {"ShowInDiary", "Show in Diary"}, {"ShowAllDiaryUsers", "Show All Users"},
        {"HasTargets", "Include In Targets"}, {"OnlyOwnTargets", "Only Own Stats"},
        {"ShowAllBranchesTargets", "Show All Branches"}, {"ShowDashboard", "Show Dashboard"}};
    for (const auto& [f, caption] : diary)
        c << col(QString::fromLatin1(f), QString::fromLatin1(caption));
    TGridColumn workdays = col(QStringLiteral("Workdays"), QStringLiteral("Days Worked"), 200);
    // The text is derived from the bits and nothing here turns it back into a number, so the cell
    // takes no typing.
    workdays.ReadOnly = true;
    workdays.OnGetText = [](const QVariant& v) { return workdaysText(v.toInt()); };
    TGridColumn colour = col(QStringLiteral("DiaryColor"), QStringLiteral("Colour"));
    colour.ReadOnly = true;
    // Null is tested separately because toInt() would make it 0, which differs from the default
    // and would show as a colour. A real colour appears in the "#rrggbb" form of QColor::name().
    colour.OnGetText = [](const QVariant& v) {
        return v.isNull() || v.toInt() == DefaultDiaryColour ? QStringLiteral("Use Default")
                                                             : ColorFromTColor(v.toLongLong()).name();
    };
    TGridColumn pipeline = col(QStringLiteral("PLBranchGUID"), QStringLiteral("Pipeline Branch"), 140);
    // The lambda keeps its own copy of the list, so the branches offered are those read when the
    // window was built.
    pipeline.Values = [pipelineBranches] { return pipelineBranches; };
    c << pipeline << workdays << colour;
    c << col(QStringLiteral("WorkStart"), QStringLiteral("Start Time"))
      << col(QStringLiteral("WorkFinish"), QStringLiteral("Finish Time"))
      << listCol(QStringLiteral("DashDefaultView"), QStringLiteral("Default View"),
                 {{QStringLiteral("Current Year"), 0}, {QStringLiteral("Current Quarter"), 1},
                  {QStringLiteral("Current Month"), 2}, {QStringLiteral("Current Week"), 3}})
      << col(QStringLiteral("UserEmail"), QStringLiteral("Email Address"), 180)
      << col(QStringLiteral("DirectDial"), QStringLiteral("Direct Dial Number"), 120)
      << col(QStringLiteral("Mobile"), QStringLiteral("Mobile Number"), 120)
      << col(QStringLiteral("ValidatedEmailUsername"), QStringLiteral("Username"), 120)
      << listCol(QStringLiteral("ValidatedEncryptionMethod"), QStringLiteral("Authentication"),
                 {{QStringLiteral("None"), 0}, {QStringLiteral("Explicit"), 1}, {QStringLiteral("Implicit"), 2},
                  {QStringLiteral("Required"), 3}});
    TGridColumn background = col(QStringLiteral("SendEmailInThread"), QStringLiteral("Send in Background"));
    background.ReadOnly = true; // not until the user can send in the foreground
    c << background << col(QStringLiteral("ShowWhenEmailSent"), QStringLiteral("Display Sent Notification"))
      << col(QStringLiteral("PinNotification"), QStringLiteral("Pin Notification"))
      << col(QStringLiteral("DebugEmails"), QStringLiteral("Debug Log"));
    return c;
}

} // namespace

// With a userGUID the window serves that one user, and adding, deleting and cloning are off; with
// an empty one it serves the whole list. The order of the steps matters: m_users must be open
// before the targets, links and grids attach to it, and its AfterScroll is set last.
TUserAdminForm::TUserAdminForm(QWidget* owner, const QString& userGUID) : QWidget(owner), PassedUserGUID(userGUID)
{
    setObjectName(QStringLiteral("UserAdminForm"));
    setWindowTitle(QStringLiteral("User Administration"));
    QSqlDatabase& db = AdminDb();
    m_allBranches = HWDataModule->Session.AllBranchesInOneDatabase;
    const bool severalBranches = sql::scalar(db, QStringLiteral("SELECT COUNT(\"GUID\") FROM Branches")).toInt() > 1;

    // The users.
    QString text;
    QVariantList params;
    // A passed user is found by GUID alone, so neither the branch limit nor the two excluded names
    // below apply to him.
    if (!PassedUserGUID.isEmpty()) {
        text = QStringLiteral("SELECT * FROM Users WHERE \"GUID\" = ?");
        params << PassedUserGUID;
    } else {
        // Both sides are compared in upper case, so "Admin" and "admin" are left out as well.
        text = QStringLiteral("SELECT * FROM Users WHERE UPPER(UserName) <> 'TEMPACC' AND UPPER(UserName) <> 'ADMIN'");
        // The placeholder and its value are added together, which keeps the number of parameters
        // equal to the number of question marks.
        if (!m_allBranches) {
            text += QStringLiteral(" AND UserBranch = ?");
            params << HWDataModule->Branch.ThisBranchRef;
        }
    }
    m_users = std::make_unique<TQuery>(db, text + QStringLiteral(" ORDER BY FullName"));
    m_users->SetName(QStringLiteral("qUsers"));
    m_users->SetParams(params);
    m_users->SetUpdateTable(QStringLiteral("Users"));
    // The two handlers enclose a save: the first can still stop it, the second runs once the row
    // is stored.
    m_users->BeforePost = [this](TDataSet& ds) { usersBeforePost(ds); };
    m_users->AfterPost = [this](TDataSet&) { usersAfterPost(); };
    m_users->Open();

    // Each kind goes into the value list of the targets grid, but only those with Include set are
    // remembered in m_targetKinds, which usersAfterScroll uses for default targets. A kind without
    // Include can thus still be chosen by hand.
    QSqlQuery kinds = sql::exec(db, QStringLiteral("SELECT ID, Target, \"Include\" FROM \"AdminTargets\" ORDER BY Target"));
    Items kindItems;
    while (kinds.next()) {
        kindItems << qMakePair(kinds.value(1).toString(), kinds.value(0).toInt());
        if (kinds.value(2).toBool())
            m_targetKinds << kinds.value(0).toInt();
    }

    barUsers = new TAdminListBar(this, QStringLiteral("barUsers"));
    aClone = barUsers->addAction(QIcon::fromTheme(QStringLiteral("edit-copy")), QStringLiteral("Clone"), this,
                                 &TUserAdminForm::aCloneExecute);
    barUsers->addSeparator();
    aSetPassword = barUsers->addAction(QStringLiteral("Password"), this, &TUserAdminForm::aSetPasswordExecute);
    aResetPassword = barUsers->addAction(QStringLiteral("Reset"), this, &TUserAdminForm::aResetPasswordExecute);
    aMailPassword = barUsers->addAction(QStringLiteral("Mail Password"), this, &TUserAdminForm::aMailPasswordExecute);
    aSignature = barUsers->addAction(QStringLiteral("Signature..."), this, &TUserAdminForm::aSignatureExecute);

    gUsers = new TGrid(this);
    gUsers->setObjectName(QStringLiteral("gUsers"));
    gUsers->SetSwallowInsertDelete(true);
    QList<TGridValueItem> pipelineBranches;
    QSqlQuery pl = sql::exec(db, QStringLiteral("SELECT \"GUID\", BranchName FROM PLBranches ORDER BY BranchName"));
    // The query returns GUID then name, while the item takes the name first and the GUID second.
    while (pl.next())
        pipelineBranches << TGridValueItem{pl.value(1).toString(), pl.value(0).toString(), {}};
    gUsers->SetColumns(userColumns(m_allBranches, severalBranches, pipelineBranches));
    gUsers->SetKeyField(QStringLiteral("GUID"));
    gUsers->SetIncrementalSearch(true);
    gUsers->SetSearchFollowsFocus(true);
    gUsers->SetDataSet(m_users.get());
    // Leaving a user in editing saves it; a refusal keeps the user on it.
    gUsers->OnCanLeaveRow = [this] { return !IsEditing(m_users.get()) || barUsers->SaveExecute(); };
    barUsers->SetDataSet(m_users.get(), gUsers);
    // Copied into the lambdas by value, since this local is gone by the time the bar calls them.
    const bool all = PassedUserGUID.isEmpty();
    barUsers->CanAdd = [all] { return all; };
    barUsers->CanDelete = [all] { return all; };
    barUsers->DeleteQuestion = MsgDeleteUser;
    // The branch and its mail logon are looked up when a row is added, not when the window opens.
    barUsers->OnNewRow = [](TDataSet& ds) {
        ApplyValues(ds, NewUserValues(HWDataModule->Branch.ThisBranchRef,
                                      BranchMailLogon(AdminDb(), HWDataModule->Branch.ThisBranch)));
    };
    barUsers->CheckDelete = [this](TDataSet& ds) { return checkDelete(ds); };
    // DeleteUser works on the database by GUID and not through the query, so the query must be
    // refreshed for the row to leave the grid.
    barUsers->DeleteRow = [](TDataSet& ds) {
        DeleteUser(AdminDb(), ds.FieldByName(QStringLiteral("GUID")).AsString());
        ds.Refresh();
    };
    // QAction emits changed when its enabled state flips, so the window's own buttons are worked
    // out again whenever Save goes on or off.
    connect(barUsers->aSave, &QAction::changed, this, &TUserAdminForm::UpdateActions);

    // The targets of the chosen user.
    m_targets = std::make_unique<TQuery>(db, QStringLiteral("SELECT * FROM UsersTargets ORDER BY TargetType, FromDate"));
    m_targets->SetName(QStringLiteral("tblTargets"));
    m_targets->SetUpdateTable(QStringLiteral("UsersTargets"));
    // The SQL itself names no user. This link matches UserGUID to the GUID of the current user,
    // which is what limits the grid to his targets.
    m_targets->SetMasterSource(m_users.get(), QStringLiteral("GUID"), QStringLiteral("UserGUID"));
    m_targets->Open();
    barTargets = new TAdminListBar(this, QStringLiteral("barTargets"));
    barTargets->DeleteQuestion = MsgDeleteUserTarget;
    gTargets = new TGrid(this);
    gTargets->setObjectName(QStringLiteral("gTargets"));
    gTargets->SetSwallowInsertDelete(true);
    gTargets->SetColumns({listCol(QStringLiteral("TargetType"), QStringLiteral("Target"), kindItems, 200),
                          col(QStringLiteral("FromDate"), QStringLiteral("From"), 100),
                          col(QStringLiteral("Target"), QStringLiteral("Monthly Target"), 100)});
    gTargets->SetDataSet(m_targets.get());
    barTargets->SetDataSet(m_targets.get(), gTargets);
    // A target refers to its user by GUID, so adding waits until the user's row exists and is
    // saved.
    barTargets->CanAdd = [this] { return !IsEditing(m_users.get()) && !m_users->IsEmpty(); };

    edTestEmail = new QLineEdit(this);
    edTestEmail->setObjectName(QStringLiteral("edTestEmail"));
    edTestEmail->setPlaceholderText(QStringLiteral("Test Email"));
    btnTest = new QPushButton(QStringLiteral("Test"), this);
    btnTest->setObjectName(QStringLiteral("btnTest"));
    // Test depends on the typed address, so each keystroke has to re-evaluate the buttons.
    connect(edTestEmail, &QLineEdit::textChanged, this, &TUserAdminForm::UpdateActions);
    connect(btnTest, &QPushButton::clicked, this, &TUserAdminForm::aTestExecute);
    imgSignature = new QLabel(this);
    imgSignature->setObjectName(QStringLiteral("imgSignature"));
    // showSignature scales the picture to this size, so the label must have its final size before
    // the first call.
    imgSignature->setFixedSize(200, 70);
    imgSignature->setFrameShape(QFrame::Box);

    auto* lower = new QWidget(this);
    auto* lowerLayout = new QHBoxLayout(lower);
    auto* targets = new QVBoxLayout;
    targets->addWidget(barTargets);
    targets->addWidget(gTargets, 1);
    auto* monthly = new QLabel(MsgTargetsMonthly, lower);
    monthly->setWordWrap(true); // the window fits the smallest screen
    targets->addWidget(monthly);
    lowerLayout->addLayout(targets, 2);
    // The grid shows the days and the colour; they are chosen here.
    edWorkdays = new TCheckListEdit(TCheckListStore::Bits, lower);
    edWorkdays->setObjectName(QStringLiteral("edWorkdays"));
    // The numbers 0 to 6 are the bit positions that workdaysText tests, so both views agree:
    // Tuesday is position 2 and counts as 4.
    QList<QPair<QString, int>> days;
    for (int d = 0; d < 7; ++d)
        days.append({QString::fromLatin1(DayNames[d]), d});
    edWorkdays->setItems(days, 2);
    edDiaryColour = new TColourEdit(lower);
    edDiaryColour->setObjectName(QStringLiteral("edDiaryColour"));
    // The same constant is tested by the grid's Colour column, so a user without his own colour
    // reads "Use Default" in both places.
    edDiaryColour->setDefaultValue(DefaultDiaryColour, QStringLiteral("Use Default"));
    m_links = std::make_unique<TFieldLinks>(*m_users);
    m_links->LinkUser(edWorkdays, QStringLiteral("Workdays"));
    m_links->LinkUser(edDiaryColour, QStringLiteral("DiaryColor"));

    // Sending in the background is not offered until a user has sent in the foreground.
    grpEmails = new QGroupBox(QStringLiteral("Emails"), lower);
    grpEmails->setObjectName(QStringLiteral("grpEmails"));
    auto* emails = new QVBoxLayout(grpEmails);
    cbSendEmailInThread = new QCheckBox(QStringLiteral("Send in Background"), grpEmails);
    cbSendEmailInThread->setObjectName(QStringLiteral("cbSendEmailInThread"));
    m_links->Link(cbSendEmailInThread, QStringLiteral("SendEmailInThread"));
    auto* warning = new QLabel(MsgBackgroundEmails, grpEmails);
    warning->setObjectName(QStringLiteral("lblBackgroundEmails"));
    warning->setWordWrap(true);
    emails->addWidget(cbSendEmailInThread);
    emails->addWidget(warning);
    // Disabling the group also disables the check box and warning inside it. UpdateActions does
    // not touch the group, so it stays this way while the window is open.
    grpEmails->setEnabled(false);
    targets->addWidget(grpEmails);

    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("Days Worked"), lower));
    side->addWidget(edWorkdays);
    side->addWidget(new QLabel(QStringLiteral("Colour"), lower));
    side->addWidget(edDiaryColour);
    side->addWidget(new QLabel(QStringLiteral("Signature"), lower));
    side->addWidget(imgSignature);
    side->addWidget(edTestEmail);
    side->addWidget(btnTest);
    side->addStretch(1);
    lowerLayout->addLayout(side, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    auto* upper = new QWidget(this);
    auto* upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->addWidget(barUsers);
    upperLayout->addWidget(gUsers, 1);
    split->addWidget(upper);
    split->addWidget(lower);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(MsgUsersNextLogin, this));
    layout->addWidget(split, 1);
    resize(1000, 680);

    connect(gUsers, &TGrid::FocusedRowChanged, this, &TUserAdminForm::UpdateActions);
    // Attached only now because the handler uses the targets query, the signature label and the
    // buttons, which did not exist when m_users was opened.
    m_users->AfterScroll = [this](TDataSet&) { usersAfterScroll(); };
    barUsers->UpdateActions();
    if (!m_users->IsEmpty())
        gUsers->FocusRow(0);
    // Called directly so that the signature and buttons are also set when the list is empty or
    // when focusing the first row caused no scroll.
    usersAfterScroll();
}

TUserAdminForm::~TUserAdminForm()
{
    // Members are destroyed before the QWidget base deletes the child widgets. Without these calls
    // the grids and bars would still point at freed queries while they are torn down.
    barTargets->SetDataSet(nullptr);
    barUsers->SetDataSet(nullptr);
    gTargets->SetDataSet(nullptr);
    gUsers->SetDataSet(nullptr);
    // The targets query has m_users as its master, so it is released first, whatever the order of
    // the members.
    m_targets.reset();
}

// Last check before a user is stored, reached from each post of m_users whether it comes from the
// bar, from leaving the row or from saving a signature.
void TUserAdminForm::usersBeforePost(TDataSet& ds)
{
    // Trimmed before the check, so the name that is tested is the name that is stored: " anna "
    // becomes "anna". The field is written only when trimming changes it.
    TField& name = ds.FieldByName(QStringLiteral("UserName"));
    if (name.AsString() != name.AsString().trimmed())
        name.SetAsString(name.AsString().trimmed());
    QString field;
    // An empty result lets the row pass; otherwise it is the message to show, and field receives
    // the name of the column to focus.
    const QString refusal =
        CheckUserRow(AdminDb(), ds.FieldByName(QStringLiteral("GUID")).AsString(), name.AsString(),
                     ds.FieldByName(QStringLiteral("Initials")).AsString(),
                     ds.FieldByName(QStringLiteral("FullName")).AsString(), &field);
    if (!refusal.isEmpty()) {
        QApplication::beep();
        ShowMessageDlg(this, refusal, mtError, {mbOK});
        // The row stays in editing, the user on the field to mend.
        gUsers->FocusField(field);
        // This is what stops the post, so it follows the message and the focus change; without it
        // the refused row would be saved.
        Abort();
    }
}

// The session holds its own copies of some rights and settings, read from Users. A setting that
// must apply without a new login needs a line here as well as a column in the grid. Posts of other
// users leave the session alone.
void TUserAdminForm::usersAfterPost()
{
    TUserSession& s = HWDataModule->Session;
    const TDataSet& u = *m_users;
    if (u.FieldByName(QStringLiteral("GUID")).AsString() != s.LoginGUID)
        return;
    // The logged-in user's own changes count at once.
    s.CanChangeBranch = u.FieldByName(QStringLiteral("CanChangeBranch")).AsBoolean();
    s.PMAccess = u.FieldByName(QStringLiteral("PMAccess")).AsInteger();
    s.PLAccess = u.FieldByName(QStringLiteral("PLAccess")).AsInteger();
    s.CanEditPropStat = u.FieldByName(QStringLiteral("CanEditPropStat")).AsBoolean();
    s.ShowNotesAmendDT = u.FieldByName(QStringLiteral("ShowNotesAmendDT")).AsBoolean();
    s.SendEmailsInThreads = u.FieldByName(QStringLiteral("SendEmailInThread")).AsBoolean();
    s.ShowWhenEmailSent = u.FieldByName(QStringLiteral("ShowWhenEmailSent")).AsBoolean();
    s.PinNotification = u.FieldByName(QStringLiteral("PinNotification")).AsBoolean();
    s.DebugEmails = u.FieldByName(QStringLiteral("DebugEmails")).AsBoolean();
    s.CANeditArchived = u.FieldByName(QStringLiteral("CanEditArchived")).AsBoolean();
    s.IsFloating = u.FieldByName(QStringLiteral("IsFloating")).AsBoolean();
    s.TemplateMethod = u.FieldByName(QStringLiteral("TemplateMethod")).AsInteger();
}

// Runs after each move in the user list. Moving alone can write to the database: a user with
// HasTargets set may get default target rows for the kinds in m_targetKinds.
void TUserAdminForm::usersAfterScroll()
{
    // A new user is not stored yet and an empty list has no GUID, so neither can be given targets.
    // The signature and buttons are still brought up to date, or they would keep the previous
    // user's state.
    if (!m_targets || m_users->State() == dsInsert || m_users->IsEmpty()) {
        showSignature();
        UpdateActions();
        return;
    }
    const QString guid = m_users->FieldByName(QStringLiteral("GUID")).AsString();
    if (m_users->FieldByName(QStringLiteral("HasTargets")).AsBoolean()) {
        try {
            // The result is the number of rows added, so the detail query is read again only when
            // there is something new. An error is shown and then passed over, so the signature and
            // buttons below still follow the row.
            if (AddDefaultTargets(AdminDb(), guid, m_targetKinds) > 0)
                m_targets->Refresh();
        } catch (const std::exception& e) {
            ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
        }
    }
    showSignature();
    UpdateActions();
}

// Decodes the stored bytes and fits them into the 200 by 70 label without distortion: an 800 by
// 200 picture becomes 200 by 50, a 400 by 400 one 70 by 70. Missing or unreadable bytes leave the
// image null, which clears the label so that the last user's signature does not remain.
void TUserAdminForm::showSignature()
{
    QImage picture;
    if (m_users->Active() && !m_users->IsEmpty())
        picture.loadFromData(m_users->FieldByName(QStringLiteral("Signature")).AsBytes());
    imgSignature->setPixmap(picture.isNull() ? QPixmap()
                                             : QPixmap::fromImage(picture.scaled(imgSignature->size(), Qt::KeepAspectRatio,
                                                                                  Qt::SmoothTransformation)));
}

// Asked by the bar before DeleteRow runs. True lets the deletion go on; if UserReferences still
// finds uses of the user, they are listed in the message and the answer is false.
bool TUserAdminForm::checkDelete(TDataSet& ds)
{
    const QStringList refs = UserReferences(AdminDb(), ds.FieldByName(QStringLiteral("GUID")).AsString());
    if (refs.isEmpty())
        return true;
    ShowMessageDlg(this, UserInUseText(refs), mtError, {mbOK});
    return false;
}

// Starts a new user from the current one and leaves it unsaved, so the row can be changed before
// it goes through usersBeforePost. The conditions repeat those in UpdateActions, so a direct call
// is covered too.
void TUserAdminForm::aCloneExecute()
{
    if (!PassedUserGUID.isEmpty() || IsEditing(m_users.get()) || m_users->IsEmpty())
        return;
    // Read before Append(), which makes the new row current; afterwards the source user's fields
    // could no longer be read from m_users.
    const QVariantMap values = CloneUserValues(*m_users);
    m_users->Append();
    ApplyValues(*m_users, values);
    UpdateActions();
}

void TUserAdminForm::aResetPasswordExecute()
{
    if (m_users->IsEmpty())
        return;
    if (ShowMessageDlg(this, MsgResetPassword, mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    // Edit() is called only when no edit is running, so a row being added or changed keeps its
    // other values. The cleared password takes effect with the next save.
    if (!IsEditing(m_users.get()))
        m_users->Edit();
    m_users->FieldByName(QStringLiteral("Password")).SetAsString(QString());
}

void TUserAdminForm::aSetPasswordExecute()
{
    if (m_users->IsEmpty())
        return;
    QString password;
    // Cancelling returns before Edit(), so the row is neither changed nor put in editing.
    if (!AskNewPassword(this, QStringLiteral("Password"), password))
        return;
    if (!IsEditing(m_users.get()))
        m_users->Edit();
    // Only the result of HashPassword reaches the row; the typed text stays in the local variable.
    m_users->FieldByName(QStringLiteral("Password")).SetAsString(HashPassword(password));
}

// Differs from the login password in how it is kept: an SMTP logon needs the password itself,
// which a one-way hash could not give back, so ProtectCredential is used with the installation's
// key file.
void TUserAdminForm::aMailPasswordExecute()
{
    if (m_users->IsEmpty())
        return;
    QString password;
    if (!AskNewPassword(this, QStringLiteral("Mail Password"), password))
        return;
    try {
        // Done before Edit(), so a failure with the key file is reported without putting the row
        // in editing.
        const QString stored = ProtectCredential(password, InstallationKeyFile(HWDataModule->DataFolder));
        if (!IsEditing(m_users.get()))
            m_users->Edit();
        m_users->FieldByName(QStringLiteral("ValidatedEmailPassword")).SetAsString(stored);
    } catch (const std::exception& e) {
        ShowMessageDlg(this, QString::fromUtf8(e.what()), mtError, {mbOK});
    }
}

// Reads a picture file, stores it as JPEG in the Signature field and saves the row. Cancelling or
// an unreadable file returns before the row is touched.
void TUserAdminForm::aSignatureExecute()
{
    if (m_users->IsEmpty())
        return;
    const QString file = ChooseOpenFileName(this, QStringLiteral("Signature"), QString(),
                                            QStringLiteral("Pictures (*.jpg *.jpeg *.png *.bmp *.gif)"));
    if (file.isEmpty())
        return;
    QImageReader reader(file);
    // Must be set before read(); it applies the orientation noted in the file, so that a photo
    // taken sideways is stored upright.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        ShowMessageDlg(this, QStringLiteral("The picture could not be read: ") + reader.errorString(), mtError, {mbOK});
        return;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel, hence the plain RGB format. Whichever file type was chosen, the
    // field receives a JPEG.
    picture.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPG");
    if (!IsEditing(m_users.get()))
        m_users->Edit();
    m_users->FieldByName(QStringLiteral("Signature")).SetAsBytes(bytes);
    // The whole row is posted, so other pending changes are saved too and must pass the same
    // checks. If the save is refused, the label keeps the earlier picture.
    if (barUsers->SaveExecute())
        showSignature();
}

void TUserAdminForm::aTestExecute()
{
    // The button's state stands for the conditions set in UpdateActions: a current row, no edit in
    // progress and an address with an "@".
    if (!btnTest->isEnabled())
        return;
    // The user's mail settings as stored (Test waits while a change is edited).
    SmtpClient smtp;
    QString failure;
    if (SendSMTPMessage(AdminDb(), TMailSendContext::FromProgram(), m_users->FieldByName(QStringLiteral("GUID")).AsString(),
                        UserTestMessage(m_users->FieldByName(QStringLiteral("UserEmail")).AsString(), edTestEmail->text()),
                        &failure, smtp))
        ShowMessageDlg(this, QStringLiteral("Email Sent"), mtConfirmation, {mbOK});
    else
        ShowMessageDlg(this, QStringLiteral("Email Failure") + QStringLiteral(": ") + failure, mtError, {mbOK});
}

// Called on scrolling, on focus changes, when Save changes and when the test address is typed.
// Clone and Test need a row that is not being edited, the first because it appends, the second
// because it uses stored settings. The password and signature actions need only a row, since they
// join an edit already running.
void TUserAdminForm::UpdateActions()
{
    if (!m_users)
        return;
    const bool editing = IsEditing(m_users.get());
    const bool row = m_users->Active() && !m_users->IsEmpty();
    aClone->setEnabled(PassedUserGUID.isEmpty() && row && !editing);
    aResetPassword->setEnabled(row);
    aSetPassword->setEnabled(row);
    aMailPassword->setEnabled(row);
    aSignature->setEnabled(row);
    // A light test only: "a@b" enables the button and "ab" does not. Whether the address works
    // shows when the mail is sent.
    btnTest->setEnabled(row && !editing && edTestEmail->text().contains(QLatin1Char('@')));
    // CanAdd of the targets bar depends on the state of m_users, so that bar has to be updated
    // along with the users' buttons.
    barTargets->UpdateActions();
}

} // namespace hlm
