#pragma once

#include "letters/MergeCatalogue.h"
#include "platform/text/LetterMerge.h"

#include <QList>
#include <QVariant>

namespace hlm::letters {

// The rows a field's statement gave, each row its column values in order.
using MergeRows = QList<QVariantList>;

// The value a field shows from its rows, by its display rule: the empty text
// when there is no row or the first column is null. fromCaller: the matching
// properties come from the matching window's list (one table per property).
MergeValue InsertMergeFieldValue(const MergeFieldDef& def, const QString& fieldName, const MergeRows& rows,
                                 bool fromCaller = false);

// The picture paragraph of a matching property: its thumbnail, linked to the
// property's page when linked is set; "No Image Available" when it has none or
// the picture cannot be read.
MergeParagraph InsertPropertyThumbnail(const QVariant& thumbnail, const QString& link, bool linked);

// The display text of a time in a table: hh:mm.
QString TableTime(const QVariant& time);

// The vendor report's group name of an event type, and its detail text from
// the event's columns.
QString VendorReportGroup(int eventType);
QString VendorReportDetail(int eventType, const QString& prospName, const QString& comments, const QString& newspaper);
// The event types the report shows for its option bits; empty for every type.
QList<int> VendorReportTypes(int options);

// A contact entry's kind name (DeviceType).
QString DeviceName(int deviceType);

} // namespace hlm::letters
