#pragma once

#include <QDialog>

class QAction;
class QLabel;
class QTextEdit;

namespace hlm {

class Ribbon;

// "HLM Document Viewer": a document to read and change. The caller loads the
// document into RichEdit, shows the window modally and, on OK, saves RichEdit
// back in the document's own format. Changes count only once the window is
// shown, so loading and laying the document out never makes it "changed".
// "Save && Exit" is enabled once it has changed and closes with OK; closing a
// changed document asks whether to save it.
class TWordForm : public QDialog {
    Q_OBJECT

public:
    explicit TWordForm(QWidget* owner);

    // The document can be read but not changed; reason says why (shown above it).
    void SetReadOnly(const QString& reason);
    bool ReadOnly() const { return m_readOnly; }
    // Whether changes are being counted (the window has been shown).
    bool Tracking() const { return m_tracking; }

    QTextEdit* RichEdit = nullptr;
    QAction* aSave = nullptr;
    bool IsModified = false;

    static QString ChangedQuestion();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void startTracking();
    void updateActions();
    void buildRibbon();
    Ribbon* m_ribbon = nullptr;
    QLabel* m_banner = nullptr;
    QList<QAction*> m_editing; // disabled while read-only
    bool m_tracking = false;
    bool m_readOnly = false;
};

} // namespace hlm
