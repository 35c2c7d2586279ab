#include "shell/data/DocConvert.h"

#include "shell/data/HWFiles.h"
#include "shell/data/TemplateEditing.h"
#include "platform/widgets/HWMisc.h"
#include "shell/common/InstalledSoftware.h"
#include "platform/system/OfficeConverter.h"
#include "platform/db/Sql.h"
#include "platform/db/TDBWithSession.h"
#include "shell/common/VYRTWordToPDFFrm.h"
#include "platform/db/Unit.h"

#include <QApplication>
#include <QFile>
#include <stdexcept>

namespace hlm {

QString OfficeMissingText()
{
    return QStringLiteral("LibreOffice is not installed, so documents cannot be converted to PDF.");
}

bool ConvertDocumentToPDF(const QString& inputFile, const QString& pdfFile, QString* error)
{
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
    if (!ConvertDocumentToPDF(rtfFile, pdfFile, &error))
        throw std::runtime_error(error.toStdString());
}

bool ConvertStoredDocToPDF(const QByteArray& document, const QString& houseGUID, const QString& storedName)
{
    if (const StoredDocConverter& converter = CurrentStoredDocConverter())
        if (const std::optional<bool> done = converter(document, houseGUID, storedName))
            return *done;
    int platform = 0;
    if (!DetectWordInstalled(platform))
        return false;
    TVYRTWordToPDFForm wait;
    wait.show();
    QApplication::processEvents();
    const QString docFile = UniqueTempFileName(QStringLiteral("Temp"), QStringLiteral("doc"));
    const QString pdfFile = UniqueTempFileName(QStringLiteral("Temp"), QStringLiteral("pdf"));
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
        out.close();
        if (!ConvertDocumentToPDF(docFile, pdfFile, &error))
            throw std::runtime_error(error.toStdString());
        QFile pdf(pdfFile);
        if (!pdf.open(QIODevice::ReadOnly))
            throw std::runtime_error("The PDF file cannot be read");
        const QByteArray bytes = pdf.readAll();
        TDBWithSession s;
        hlm::db::Unit unit(s.db());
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

} // namespace hlm
