#pragma once

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

namespace hlm {

// The dictionary behind the spell checker. Words reach it whole, as typed.
class TSpellEngine {
public:
    virtual ~TSpellEngine() = default;
    virtual bool Spell(const QString& word) const = 0;
    virtual QStringList Suggest(const QString& word) const = 0;
    // Accepts the word (and its capitalised forms) until the engine is freed.
    virtual void Add(const QString& word) = 0;
};

// Hunspell with one dictionary (an .aff and a .dic file).
class THunspellEngine final : public TSpellEngine {
public:
    // Null with *problem set when the files are missing, unreadable or not a dictionary.
    static std::unique_ptr<THunspellEngine> Open(const QString& affPath, const QString& dicPath, QString* problem);
    ~THunspellEngine() override;

    bool Spell(const QString& word) const override;
    QStringList Suggest(const QString& word) const override;
    void Add(const QString& word) override;

private:
    struct Impl;
    explicit THunspellEngine(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

// Where a word lies in a text.
struct TWordRange {
    int Start = 0;
    int Length = 0;
    bool operator==(const TWordRange&) const = default;
};

// The program's spell checker: a dictionary, the user's own words (kept in a
// file of the user's), words ignored for this run, and the live-spelling switch.
// Without a dictionary spelling is off: nothing is flagged, and Problem() says why.
class TSpellChecker : public QObject {
    Q_OBJECT

public:
    // Words longer than this are never flagged: no dictionary holds them, and
    // such runs are links, codes or pasted data rather than words.
    static constexpr int MaxWordLength = 64;

    explicit TSpellChecker(QObject* parent = nullptr);
    ~TSpellChecker() override;

    // The system's Hunspell dictionary folders.
    static QStringList DefaultDictionaryFolders();
    // Loads "<language>.aff" and "<language>.dic" from the first folder holding both.
    // False, with spelling off and Problem() set, when none does or they cannot be read.
    bool OpenDictionary(const QStringList& folders, const QString& language = QStringLiteral("en_GB"));
    // The engine OpenDictionary would put in, or null with *problem set; touches no
    // checker, so it may run on any thread and its result be handed to SetEngine.
    static std::unique_ptr<TSpellEngine> LoadDictionary(const QStringList& folders, const QString& language,
                                                        QString* problem);
    // Puts another engine in (null: none, spelling off).
    void SetEngine(std::unique_ptr<TSpellEngine> engine, const QString& problem = {});
    bool Available() const { return m_engine != nullptr; }
    // Why spelling is off; empty while it works.
    QString Problem() const { return m_problem; }
    // Problem() the first time it is asked for, then empty: the user is told once.
    QString TakeProblemNotice();

    // The user's own dictionary: a UTF-8 file of words, one a line. Its words are
    // accepted from now on; added words are appended to it. The file need not exist yet.
    bool SetUserDictionary(const QString& path);
    QString UserDictionary() const { return m_userDictPath; }
    QStringList UserWords() const { return m_userWords; }

    // True when spelling is available and the word is neither in the dictionary,
    // nor the user's, nor ignored. Words with digits, in capitals only, or longer
    // than MaxWordLength are not checked.
    bool IsMisspelt(const QString& word) const;
    QStringList Suggestions(const QString& word) const;
    // The misspelt words of a text, in order.
    QList<TWordRange> MisspeltWords(const QString& text) const;
    // Every word of a text (letters with inner apostrophes), in order.
    static QList<TWordRange> Words(const QString& text);

    // Adds the word to the user's dictionary; false when the file could not be written
    // (the word is still accepted for this run).
    bool AddWord(const QString& word);
    // Accepts the word until the program ends.
    void IgnoreWord(const QString& word);

    // Live spelling of editors: on by default.
    bool LiveSpelling() const { return m_liveSpelling; }
    void SetLiveSpelling(bool on);

signals:
    // The dictionary, the accepted words or the live switch changed: re-check shown text.
    void changed();

private:
    bool checks(const QString& word) const;
    bool accepted(const QString& word) const;

    std::unique_ptr<TSpellEngine> m_engine;
    QString m_problem;
    bool m_problemTold = false;
    QString m_userDictPath;
    QStringList m_userWords;
    QSet<QString> m_accepted; // the user's words and those ignored
    bool m_liveSpelling = true;
};

// One sense of a word in the thesaurus: its part of speech or heading, and its synonyms.
struct TThesaurusMeaning {
    QString Definition;
    QStringList Synonyms;
};

// A MyThes thesaurus (an .idx and a .dat file).
class TThesaurus {
public:
    TThesaurus();
    ~TThesaurus();
    TThesaurus(const TThesaurus&) = delete;
    TThesaurus& operator=(const TThesaurus&) = delete;
    // Takes over a thesaurus opened elsewhere (on another thread, say).
    TThesaurus& operator=(TThesaurus&& other) noexcept;

    // The thesaurus names tried in order: British spelling first.
    static QStringList DefaultNames();
    static QStringList DefaultFolders();
    // Opens "<name>.idx" and "<name>.dat" from the first folder holding a pair, trying
    // the names in order. False (Problem() set, no meanings found) when none is there.
    bool Open(const QStringList& folders, const QStringList& names = DefaultNames());
    bool Available() const;
    QString Problem() const { return m_problem; }
    QString FileName() const { return m_fileName; }
    // The meanings of a word, ignoring case; empty when unknown or unavailable.
    QList<TThesaurusMeaning> Lookup(const QString& word) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_problem;
    QString m_fileName;
};

} // namespace hlm
