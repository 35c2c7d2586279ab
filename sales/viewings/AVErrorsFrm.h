#pragma once

#include <QWidget>
#include <memory>

class QAction;

namespace hlm {

class TGrid;
class TQuery;
class THWDataModule;

namespace viewings {

// "Automated Viewings Email Errors": every automatic viewing e-mail that could
// not be sent, by party, with the ways to put it right (the viewing, the
// record, the client) and to clear the error once it is.
class TAVErrorsForm : public QWidget {
    Q_OBJECT
public:
    TAVErrorsForm(QWidget* owner, THWDataModule& dm);
    ~TAVErrorsForm() override;

    TGrid* ErrorsGrid = nullptr;
    std::unique_ptr<TQuery> qErrors;
    QAction *aProperty = nullptr, *aApplicant = nullptr, *aClient = nullptr, *aViewing = nullptr,
            *aClearError = nullptr, *aPrintGrid = nullptr, *aEmailGrid = nullptr, *aRefresh = nullptr;

    void Refresh();
    void OpenRecord();
    void OpenClient();
    void OpenViewing();
    // Asks first; true when the error was cleared.
    bool ClearError();
    void PrintGrid();
    // The list as a PDF in the temporary folder, for a new e-mail; the file's
    // name, empty when it could not be written.
    QString EmailGrid();

private:
    bool vendorRow() const;
    QString field(const char* name) const;
    void updateActions();
    THWDataModule& m_dm;
};

} // namespace viewings
} // namespace hlm
