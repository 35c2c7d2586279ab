/*
 * Converts documents with LibreOffice and builds two larger jobs on that: replacing a stored Word
 * document by its PDF, and letting the user edit a Word document as HTML. Both jobs write the
 * bytes to temporary files, because the converter takes file paths, and read the result back from
 * another one. Editing takes two conversions, from the document's format to HTML and back again,
 * with the window between them. Failures travel as a false result with a reason text, or as
 * std::runtime_error where a temporary file cannot be used.
 */
#include "shell/data/DocConvert.h"

#include "shell/data/HWFiles.h"
#include "shell/data/TemplateEditing.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/InstalledSoftware.h"
#include "platform/system/OfficeConverter.h"
#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"
#include "shell/common/VYRTWordToPDFFrm.h"
#include "shell/common/WordFrm.h"
#include "platform/text/HWText.h"
#include "platform/text/LetterDocument.h"
#include "platform/widgets/DialogRunner.h"
#include "platform/db/Unit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <stdexcept>

namespace hlm {

QString OfficeMissingText()
{
    return QStringLiteral("LibreOffice is not installed, so documents cannot be converted to PDF.");
}

bool ConvertDocumentToPDF(const QString& inputFile, const QString& pdfFile, QString* error)
{
    // A missing suite is found here, before anything is run. error may be null; the caller then
    // learns of the failure from the result alone.
    const QString program = LibreOfficeProgram();
    if (program.isEmpty()) {
        if (error)
            *error = OfficeMissingText();
        return false;
    }
    return ConvertWithOffice(program, inputFile, pdfFile, OfficeConversionTimeoutMs, error);
}

bool ConvertDocumentToHTML(const QString& inputFile, const QString& htmlFile, QString* error)
{
    const QString program = LibreOfficeProgram();
    if (program.isEmpty()) {
        if (error)
            *error = OfficeMissingText();
        return false;
    }
    return ConvertWithOfficeTo(program, inputFile, htmlFile, QStringLiteral("html"), OfficeConversionTimeoutMs, error);
}

void ConvertRTFFileToPDF(const QString& rtfFile, const QString& pdfFile)
{
    QString error;
    // toStdString gives UTF-8, so whoever shows what() must decode it as such, as
    // ConvertStoredDocToPDF does with fromUtf8.
    if (!ConvertDocumentToPDF(rtfFile, pdfFile, &error))
        throw std::runtime_error(error.toStdString());
}

bool ConvertStoredDocToPDF(const QByteArray& document, const QString& houseGUID, const QString& storedName)
{
    // The hook answers in three ways: true or false is final and is returned as it stands, while
    // an empty optional means it did not take the document and the conversion below goes on.
    if (const StoredDocConverter& converter = CurrentStoredDocConverter())
        if (const std::optional<bool> done = converter(document, houseGUID, storedName))
            return *done;
    int platform = 0;
    if (!DetectWordInstalled(platform))
        return false;
    TVYRTWordToPDFForm wait;
    wait.showNow();
    const QString docFile = UniqueTempFileName(QStringLiteral("Temp"), QStringLiteral("doc"));
    const QString pdfFile = UniqueTempFileName(QStringLiteral("Temp"), QStringLiteral("pdf"));
    // Runs on the failure paths too. The files may not exist yet at that point, and QFile::remove
    // then merely returns false.
    struct Cleanup {
        QString doc, pdf;
        ~Cleanup()
        {
            QFile::remove(doc);
            QFile::remove(pdf);
        }
    } cleanup{docFile, pdfFile};
    QString error;
    try {
        QFile out(docFile);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) || out.write(document) != document.size())
            throw std::runtime_error("The document cannot be written to the temporary folder");
        // Closed before the conversion, so that no bytes are still in this object's buffer when
        // the other program opens the file.
        out.close();
        if (!ConvertDocumentToPDF(docFile, pdfFile, &error))
            throw std::runtime_error(error.toStdString());
        QFile pdf(pdfFile);
        if (!pdf.open(QIODevice::ReadOnly))
            throw std::runtime_error("The PDF file cannot be read");
        const QByteArray bytes = pdf.readAll();
        TDBWithSession s;
        hlm::db::Unit unit(s.db());
        // Rows that share both house and name are all changed. The flag and the bytes go in one
        // statement, so a row never holds the PDF under the old flag, and an exception here skips
        // the commit.
        sql::exec(s.db(),
                  QStringLiteral("UPDATE StoredDocs SET IsPDF = ?, StoredDoc = ? WHERE HouseGUID = ? AND StoredName = ?"),
                  {true, bytes, houseGUID, storedName});
        unit.commit();
    } catch (const std::exception& e) {
        wait.hide();
        ShowMessageDlg(nullptr,
                       QStringLiteral("Failed to convert Microsoft Word Stored document to a PDF!") + QStringLiteral(": ")
                           + QString::fromUtf8(e.what()),
                       mtError, {mbOK});
        return false;
    }
    return true;
}

QString WordDocumentFormat(const QString& fileName)
{
    // suffix() takes what follows the last dot: "Offer.v2.DOCX" gives "docx", while "Offer.docm"
    // ends in an empty result.
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("doc") || ext == QLatin1String("docx") || ext == QLatin1String("rtf"))
        return ext;
    return {};
}

namespace {

// What can be read of a document's text without the office suite.
QString documentPlainText(const QByteArray& data, const QString& format)
{
    // RTF is text with markup; Word's own formats need the suite to be read.
    return format == QLatin1String("rtf") ? RTFPlainText(data) : QString();
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile out(path);
    // write() may merely fill the buffer; flush() brings out a failure such as a full disk.
    return out.open(QIODevice::WriteOnly) && out.write(data) == data.size() && out.flush();
}

} // namespace

bool EditWordDocument(QWidget* owner, const QByteArray& data, const QString& fileName, QByteArray* saved)
{
    const QString format = WordDocumentFormat(fileName);
    if (format.isEmpty())
        return false;
    // The suite works on copies in a private folder of its own, gone afterwards.
    QTemporaryDir work(MyTempFolder() + QStringLiteral("document-XXXXXX"));
    if (!work.isValid())
        throw std::runtime_error("No work folder for the document in the temporary folder");
    const QString original = QDir(work.path()).filePath(QStringLiteral("document.") + format);
    const QString shown = QDir(work.path()).filePath(QStringLiteral("document.html"));
    if (!writeFile(original, data))
        throw std::runtime_error("The document cannot be written to the temporary folder");
    // Declared after work, so the form is destroyed first and the pictures beside the page stay
    // available as long as it shows.
    TWordForm form(owner);
    const QString program = LibreOfficeProgram();
    // error doubles as the switch between the two views: it is empty as long as a conversion can
    // be tried, and otherwise holds the reason handed to SetReadOnly.
    QString error = program.isEmpty() ? OfficeMissingText() : QString();
    if (error.isEmpty() && ConvertDocumentToHTML(original, shown, &error)) {
        QFile in(shown);
        if (!in.open(QIODevice::ReadOnly))
            throw std::runtime_error("The converted document cannot be read");
        // Pictures the suite wrote beside the page are found there.
        form.RichEdit->document()->setBaseUrl(QUrl::fromLocalFile(shown));
        SetDocumentHtml(*form.RichEdit->document(), QString::fromUtf8(in.readAll()));
    } else {
        form.RichEdit->setPlainText(documentPlainText(data, format));
        form.SetReadOnly(error);
    }
    form.setWindowState(form.windowState() | Qt::WindowMaximized);
    // A read-only form holds at most the plain text of the document, so writing it back would lose
    // the original's formatting.
    if (RunModal(form) != QDialog::Accepted || form.ReadOnly())
        return false;
    const QString edited = QDir(work.path()).filePath(QStringLiteral("edited.html"));
    const QString written = QDir(work.path()).filePath(QStringLiteral("saved.") + format);
    if (!writeFile(edited, form.RichEdit->document()->toHtml().toUtf8())
        || !ConvertWithOfficeTo(program, edited, written, format, OfficeConversionTimeoutMs, &error)) {
        ShowMessageDlg(owner, QStringLiteral("The document could not be saved: ") + error, mtError, {mbOK});
        return false;
    }
    // *saved is filled after both the conversion and the opening of its result have succeeded; a
    // false return leaves it as it was.
    QFile result(written);
    if (!result.open(QIODevice::ReadOnly))
        throw std::runtime_error("The saved document cannot be read");
    *saved = result.readAll();
    return true;
}

} // namespace hlm
