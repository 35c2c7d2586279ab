#pragma once

#include "platform/report/ReportPage.h"
#include "platform/report/ReportTemplate.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <functional>
#include <map>

class QWidget;

namespace hlm {
class TDataSet;
class TField;
}

namespace hlm::report {

// What a band's BeforePrint handler may change: hide the band this time.
struct TBandPrintEvent {
    explicit TBandPrintEvent(const TReportBand& b) : band(b) {}
    const TReportBand& band;
    bool visible = true;
};

// What a component's BeforePrint handler may change before it prints: hide it,
// or give it another text, picture or tick.
struct TComponentPrintEvent {
    explicit TComponentPrintEvent(const TReportComponent& c) : component(c) {}
    const TReportComponent& component;
    bool visible = true;
    QString text;
    QImage picture;
    bool checked = false;
};

// The report's e-mail settings: reports that belong to one property carry its
// GUID as the user name; the subject names a stored copy of the report.
struct TEmailSettings {
    QString UserName;
    QString Subject;
};

enum class TDeviceType { Screen, Printer, PDF };

// A report: a layout, the datasets it is filled from, and the code that runs
// while it prints. Each row of the master dataset (no name) prints the detail
// bands that name no dataset, in layout order; a detail band naming another
// dataset prints that dataset's rows after each master row (a detail dataset
// linked to the master follows it).
class TReport {
public:
    explicit TReport(TReportTemplate layout = {});
    TReport(const TReport&) = delete;
    TReport& operator=(const TReport&) = delete;

    TReportTemplate& Template() { return m_template; }
    const TReportTemplate& Template() const { return m_template; }
    void SetTemplate(TReportTemplate layout) { m_template = std::move(layout); }

    void SetDataSet(TDataSet* dataSet, const QString& name = {});
    TDataSet* DataSet(const QString& name = {}) const;

    // Keyed by band and component name.
    std::map<QString, std::function<void(TBandPrintEvent&)>> BeforePrintBand;
    std::map<QString, std::function<void(TComponentPrintEvent&)>> BeforePrintComponent;

    QString DocumentName() const { return m_template.documentName; }
    void SetDocumentName(const QString& name) { m_template.documentName = name; }
    TEmailSettings EmailSettings;
    // The date and time the report shows as printed; the clock's when not set.
    QDateTime PrintDateTime;

    // Output: Print() sends the report to the device. The screen is the
    // preview the program registers; without one the report goes to the printer.
    TDeviceType DeviceType = TDeviceType::Screen;
    QString OutputFileName;     // PDF
    bool ShowPrintDialog = true;
    bool ShowCancelDialog = true;
    // After the report went to the printer or a file.
    std::function<void(TReport&)> AfterPrint;
    // When the user cancels the report while it is still being generated.
    std::function<void(TReport&)> OnCancel;
    void Print(QWidget* owner = nullptr);

private:
    TReportTemplate m_template;
    std::map<QString, TDataSet*> m_dataSets;
};

// A field's value in a display format (see TReportComponent::displayFormat).
QString FormatFieldValue(const TField& field, const QString& displayFormat);
QString FormatValue(const QVariant& value, const QString& displayFormat);

// Lays a report out page by page, on demand: the first page is ready after
// reading the rows it shows. The master dataset is read from its first row.
class TReportPager {
public:
    explicit TReportPager(TReport& report);
    ~TReportPager();
    TReportPager(const TReportPager&) = delete;
    TReportPager& operator=(const TReportPager&) = delete;

    // The next page; false when there are no more (or generation was cancelled).
    bool NextPage(TReportPage& page);
    bool Done() const;
    int PagesMade() const;
    void Cancel();
    bool Cancelled() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

} // namespace hlm::report
