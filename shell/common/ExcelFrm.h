#pragma once

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QStringList>

class QAction;
class QTableWidget;

namespace hlm {

// The CSV text as rows of cells, and back (UTF-8, CR LF).
QList<QStringList> ReadCsvSheet(const QByteArray& data);
QByteArray WriteCsvSheet(const QList<QStringList>& rows);

// "HLM Spreadsheet Viewer": a sheet of cells to read and edit. "Save && Exit"
// is enabled once the sheet is changed and closes with OK.
class TExcelForm : public QDialog {
    Q_OBJECT

public:
    explicit TExcelForm(QWidget* owner);

    void LoadSheet(const QList<QStringList>& rows); // leaves the sheet unmodified
    QList<QStringList> Sheet() const;
    bool Modified() const { return m_modified; }

    QTableWidget* SpreadSheet = nullptr;
    QAction* aSave = nullptr;

public slots:
    void reject() override;

private:
    void setModified(bool modified);
    bool m_modified = false;
    bool m_loading = false;
};

// Shows the CSV sheet; true with the saved sheet in *saved when the user saved.
bool EditSpreadsheet(QWidget* owner, const QByteArray& csv, QByteArray* saved);

} // namespace hlm
