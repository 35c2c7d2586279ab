#pragma once

#include "platform/widgets/HWMisc.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QWidget;

namespace hlm {

// The message text's inline tags ([B], [I], [U], [S], [SUP], [SUB],
// [COLOR=#FF0000], [BACKCOLOR=...], [SIZE=n] and their closing forms) as Qt
// rich text. Everything else, markup included, is shown as written.
QString MessageTagsToHtml(const QString& msg);
// The text a reader sees: the message without its tags.
QString MessageTagsToPlainText(const QString& msg);
// True when the message has fewer than two non-empty lines.
bool IsOneLineMessage(const QString& msg);

// The program's modal message window; with its edit box shown, also the input query.
class THLMMessageForm : public QDialog {
    Q_OBJECT
public:
    THLMMessageForm(QWidget* owner, const QString& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                    int helpCtx = 0, const QStringList& yesNoStrings = {}, bool hideGlyphs = false);

    QString message() const { return m_message; }
    int helpContext() const { return m_helpContext; }
    QPlainTextEdit* editor() const { return m_editor; }
    // Shows the edit box captioned `caption` (the input query).
    void showEditor(const QString& caption, const QString& text);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QPushButton* makeButton(const QString& name, const QString& caption, int result, int helpCtx);
    QWidget* buttonCell(QPushButton* button);
    QPushButton* shownButton(QPushButton* button) const;
    QPushButton* returnButton() const;
    QPushButton* escapeButton() const;
    void setKind(TMsgDlgType dlgType);
    void widenToCaption(QPushButton* button);
    void fitSize();
    void aHelpExecute();
    void btnCopyClick();

    QPointer<QWidget> m_owner;
    QString m_message;
    int m_helpContext = -1;

    QLabel* m_appIcon = nullptr;
    QLabel* m_caption = nullptr;
    QToolButton* m_btnHelp = nullptr;
    QToolButton* m_btnCopy = nullptr;
    QScrollArea* m_scrollBox = nullptr;
    QLabel* m_msg = nullptr;
    QWidget* m_layMessageItemEdit = nullptr;
    QLabel* m_editCaption = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    QPushButton* m_btnOk = nullptr;
    QPushButton* m_btnYes = nullptr;
    QPushButton* m_btnNo = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QLabel* m_statusPanel0 = nullptr;
    QLabel* m_statusPanel1 = nullptr;
};

} // namespace hlm
