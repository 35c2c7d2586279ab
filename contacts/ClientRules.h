#pragma once

#include <QDate>
#include <QString>
#include <functional>

namespace hlm {

class TDataSet;

// The derived columns of a client row: what every writer of Clients computes from
// the values it saves, so that lists, look-ups and letters read the same texts.
// Plain functions over values; ApplyClientDerivedColumns runs them on a row being
// posted.

// Client categories (Clients.Category).
enum TClientCategory {
    ccClient = 0,
    ccEstateAgent = 1,
    ccSolicitor = 2,
    ccSurveyor = 3,
    ccLandlord = 4,
    ccAccountant = 5,
    ccOthers = 6,
};

// Firms: estate agents, solicitors, surveyors and accountants need a company and are
// named by surname and initials.
bool IsFirmCategory(int category);
// The professionals kept in a list of their own (EstateAgents, Solicitors, Surveyors).
bool IsProfessionalCategory(int category);
// "Estate Agent", "Solicitor", "Surveyor", "Landlord", "Accountant", "Others"; "Client"
// for 0 and anything else.
QString ClientCategoryCaption(int category);

// Trims characters below 33 at both ends (blanks, line breaks, control characters).
QString TrimClientText(const QString& text);

// The editors of names: a letter typed at the start of the text or right after a
// space becomes upper case. typedAt: where the character just typed stands.
QString UpperAfterSpace(const QString& text, int typedAt);

// The address text as stored: trimmed, with every blank line taken out.
QString CleanClientAddress(const QString& address);

// The values the name-and-address text is built from.
struct TClientNameValues {
    int Category = 0;
    QString Surname;
    QString Initials;
    QString FirstNames;
    QString Company;
    QString Address; // as stored (CleanClientAddress)
};

// "Smith John,Acme Ltd,1 High Street, Town, AB1 2CD": the name part (surname and
// initials for firms; else the surname first with the first names, or the initials
// when there are none), then the company and the address on one line. Without a
// surname the company and address alone. Cut to the column's 150 characters: the
// text is a display copy of columns that keep the whole values.
QString BuildNameAndAddressString(const TClientNameValues& v);

// The greeting of letters. previous* are the values when the edit began (empty for a
// new row); greetingEdited: the user changed the greeting in this edit.
struct TGreetingValues {
    QString Greeting;
    QString Salutation;
    QString Surname;
    QString PreviousGreeting;
    QString PreviousSalutation;
    QString PreviousSurname;
    bool greetingEdited() const { return Greeting != PreviousGreeting; }
};
// An empty greeting becomes "Dear <title> <surname>" (both blanks always written);
// a greeting the user did not touch follows a changed surname and title (first
// occurrence, the surname found ignoring case); one the user edited stays as entered.
// Cut to the column's 50 characters.
QString DeriveGreeting(const TGreetingValues& v);

// Whether the map position is looked up again: the postcode changed in this edit, or
// the client has no position yet and both postcode and country are given.
bool NeedsPositionLookup(const QString& postcode, const QString& previousPostcode, double latitude,
                         double longitude, const QString& country);

// Cuts every text field of the current row to the width its column has in table (as
// the catalogue declares it); fields of other columns and non-text fields are left
// alone. The row must be in edit or insert state.
void FitTextsToColumns(TDataSet& row, const QString& table);

// Who and when stamps a solicitor referral.
struct TClientStamp {
    QString LoginGUID;
    QDate ServerDate;
};

// The before-post step of a client row (edit or insert state): cuts its texts to
// their columns, cleans the address, derives the greeting and the name-and-address
// text, looks the position up when due and stamps a changed solicitor referral.
// Values "when the edit began" are the fields' old values (none for a new row).
void ApplyClientDerivedColumns(TDataSet& client, const TClientStamp& stamp);

} // namespace hlm
