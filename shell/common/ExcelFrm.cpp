/*
 * Lets the user edit CSV data in a table inside a modal window. EditSpreadsheet parses the bytes
 * into rows, loads the form, runs it and, only if it was accepted, turns the table back into CSV.
 * The modified flag links the parts: edits set it, it enables the save action, and reject asks
 * about saving while it is set.
 */
#include "shell/common/ExcelFrm.h"

#include "platform/text/CsvReader.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/widgets/HWMisc.h"

#include <QAction>
#include <QBuffer>
#include <QHeaderView>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace hlm {

QList<QStringList> ReadCsvSheet(const QByteArray& data)
{
    QByteArray bytes = data;
    // A byte order mark would otherwise end up in the text of the first cell; WriteCsvSheet does
    // not put it back.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CsvReader reader(buffer);
    QList<QStringList> rows;
    QByteArrayList fields;
    try {
        while (reader.next(&fields)) {
            QStringList row;
            for (const QByteArray& f : fields)
                row << QString::fromUtf8(f);
            rows << row;
        }
    } catch (const CsvFormatError&) {
        // A cut last record: what was read stands.
    }
    return rows;
}

QByteArray WriteCsvSheet(const QList<QStringList>& rows)
{
    QString out;
    for (const QStringList& row : rows) {
        QStringList fields;
        for (const QString& cell : row)
            fields << CsvField(cell);
        // Each row ends in CRLF, the last one too, so an empty row in the middle keeps its line.
        out += fields.join(QLatin1Char(',')) + QLatin1String("\r\n");
    }
    return out.toUtf8();
}

TExcelForm::TExcelForm(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("ExcelForm"));
    setWindowTitle(QStringLiteral("HLM Spreadsheet Viewer"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* bar = new QToolBar;
    aSave = bar->addAction(QStringLiteral("Save && Exit"));
    connect(aSave, &QAction::triggered, this, &QDialog::accept);
    SpreadSheet = new QTableWidget;
    SpreadSheet->setObjectName(QStringLiteral("SpreadSheet"));
    // itemChanged also fires while LoadSheet puts cells in, and m_loading keeps that from counting
    // as an edit.
    connect(SpreadSheet, &QTableWidget::itemChanged, this, [this] {
        if (!m_loading)
            setModified(true);
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(SpreadSheet, 1);
    setModified(false);
    resize(1000, 700);
}

void TExcelForm::setModified(bool modified)
{
    m_modified = modified;
    aSave->setEnabled(modified);
}

void TExcelForm::LoadSheet(const QList<QStringList>& rows)
{
    m_loading = true;
    int columns = 0;
    for (const QStringList& row : rows)
        columns = qMax(columns, int(row.size()));
    SpreadSheet->clear();
    // At least one row and one column, so an empty file still gives a cell to type in. Rows of 3
    // and 1 fields make a 2 by 3 table in which two cells have no item.
    SpreadSheet->setRowCount(qMax(int(rows.size()), 1));
    SpreadSheet->setColumnCount(qMax(columns, 1));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows.at(r).size(); ++c)
            SpreadSheet->setItem(r, c, new QTableWidgetItem(rows.at(r).at(c)));
    m_loading = false;
    setModified(false);
}

QList<QStringList> TExcelForm::Sheet() const
{
    QList<QStringList> rows;
    for (int r = 0; r < SpreadSheet->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < SpreadSheet->columnCount(); ++c) {
            const QTableWidgetItem* item = SpreadSheet->item(r, c);
            row << (item ? item->text() : QString());
        }
        // Undoes the padding to the widest row: a, blank, b, blank becomes a, blank, b. Blanks
        // between filled cells stay, as they hold the position of what follows.
        while (!row.isEmpty() && row.last().isEmpty())
            row.removeLast();
        rows << row;
    }
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

void TExcelForm::reject()
{
    // Escape and the window's close button both arrive here. The callback ends the dialog through
    // accept, as the toolbar does, so EditSpreadsheet then saves.
    if (m_modified
        && !MayCloseUnsaved(this, QStringLiteral("This document has been changed. Do you want to save the changes?"),
                            mtConfirmation, [this] { accept(); }))
        return;
    QDialog::reject();
}

bool EditSpreadsheet(QWidget* owner, const QByteArray& csv, QByteArray* saved)
{
    TExcelForm form(owner);
    form.LoadSheet(ReadCsvSheet(csv));
    form.setWindowState(form.windowState() | Qt::WindowMaximized);
    if (RunModal(form) != QDialog::Accepted)
        return false;
    *saved = WriteCsvSheet(form.Sheet());
    return true;
}

} // namespace hlm
