#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

class QIODevice;

namespace hlm {

// Action files: the exchange server's requests to this branch, INI files whose
// section [RECORDS] lists lines naming properties after "HOUSEREF:" (the ten
// characters that follow: a property reference, the branch mnemonic and seven
// digits). Each property named is queued whole for the exchange.

// Whether a file on the server is an action file for this branch.
bool IsActionFileFor(const QString& fileName, const QString& branchMnem);

// The lines of the [RECORDS] section in order, duplicates kept; blank lines left out.
QStringList ActionFileRecords(const QByteArray& content);

// The property references the lines name, in order; a line naming something that
// is not a property reference is reported through log and left out.
QStringList ActionFileHouseRefs(const QStringList& records, const std::function<void(const QString&)>& log = {});

// Queues every property the file names (QueueHouseForSync), each once, all in one
// transaction; a reference no property has is reported through log. Returns
// "No records found in action file" for a file without records, else empty.
// Database errors reach the caller (DbError) with nothing queued.
QString ProcessActionFile(QSqlDatabase& db, const QByteArray& content,
                          const std::function<void(const QString&)>& log = {});
// The same, read from a device line by line as a stream: memory stays small
// whatever the file's size, and a property named many times is queued once.
QString ProcessActionFile(QSqlDatabase& db, QIODevice& content, const std::function<void(const QString&)>& log = {});

} // namespace hlm
