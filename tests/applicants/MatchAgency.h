#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace hlm::test {

// A generated agency for matching: properties with a vendor each, applicants
// with a client each and random requirements, and some earlier matches; kept in
// memory too, so that a test can work out the matches by itself.
struct GenHouse {
    QString guid;
    qint64 askUnits = 0; // money units (1/10,000 pound)
    int saleType = 1;
    int status = 1;
    bool archived = false;
    int beds = 0, baths = 0, recept = 0, garage = 0;
    int class1 = 0, class2 = 0; // ClassVal01, ClassVal02 (0: none; 5 in class 1 is no known value)
    QString address;            // AddressStringLower
    QString vendClient;
    QList<int> areas; // HousesSearch
};

struct GenProsp {
    QString guid;
    QString client;
    bool archived = false;
    bool inc = true;
    qint64 minUnits = 0, maxUnits = 0;
    int saleType = 1;
    int beds = 0, baths = 0, recept = 0, garage = 0;
    bool exact = false;
    QList<QPair<int, int>> sc; // ProspectsSC
    QList<int> areas;          // ProspectsSearch
    QString search;            // SearchString
};

struct GenAgency {
    QList<GenHouse> houses;
    QList<GenProsp> prosps;
    QSet<QString> earlier; // house GUID + prosp GUID of earlier match events
};

// Fills the database (classes -1, 1 with values 1..4 and 2 with 1..2 must be
// there already) in one transaction; seed makes it repeatable.
GenAgency GenerateMatchAgency(QSqlDatabase& db, int houses, int applicants, quint32 seed);

} // namespace hlm::test
