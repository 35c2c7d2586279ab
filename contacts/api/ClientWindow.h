#pragma once

#include <QString>

class QWidget;

namespace hlm {

// What the window that opens a client record is, as far as the record cares: the
// duplicate check's outcome and the refresh after a save depend on it.
enum class TClientOwnerKind { Other, Applicant, Property, Professionals, Lettings, Chain };

// Implemented by the windows that open client records: what they are decides the
// duplicate check. (A save is announced by the change hub, not told to the opener.)
class TClientFormOwner {
public:
    virtual ~TClientFormOwner() = default;
    virtual TClientOwnerKind ClientOwnerKind() const = 0;
};

// How the client record ended.
struct TClientOutcome {
    bool accepted = false;    // closed with OK
    QString clientGUID;       // the client it ended on (with OK or GoToInstead)
    bool goToInstead = false; // the user chose to go to an existing client's record instead
    bool lookedUp = false;    // the client was picked from the look-up
    bool archived = false;    // that client's record is archived
    QString newClientRef;     // the reference number a new client was given
};

// The client record: the one window in which a client is created, edited or
// swapped for an existing one, shown modally over owner.
struct TClientRequest {
    using Result = TClientOutcome;

    QWidget* owner = nullptr;
    // The window told of a save (a TClientFormOwner), or none.
    QWidget* owningForm = nullptr;
    // A memo (QPlainTextEdit, QTextEdit or QLineEdit) that shows the client's
    // address block after a save, or none.
    QWidget* addressView = nullptr;
    QString clientGUID; // empty: a new client
    int category = 0;   // the client category
    // A new estate agent, solicitor or surveyor also gets its link row.
    bool createProfessionalLink = false;
    // An additional applicant or vendor.
    bool additional = false;
    // The surname editor gets a button that opens the client look-up.
    bool surnameLookup = false;
    // The banner saying why the window opened; empty keeps its own.
    QString banner;
    // The window's caption; empty keeps its own.
    QString caption;
    // The record starts in edit mode.
    bool startEditing = false;
};

} // namespace hlm
