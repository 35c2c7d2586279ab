#pragma once

#include "shell/data/HLMTypes.h"
#include "platform/core/Money.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>

namespace hlm {

// What THWDataModule::SQLStorePropStat writes: one activity of a property.
struct TPropStatParams {
    QString HouseGUID;
    THLMPropStat ActionType = ps2Instruction;
    QDate ActionDate;
    Money ActionPrice;
    // Replace only the rows of this action dated ActionDate, not all of them.
    bool UseDate = false;
    // Both null: the vendor's commission is taken.
    QVariant CommRate;
    QVariant CommAmount;
};

// What THWDataModule::SQLStoreEvent writes: one row of a record's history.
struct TEventParams {
    QString HouseGUID;
    QString ProspGUID;
    // Empty: the applicant's client's name.
    QString PName;
    // A THLMEventType or another stored event code.
    int EventType = etGeneral;
    QString Comments;
    // Invalid ThisDate: now.
    QDate ThisDate;
    QTime ThisTime;
    THLMScreenType FromScreen = stUnused;
    // Delete the earlier events of this type of the record(s) first...
    bool DelFirst = false;
    // ...only those dated ThisDate.
    bool UseDate = false;
};

} // namespace hlm
