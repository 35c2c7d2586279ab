/*
 * Turns a message with bracket tags into rich text or plain text, and builds the modal window that
 * shows it and returns the chosen button's result code. One parser, parseMessage, serves both
 * forms: the window displays the HTML, while Copy puts the plain text on the clipboard, both from
 * the raw message kept in m_message. The constructor creates the buttons and hides the cells of
 * those not asked for, and the key handling later works from what is shown. A button click, a
 * mapped key or a window close ends in done() with a result code. For an input query, showEditor
 * must be called before the dialog is run and the text read from the editor afterwards.
 */
#include "platform/widgets/HLMMessageFrm.h"
#include "platform/system/Clock.h"

#include "platform/widgets/DialogRunner.h"
#include "platform/text/UKFormat.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QColor>
#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

namespace hlm {

namespace {

// An open formatting tag of a message and the rich text that opens and closes it.
struct Tag {
    // Kept in upper case, because parseMessage upper-cases the name in a closing tag before
    // comparing: [b] is closed by [/B].
    QString name;
    QString open;
    QString close;
};

// The tag written between the brackets, when it is one we render. Values are
// checked and written back in our own form, so a message cannot add markup.
std::optional<Tag> openingTag(const QString& body)
{
    // Splits at the first equals sign, so "color = red" gives the name COLOR and the value "red".
    // Case and surrounding blanks do not matter in the name.
    const qsizetype eq = body.indexOf(QLatin1Char('='));
    const QString name = (eq < 0 ? body : body.left(eq)).trimmed().toUpper();
    const QString value = eq < 0 ? QString() : body.mid(eq + 1).trimmed();

    static const QStringList simple{QStringLiteral("B"), QStringLiteral("I"), QStringLiteral("U"),
                                    QStringLiteral("S"), QStringLiteral("SUP"), QStringLiteral("SUB")};
    // A tag without a value must be one of the simple six. [COLOR] alone is therefore no tag, and
    // neither is [B=1], which matches none of the valued names below.
    if (eq < 0) {
        if (!simple.contains(name))
            return std::nullopt;
        const QString html = name.toLower();
        return Tag{name, QLatin1Char('<') + html + QLatin1Char('>'), QStringLiteral("</") + html + QLatin1Char('>')};
    }
    const QString closeSpan = QStringLiteral("</span>");
    if (name == QLatin1String("COLOR") || name == QLatin1String("BACKCOLOR")) {
        // Named colours and hex forms are both accepted. The parsed colour is written back as
        // #rrggbb, so "red" becomes "#ff0000" and the message's own spelling never reaches the
        // style attribute.
        const QColor colour = QColor::fromString(value);
        if (!colour.isValid())
            return std::nullopt;
        const QString property = name == QLatin1String("COLOR") ? QStringLiteral("color") : QStringLiteral("background-color");
        return Tag{name, QStringLiteral("<span style=\"%1:%2\">").arg(property, colour.name(QColor::HexRgb)), closeSpan};
    }
    if (name == QLatin1String("SIZE")) {
        bool ok = false;
        const int points = value.toInt(&ok);
        // Sizes from 1 to 72 points pass; [SIZE=0], [SIZE=73] and [SIZE=big] give no tag and so
        // stay in the message as text.
        if (!ok || points < 1 || points > 72)
            return std::nullopt;
        return Tag{name, QStringLiteral("<span style=\"font-size:%1pt\">").arg(points), closeSpan};
    }
    return std::nullopt;
}

// Walks the message: tags go to onTag (open or close) and the text between them to onText.
template <typename OnText, typename OnOpen, typename OnClose>
void parseMessage(const QString& msg, OnText onText, OnOpen onOpen, OnClose onClose)
{
    // The tags open at this point, outermost first. The callbacks are always given tags in an
    // order that nests, whatever order the message closes them in.
    QList<Tag> open;
    qsizetype i = 0;
    while (i < msg.size()) {
        if (msg.at(i) == QLatin1Char('[')) {
            const qsizetype end = msg.indexOf(QLatin1Char(']'), i + 1);
            const QString body = end < 0 ? QString() : msg.mid(i + 1, end - i - 1);
            // A body holding another bracket is no tag. In "[see [B]x[/B]" the first bracket is
            // passed on as the text "[see ", and the scan then finds [B] on the next round.
            if (end > i && !body.contains(QLatin1Char('['))) {
                if (body.startsWith(QLatin1Char('/'))) {
                    const QString name = body.mid(1).trimmed().toUpper();
                    // Searches from the innermost tag outwards, so with two COLOR tags open,
                    // [/COLOR] ends the later one. A closing tag that matches nothing open leaves
                    // at at -1 and is shown as text.
                    qsizetype at = open.size() - 1;
                    while (at >= 0 && open.at(at).name != name)
                        --at;
                    if (at >= 0) {
                        // Tags opened inside it are closed and opened again, so the rich text nests.
                        for (qsizetype k = open.size() - 1; k >= at; --k)
                            onClose(open.at(k));
                        // After the removal, index at holds the tag that was opened next, so the
                        // loop below reopens the inner ones in their old order. For
                        // "[B]x[I]y[/B]z[/I]" the result is <b>x<i>y</i></b><i>z</i>.
                        open.removeAt(at);
                        for (qsizetype k = at; k < open.size(); ++k)
                            onOpen(open.at(k));
                        i = end + 1;
                        continue;
                    }
                } else if (const auto tag = openingTag(body)) {
                    open.append(*tag);
                    onOpen(*tag);
                    i = end + 1;
                    continue;
                }
            }
        }
        // Plain text up to the next bracket (a bracket that opens no tag is text).
        qsizetype next = msg.indexOf(QLatin1Char('['), i + 1);
        // The search began at i + 1, so a bracket at i that opened no tag is itself taken as text.
        // Each round thus consumes at least one character and the loop ends.
        if (next < 0)
            next = msg.size();
        onText(msg.mid(i, next - i));
        i = next;
    }
    // Tags the message never closed are closed here, innermost first, so they cannot run on past
    // the end of the message.
    for (qsizetype k = open.size() - 1; k >= 0; --k)
        onClose(open.at(k));
}

// The pair must be replaced before the single carriage return; the other way round "\r\n" would
// become two line breaks. "a\r\nb\rc" becomes "a\nb\nc".
QString normaliseLineBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

QString MessageTagsToHtml(const QString& msg)
{
    QString html = QStringLiteral("<div style=\"white-space:pre-wrap\">");
    // Text is escaped before its line breaks become <br>, or the <br> would be escaped as well.
    // Tag markup is added unescaped, which holds because openingTag builds it from fixed strings
    // and checked values.
    parseMessage(
        normaliseLineBreaks(msg),
        [&](const QString& text) { html += text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")); },
        [&](const Tag& tag) { html += tag.open; },
        [&](const Tag& tag) { html += tag.close; });
    return html + QStringLiteral("</div>");
}

// Runs the same parser with empty tag callbacks, so exactly the tags that MessageTagsToHtml
// renders are dropped. Brackets that form no tag stay in the text.
QString MessageTagsToPlainText(const QString& msg)
{
    QString plain;
    parseMessage(normaliseLineBreaks(msg), [&](const QString& text) { plain += text; }, [](const Tag&) {},
                 [](const Tag&) {});
    return plain;
}

bool IsOneLineMessage(const QString& msg)
{
    // Empty lines are skipped, so "\nSaved\n" counts as one line and an empty message as none;
    // both give true. A line of blanks is not empty and counts.
    return normaliseLineBreaks(msg).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size() < 2;
}

THLMMessageForm::THLMMessageForm(QWidget* owner, const QString& msg, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                                 int helpCtx, const QStringList& yesNoStrings, bool hideGlyphs)
    // No parent: the dialog stays on top of the desktop even when its owner is minimised or hidden.
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , m_owner(owner)
    , m_message(msg)
{
    setObjectName(QStringLiteral("HLMMessageForm"));

    // Title strip: the dialog's icon, Help and Copy, and the caption.
    auto* ribbon = new QWidget(this);
    ribbon->setObjectName(QStringLiteral("dxRibbon1"));
    auto* ribbonLayout = new QHBoxLayout(ribbon);
    ribbonLayout->setContentsMargins(6, 4, 6, 4);
    m_appIcon = new QLabel(ribbon);
    m_appIcon->setFixedSize(32, 32);
    auto* aHelp = new QAction(style()->standardIcon(QStyle::SP_DialogHelpButton), tr("Help"), this);
    aHelp->setObjectName(QStringLiteral("aHelp"));
    connect(aHelp, &QAction::triggered, this, &THLMMessageForm::aHelpExecute);
    m_btnHelp = new QToolButton(ribbon);
    m_btnHelp->setObjectName(QStringLiteral("btnHelp"));
    m_btnHelp->setDefaultAction(aHelp);
    m_btnCopy = new QToolButton(ribbon);
    m_btnCopy->setObjectName(QStringLiteral("btnCopy"));
    m_btnCopy->setText(tr("Copy"));
    m_btnCopy->setToolTip(tr("Copy the message"));
    m_btnCopy->setIcon(QIcon::fromTheme(QStringLiteral("edit-copy")));
    connect(m_btnCopy, &QToolButton::clicked, this, &THLMMessageForm::btnCopyClick);
    for (QToolButton* b : {m_btnHelp, m_btnCopy}) {
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    m_caption = new QLabel(ribbon);
    m_caption->setObjectName(QStringLiteral("caption"));
    QFont captionFont = m_caption->font();
    captionFont.setBold(true);
    m_caption->setFont(captionFont);
    ribbonLayout->addWidget(m_appIcon);
    ribbonLayout->addWidget(m_btnHelp);
    ribbonLayout->addWidget(m_btnCopy);
    ribbonLayout->addStretch(1);
    ribbonLayout->addWidget(m_caption);
    ribbonLayout->addStretch(1);

    // The message on light blue.
    m_scrollBox = new QScrollArea(this);
    m_scrollBox->setObjectName(QStringLiteral("cxScrollBox1"));
    m_scrollBox->setFrameShape(QFrame::NoFrame);
    // The label follows the viewport's width and wraps there, which is why no horizontal scroll
    // bar is needed; a long message scrolls vertically.
    m_scrollBox->setWidgetResizable(true);
    m_scrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette blue = m_scrollBox->palette();
    blue.setColor(QPalette::Window, QColor(229, 241, 255));
    m_scrollBox->setPalette(blue);
    m_scrollBox->viewport()->setPalette(blue);
    m_scrollBox->viewport()->setAutoFillBackground(true);
    m_msg = new QLabel;
    m_msg->setObjectName(QStringLiteral("Msg"));
    m_msg->setTextFormat(Qt::RichText);
    m_msg->setWordWrap(true);
    m_msg->setAlignment(Qt::AlignCenter);
    m_msg->setMargin(10);
    m_msg->setText(MessageTagsToHtml(msg));
    // The scroll area takes ownership of the label, which was created without a parent.
    m_scrollBox->setWidget(m_msg);
    // Must come after setWidget, which turns the label's background filling on. Off again, it lets
    // the viewport's light blue show through.
    m_msg->setAutoFillBackground(false);

    // The input query's edit box, hidden unless asked for.
    m_layMessageItemEdit = new QWidget(this);
    m_layMessageItemEdit->setObjectName(QStringLiteral("layMessageItemEdit"));
    auto* editLayout = new QVBoxLayout(m_layMessageItemEdit);
    editLayout->setContentsMargins(10, 6, 10, 0);
    m_editCaption = new QLabel(tr("Input Text"), m_layMessageItemEdit);
    m_editor = new QPlainTextEdit(m_layMessageItemEdit);
    m_editor->setObjectName(QStringLiteral("Editor"));
    m_editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_editor->setFixedHeight(70);
    m_editCaption->setBuddy(m_editor);
    editLayout->addWidget(m_editCaption);
    editLayout->addWidget(m_editor);
    m_layMessageItemEdit->hide();

    // Buttons, left to right, each centred in an equal share of the row.
    m_btnOk = makeButton(QStringLiteral("btnOk"), tr("OK"), mrOk, 2188);
    m_btnYes = makeButton(QStringLiteral("btnYes"), tr("Yes"), mrYes, 2189);
    m_btnNo = makeButton(QStringLiteral("btnNo"), tr("No"), mrNo, 2190);
    m_btnCancel = makeButton(QStringLiteral("btnCancel"), tr("Cancel"), mrCancel, 2191);
    m_btnOk->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    m_btnYes->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
    m_btnNo->setIcon(style()->standardIcon(QStyle::SP_DialogNoButton));
    m_btnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(6, 8, 6, 8);
    const struct {
        QPushButton* button;
        TMsgDlgBtn member;
        const char* item;
    } items[] = {{m_btnOk, mbOK, "layMessageItemOK"},
                 {m_btnYes, mbYes, "layMessageItemYes"},
                 {m_btnNo, mbNo, "layMessageItemNo"},
                 {m_btnCancel, mbCancel, "layMessageItemCancel"}};
    for (const auto& item : items) {
        QWidget* cell = buttonCell(item.button);
        cell->setObjectName(QLatin1String(item.item));
        // The whole cell is hidden, not just its button, so the remaining cells share the row's
        // width. shownButton relies on this to tell which buttons were asked for.
        cell->setVisible(buttons.contains(item.member));
        buttonRow->addWidget(cell, 1);
    }

    auto* statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("dxRibbonStatusBar1"));
    statusBar->setSizeGripEnabled(false);
    m_statusPanel0 = new QLabel(statusBar);
    m_statusPanel1 = new QLabel(statusBar);
    m_statusPanel1->setObjectName(QStringLiteral("statusPanel1"));
    m_statusPanel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusBar->addWidget(m_statusPanel0, 1);
    statusBar->addPermanentWidget(m_statusPanel1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ribbon);
    layout->addWidget(m_scrollBox, 1);
    layout->addWidget(m_layMessageItemEdit);
    layout->addLayout(buttonRow);
    layout->addWidget(statusBar);

    // Built as the dialog is made: when it was made, its text, kind and buttons.
    const QDateTime now = ServerNow();
    m_statusPanel1->setText(LongDateToStrUK(now.date()) + QLatin1Char(' ') + ShortTimeToStrUK(now.time()));
    // Zero or a negative context leaves m_helpContext at -1, and the Help action is then disabled.
    if (helpCtx > 0)
        m_helpContext = helpCtx;
    aHelp->setEnabled(m_helpContext > 0);
    setKind(dlgType);
    if (hideGlyphs) {
        m_btnYes->setIcon(QIcon());
        m_btnNo->setIcon(QIcon());
    }
    // The order here fixes what yesNoStrings means: Yes, No, then OK. AskSaveChanges passes two
    // entries, "Save" and "Don't Save", so OK keeps its caption. Entries past the third are
    // ignored, and Cancel cannot be renamed.
    QPushButton* const renamed[] = {m_btnYes, m_btnNo, m_btnOk};
    for (qsizetype k = 0; k < 3 && k < yesNoStrings.size(); ++k) {
        // A blank entry would leave a button nobody can read: it keeps its caption.
        if (!yesNoStrings.at(k).isEmpty())
            renamed[k]->setText(yesNoStrings.at(k));
    }
    if (buttons.contains(mbYes))
        widenToCaption(m_btnYes);
    if (buttons.contains(mbNo))
        widenToCaption(m_btnNo);
    if (buttons.contains(mbOK))
        widenToCaption(m_btnOk);

    // Comes last, since the layout's minimum size depends on which cells are shown and how wide
    // the captions made the buttons.
    fitSize();
}

// The result given here is what done() ends the dialog with, so callers compare against it:
// InputQueryDlg takes the text on mrOk alone.
QPushButton* THLMMessageForm::makeButton(const QString& name, const QString& caption, int result, int helpCtx)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(name);
    button->setFixedSize(98, 33);
    // Not marked as the default: Return and Escape are answered in keyPressEvent,
    // which knows which button stands for yes and which for cancel.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setProperty("helpContext", helpCtx);
    connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    return button;
}

// The cell stretches with the row while the button keeps its fixed size in the middle of it.
QWidget* THLMMessageForm::buttonCell(QPushButton* button)
{
    auto* cell = new QWidget(this);
    auto* l = new QHBoxLayout(cell);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(button, 0, Qt::AlignCenter);
    return cell;
}

void THLMMessageForm::setKind(TMsgDlgType dlgType)
{
    // The default icon, kept for confirmations and custom messages: the application's own, or a
    // question mark when it has none.
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_MessageBoxQuestion);
    switch (dlgType) {
    case mtConfirmation:
        setWindowTitle(tr("Confirmation"));
        break;
    case mtInformation:
        setWindowTitle(tr("Information"));
        icon = style()->standardIcon(QStyle::SP_MessageBoxInformation);
        break;
    case mtError:
        setWindowTitle(tr("Error"));
        icon = style()->standardIcon(QStyle::SP_MessageBoxCritical);
        break;
    case mtWarning:
        setWindowTitle(tr("Warning"));
        icon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
        break;
    // A custom message sets neither title nor icon of its own.
    case mtCustom:
        break;
    }
    m_appIcon->setPixmap(icon.pixmap(32, 32));
    // Copied from the window title, so it has to follow the switch that sets it.
    m_caption->setText(windowTitle());
}

// Widens but never narrows. The 32 pixels are room around the text: a caption 80 pixels wide wants
// 112 and replaces makeButton's 98, while one of 60 wants 92 and changes nothing.
void THLMMessageForm::widenToCaption(QPushButton* button)
{
    // Measured on the window's font as one line.
    const int wanted = fontMetrics().horizontalAdvance(button->text()) + 32;
    if (button->minimumWidth() < wanted)
        button->setFixedWidth(wanted);
}

// Takes 400 by 350 or the layout's minimum, whichever is larger in each direction, and makes it
// the smallest size the user can drag to.
void THLMMessageForm::fitSize()
{
    const QSize size = QSize(400, 350).expandedTo(layout()->minimumSize());
    setMinimumSize(size);
    resize(size);
}

void THLMMessageForm::showEditor(const QString& caption, const QString& text)
{
    m_editCaption->setText(caption);
    m_editor->setPlainText(text);
    m_layMessageItemEdit->show();
    m_editor->setFocus();
    // Sized again because the edit box, hidden when the constructor measured the layout, now takes
    // up height.
    fitSize();
}

void THLMMessageForm::showEvent(QShowEvent* e)
{
    // Spontaneous show events come from the window system, such as a restore from minimised.
    // Skipping them leaves a dialog the user has moved where it is.
    if (!e->spontaneous()) {
        // One line stays centred in the box; several lines read from the top left.
        m_msg->setAlignment(IsOneLineMessage(m_message) ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
        // Done before QDialog::showEvent, which picks a position itself for a dialog that has not
        // been moved yet. If the owner is null, destroyed or hidden, the main window or the screen
        // is used to centre on.
        CentreFormOnControl(this, m_owner);
    }
    QDialog::showEvent(e);
}

// The answer is mrCancel even when no Cancel button is shown. Escape differs: on a dialog with OK
// alone it clicks OK and gives mrOk.
void THLMMessageForm::closeEvent(QCloseEvent* e)
{
    // Closed by the window manager: answered as Cancel.
    done(mrCancel);
    e->accept();
}

QPushButton* THLMMessageForm::shownButton(QPushButton* button) const
{
    // Asks for visibility relative to the dialog, so a button in a hidden cell is ruled out, and
    // the answer does not depend on the dialog itself being on screen.
    return button->isVisibleTo(this) && button->isEnabled() ? button : nullptr;
}

// With the focus on No, Return answers No. With the focus elsewhere, OK is tried before Yes. A
// dialog showing just No and Cancel then gives null, and Return does nothing.
QPushButton* THLMMessageForm::returnButton() const
{
    // The button the user moved to answers; otherwise the first that says yes.
    for (QPushButton* b : {m_btnOk, m_btnYes, m_btnNo, m_btnCancel}) {
        if (focusWidget() == b && shownButton(b))
            return b;
    }
    for (QPushButton* b : {m_btnOk, m_btnYes}) {
        if (shownButton(b))
            return b;
    }
    return nullptr;
}

QPushButton* THLMMessageForm::escapeButton() const
{
    // The least committing answer comes first: Yes and No together give No, OK and Cancel give
    // Cancel.
    for (QPushButton* b : {m_btnCancel, m_btnNo, m_btnOk}) {
        if (shownButton(b))
            return b;
    }
    // A lone Yes is still the only way out.
    return shownButton(m_btnYes);
}

void THLMMessageForm::keyPressEvent(QKeyEvent* e)
{
    // No button is marked the default (see makeButton), so the keys are mapped here.
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    QPushButton* pressed = nullptr;
    if (mods == Qt::NoModifier && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter))
        pressed = returnButton();
    else if (mods == Qt::NoModifier && e->key() == Qt::Key_Escape)
        pressed = escapeButton();
    if (pressed) {
        e->accept();
        // Goes through the button's clicked signal, so a key ends the dialog with the same result
        // code as the mouse.
        pressed->click();
        return;
    }
    // Reached when Escape came with a modifier or no button could answer it; the key is swallowed
    // and the dialog stays open.
    if (e->key() == Qt::Key_Escape) {
        // QDialog would reject with 0, which is no answer of this dialog.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Runs with a positive context, as the constructor disables the action otherwise.
void THLMMessageForm::aHelpExecute()
{
    ShowHelpContext(m_helpContext);
}

void THLMMessageForm::btnCopyClick()
{
    // Copies the message without its tags; text typed into the edit box is not included.
    QGuiApplication::clipboard()->setText(MessageTagsToPlainText(m_message));
    QApplication::beep();
}

} // namespace hlm
