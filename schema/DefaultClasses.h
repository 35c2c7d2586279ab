#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace hlm {

// One value of a default classification: SubID, SubName, and Map or Def.
struct DefaultSubClass {
    int subId = 0;
    QString name;
    int map = 0;
    bool def = false;
};

// A default classification heading (NewClasses) with its values (SubClasses).
struct DefaultClass {
    int classId = 0;
    QString name;
    QList<DefaultSubClass> values;
};

// The headings and values a new database starts with, in the order they are added.
// The texts are shown to users as they are.
const QList<DefaultClass>& DefaultClasses();

// Inserts every default heading followed by its values; each heading gets a new
// GUID that its values take as ClassGUID. The caller owns the transaction.
void InsertDefaultClasses(QSqlDatabase& db);

} // namespace hlm
