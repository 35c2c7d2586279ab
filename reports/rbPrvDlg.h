#pragma once

#include <QDialog>

class QAction;
class QLabel;
class QStatusBar;
class QToolButton;

namespace hlm {
class Ribbon;
namespace report {
class TReport;
class TReportViewer;
} // namespace report

// The program's preview of every report printed to the screen: one page at a
// time with navigation and zoom, printing, e-mailing the report as a PDF and
// storing it as a PDF document of the property it belongs to.
class TMyPreviewPlugin : public QDialog {
    Q_OBJECT
public:
    static constexpr int HelpContext = 1833;

    TMyPreviewPlugin(report::TReport& report, QWidget* owner = nullptr);
    ~TMyPreviewPlugin() override;

    report::TReportViewer* ppViewer1 = nullptr;
    Ribbon* ribbon = nullptr;
    QStatusBar* statusBar = nullptr;
    QAction *aprint, *aEmail, *aStoreDocument;
    QAction *aFirst, *aPrevious, *aNext, *aLast, *btnCancel, *aClose;
    QAction *aFitPage, *aFitWidth, *aFit100Perc, *aZoomIn, *aZoomOut, *aHelp;

    report::TReport& Report() { return m_report; }
    // The folder the e-mailed and stored PDF files are written to; the user's
    // temporary folder unless set.
    void SetTempFolder(const QString& folder) { m_tempFolder = folder; }
    QString TempFolder() const;
    // The "100%" button's caption: the calculated zoom and "%".
    QString ZoomCaption() const;
    void updateActions();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QAction* makeAction(const QString& caption, void (TMyPreviewPlugin::*slot)());
    void print();
    void email();
    void storeDocument();
    void cancelReport();
    void zoomIn();
    void zoomOut();
    void setZoomMode(int setting);
    void zoomChanged();
    void stateChanged();

    report::TReport& m_report;
    QString m_tempFolder;
    bool m_activated = false;
};

} // namespace hlm
