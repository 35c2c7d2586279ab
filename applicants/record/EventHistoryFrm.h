#pragma once

#include "applicants/record/EventHistory.h"
#include "platform/report/Report.h"

#include <QString>
#include <QWidget>
#include <memory>

class QAction;
class QComboBox;

namespace hlm {

class TGrid;
class TMemTable;

// "Event History": the history of one property (its events, dated notes and
// sales notes) or one applicant (its events with their properties), each with
// a readable type and one comment. Filtered by month, initials and type,
// printed, and, for a property, a double-click opens the applicant of an event.
class TEventHistoryForm : public QWidget {
    Q_OBJECT
public:
    // Reads the history of the property or applicant (guid); headerLine is the
    // line printed under the page heading (the address, or the applicant).
    TEventHistoryForm(QWidget* owner, TEventHistoryKind kind, const QString& guid, const QString& headerLine);
    ~TEventHistoryForm() override;

    TEventHistoryKind Kind() const { return m_kind; }
    QString HeaderLine() const { return m_headerLine; }
    TGrid* gEvents() const { return m_grid; }
    TMemTable& Events() { return *m_events; }
    QAction* aPrint = nullptr;
    // The column filters: "(All)", "(None)" and each value in the list.
    QComboBox* cbMonth = nullptr;
    QComboBox* cbInitials = nullptr;
    QComboBox* cbType = nullptr;

    // Prints the list as it is shown (filter, grouping) to the device.
    void Print(report::TDeviceType device, const QString& pdfFile = {});
    // Double-click: the event's applicant in the applicant window (property
    // history only); a beep when there is none.
    void OpenEventApplicant();

private:
    void fillFilterChoices();
    void applyColumnFilters();

    TEventHistoryKind m_kind;
    QString m_guid;
    QString m_headerLine;
    TGrid* m_grid = nullptr;
    std::unique_ptr<TMemTable> m_events;
    bool m_filling = false;
};

} // namespace hlm
