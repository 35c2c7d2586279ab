#pragma once

#include "shell/record/RecordReportForm.h"

#include <QImage>
#include <QString>

class QWidget;

namespace hlm {

// "CHAIN REPORT": the pictures of the two chain trees, then every node of the
// sale by side (the home property, the chain down, the chain up) with its
// address, vendor, estate agent, solicitor, notes and one line per contact
// entry of those parties; page n of m at the foot. Printed to the screen
// preview, read through a connection of its own.
class TRepChainForm : public TRecordReportForm {
public:
    explicit TRepChainForm(QWidget* owner);

    // The pictures of the trees; a null picture for a tree not shown. With one
    // picture it is widened to the page; with none the pictures' band goes.
    QImage DownImage;
    QImage UpImage;

    // Sets both title labels.
    void SetTitle(const QString& title);
    // Lays the pictures out and opens the query of the sale's nodes.
    void OpenReport(const QString& houseGUID, const QString& prospGUID);
    // OpenReport, then the screen preview; the report is closed afterwards.
    void GenerateReport(const QString& houseGUID, const QString& prospGUID);
    // The opened report to its device, then closed.
    void Print() { PrintAndClose(); }
};

// A tree's picture for a box of that size in millimetres: one that fits at
// screen size keeps it (set top left on white); a larger one is given as it
// is, to be shrunk to the box keeping its shape.
QImage FittedPicture(const QImage& picture, const QSizeF& boxMM);

} // namespace hlm
