// A Word template merged for 100 properties (its fields, included text and
// pictures filled, the package written back), beside a plain rewrite of the
// same package with libzip and QXmlStreamReader/Writer as the yardstick:
// every entry read, the main part streamed through reader and writer with
// the field codes replaced, the archive written. Prints the median time of
// 100 merges for each and the ratio (goal: at most 3).
#include "WordTemplate.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace hlm;
using namespace hlm::letters;

namespace {

// Merges per round, so the printed milliseconds are for 100 documents and not for one.
constexpr int Properties = 100;
constexpr int Rounds = 5;

// Has the python3 script write the template into a temporary directory and reads it back before
// that directory is removed on return. Any failure, such as a missing interpreter, yields an empty
// array, which main tests for.
QByteArray makeTemplate()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.docx"));
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral(HLM_FIXTURES "/docx_fixture.py"), QStringLiteral("make"), file});
    p.waitForFinished(60000);
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray picture()
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// One merge through the code being measured: parse the package, fill it, write it back. The number
// n goes into each field value, so a column X becomes X7 in merge 7 and the documents differ. The
// template is parsed anew each time, as raw also reads the package anew.
QByteArray ours(const QByteArray& docx, const QByteArray& jpeg, int n)
{
    std::optional<WordTemplate> t = WordTemplate::fromBytes(docx);
    TTemplateValues v;
    v.fieldValue = [n](const QString&, const QString& column) { return column + QString::number(n); };
    v.picture = [&jpeg](const QString&) { return jpeg; };
    v.richText = [](const QString&) { return std::optional<QStringList>(QStringList{"Kitchen", "Lounge"}); };
    t->merge(v);
    return t->toBytes();
}

// The yardstick: the package read and written with the same libraries, the
// main part streamed with its field codes replaced, the pictures added.
QByteArray raw(const QByteArray& docx, const QByteArray& jpeg, int n)
{
    zip_error_t ze;
    zip_error_init(&ze);
    // The source refers to the bytes of docx without copying or freeing them (the 0), so docx has
    // to outlive the archive opened on it.
    zip_source_t* src = zip_source_buffer_create(docx.constData(), docx.size(), 0, &ze);
    zip_t* in = zip_open_from_source(src, ZIP_RDONLY, &ze);
    std::vector<std::pair<QByteArray, QByteArray>> parts;
    for (zip_int64_t i = 0; i < zip_get_num_entries(in, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(in, i, 0, &st);
        QByteArray bytes(st.size, Qt::Uninitialized);
        zip_file_t* f = zip_fopen_index(in, i, 0);
        zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
        parts.emplace_back(QByteArray(st.name), bytes);
    }
    // Closes without writing. The entries were copied into parts, so nothing refers to the archive
    // any more.
    zip_discard(in);
    for (auto& [name, bytes] : parts) {
        if (name != "word/document.xml")
            continue;
        QByteArray out;
        QXmlStreamReader r(bytes);
        // Prefixes such as w: pass through as plain parts of the names and are not resolved to
        // namespaces.
        r.setNamespaceProcessing(false);
        QXmlStreamWriter w(&out);
        while (!r.atEnd()) {
            r.readNext();
            // The whole text token holding a field code is replaced, so merge 7 writes "value 7"
            // there; every other token is repeated as read.
            if (r.isCharacters() && r.text().contains(QLatin1String("DOCVARIABLE")))
                w.writeCharacters(QStringLiteral("value %1").arg(n));
            else
                w.writeCurrentToken(r);
        }
        bytes = out;
    }
    parts.emplace_back("word/media/new1.jpeg", jpeg);
    parts.emplace_back("word/media/new2.jpeg", jpeg);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &ze);
    // zip_close gives up the archive's hold on its source. This extra reference keeps the buffer
    // alive so that the finished package can be read from it; zip_source_free below releases it.
    zip_source_keep(buffer);
    zip_t* out = zip_open_from_source(buffer, ZIP_TRUNCATE, &ze);
    // The archive refers to the bytes in parts and reads them only in zip_close, so parts must not
    // change or go away before that.
    for (auto& [name, bytes] : parts)
        zip_file_add(out, name.constData(), zip_source_buffer(out, bytes.constData(), bytes.size(), 0), ZIP_FL_OVERWRITE);
    zip_close(out);
    zip_stat_t st;
    zip_source_stat(buffer, &st);
    QByteArray result(st.size, Qt::Uninitialized);
    zip_source_open(buffer);
    zip_source_read(buffer, result.data(), st.size);
    zip_source_close(buffer);
    zip_source_free(buffer);
    return result;
}

// Times whole rounds of 100 calls and returns the middle one. With five rounds sorted, that is
// index 2, so up to two disturbed rounds do not shift the result.
template <class Work>
double medianMs(Work work)
{
    std::vector<double> times;
    for (int round = 0; round < Rounds; ++round) {
        QElapsedTimer t;
        t.start();
        for (int n = 0; n < Properties; ++n)
            work(n);
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QByteArray docx = makeTemplate();
    const QByteArray jpeg = picture();
    // An empty template is refused here, since neither merge function checks that the package
    // could be opened.
    if (docx.isEmpty()) {
        std::printf("the template could not be made (python3)\n");
        return 1;
    }
    const double mine = medianMs([&](int n) { return ours(docx, jpeg, n); });
    const double yardstick = medianMs([&](int n) { return raw(docx, jpeg, n); });
    std::printf("%d templates merged: %.1f ms; plain package rewrite: %.1f ms; ratio %.2f (goal at most 3)\n", Properties, mine,
                yardstick, mine / yardstick);
    return 0;
}
