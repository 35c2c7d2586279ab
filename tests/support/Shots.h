#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QTextEdit>
#include <QWidget>
#include <QtTest>

namespace hlm::test {

// Where a test's pictures go: the folder HLM_SHOT_DIR names (and the sub-folder
// given), made when missing; empty when HLM_SHOT_DIR is not set, and then no
// picture is written anywhere.
inline QString ShotFolder(const QString& sub = {})
{
    const QString root = qEnvironmentVariable("HLM_SHOT_DIR");
    if (root.isEmpty())
        return {};
    const QString folder = sub.isEmpty() ? root : QDir(root).filePath(sub);
    return QDir().mkpath(folder) ? folder : QString();
}

// Writes the picture as <name>.png ("map/plain" goes to a sub-folder) where
// HLM_SHOT_DIR is set. True when written or not asked for.
inline bool SaveShot(const QImage& image, const QString& name)
{
    const QString sub = name.contains(QLatin1Char('/')) ? name.section(QLatin1Char('/'), 0, -2) : QString();
    if (qEnvironmentVariable("HLM_SHOT_DIR").isEmpty())
        return true;
    const QString folder = ShotFolder(sub);
    return !folder.isEmpty()
        && image.save(QDir(folder).filePath(name.section(QLatin1Char('/'), -1) + QStringLiteral(".png")));
}

inline bool SaveShot(QWidget& widget, const QString& name)
{
    if (qEnvironmentVariable("HLM_SHOT_DIR").isEmpty())
        return true;
    return SaveShot(widget.grab().toImage(), name);
}

// The same for a window, as a test step: fails the test when the picture
// asked for cannot be written.
inline void Shoot(QWidget& w, const QString& name)
{
    QVERIFY(SaveShot(w, name));
}

// Whether the window shows the text: in a visible label, button, editor or
// combo box of it (what a picture of it would show).
inline bool ShowsText(QWidget& window, const QString& text)
{
    QList<QWidget*> all = window.findChildren<QWidget*>();
    all.prepend(&window);
    for (QWidget* w : all) {
        if (!w->isVisible())
            continue;
        QString shown;
        if (auto* l = qobject_cast<QLabel*>(w))
            shown = l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            shown = b->text();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            shown = e->echoMode() == QLineEdit::Normal ? e->text() : QString();
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
            shown = p->toPlainText();
        else if (auto* t = qobject_cast<QTextEdit*>(w))
            shown = t->toPlainText();
        else if (auto* c = qobject_cast<QComboBox*>(w))
            shown = c->currentText();
        if (shown.contains(text))
            return true;
    }
    return false;
}

} // namespace hlm::test
