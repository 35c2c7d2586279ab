#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class QAction;
class QBuffer;
class QPdfDocument;
class QPdfView;

namespace hlm {

// The internal PDF viewer: a maximised window over the PDF bytes it owns
// (FStream), with print, "Email", "Export PDF", page navigation and zoom.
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

    void Email();
    void ExportPDF();
    void Print();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QByteArray m_bytes;
    QBuffer* FStream = nullptr;
    QPdfDocument* m_document = nullptr;
    bool m_loaded = false;
};

// Shows the PDF bytes modally in the viewer captioned so ("Stored Template" when empty).
void ShowPDFStream(QWidget* owner, const QByteArray& stream, const QString& caption, const QString& houseGUID);

} // namespace hlm
