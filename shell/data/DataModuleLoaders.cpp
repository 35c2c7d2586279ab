// The settings loaders: what every window reads from the data module instead of
// querying the settings tables.

#include "shell/data/DataModule.h"

#include "platform/security/CredentialStore.h"
#include "shell/common/NetDir.h"
#include "shell/data/RecordValues.h"
#include "platform/db/Sql.h"
#include "platform/text/UKFormat.h"

#include <QApplication>
#include <QImage>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <algorithm>
#include <functional>

namespace hlm {

namespace {

// The lines of an address as one line: "a, b", without a comma or blank at the end.
QString oneLineAddress(const QString& address)
{
    // The pair "\r\n" goes first, so that one line break gives one comma and not two. "1 High
    // St\r\nLeeds\r\n" becomes "1 High St, Leeds, ", and the loop below then takes the blank and
    // the comma off the end. An address of nothing but line breaks comes out empty.
    QString out = address;
    out.replace(QLatin1String("\r\n"), QLatin1String(", "));
    out.replace(QLatin1Char('\r'), QLatin1String(", "));
    out.replace(QLatin1Char('\n'), QLatin1String(", "));
    while (!out.isEmpty() && (out.endsWith(QLatin1Char(',')) || out.endsWith(QLatin1Char(' '))))
        out.chop(1);
    return out;
}

// The word processor's paragraph alignment of a stored letter justification.
int alignmentOf(int stored)
{
    // Not a straight copy: 2 and 3 change places, 1 stays, and 0 or an unknown number gives 0.
    switch (stored) {
    case 1:
        return 1;
    case 2:
        return 3;
    case 3:
        return 2;
    default:
        return 0;
    }
}

// Key of the Admin row that holds the settings; LoadAdminSettings and LoadSalesStatusColours both
// look it up.
const QString kOptions = QStringLiteral("OPTIONS");

// Reads a settings row's columns into the members declared for them, each by
// its member's type and its rule.
struct SettingReader {
    // Held by reference, so a reader must not outlive the record it was made with.
    const QSqlRecord& r;
    // Opens a sealed credential; what names its column for the log.
    std::function<QString(const QString&, const char*)> credential;

    // The member's type picks the overload, and the rule then refines the value. A text is read
    // with its clip first; a credential is then opened from that text, and a folder that is not
    // found ends up empty.
    void operator()(const TSettingField& f, QString& value) const
    {
        value = RecordText(r, f.Column, f.Clip);
        if (f.Rule == TSettingRule::Credential) {
            // The name is put together as "Table.Column" in a temporary that lives only until this
            // statement ends, so the callback may use the pointer during the call but must not
            // keep it.
            value = credential(value, QByteArray(f.Table).append('.').append(f.Column).constData());
        } else if (f.Rule == TSettingRule::Folder) {
            // A share that does not answer must not hold up the start.
            if (!value.isEmpty() && !NetDirExists(value, 2000))
                value.clear();
        }
    }
    void operator()(const TSettingField& f, bool& value) const { value = RecordFlag(r, f.Column); }
    void operator()(const TSettingField& f, int& value) const
    {
        // Only the Alignment rule translates the number; under other rules the stored number is
        // taken as it is.
        value = f.Rule == TSettingRule::Alignment ? alignmentOf(RecordInt(r, f.Column)) : RecordInt(r, f.Column);
    }
    void operator()(const TSettingField& f, double& value) const { value = RecordReal(r, f.Column); }
    void operator()(const TSettingField& f, float& value) const
    {
        // A whole percentage either side of a price, as the factor of the price.
        const double percent = RecordReal(r, f.Column) / 100.0;
        // With 5 stored, percent is 0.05: the Below rule gives 0.95 and any other rule 1.05. With
        // 0 stored both give 1.0, which leaves a price unchanged.
        value = float(f.Rule == TSettingRule::Below ? 1.0 - percent : 1.0 + percent);
    }
    void operator()(const TSettingField& f, QByteArray& value) const
    {
        // The bytes are taken undecoded and unclipped; a null column gives an empty array.
        value = r.value(QLatin1String(f.Column)).toByteArray();
    }
    void operator()(const TSettingField& f, QDateTime& value) const
    {
        value = VariantToDateTime(r.value(QLatin1String(f.Column)));
    }
    void operator()(const TSettingField& f, QList<int>& value) const
    {
        // ";" then the numbers of the reasons switched on, separated by commas.
        value.clear();
        // The first character is skipped unread, so a list must begin with its ";". At most 50
        // characters after it are read: ";3,7, 12" gives 3, 7 and 12. An empty column splits into
        // one empty part, which is no number, and the list stays empty.
        for (const QString& part : RecordText(r, f.Column).mid(1, 50).split(QLatin1Char(','))) {
            bool ok = false;
            // A failed conversion returns 0, so without the ok test a stray part would be added as
            // reason 0.
            const int reason = part.trimmed().toInt(&ok);
            if (ok)
                value << reason;
        }
    }
};

} // namespace

// Rebuilds the branch lists and fills the This... members from the row of the current branch. The
// session must be filled first, as its branch reference and mail address decide what is taken. If
// no row matches, the This... members keep their former values; if several do, the last by name
// wins.
void THWDataModule::LoadBranches()
{
    // The two lists run in parallel: the same index gives a branch's name in one and its mnemonic
    // in the other.
    Branch.BranchList.clear();
    Branch.BranchMnemList.clear();
    TPickList& combo = PickList(QStringLiteral("BranchMnemCombo"));
    combo.BeginUpdate();
    combo.Clear();
    Branch.BranchCount = 0;

    TModuleDb s(this);
    QSqlQuery q = sql::exec(
        s.db(), QStringLiteral("SELECT BranchName, Mnem, ThisBranch, BranchManager, SoleCommRate, VATRate, "
                               "DefaultLocalAuthority, BranchAddress, BranchTel, BranchFax, BranchDX, BranchEmail, "
                               "Latitude, Longtitude, ValidatedEmailUsername, ValidatedEmailPassword, "
                               "ValidatedEncryptionMethod, EmailServer, SMTPPort, SyncID FROM Branches "
                               "ORDER BY BranchName"));
    while (q.next()) {
        const QSqlRecord r = q.record();
        const QString name = RecordText(r, "BranchName");
        const QString mnem = RecordText(r, "Mnem");
        Branch.BranchList << name;
        Branch.BranchMnemList << mnem;
        ++Branch.BranchCount;
        combo.Add(name, mnem);

        // When one database holds all the branches, the user's own branch reference decides which
        // row is current; otherwise the row's flag does.
        const bool thisBranch =
            Session.AllBranchesInOneDatabase ? mnem == Session.ThisUserBranchRef : RecordFlag(r, "ThisBranch");
        if (!thisBranch)
            continue;
        Branch.ThisBranch = name.left(25);
        // Cut to three characters here; LoadCommissionRates later looks up the rates with this
        // value.
        Branch.ThisBranchRef = mnem.left(3);
        Branch.ThisManager = RecordText(r, "BranchManager", 25);
        // Joined before it is cut, so the 120 characters include the commas put in for line
        // breaks.
        Branch.ThisAddress = oneLineAddress(RecordText(r, "BranchAddress")).left(120);
        Branch.ThisTel = RecordText(r, "BranchTel", 25);
        Branch.ThisFax = RecordText(r, "BranchFax", 25);
        Branch.ThisDX = RecordText(r, "BranchDX", 25);
        // Must be set before ThisEmail, which falls back on it.
        Branch.BranchEmail = RecordText(r, "BranchEmail", 100);
        // A user with an address of his own sends as himself, with his own mail login.
        const bool ownMail = Session.LoginUserEmail.contains(QLatin1Char('@'));
        Branch.ThisEmail = ownMail ? Session.LoginUserEmail.left(100) : Branch.BranchEmail;
        // Server and port come from the branch row even for a user with his own address; only the
        // login differs.
        Branch.EMailServer = RecordText(r, "EmailServer", 50);
        Branch.SMTPPort = RecordInt(r, "SMTPPort");
        if (!ownMail)
            copyMailLogin(r, "Branches.ValidatedEmailPassword");
        Branch.ThisSyncID = RecordInt(r, "SyncID");
        Branch.ThisCommissionRate = RecordReal(r, "SoleCommRate");
        Branch.ThisVATRate = RecordReal(r, "VATRate");
        Branch.ThisLocalAuthority = RecordText(r, "DefaultLocalAuthority");
        Branch.ThisBranchLatitude = RecordReal(r, "Latitude");
        Branch.ThisBranchLongtitude = RecordReal(r, "Longtitude");
    }
    combo.EndUpdate();
}

// Fills two boxes from one query: the branch box stores the GUID behind each name, the mnemonic
// box stores the mnemonic itself.
void THWDataModule::LoadPipelineBranches()
{
    TPickList& branches = PickList(QStringLiteral("PipelineBranchCombo"));
    TPickList& mnems = PickList(QStringLiteral("PipelineMnemCombo"));
    branches.BeginUpdate();
    mnems.BeginUpdate();
    branches.Clear();
    mnems.Clear();
    // Stands for no branch and carries a null value. The mnemonic box gets no such entry.
    branches.Add(QStringLiteral("N/A"), QVariant());

    TModuleDb s(this);
    // GUID is quoted because PostgreSQL folds an unquoted name to lower case and would then not
    // find a column named in capitals.
    QSqlQuery q = sql::exec(s.db(), QStringLiteral("SELECT \"GUID\", Mnem, BranchName FROM PLBranches ORDER BY BranchName"));
    while (q.next()) {
        branches.Add(q.value(2).toString(), q.value(0).toString());
        mnems.Add(q.value(1).toString(), q.value(1).toString());
    }
    mnems.EndUpdate();
    branches.EndUpdate();
}

// Reads the users once, then orders the same rows twice: by initials for the negotiator initials
// box, by name for the other boxes and UserList.
void THWDataModule::LoadUserList()
{
    UserList.clear();
    // The boxes named here are opened for update and cleared below, and closed by the same list at
    // the end, so a new box has to be added here as well.
    const QStringList listNames{QStringLiteral("UserCombo"),       QStringLiteral("ValuerCombo"),
                                QStringLiteral("NegotiatorCombo"), QStringLiteral("NegInitsCombo"),
                                QStringLiteral("AllUsersImageCombo"), QStringLiteral("AccompaneeCombo")};
    for (const QString& name : listNames) {
        PickList(name).BeginUpdate();
        PickList(name).Clear();
    }
    TPickList& users = PickList(QStringLiteral("UserCombo"));
    TPickList& valuers = PickList(QStringLiteral("ValuerCombo"));
    TPickList& negotiators = PickList(QStringLiteral("NegotiatorCombo"));
    TPickList& negInits = PickList(QStringLiteral("NegInitsCombo"));
    TPickList& allUsers = PickList(QStringLiteral("AllUsersImageCombo"));
    TPickList& accompanees = PickList(QStringLiteral("AccompaneeCombo"));
    // Choosing nobody.
    for (TPickList* list : {&valuers, &negInits, &accompanees})
        list->Add(QString(), QVariant());

    // The rows are filled by position, so the order of these members must follow the columns of
    // the SELECT below.
    struct UserRow {
        QString guid, name, initials, branch;
        bool valuer, accompanee, negotiator;
    };
    // Filled inside a block of its own, so that the query and the database handle are gone before
    // the sorting starts.
    QList<UserRow> rows;
    {
        TModuleDb s(this);
        // Users without a name and the two named accounts are left out; ADMIN is matched in any
        // letter case.
        QSqlQuery q = sql::exec(s.db(), QStringLiteral("SELECT \"GUID\", UserName, Initials, UserBranch, Valuer, "
                                                       "Accompanee, Negotiator FROM Users WHERE UserName IS NOT NULL "
                                                       "AND UserName <> 'TempAcc' AND UPPER(UserName) <> 'ADMIN'"));
        while (q.next()) {
            rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                         q.value(4).toBool(), q.value(5).toBool(), q.value(6).toBool()});
        }
    }
    // Ordered here rather than by the engine, so that both engines give one order.
    auto byKeys = [](const QString& a1, const QString& a2, const QString& b1, const QString& b2) {
        // The second key counts only when the first keys are equal apart from letter case: "JS" of
        // Leeds comes before "js" of York.
        const int c = a1.compare(b1, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a2.compare(b2, Qt::CaseInsensitive) < 0;
    };
    // The user asked about is counted too, so a result above 1 means that someone else has the
    // same text. Letter case is ignored, as in the sorting.
    auto countOf = [&rows](auto key, const QString& value, bool negotiatorsOnly) {
        return std::count_if(rows.cbegin(), rows.cend(), [&](const UserRow& u) {
            return (!negotiatorsOnly || u.negotiator) && key(u).compare(value, Qt::CaseInsensitive) == 0;
        });
    };
    auto withBranch = [](const QString& text, const QString& branch, bool shared) {
        // Both texts go in with one arg call, so a "%2" inside a name is not taken for a place
        // marker. "JS" shared in Leeds becomes "JS (Leeds)".
        return shared ? QStringLiteral("%1 (%2)").arg(text, branch) : text;
    };

    std::stable_sort(rows.begin(), rows.end(), [&](const UserRow& a, const UserRow& b) {
        return byKeys(a.initials, a.branch, b.initials, b.branch);
    });
    for (const UserRow& u : rows) {
        if (!u.negotiator)
            continue;
        // Only negotiators are counted, since nobody else is in this box: a valuer with the same
        // initials does not bring in the branch.
        const bool shared = countOf([](const UserRow& x) { return x.initials; }, u.initials, true) > 1;
        negInits.Add(withBranch(u.initials, u.branch, shared), u.guid);
    }

    // The sort is stable, so rows equal in name and branch stay in the order of their initials
    // from the first sort.
    std::stable_sort(rows.begin(), rows.end(), [&](const UserRow& a, const UserRow& b) {
        return byKeys(a.name, a.branch, b.name, b.branch);
    });
    for (const UserRow& u : rows) {
        // UserList keeps a name once, whatever its letter case, while the boxes below get an entry
        // for each user, namesakes included.
        if (!UserList.contains(u.name, Qt::CaseInsensitive))
            UserList << u.name;
        // This box stores the name as its value; the other boxes filled in this loop store the
        // GUID.
        users.Add(u.name, u.name);
        allUsers.Add(u.name, u.guid);
        // Here all users are counted, so a valuer is shown with his branch even if his namesake is
        // not a valuer.
        const bool shared = countOf([](const UserRow& x) { return x.name; }, u.name, false) > 1;
        const QString description = withBranch(u.name, u.branch, shared);
        if (u.valuer)
            valuers.Add(description, u.guid);
        if (u.accompanee)
            accompanees.Add(description, u.guid);
        if (u.negotiator)
            negotiators.Add(description, u.guid);
    }
    UserList.sort(Qt::CaseInsensitive);
    // With no users read, "Default" keeps UserList from being empty. It is not added to the boxes.
    if (rows.isEmpty())
        UserList << QStringLiteral("Default");

    for (const QString& name : listNames)
        PickList(name).EndUpdate();
}

// Fills AdminSettings from two rows, one of Admin and one of SyncOptions, with the same reader.
// The session must be filled first, because its rights are laid over the stored switches. A
// missing row changes nothing.
void THWDataModule::LoadAdminSettings()
{
    const auto credentials = [this](const QString& stored, const char* what) { return credential(stored, what); };
    TModuleDb s(this);
    QSqlQuery q = sql::exec(s.db(), QStringLiteral("SELECT * FROM Admin WHERE Options = ?"), {kOptions});
    if (q.next()) {
        const QSqlRecord r = q.record();
        ForEachAdminSetting(AdminSettings, SettingReader{r, credentials});
        // The session can only widen the first two switches and only narrow the third: template
        // method 2 turns Word off even where the stored switch is on. This has to follow the
        // reading of the row, so that the stored values do not replace the combined ones.
        AdminSettings.CanRepOnOtherBranches = AdminSettings.CanRepOnOtherBranches || Session.CanViewOtherBranchesProps;
        AdminSettings.CanViewYTDStats = AdminSettings.CanViewYTDStats || Session.ViewYTD;
        AdminSettings.UseWordForTemplates = AdminSettings.UseWordForTemplates && Session.TemplateMethod != 2;
    }

    QSqlQuery sync = sql::exec(s.db(), QStringLiteral("SELECT * FROM SyncOptions LIMIT 1"));
    if (sync.next()) {
        const QSqlRecord r = sync.record();
        ForEachSyncOptionsSetting(AdminSettings, SettingReader{r, credentials});
    }
    // Sent even when neither row was found, so a listener cannot take it as a sign that settings
    // were read.
    emit AdminSettingsLoaded();
}

// Builds the banner from one of two sources and returns whether there is anything to show. A
// stored document wins outright; only without one are the plain message and the picture put
// together.
bool THWDataModule::LoadBannerDocument(QTextDocument& doc) const
{
    doc.clear();
    if (!AdminSettings.BannerRTF.isEmpty()) {
        // The bytes are read as UTF-8 HTML, whatever the member's name suggests.
        doc.setHtml(QString::fromUtf8(AdminSettings.BannerRTF));
        return true;
    }
    QTextCursor cursor(&doc);
    bool any = false;
    if (!AdminSettings.BannerMessage.isEmpty()) {
        QTextCharFormat f;
        f.setFontFamilies({QStringLiteral("Arial")});
        f.setFontPointSize(16);
        cursor.insertText(AdminSettings.BannerMessage, f);
        any = true;
    }
    // Empty bytes, or bytes that are no readable picture, give a null image; the result then
    // depends on the message alone.
    const QImage picture = QImage::fromData(AdminSettings.BannerImageStream);
    if (!picture.isNull()) {
        // A new paragraph is needed only below a message; without one, the picture takes the
        // document's first paragraph and no blank line stands above it.
        if (any)
            cursor.insertBlock();
        const QUrl name(QStringLiteral("banner:image"));
        // The image format below holds only a name, and the document finds the picture by it, so
        // both must use the same URL.
        doc.addResource(QTextDocument::ImageResource, name, picture);
        QTextImageFormat image;
        image.setName(name.toString());
        cursor.insertImage(image);
        any = true;
    }
    return any;
}

// Reads the settings row again on its own, so the colours can be loaded without LoadAdminSettings.
// Without the row the colours stay as they are.
void THWDataModule::LoadSalesStatusColours()
{
    TModuleDb s(this);
    QSqlQuery q = sql::exec(s.db(), QStringLiteral("SELECT * FROM Admin WHERE Options = ?"), {kOptions});
    if (!q.next())
        return;
    const QSqlRecord r = q.record();
    // Slots follow the column numbers: SalesColour1 goes to slot 1 and SalesColour10 to slot 10,
    // so the array needs at least 11 entries. Slot 0 is not written. A null column is converted as
    // colour number 0.
    for (int n = 1; n <= 10; ++n)
        StatusColours.StatusColors[size_t(n)] =
            ColorFromTColor(r.value(QStringLiteral("SalesColour%1").arg(n)).toLongLong());
}

// Run after LoadBranches, which sets the branch reference used as the key. The bands come in
// rising order of price, and beyond ten only the ten lowest are kept. A branch without rates ends
// with an empty list and a count of 0.
void THWDataModule::LoadCommissionRates()
{
    Branch.Commission.clear();
    Branch.CommissionCount = 0;
    TModuleDb s(this);
    QSqlQuery q = sql::exec(s.db(), QStringLiteral("SELECT PriceAbove, Commission FROM Comm WHERE BranchMnem = ? "
                                                   "ORDER BY PriceAbove LIMIT 10"),
                            {Branch.ThisBranchRef});
    while (q.next())
        Branch.Commission.append({q.value(0).toInt(), q.value(1).toDouble()});
    // Taken from the list itself, so the count cannot drift from what was read.
    Branch.CommissionCount = int(Branch.Commission.size());
}

void THWDataModule::RemoveSplashScreen()
{
    if (SplashForm) {
        SplashForm->close();
        delete SplashForm.data();
    }
    SplashForm = nullptr;
    // Override cursors are stacked and each restore removes one, so two set during the start need
    // two rounds before the normal cursor returns.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    // Lets the windows repaint at once. Other waiting events run here too, so the caller must be
    // in a state where their handlers may run.
    QCoreApplication::processEvents();
}

} // namespace hlm
