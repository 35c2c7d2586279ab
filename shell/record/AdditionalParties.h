#pragma once

#include "platform/db/Unit.h"

#include <QHash>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QPlainTextEdit;
class QToolBar;

namespace hlm {

class TFieldLinks;
class TGrid;
class THWDataModule;
class TQuery;
class TTable;

// Which record's further people a panel keeps: their link table, the column
// naming the record, what the people are called in its questions and banners,
// and the names its controls are known by.
struct TAdditionalPartyKind {
    QString table;     // AddProspects
    QString keyColumn; // ProspGUID
    QString word;      // "applicant": "additional applicant" in banners
    QString gridName, clientName, contactsName, notesName, barName, actionPrefix;
};

// A new client made from the record's primary client (CopyClientForAnotherParty)
// and linked to the record as a further person, in the caller's unit. The new
// client's GUID; empty when the primary client does not exist.
QString AddPartyFromPrimary(db::Unit& unit, const TAdditionalPartyKind& kind, const QString& recordGUID,
                            const QString& primaryClientGUID, const QString& branchRef);

// The people who buy, rent or sell together with a record's primary client:
// their list (a sent-letters picture, the name and address), the address and
// contact entries of the focused one, a free note each, and the commands that
// add one (an existing or new client through the client window, or a copy of
// the primary client), save or cancel the note, and remove one (the client
// stays). The client window and the letter history open through the module
// registry; their commands wait for them.
class TAdditionalPartiesPanel : public QWidget {
    Q_OBJECT
public:
    TAdditionalPartiesPanel(THWDataModule& dm, const TAdditionalPartyKind& kind, QWidget* parent = nullptr);
    ~TAdditionalPartiesPanel() override;

    // The record's people (empty GUID: none, the list closed); archive: read-only.
    void Load(const QString& recordGUID, const QString& primaryClientGUID, bool archive);
    bool IsEditing() const;
    // Saves a pending change; false (the user told) when it stays pending.
    bool PostPending();
    void CancelPending();
    void updateActions();

    TTable& Rows() { return *m_rows; }
    TGrid* gParties = nullptr;
    QPlainTextEdit* edClient = nullptr;
    TGrid* gContacts = nullptr;
    QPlainTextEdit* edNotes = nullptr;
    QToolBar* bar = nullptr;
    QAction *aAdd = nullptr, *aAddSame = nullptr, *aSave = nullptr, *aCancel = nullptr, *aDelete = nullptr;

    void aAddExecute();
    void aAddSameExecute();
    void aCancelExecute();
    void aDeleteExecute();
    void EditClient();
    void LettersClick();
    // Opens the letter history of a person (the window wires it to its frame);
    // the sent-letters picture does nothing while it is not set.
    std::function<void(const QString& clientGUID)> OpenLetters;

private:
    void PostPendingSlot();
    void scrolled();
    void readNames();
    QString banner(const QString& start) const;

    THWDataModule& m_dm;
    TAdditionalPartyKind m_kind;
    std::unique_ptr<TTable> m_rows;
    std::unique_ptr<TFieldLinks> m_links;
    std::unique_ptr<TQuery> m_contacts;
    QHash<QString, QString> m_names;
    QString m_record;
    QString m_primary;
    QString m_toInsert;
    bool m_archive = false;
    bool m_loading = false;
};

} // namespace hlm
