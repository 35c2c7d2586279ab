#pragma once

#include "letters/LabelSheet.h"

#include <QDialog>
#include <QMap>
#include <QPrinter>
#include <QSpinBox>
#include <memory>

class QComboBox;
class QPrintPreviewWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTextDocument;
class QTextEdit;

namespace hlm::letters {

// A length kept in twips and shown in inches with two decimals; the arrows
// step 0.01 inch, Page Up and Down a whole inch.
class TTwipsEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit TTwipsEdit(QWidget* parent = nullptr);
    void stepBy(int steps) override;

protected:
    QString textFromValue(int twips) const override;
    int valueFromText(const QString& text) const override;
    QValidator::State validate(QString& text, int& pos) const override;
};

// "Print Label": one address, taken from a letter, printed onto label
// stationery. The sheet's layout is set on the "Label" page and kept under
// names in the label definitions file of the data folder; the settings in
// use when the window closes are kept as "current" and come back next time.
class TWPLabelForm : public QDialog {
    Q_OBJECT
public:
    // definitionsFile: the label definitions file (labeldef.xml of the data folder).
    TWPLabelForm(QWidget* owner, const QString& definitionsFile);
    ~TWPLabelForm() override;

    // Puts the letter's address into the label: the selection when one is
    // given (HTML), else the letter's first block of lines.
    void LoadAddress(const QTextDocument& letter, const QString& selectionHtml = {});

    // The sheet as the controls set it, and back (the controls then apply).
    TLabelSheet Sheet() const;
    void SetSheet(const TLabelSheet& sheet);
    // Chooses the definition of that name; false when there is none.
    bool ChooseDefinition(const QString& name);
    // "Save As ..." with the name given (the dialog's answer).
    void SaveDefinitionAs(const QString& name);

    // Sends the label to the printer the user chooses; false when cancelled.
    bool PrintLabel();
    // Paints the sheet (with the label's copies) on the device.
    int PaintSheet(QPagedPaintDevice& device) const;

    QTextEdit* WPRichText1 = nullptr;
    QComboBox* SelectLabelName = nullptr;
    QSpinBox* StartRow = nullptr;
    QSpinBox* StartCol = nullptr;
    QSpinBox* Copies = nullptr;
    QSpinBox* ColCount = nullptr;
    QSpinBox* RowCount = nullptr;
    QPushButton* btnSaveAs = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnPrinterSetup = nullptr;
    QPushButton* btnSelectFont = nullptr;
    QPushButton* btnClose = nullptr;
    QTabWidget* Tabs = nullptr;
    QPrintPreviewWidget* Preview = nullptr;
    TLabelDefinitions& Definitions() { return m_defs; }

    static QString DamagedFileMessage(const QString& file, const QString& why);

public slots:
    // Every way of closing keeps the settings as "current".
    void done(int result) override;

private:
    QWidget* buildLabelPage();
    QWidget* buildAddressPage();
    TTwipsEdit* inchBox(const QString& name);
    void ColCountChange();
    void fillNames(const QString& choose);
    void deleteDefinition();
    void printerSetup();
    void selectFont();
    void keepCurrent();

    TLabelDefinitions m_defs;
    QMap<QString, TTwipsEdit*> m_inches; // the sheet's lengths
    QPrinter m_printer;
    bool m_defaulting = false;
    bool m_kept = false;
};

} // namespace hlm::letters
