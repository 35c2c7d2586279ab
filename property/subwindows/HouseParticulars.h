#pragma once

#include "property/HouseRowForm.h"
#include "property/subwindows/ParticularsRules.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QTextEdit;
class QToolButton;

namespace hlm {

class TMemTable;
class TPropertyTextEdit;
class TPropertyTextEditors;

// "Particulars": the sales particulars of one property: version and amendment
// date, draft or verified, the summary and the full room-by-room details as
// formatted text. From it the user makes the property's documents from the
// Word templates and opens its stored documents as PDF. Saving a new version
// logs it in the property's history with the row, in one transaction.
class THouseParticularsForm : public THouseRowForm {
    Q_OBJECT
public:
    THouseParticularsForm(QWidget* owner, QWidget* HForm, const QString& HGUID, const QString& VClientGUID,
                          bool UseArch, THWDataModule& dm);
    ~THouseParticularsForm() override;

    // The formatted-text editors, with the one last used (ActiveMemo).
    TPropertyTextEditors* TextEditors = nullptr;

    TMemTable& memTblPropPDFs() { return *m_memTblPropPDFs; }
    TPropertyTextEdit* edOverview = nullptr;
    TPropertyTextEdit* edRoomDesc = nullptr;
    QMenu* TemplatesMenu = nullptr;
    QMenu* WordTemplatesMenu = nullptr;
    QMenu* StoredTemplatesMenu = nullptr;
    QAction* aMaintenance = nullptr;

    void BuildWordTemplatesMenu();
    // Reads the property's stored documents into the menu and the PDF list again.
    void UpdateStoredDocs();
    // Produces the property's document from the template and stores it as a PDF.
    void WordTemplateChosen(QAction* item);
    // Shows the stored document as a PDF, converting a Word document first.
    void OpenStoredDocument(const QString& name);
    void InsertEntry(const QString& name);
    void updateActions() override;

protected:
    // Posts the row and logs a new version, in one transaction.
    bool postRow() override;
    void rowReloaded() override;

private:
    void FormCreate();
    void buildLayout();
    void Maintenance();

    std::unique_ptr<TMemTable> m_memTblPropPDFs;
    bool m_loading = false;
};

} // namespace hlm
