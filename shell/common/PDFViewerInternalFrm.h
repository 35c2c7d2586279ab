#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class QAction;
class QBuffer;
class QPdfDocument;
class QPdfView;
class QScrollArea;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace hlm {

// The internal PDF viewer: a maximised window over the PDF bytes it owns
// (FStream), with print, "Email", "Export PDF", page navigation, a turned
// view and zoom, and a navigation pane of the document's outline (its pages
// when it has none) beside the pages.
class TPDFViewerInternalForm : public QDialog {
    Q_OBJECT

public:
    // The "Email" button is disabled when the owner is the e-mail composer or
    // the client window (or no composer is registered).
    TPDFViewerInternalForm(QWidget* owner, const QByteArray& stream, const QString& houseGUID);
    ~TPDFViewerInternalForm() override;

    QString HouseGUID;
    QPdfDocument* document() const { return m_document; }
    QPdfView* PDFViewer = nullptr;
    QAction* aPrint = nullptr;
    QAction* aEmail = nullptr;
    QAction* aExportPDF = nullptr;
    QAction* aZoomIn = nullptr;
    QAction* aZoomOut = nullptr;
    // The outline (or the pages), a click showing its page.
    QTreeWidget* NavigationPane = nullptr;
    // Quarter turns clockwise of the view (0 to 3); the document is not changed.
    int Rotation() const { return m_quarterTurns; }
    void SetRotation(int quarterTurns);
    // Shows the page (from 0) in whichever view is shown.
    void GoToPage(int page);
    // The view of the pages turned, shown while Rotation() is not 0.
    QScrollArea* RotatedView = nullptr;

    void Email();
    void ExportPDF();
    void Print();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillNavigationPane();
    void renderRotated();
    void zoomBy(qreal factor);

    QByteArray m_bytes;
    QStackedWidget* m_views = nullptr;
    QWidget* m_rotatedPages = nullptr;
    QVBoxLayout* m_rotatedLayout = nullptr;
    int m_quarterTurns = 0;
    qreal m_rotatedZoom = 1.0; // of the page width that fits
    QBuffer* FStream = nullptr;
    QPdfDocument* m_document = nullptr;
    bool m_loaded = false;
};

// Shows the PDF bytes modally in the viewer captioned so ("Stored Template" when empty).
void ShowPDFStream(QWidget* owner, const QByteArray& stream, const QString& caption, const QString& houseGUID);

} // namespace hlm
