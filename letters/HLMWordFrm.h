#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;
class QToolBar;

namespace hlm::letters {

class TWordContainer;
class THLMWordForm2;

// "HLM - Word Template Designer": a property's document made from a Word
// template (merge mode, HouseGUID given), or a template designed in Writer
// beside the field toolbar (design mode, HouseGUID empty). Template is the
// WordTemp row's name ("XXXXX" for a new template); the working copy lies
// under a generated name in the user's temporary folder and goes when the
// window closes. Shown without waiting; it frees itself when closed.
class THLMWordForm : public QWidget {
    Q_OBJECT
public:
    THLMWordForm(QWidget* owner, const QString& hGUID, const QString& temp);
    ~THLMWordForm() override;

    QString HouseGUID;
    QPointer<THLMWordForm2> WordForm2;
    QString TempPDFName;
    bool IsLoaded = false;
    bool AlreadyAsked = false;
    QString Template;

    QWidget* PanelToolbar = nullptr;
    QToolBar* dxBarManager1Bar1 = nullptr; // "HLM/Word"
    QAction* btnCancel = nullptr;
    QAction* btnSaveNew = nullptr;
    QAction* btnPrint = nullptr;
    QAction* btnEdit = nullptr;
    TWordContainer* WordContainer = nullptr;

    // Stores the PDF of TempPDFName among the property's documents under the
    // name the user gives: 1 when stored, else 0.
    int SavePDFDoc();
    bool IsNewTemplate() const;

    void btnSaveNewClick();
    void btnPrintClick();

    static QString DesignerCaption();
    static QString SaveQuestion();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void WMStartMerge();
    void WMStartDesign();
    void failed(const QString& message);
    void editInWriter();
};

} // namespace hlm::letters
