#pragma once

#include "letters/NewWordDocx.h"
#include "letters/NewWordFields.h"

#include <QDialog>
#include <QSqlDatabase>
#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QListWidget;
class QTextEdit;
class QToolButton;

namespace hlm {
class Ribbon;
}

namespace hlm::letters {

// The questions the editor asks for names: the template-name dialog and the
// stored-document name dialog. Tests put their own answers in.
struct TNewWordDialogs {
    // A new template's name; false when cancelled.
    std::function<bool(QWidget* owner, QString& name)> TemplateName;
    // A stored document's name, the property's names listed and the text preset.
    std::function<bool(QWidget* owner, const QStringList& names, QString& name)> StoredDocName;
};
// Installs the dialogs (empty members: the program's own); returns those replaced.
TNewWordDialogs SetNewWordDialogs(TNewWordDialogs dialogs);

// The template editor without a word processor (TNewWordForm): designs a
// property template, generates a property's document from one, shows one on a
// sample property (test mode) or turns a property's stored .docx into a PDF
// (convert mode, never shown). Templates and documents are .docx packages
// whose parts other than the body are kept as read.
class TNewWordForm : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Design, Generate, Test, Convert };

    // Throws std::runtime_error when the template or document cannot be read.
    TNewWordForm(QWidget* owner, bool IsDesign, const QString& TempGUID, const QString& HGUID, const QString& DocToConv,
                 bool IsTM, QSqlDatabase db);
    ~TNewWordForm() override;

    Mode mode() const { return m_mode; }
    bool Modified() const { return FMyModified; }
    QString templateGUID() const { return TemplateGUID; }
    QString templateName() const { return TempName; }
    bool pdfStored() const { return m_pdfStored; }

    QAction* aSaveTemplate = nullptr;
    QAction* aSaveTemplateAs = nullptr;
    QAction* aExportTemplate = nullptr;
    QAction* aImportTemplate = nullptr;
    QAction* aSavePDF = nullptr;
    QAction* aExportDoc = nullptr;
    QAction* aTest = nullptr;
    Ribbon* ribbon = nullptr;
    QTextEdit* Editor = nullptr;
    QListWidget* MergeItems = nullptr;
    QToolButton* btnInsertItem = nullptr;
    QComboBox* cbSelectProperty = nullptr;

    // Inserts the catalogue item at the caret: a picture item as its sample
    // picture named after it, any other as a DOCVARIABLE field.
    void InsertMergeItem(int index);
    // Fills the sample list (done when its drop-down first opens).
    void OpenSampleList();

    void SaveTemplate();
    void SaveTemplateAs();
    void ImportTemplate();
    void ExportTemplate();
    bool SavePDF();
    void Test();

    // The window's text document as a .docx.
    QByteArray DocumentBytes(QString* error = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildWindow();
    void loadDocument(const QByteArray& docx, bool legacy);
    std::optional<TNewWordValue> fieldValue(const QString& name) const;
    void updateActions();
    void setModified(bool modified);
    void insertPicture();
    void insertTable();

    QSqlDatabase m_db;
    Mode m_mode = Mode::Design;
    QList<TFieldEntry> FList;
    bool IsDesigning = false;
    bool IsTestMode = false;
    QString TemplateGUID;
    QString TempName;
    QString DocumentToConvert;
    QString HouseGUID;
    bool FMyModified = false;
    bool m_pdfStored = false;
    bool m_samplesOpened = false;
    std::optional<TDocxBody> m_body;
    TNewWordProperty m_property;
};

} // namespace hlm::letters
