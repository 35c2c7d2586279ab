/*
 * Provides two editors for stored bytes, one for a picture and one for an HTML document, each a
 * viewer beside a small button. A stored value enters through setValue, which refreshes the viewer
 * and sends no signal. A change by the user enters through loadFile or setEditedHtml, which store
 * the new bytes first and then emit valueChanged, so that a listener reading value() gets them.
 */
#include "options/PictureEdit.h"

#include "platform/widgets/FileChooser.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/HWRichEdit.h"
#include "platform/widgets/WaitCursor.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTextBrowser>

namespace hlm {

namespace {

// The stored thing beside the small button that changes it.
QPushButton* viewerRow(QWidget* owner, QWidget* viewer)
{
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(viewer);
    auto* button = new QPushButton(QStringLiteral("..."), owner);
    button->setFixedWidth(30);
    row->addWidget(button, 0, Qt::AlignTop);
    row->addStretch();
    return button;
}

} // namespace

TPictureEdit::TPictureEdit(const QString& format, QWidget* parent) : QWidget(parent), m_format(format)
{
    m_picture = new QLabel(this);
    m_picture->setFixedSize(240, 60);
    m_picture->setFrameShape(QFrame::StyledPanel);
    m_picture->setAlignment(Qt::AlignCenter);
    m_button = viewerRow(this, m_picture);
    connect(m_button, &QPushButton::clicked, this, &TPictureEdit::pickImageFile);
}

void TPictureEdit::setValue(const QVariant& value)
{
    m_bytes = value.toByteArray();
    show_();
}

bool TPictureEdit::loadFile(const QString& path)
{
    TWaitCursor wait;
    QImageReader reader(path);
    // Applies the orientation kept in the file's metadata; a turned photo would otherwise be
    // re-encoded below lying on its side.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encodes into a local buffer, so a failed save leaves m_bytes and the viewer as they were.
    // JPG gets quality 90; -1 is Qt's default for the format.
    if (!image.save(&buffer, m_format.toLatin1().constData(), m_format == QLatin1String("JPG") ? 90 : -1))
        return false;
    m_bytes = bytes;
    show_();
    emit valueChanged();
    return true;
}

void TPictureEdit::pickImageFile()
{
    const QString path = ChooseOpenFileName(this, QStringLiteral("Open Picture"), QString(),
                                            QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (path.isEmpty())
        return;
    if (!loadFile(path))
        ShowMessageDlg(this, QStringLiteral("The file is not a picture that can be read."), mtError, {mbOK});
}

void TPictureEdit::show_()
{
    QImage image;
    if (!m_bytes.isEmpty())
        image.loadFromData(m_bytes);
    if (image.isNull()) {
        m_picture->setPixmap({});
        m_picture->setText(QStringLiteral("(none)"));
        return;
    }
    // Keeps two pixels clear on each side: 240 by 60 leaves 236 by 56, so a picture of 472 by 472
    // is shown as 56 by 56.
    m_picture->setPixmap(QPixmap::fromImage(image.scaled(m_picture->size() - QSize(4, 4), Qt::KeepAspectRatio,
                                                         Qt::SmoothTransformation)));
}

TDocumentEdit::TDocumentEdit(QWidget* parent) : QWidget(parent)
{
    m_view = new QTextBrowser(this);
    m_view->setFixedSize(380, 80);
    m_view->setReadOnly(true);
    m_button = viewerRow(this, m_view);
    connect(m_button, &QPushButton::clicked, this, &TDocumentEdit::edit);
}

void TDocumentEdit::setValue(const QVariant& value)
{
    m_bytes = value.toByteArray();
    m_view->setHtml(QString::fromUtf8(m_bytes));
}

void TDocumentEdit::setEditedHtml(const QString& html)
{
    m_view->setHtml(html);
    m_bytes = html.toUtf8();
    emit valueChanged();
}

void TDocumentEdit::edit()
{
    TWaitCursor wait;
    // Both sides of the comparison come from toHtml, which rewrites the markup in Qt's own form;
    // set against m_bytes, an untouched document could look edited.
    const QString before = m_view->toHtml();
    m_view->document()->setModified(false);
    EditRichTextField(this, m_view, QStringLiteral("Composite Banner"), false);
    if (m_view->toHtml() != before)
        setEditedHtml(m_view->toHtml());
}

} // namespace hlm
