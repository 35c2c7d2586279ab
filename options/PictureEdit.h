#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QWidget>

class QLabel;
class QPushButton;
class QTextBrowser;

namespace hlm {

// A stored picture with a file button, for a field link (its USER property is
// the stored bytes). A chosen file is read whatever its format and stored in
// the editor's own format, PNG or JPEG.
class TPictureEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged USER true)
public:
    TPictureEdit(const QString& format, QWidget* parent = nullptr);

    QVariant value() const { return m_bytes.isEmpty() ? QVariant() : QVariant(m_bytes); }
    void setValue(const QVariant& value);
    // Reads the file and stores it; false (nothing changed) when it is no picture.
    bool loadFile(const QString& path);
    QPushButton* fileButton() const { return m_button; }
    // Asks for a picture file (PickImageFile).
    void pickImageFile();

signals:
    void valueChanged();

private:
    void show_();
    QString m_format;
    QByteArray m_bytes;
    QLabel* m_picture = nullptr;
    QPushButton* m_button = nullptr;
};


// A stored formatted document (HTML) shown read-only, with an ellipsis button
// that edits it in the program's formatted-text editor; for a field link (its
// USER property is the document's bytes).
class TDocumentEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QVariant value READ value WRITE setValue NOTIFY valueChanged USER true)
public:
    explicit TDocumentEdit(QWidget* parent = nullptr);

    QVariant value() const { return m_bytes.isEmpty() ? QVariant() : QVariant(m_bytes); }
    void setValue(const QVariant& value);
    // Takes an edited document as the user's change.
    void setEditedHtml(const QString& html);
    QTextBrowser* view() const { return m_view; }
    QPushButton* editButton() const { return m_button; }
    // Opens the editor (EditCompositeBanner).
    void edit();

signals:
    void valueChanged();

private:
    QByteArray m_bytes;
    QTextBrowser* m_view = nullptr;
    QPushButton* m_button = nullptr;
};

} // namespace hlm
