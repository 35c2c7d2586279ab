#pragma once

#include "platform/db/Dataset.h"

#include <QString>

// Small helpers the applicant window's units share.
namespace hlm::prospectdet {

inline QString field(const TDataSet& ds, const char* name)
{
    return ds.FieldByName(QString::fromLatin1(name)).AsString();
}

inline bool editing(const TDataSet& ds)
{
    return ds.Active() && (ds.State() == dsEdit || ds.State() == dsInsert);
}

// Runs body with Starting set, restoring it afterwards.
template <class F>
void quietly(bool& starting, F&& body)
{
    const bool was = starting;
    starting = true;
    body();
    starting = was;
}

} // namespace hlm::prospectdet
