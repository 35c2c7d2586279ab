/*
 * Checks spelling through Hunspell and looks up synonyms through MyThes. Both libraries take bytes
 * in the encoding their dictionary names, so words pass through a TDictCodec on the way in and
 * out. TSpellChecker applies its own rules first and asks the engine only about words that are
 * neither skipped nor accepted. It keeps the user's words apart from the engine, so SetEngine and
 * SetUserDictionary may be called in either order. Without an engine no word counts as misspelt,
 * and a problem text says why.
 */
#include "platform/text/SpellChecker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextStream>

#include <optional>
#include <string>

#include <hunspell/hunspell.hxx>
#include <mythes.hxx>

namespace hlm {

namespace {

// Dictionary files name their encoding as "ISO8859-1"; the converters know "ISO-8859-1".
QByteArray converterName(QByteArray name)
{
    // The hyphen goes in right after the letters ISO: ISO8859-15 becomes ISO-8859-15. An empty
    // name counts as UTF-8, which covers a thesaurus that names no encoding.
    name = name.trimmed();
    if (name.isEmpty())
        return QByteArrayLiteral("UTF-8");
    if (name.toUpper().startsWith("ISO8859"))
        name.insert(3, '-');
    return name;
}

// Text in a dictionary's own encoding; nullopt when the text cannot be written in it.
struct TDictCodec {
    QByteArray name;

    std::optional<std::string> encode(const QString& text) const
    {
        // A new encoder for each call, so no error flag carries over from an earlier word.
        QStringEncoder enc(name.constData());
        if (!enc.isValid())
            return std::nullopt;
        const QByteArray bytes = enc.encode(text);
        if (enc.hasError())
            return std::nullopt;
        return bytes.toStdString();
    }
    QString decode(const char* bytes) const
    {
        QStringDecoder dec(name.constData());
        return dec.isValid() ? dec.decode(QByteArray(bytes)) : QString::fromUtf8(bytes);
    }
    bool valid() const { return QStringEncoder(name.constData()).isValid(); }
};

// A .dic file starts with its word count; anything else is not a dictionary.
bool looksLikeDictionary(const QString& dicPath)
{
    QFile f(dicPath);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The length limit keeps a binary file without line breaks from being read whole. The line
    // must be the number alone: 49568 passes, while 0 or "49568 words" does not.
    QByteArray first = f.readLine(64).trimmed();
    if (first.startsWith("\xEF\xBB\xBF")) // a UTF-8 byte-order mark
        first.remove(0, 3);
    bool ok = false;
    const qlonglong count = first.toLongLong(&ok);
    return ok && count > 0;
}

QString readableProblem(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return QStringLiteral("The file %1 is missing.").arg(QDir::toNativeSeparators(path));
    return QStringLiteral("The file %1 cannot be read.").arg(QDir::toNativeSeparators(path));
}

} // namespace

// ---------------------------------------------------------------------------------
// Hunspell
// ---------------------------------------------------------------------------------

struct THunspellEngine::Impl {
    std::unique_ptr<Hunspell> hunspell;
    TDictCodec codec;
};

THunspellEngine::THunspellEngine(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
THunspellEngine::~THunspellEngine() = default;

std::unique_ptr<THunspellEngine> THunspellEngine::Open(const QString& affPath, const QString& dicPath,
                                                       QString* problem)
{
    auto fail = [problem](const QString& why) {
        if (problem)
            *problem = why;
        return nullptr;
    };
    // Hunspell's constructor has no result that tells of a bad file, so both files are tried, and
    // the word count checked, before it runs.
    for (const QString& path : {affPath, dicPath}) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return fail(readableProblem(path));
    }
    if (!looksLikeDictionary(dicPath))
        return fail(QStringLiteral("The file %1 is not a dictionary.").arg(QDir::toNativeSeparators(dicPath)));

    auto impl = std::make_unique<Impl>();
    impl->hunspell = std::make_unique<Hunspell>(QFile::encodeName(affPath).constData(),
                                                QFile::encodeName(dicPath).constData());
    impl->codec.name = converterName(QByteArray::fromStdString(impl->hunspell->get_dict_encoding()));
    if (!impl->codec.valid())
        return fail(QStringLiteral("The dictionary's character set %1 is not supported.")
                        .arg(QString::fromLatin1(impl->codec.name)));
    return std::unique_ptr<THunspellEngine>(new THunspellEngine(std::move(impl)));
}

// A word that the dictionary's encoding cannot hold counts as wrong, since the dictionary cannot
// contain it.
bool THunspellEngine::Spell(const QString& word) const
{
    const auto bytes = d->codec.encode(word);
    return bytes && d->hunspell->spell(*bytes);
}

QStringList THunspellEngine::Suggest(const QString& word) const
{
    QStringList out;
    const auto bytes = d->codec.encode(word);
    if (!bytes)
        return out;
    for (const std::string& s : d->hunspell->suggest(*bytes))
        out << d->codec.decode(s.c_str());
    return out;
}

// Changes the loaded dictionary in memory, not its files. A word that cannot be encoded is skipped
// here, yet TSpellChecker still accepts it through m_accepted.
void THunspellEngine::Add(const QString& word)
{
    if (const auto bytes = d->codec.encode(word))
        d->hunspell->add(*bytes);
}

// ---------------------------------------------------------------------------------
// The spell checker
// ---------------------------------------------------------------------------------

TSpellChecker::TSpellChecker(QObject* parent) : QObject(parent)
{
    m_problem = QStringLiteral("No dictionary has been loaded.");
}

TSpellChecker::~TSpellChecker() = default;

QStringList TSpellChecker::DefaultDictionaryFolders()
{
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell/dicts")};
}

// The first folder holding either of the two files decides; later folders are not tried, even if
// that dictionary fails to open. With only one file present, Open names the missing one. The
// problem pointer must not be null here.
std::unique_ptr<TSpellEngine> TSpellChecker::LoadDictionary(const QStringList& folders, const QString& language,
                                                             QString* problem)
{
    for (const QString& folder : folders) {
        const QDir dir(folder);
        const QString aff = dir.filePath(language + QStringLiteral(".aff"));
        const QString dic = dir.filePath(language + QStringLiteral(".dic"));
        if (!QFileInfo::exists(aff) && !QFileInfo::exists(dic))
            continue;
        // A broken dictionary is reported rather than passed over silently.
        return THunspellEngine::Open(aff, dic, problem);
    }
    *problem = QStringLiteral("The %1 dictionary was not found.").arg(language);
    return nullptr;
}

bool TSpellChecker::OpenDictionary(const QStringList& folders, const QString& language)
{
    QString problem;
    // A failed load also goes to SetEngine, so an earlier dictionary is dropped and the problem
    // text takes its place.
    auto engine = LoadDictionary(folders, language, &problem);
    const bool loaded = engine != nullptr;
    SetEngine(std::move(engine), problem);
    return loaded;
}

void TSpellChecker::SetEngine(std::unique_ptr<TSpellEngine> engine, const QString& problem)
{
    m_engine = std::move(engine);
    m_problem = m_engine ? QString() : (problem.isEmpty() ? QStringLiteral("No dictionary has been loaded.") : problem);
    // A new engine knows nothing of the user's words, so they are added again. Ignored words need
    // no such step, as accepted() is asked before the engine.
    if (m_engine) {
        for (const QString& w : std::as_const(m_userWords))
            m_engine->Add(w);
    }
    emit changed();
}

// Hands the problem over at most once. The flag stays set when the engine changes, and m_problem
// itself is kept.
QString TSpellChecker::TakeProblemNotice()
{
    if (m_problem.isEmpty() || m_problemTold)
        return {};
    m_problemTold = true;
    return m_problem;
}

// A missing file is no error: the path is remembered and AddWord creates the file. Words join
// those already held. Each goes into m_userWords for saving, m_accepted for checking, and the
// engine if there is one.
bool TSpellChecker::SetUserDictionary(const QString& path)
{
    m_userDictPath = path;
    QFile f(path);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    while (!in.atEnd()) {
        const QString w = in.readLine().trimmed();
        if (w.isEmpty() || m_userWords.contains(w))
            continue;
        m_userWords << w;
        m_accepted.insert(w);
        if (m_engine)
            m_engine->Add(w);
    }
    emit changed();
    return true;
}

QList<TWordRange> TSpellChecker::Words(const QString& text)
{
    // Letters and digits, joined by inner apostrophes (straight or curly): "agent's".
    static const QRegularExpression re(QStringLiteral("[\\p{L}\\p{M}\\p{Nd}]+(?:['\\x{2019}][\\p{L}\\p{M}\\p{Nd}]+)*"));
    // Digits are part of a word so that "3rd" stays whole and checks() can pass over it, instead
    // of "rd" being checked alone. Outer quote marks are left out, and a hyphen splits:
    // "well-known" gives two ranges. Positions count UTF-16 units, as QString::mid expects.
    QList<TWordRange> out;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out.append({int(m.capturedStart()), int(m.capturedLength())});
    }
    return out;
}

bool TSpellChecker::checks(const QString& word) const
{
    if (word.isEmpty() || word.size() > MaxWordLength)
        return false;
    bool anyLetter = false;
    bool anyLower = false;
    bool stem = true; // before any apostrophe: "EPC's" is still an abbreviation
    for (const QChar c : word) {
        if (c.isDigit())
            return false;
        if (c == QLatin1Char('\'') || c == QChar(0x2019))
            stem = false;
        anyLetter = anyLetter || c.isLetter();
        anyLower = anyLower || (stem && c.isLower());
    }
    // Words in capitals only are abbreviations (EPC, DHSS) or shouting.
    return anyLetter && anyLower;
}

// An entry in lower case covers every capitalisation: gazump also accepts Gazump and GAZUMP. An
// entry with capitals matches only as written, so Smith does not accept smith.
bool TSpellChecker::accepted(const QString& word) const
{
    return m_accepted.contains(word) || m_accepted.contains(word.toLower());
}

bool TSpellChecker::IsMisspelt(const QString& word) const
{
    if (!m_engine || !checks(word) || accepted(word))
        return false;
    return !m_engine->Spell(word);
}

QStringList TSpellChecker::Suggestions(const QString& word) const
{
    if (!m_engine || word.size() > MaxWordLength)
        return {};
    return m_engine->Suggest(word);
}

QList<TWordRange> TSpellChecker::MisspeltWords(const QString& text) const
{
    QList<TWordRange> out;
    if (!m_engine)
        return out;
    for (const TWordRange& r : Words(text)) {
        if (IsMisspelt(text.mid(r.Start, r.Length)))
            out.append(r);
    }
    return out;
}

// A valid word is accepted at once, even when the result is false because it could not be saved or
// no path is set. A word already in the user's list returns true without writing the file.
bool TSpellChecker::AddWord(const QString& word)
{
    const QString w = word.trimmed();
    // One word a line: text with breaks or spaces would become several entries.
    if (w.isEmpty() || w.contains(QRegularExpression(QStringLiteral("\\s"))))
        return false;
    m_accepted.insert(w);
    if (m_engine)
        m_engine->Add(w);
    bool saved = true;
    if (!m_userWords.contains(w)) {
        m_userWords << w;
        saved = false;
        if (!m_userDictPath.isEmpty()) {
            QDir().mkpath(QFileInfo(m_userDictPath).absolutePath());
            // The whole list is written each time. QSaveFile replaces the old file only on commit,
            // so a failed write leaves it as it was.
            QSaveFile f(m_userDictPath);
            if (f.open(QIODevice::WriteOnly | QIODevice::Text)) {
                f.write((m_userWords.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
                saved = f.commit();
            }
        }
    }
    emit changed();
    return saved;
}

// Holds for the life of this object: neither the user dictionary nor the engine gets the word.
void TSpellChecker::IgnoreWord(const QString& word)
{
    if (word.isEmpty())
        return;
    m_accepted.insert(word);
    emit changed();
}

void TSpellChecker::SetLiveSpelling(bool on)
{
    if (m_liveSpelling == on)
        return;
    m_liveSpelling = on;
    emit changed();
}

// ---------------------------------------------------------------------------------
// The thesaurus
// ---------------------------------------------------------------------------------

struct TThesaurus::Impl {
    std::unique_ptr<MyThes> thes;
    TDictCodec codec;
};

TThesaurus::TThesaurus() = default;
TThesaurus::~TThesaurus() = default;

QStringList TThesaurus::DefaultNames()
{
    // No British thesaurus is packaged; the Australian one keeps British spellings
    // ("colour", "organise"), the American one is the last resort.
    return {QStringLiteral("th_en_GB_v2"), QStringLiteral("th_en_AU_v2"), QStringLiteral("th_en_US_v2")};
}

QStringList TThesaurus::DefaultFolders()
{
    return {QStringLiteral("/usr/share/mythes")};
}

// Defaulted here because unique_ptr needs the complete Impl to delete the one being replaced.
TThesaurus& TThesaurus::operator=(TThesaurus&& other) noexcept = default;

bool TThesaurus::Open(const QStringList& folders, const QStringList& names)
{
    // What was open is closed first, so a failed call leaves Available() false.
    d.reset();
    m_fileName.clear();
    m_problem = QStringLiteral("No thesaurus was found.");
    // Names outside, folders inside: a preferred name in the last folder wins over a later name in
    // the first.
    for (const QString& name : names) {
        for (const QString& folder : folders) {
            const QDir dir(folder);
            const QString idx = dir.filePath(name + QStringLiteral(".idx"));
            const QString dat = dir.filePath(name + QStringLiteral(".dat"));
            QFile fi(idx), fd(dat);
            if (!fi.open(QIODevice::ReadOnly) || !fd.open(QIODevice::ReadOnly))
                continue;
            auto impl = std::make_unique<Impl>();
            impl->thes =
                std::make_unique<MyThes>(QFile::encodeName(idx).constData(), QFile::encodeName(dat).constData());
            const char* enc = impl->thes->get_th_encoding();
            impl->codec.name = converterName(enc ? QByteArray(enc) : QByteArray());
            if (!impl->codec.valid())
                continue;
            d = std::move(impl);
            m_fileName = dat;
            m_problem.clear();
            return true;
        }
    }
    return false;
}

bool TThesaurus::Available() const
{
    return d != nullptr;
}

QList<TThesaurusMeaning> TThesaurus::Lookup(const QString& word) const
{
    QList<TThesaurusMeaning> out;
    const QString key = word.trimmed().toLower();
    if (!d || key.isEmpty() || key.size() > MAX_WD_LEN / 2)
        return out;
    const auto bytes = d->codec.encode(key);
    if (!bytes)
        return out;
    mentry* meanings = nullptr;
    const int count = d->thes->Lookup(bytes->c_str(), int(bytes->size()), &meanings);
    for (int i = 0; i < count; ++i) {
        TThesaurusMeaning m;
        // The entries belong to MyThes, so their strings are decoded into copies before
        // CleanUpAfterLookup releases them; it needs the same count that Lookup returned.
        m.Definition = meanings[i].defn ? d->codec.decode(meanings[i].defn) : QString();
        for (int s = 0; s < meanings[i].count; ++s)
            m.Synonyms << d->codec.decode(meanings[i].psyns[s]);
        out.append(m);
    }
    if (meanings)
        d->thes->CleanUpAfterLookup(&meanings, count);
    return out;
}

} // namespace hlm
