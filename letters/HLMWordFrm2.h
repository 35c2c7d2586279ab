#pragma once

#include "letters/WordTemplateValues.h"

#include <QList>
#include <QWidget>

class QAction;
class QComboBox;
class QToolButton;
class QPushButton;

namespace hlm::letters {

class THLMWordForm;

// "Add Merge Field": the tool window beside the template designer. "Add" puts
// the chosen field or picture placeholder on the clipboard, to paste into
// Writer (Writer's insertion point cannot be reached from outside, and Writer
// itself keeps a field out of another). "Save" stores the template as the
// designer's working copy was last saved in Writer.
class THLMWordForm2 : public QWidget {
    Q_OBJECT
public:
    THLMWordForm2(QWidget* owner, THLMWordForm* designer);

    QComboBox* cbFields = nullptr;
    QToolButton* btnAddField = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnSaveAs = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnPrint = nullptr;
    QAction* aAddField = nullptr;
    QAction* aSave = nullptr;

    const QList<TFieldEntry>& FList() const { return m_list; }

    void aAddFieldExecute();
    // Stores the template and closes the designer; a new template is named first.
    // closeDesigner false: the designer is closing already.
    void aSaveExecute(bool closeDesigner = true);
    void btnSaveAsClick();
    void btnExportClick();

    static constexpr int HelpContext = 2141;

private:
    void updateActions();
    void LoadFieldList();
    THLMWordForm* HLMWordForm = nullptr;
    QList<TFieldEntry> m_list;
};

} // namespace hlm::letters
