#pragma once

#include "shell/clients/ClientRules.h"
#include "platform/db/SqlDataset.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <memory>

namespace hlm {

// One client being created or edited: its Clients row (qClient), its contact entries
// (qTelephones) and identity evidence (qIDs), with the checks and the save of the
// client record window. No widgets: the window wires its editors to the datasets and
// shows what these routines report.

// The settings a client record follows.
struct TClientRecordSettings {
    int Category = 0;
    bool CreateRecord = false;     // a new professional also gets its link row
    bool FromChain = false;        // opened from a sales chain: the short checks only
    bool GdprRequired = false;     // data-protection consent must be answered (category 0)
    bool ForceSource = false;      // a response source other than "Unknown" is required
    bool ValidatePrefTime = false; // phones and mobiles need a preferred time
    int ReviewFreq = 30;           // the review interval of a new client, in days
    TClientStamp Stamp;            // who saves, and the server's date
};

// What the checks found: the message and the editor to mark (and the contact entry
// to focus, 0-based in list order, or -1).
enum class TClientEditor { None, Surname, Title, Initials, Company, Address, Signed, DateSigned, UserCategory,
                           Source, Contacts };
struct TClientProblem {
    QString Message;
    TClientEditor Editor = TClientEditor::None;
    int EntryRow = -1;
    bool isNull() const { return Message.isEmpty(); }
};

// A contact entry as the checks see it.
struct TContactEntry {
    QVariant DeviceType;
    QString Address;
    bool Default = false;
    QVariant PrefTime;
};

// The check of a client's contact entries, in list order: at least one entry with a
// number first; every entry has a kind; with validatePrefTime phones and mobiles
// have a preferred time; at most one preferred entry per kind.
TClientProblem CheckContactEntries(const QList<TContactEntry>& entries, bool validatePrefTime);

// Before an entry is posted: its trimmed number, whether an e-mail entry holds an
// address that is not one (error), and whether another kind holds an "@" (the user
// is asked to make it an e-mail entry).
struct TEntryCheck {
    QString Address;
    bool InvalidEmail = false;
    bool LooksLikeEmail = false;
};
TEntryCheck CheckContactEntry(int deviceType, const QString& address);
// "Error - email address 'x' is not a valid email address".
QString InvalidEmailMessage(const QString& address);

class TClientRecord {
public:
    TClientRecord(QSqlDatabase& db, const TClientRecordSettings& settings);
    ~TClientRecord();
    TClientRecord(const TClientRecord&) = delete;
    TClientRecord& operator=(const TClientRecord&) = delete;

    TQuery& qClient() { return *m_client; }
    TQuery& qTelephones() { return *m_telephones; }
    TQuery& qIDs() { return *m_ids; }
    const TClientRecordSettings& settings() const { return m_settings; }
    QSqlDatabase& db() { return m_db; }

    // An existing client, in browse state; false when there is no such row.
    bool OpenExisting(const QString& clientGUID);
    // A new client with this reference, in insert state, with the defaults of a new
    // row; returns its new GUID.
    QString OpenNew(const QString& clientRef);
    // Replaces the new row by an existing client (chosen in a look-up) in edit state.
    bool SwitchTo(const QString& clientGUID);
    bool Inserting() const { return m_inserting; }
    QString ClientGUID() const;
    QString Text(const QString& column) const;

    // An existing client that misses what a save would ask for; the window then puts
    // it into edit at once.
    bool NeedsCompleting();
    // The checks before saving; a null problem when all is well.
    TClientProblem Validate();
    // Puts the client row into edit state (browse only).
    void EnsureEditing();
    bool Editing() const;

    // Posts pending contact entries and evidence rows, then the client (computing its
    // derived columns) and, for a new professional with CreateRecord, its link row:
    // the client and the link in one transaction. False when another user changed or
    // deleted the client meanwhile (told through the data module's optimistic post,
    // when there is one) and nothing was written. Other failures throw DbError; the
    // row is then as it was before the save.
    bool Save();
    // The GUID of the link row written by the last Save (empty for none).
    QString LinkGUID() const { return m_linkGUID; }

    // A new client given up: pending edits cancelled, and contact entries already
    // stored under its GUID (a clone's) deleted.
    void CancelNew();

    // Copies from another client what a clone takes (solicitor, estate agent, company,
    // user category, source, address with position, VIP; ICO off) into the new row,
    // and that client's contact entries (without the preferred mark) at once.
    void CloneFrom(const QString& sourceGUID);

    // Contact entries of the client, ordered by kind.
    void ReloadTelephones();
    QList<TContactEntry> ContactEntries();

    // Posts a dataset in edit or insert state through the data module's optimistic
    // post (which tells the user of another user's change and drops this one; false
    // then); without a data module a plain post, which raises such conflicts.
    static bool PostDataSet(TDataSet& ds);

private:
    void openDetails();
    void snapshot();
    void restoreAfterFailedSave(bool wasInsert);

    QSqlDatabase m_db;
    TClientRecordSettings m_settings;
    std::unique_ptr<TQuery> m_client;
    std::unique_ptr<TQuery> m_telephones;
    std::unique_ptr<TQuery> m_ids;
    bool m_inserting = false;
    QString m_linkGUID;
    QList<QPair<QString, QVariant>> m_saved; // the row's values before a save
};

// The link table of a professional category: EstateAgents, Solicitors, Surveyors;
// empty for other categories.
QString ProfessionalTable(int category);
// The link row (EstateAgents, Solicitors, Surveyors) of a client in a
// professional category; empty when there is none.
QString ProfessionalOfClient(QSqlDatabase& db, int category, const QString& clientGUID);
// The client of such a link row; empty when there is none.
QString ProfessionalClient(QSqlDatabase& db, int category, const QString& linkGUID);

} // namespace hlm
