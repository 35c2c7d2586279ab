#pragma once

#include <QDialog>
#include <memory>

class QAction;

namespace hlm {
class TAdminListBar;
class TGrid;
class TQuery;
} // namespace hlm

namespace hlm::letters {

// "Template Maintenance": the stored PDF documents of one property, listed by
// name. "Add" stores a PDF file under its file name; a name is changed in the
// list and written by "Save"; "Delete" removes a document.
class TStoredDocsForm : public QDialog {
    Q_OBJECT
public:
    TStoredDocsForm(QWidget* owner, const QString& HGUID);
    ~TStoredDocsForm() override;

    QString HouseGUID;
    TGrid* gDocs = nullptr;
    TAdminListBar* bar = nullptr;
    QAction* aHelp = nullptr;
    TQuery& qDocs() { return *m_qDocs; }

    // "Add" with the file chosen already: stores it, or tells why it cannot.
    // True when stored.
    bool AddFile(const QString& path);

    static constexpr int HelpContext = 2105;
    static QString BadNameMessage();
    static QString FileInUseMessage(const QString& path);

public slots:
    void reject() override;

private:
    void addExecute();
    void reload(const QString& focusGUID);
    std::unique_ptr<TQuery> m_qDocs;
};

} // namespace hlm::letters
