#pragma once

#include "shell/record/AdminListFrm.h"

class QAction;

namespace hlm {

// "Standard Phrases": named pieces of formatted text that editors insert by
// name; the text is edited in the program's formatted-text editor.
class TStdPhrasesForm : public TAdminListForm {
    Q_OBJECT
public:
    explicit TStdPhrasesForm(QWidget* parent = nullptr);

    QAction* aEditPhrase = nullptr;
    // Opens the phrase of the current row in the editor and stores the text
    // back into the row when the editor closes (posted at once).
    void EditPhraseText();
};

} // namespace hlm
