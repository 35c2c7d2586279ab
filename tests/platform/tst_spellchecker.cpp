/*
 * Exercises spelling, live underlining, the context menu and the thesaurus against dictionaries
 * installed on the machine and small files written to temporary folders. Words go to a
 * TSpellChecker directly, or through a highlighter attached to a QTextDocument, whose marks are
 * read back as start and length pairs. Tests that add words, change settings or load broken files
 * make a checker of their own, so nothing leaks into the shared one. Where live spelling is
 * tested, the document is attached first and the event loop given a turn before the first
 * underlines are read.
 */
#include "platform/text/SpellChecker.h"
#include "platform/text/SpellHighlighter.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

using namespace hlm;

namespace {

// Needs the parent folder to exist, and replaces a file already there. The bytes are on disk once
// the QFile is closed on return. A failed open marks the running test as failed but returns from
// this helper only, so the caller carries on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The ranges of the first block that carry the spelling underline.
QList<TWordRange> underlined(QTextDocument& doc)
{
    // A syntax highlighter puts its formats on the block's layout, not into the document's own
    // character formats, so the layout is where to look. Text in later paragraphs is not seen:
    // keep test documents to one paragraph.
    QList<TWordRange> out;
    for (const QTextLayout::FormatRange& r : doc.firstBlock().layout()->formats()) {
        if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            out.append({r.start, r.length});
    }
    return out;
}

// A British dictionary, or a failure saying which package is missing.
#define REQUIRE_BRITISH(checker)                                                                       \
    QVERIFY2((checker).OpenDictionary(TSpellChecker::DefaultDictionaryFolders()),                      \
             qPrintable(QStringLiteral("hunspell-en-gb is needed: ") + (checker).Problem()))

} // namespace

// Test functions with a partner ending in _data run once for each row of it; the names must match
// for Qt Test to pair them.
class TestSpellChecker : public QObject {
    Q_OBJECT

    // Loading the dictionary takes a moment: the tests that only read share one.
    TSpellChecker m_british;

private slots:
    // When initTestCase fails, Qt Test runs none of the test functions, so a machine without the
    // British dictionary gets one clear message instead of many failures.
    void initTestCase() { REQUIRE_BRITISH(m_british); }
    void britishSpelling_data();
    void britishSpelling();
    void misspeltWordsOfText();
    void oddWordsDoNotCrash_data();
    void oddWordsDoNotCrash();
    void userWordsPersist();
    void userDictionaryThatCannotBeWritten();
    void missingDictionaryTurnsSpellingOff_data();
    void missingDictionaryTurnsSpellingOff();
    void liveSpellingUnderlinesAndFollowsChanges();
    void contextMenuOffersSuggestionsAndAdds();
    void thesaurusFromFiles();
    void installedThesaurusKeepsBritishSpelling();
};

// Correct and wrong spellings both appear with a capital first letter, so a capital may neither
// hide a mistake nor cause one. The two apostrophe rows hold the same word with the straight and
// the typographic character.
void TestSpellChecker::britishSpelling_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("misspelt");
    QTest::newRow("colour") << "colour" << false;
    QTest::newRow("organise") << "organise" << false;
    QTest::newRow("neighbour") << "neighbour" << false;
    QTest::newRow("centre") << "centre" << false;
    QTest::newRow("capitalised") << "Colour" << false;
    QTest::newRow("possessive") << "agent's" << false;
    QTest::newRow("curly apostrophe") << QString::fromUtf8("agent\u2019s") << false;
    QTest::newRow("recieve") << "recieve" << true;
    QTest::newRow("accomodation") << "accomodation" << true;
    QTest::newRow("seperate") << "seperate" << true;
    QTest::newRow("capitalised typo") << "Recieve" << true;
    // Not checked: abbreviations in capitals and words with digits.
    QTest::newRow("capitals") << "EPCX" << false;
    QTest::newRow("digits") << "3bed" << false;
}

void TestSpellChecker::britishSpelling()
{
    QFETCH(QString, word);
    QFETCH(bool, misspelt);
    const TSpellChecker& checker = m_british;
    QCOMPARE(checker.IsMisspelt(word), misspelt);
    // Suggestions are asked for in one row alone; the others end with the verdict above. The list
    // need only contain the right word, as its order and other entries depend on the installed
    // dictionary.
    if (misspelt && word == QLatin1String("recieve"))
        QVERIFY(checker.Suggestions(word).contains(QStringLiteral("receive")));
}

void TestSpellChecker::misspeltWordsOfText()
{
    const TSpellChecker& checker = m_british;
    const QString text = QStringLiteral("The colour of the accomodation, don't recieve 2 EPC's.");
    // The ranges must come in text order, because the list of words is compared as it stands.
    // "don't", the bare number 2 and "EPC's", capitals with a possessive ending, must all pass
    // unmarked.
    const QList<TWordRange> wrong = checker.MisspeltWords(text);
    QStringList words;
    for (const TWordRange& r : wrong)
        words << text.mid(r.Start, r.Length);
    QCOMPARE(words, (QStringList{QStringLiteral("accomodation"), QStringLiteral("recieve")}));
}

void TestSpellChecker::oddWordsDoNotCrash_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("accents") << QString::fromUtf8("café naïve Zürich façade");
    QTest::newRow("not in the dictionary's script") << QString::fromUtf8("日本語 Ελληνικά русский");
    QTest::newRow("emoji and marks") << QString::fromUtf8("house 🏠 e\u0301te\u0301");
    QTest::newRow("very long word") << QString(10000, QLatin1Char('a'));
    QTest::newRow("long accented word") << QString(300, QChar(0xE9));
    QTest::newRow("just over the limit") << QString(TSpellChecker::MaxWordLength + 1, QLatin1Char('q'));
    QTest::newRow("control characters") << QString::fromUtf8("a\x01b\tc\nd\0e", 10);
}

void TestSpellChecker::oddWordsDoNotCrash()
{
    QFETCH(QString, text);
    // A checker of its own, since a word is added to it below. The engine is handed over directly
    // from fixed paths, without the folder search of OpenDictionary.
    TSpellChecker checker;
    checker.SetEngine(THunspellEngine::Open(QStringLiteral("/usr/share/hunspell/en_GB.aff"),
                                            QStringLiteral("/usr/share/hunspell/en_GB.dic"), nullptr));
    QVERIFY(checker.Available());
    // The verdicts are not looked at here: what counts is that every piece Words() cuts from the
    // text can be passed on. Suggestions get at most the first 200 characters of a piece.
    for (const TWordRange& r : TSpellChecker::Words(text)) {
        const QString w = text.mid(r.Start, r.Length);
        checker.IsMisspelt(w);
        checker.Suggestions(w.left(200));
    }
    const QList<TWordRange> wrong = checker.MisspeltWords(text);
    for (const TWordRange& r : wrong)
        QVERIFY(r.Length <= TSpellChecker::MaxWordLength);
    // Words beyond the limit are never flagged, whatever they hold.
    QVERIFY(!checker.IsMisspelt(QString(TSpellChecker::MaxWordLength + 1, QLatin1Char('q'))));
    QVERIFY(checker.Suggestions(QString(10000, QLatin1Char('a'))).isEmpty());
    // This checker was given no user dictionary file, so AddWord may return false for want of a
    // place to save. The next line demands that the word is accepted for this run either way,
    // though it is in Greek script.
    QVERIFY(checker.AddWord(QString::fromUtf8("Ελληνικά")) || checker.UserDictionary().isEmpty());
    QVERIFY(!checker.IsMisspelt(QString::fromUtf8("Ελληνικά")));
}

// Two checkers stand for two runs of the program. The first lives in an inner block, so it is gone
// before the file is read, and the second can know the words from the file alone.
void TestSpellChecker::userWordsPersist()
{
    QTemporaryDir dir;
    // The Dictionaries folder does not exist in the fresh temporary folder, so the words can be
    // saved only if the checker makes it.
    const QString path = dir.filePath(QStringLiteral("Dictionaries/jo_sp.adl"));
    {
        TSpellChecker checker;
        REQUIRE_BRITISH(checker);
        QVERIFY(checker.SetUserDictionary(path)); // the file need not exist yet
        // Shows that the dictionary does not know the name already; otherwise the acceptance
        // further down would prove nothing about AddWord.
        QVERIFY(checker.IsMisspelt(QStringLiteral("Hollowmere")));
        QVERIFY(checker.AddWord(QStringLiteral("Hollowmere")));
        QVERIFY(checker.AddWord(QStringLiteral("Hollowmere"))); // once in the file
        QVERIFY(checker.AddWord(QString::fromUtf8("Brontë")));
        // The file holds one word to a line, so an entry with a line break would be read back as
        // two. Entries with a space inside or nothing but blanks are refused as well.
        QVERIFY(!checker.AddWord(QStringLiteral("two words")));
        QVERIFY(!checker.AddWord(QStringLiteral("line\nbreak")));
        QVERIFY(!checker.AddWord(QStringLiteral("   ")));
        checker.IgnoreWord(QStringLiteral("Zorbly"));
        QVERIFY(!checker.IsMisspelt(QStringLiteral("Hollowmere")));
        QVERIFY(!checker.IsMisspelt(QStringLiteral("Zorbly")));
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The exact content checks several rules at once: UTF-8, a line end after the last word, words
    // in the order added, the repeated word once, and neither the refused entries nor the ignored
    // word.
    QCOMPARE(QString::fromUtf8(f.readAll()), QString::fromUtf8("Hollowmere\nBrontë\n"));

    // The next run: words added are still accepted, words ignored are not.
    TSpellChecker next;
    QVERIFY(next.SetUserDictionary(path)); // before the dictionary: taken over when it loads
    REQUIRE_BRITISH(next);
    QCOMPARE(next.UserWords(), (QStringList{QStringLiteral("Hollowmere"), QString::fromUtf8("Brontë")}));
    QVERIFY(!next.IsMisspelt(QStringLiteral("Hollowmere")));
    QVERIFY(!next.IsMisspelt(QString::fromUtf8("Brontë")));
    QVERIFY(next.IsMisspelt(QStringLiteral("Zorbly")));
}

void TestSpellChecker::userDictionaryThatCannotBeWritten()
{
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("plainfile")), "x");
    TSpellChecker checker;
    REQUIRE_BRITISH(checker);
    // Its folder would have to be a file: the word is accepted for this run only.
    checker.SetUserDictionary(dir.filePath(QStringLiteral("plainfile/jo_sp.adl")));
    // False means not saved rather than refused: the next line finds the word accepted. Compare
    // the malformed entries in userWordsPersist, which also return false.
    QVERIFY(!checker.AddWord(QStringLiteral("Hollowmere")));
    QVERIFY(!checker.IsMisspelt(QStringLiteral("Hollowmere")));
}

// A null QByteArray means that the file is not written at all, while an empty one gives a file of
// no bytes. The two must stay distinct, as the test decides by isNull().
void TestSpellChecker::missingDictionaryTurnsSpellingOff_data()
{
    QTest::addColumn<QByteArray>("aff");
    QTest::addColumn<QByteArray>("dic");
    QTest::addColumn<QString>("problemPart");
    QTest::newRow("no files") << QByteArray() << QByteArray() << "not found";
    QTest::newRow("empty dictionary") << QByteArray("SET UTF-8\n") << QByteArray("") << "not a dictionary";
    // The literal is split because a hex escape takes in all hex digits that follow: joined up,
    // the E of ELF would become part of the escape.
    QTest::newRow("not a dictionary") << QByteArray("SET UTF-8\n") << QByteArray("\x7f" "ELF\x02\x01")
                                      << "not a dictionary";
    // The .dic file is well formed, a word count and then one word, so the absent .aff file is the
    // sole reason for the failure.
    QTest::newRow("dictionary without its affixes") << QByteArray() << QByteArray("1\nword\n") << "missing";
}

void TestSpellChecker::missingDictionaryTurnsSpellingOff()
{
    QFETCH(QByteArray, aff);
    QFETCH(QByteArray, dic);
    QFETCH(QString, problemPart);
    QTemporaryDir dir;
    if (!aff.isNull())
        writeFile(dir.filePath(QStringLiteral("en_GB.aff")), aff);
    if (!dic.isNull())
        writeFile(dir.filePath(QStringLiteral("en_GB.dic")), dic);

    // A broken dictionary in the first folder is reported, not passed over for a later one.
    QStringList folders{dir.path()};
    // The row without files searches the empty folder alone. With the default folders added, the
    // installed dictionary would be found and OpenDictionary would succeed.
    if (!aff.isNull() || !dic.isNull())
        folders << TSpellChecker::DefaultDictionaryFolders();
    TSpellChecker checker;
    QVERIFY(!checker.OpenDictionary(folders));
    QVERIFY(!checker.Available());
    QVERIFY2(checker.Problem().contains(problemPart), qPrintable(checker.Problem()));
    // With no dictionary, every question gets the quiet answer: nothing is misspelt and there is
    // nothing to suggest, even for words the British dictionary rejects.
    QVERIFY(!checker.IsMisspelt(QStringLiteral("recieve")));
    QVERIFY(checker.MisspeltWords(QStringLiteral("recieve seperate")).isEmpty());
    QVERIFY(checker.Suggestions(QStringLiteral("recieve")).isEmpty());
    // Told once.
    QCOMPARE(checker.TakeProblemNotice(), checker.Problem());
    QVERIFY(checker.TakeProblemNotice().isEmpty());

    // Attaching must also work without a dictionary. The loop gets its turn so that a first pass,
    // if one is waiting, has run before the underlines are counted.
    QTextDocument doc(QStringLiteral("recieve"));
    AttachLiveSpelling(&doc, &checker);
    QCoreApplication::processEvents();
    QVERIFY(underlined(doc).isEmpty());
}

void TestSpellChecker::liveSpellingUnderlinesAndFollowsChanges()
{
    TSpellChecker checker;
    REQUIRE_BRITISH(checker);
    QVERIFY(checker.LiveSpelling()); // on by default
    QVERIFY(checker.TakeProblemNotice().isEmpty());

    QTextDocument doc(QStringLiteral("Lovely colour, recieve Hollowmere"));
    doc.documentLayout(); // as in an editor: a document tells of typing only once laid out
    TSpellHighlighter* h = AttachLiveSpelling(&doc, &checker);
    QVERIFY(h);
    QCOMPARE(AttachLiveSpelling(&doc, &checker), h); // once per document
    QCoreApplication::processEvents(); // the first pass runs on the next turn of the loop
    // Counted from 0, "recieve" starts at 15, after "Lovely colour, ", and has 7 letters;
    // "Hollowmere" starts at 23 and has 10.
    QCOMPARE(underlined(doc), (QList<TWordRange>{{15, 7}, {23, 10}}));

    // From here on no events are processed before the checks, so added words, typing and the
    // on/off switch must each update the underlines at once, not on a later turn of the loop.
    checker.AddWord(QStringLiteral("Hollowmere"));
    QCOMPARE(underlined(doc), (QList<TWordRange>{{15, 7}}));

    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral(" seperate"));
    // The text was 33 characters long, so the inserted space is at 33 and "seperate" starts at 34.
    QCOMPARE(underlined(doc), (QList<TWordRange>{{15, 7}, {34, 8}}));

    checker.SetLiveSpelling(false);
    QVERIFY(underlined(doc).isEmpty());
    // Switching off hides the marks but leaves the highlighter attached: switching on brings back
    // both without a new AttachLiveSpelling.
    checker.SetLiveSpelling(true);
    QCOMPARE(underlined(doc).size(), 2);

    DetachLiveSpelling(&doc);
    QVERIFY(!LiveSpellingOf(&doc));
    QVERIFY(underlined(doc).isEmpty());

    // Merge fields and web links are names: never marked, the text beside them is.
    QTextDocument linked;
    linked.setHtml(QStringLiteral("<p>recieve <a href=\"mergefield:Vendr Nme\">Vendr Nme</a> "
                                  "<a href=\"https://www.hollowmre.co.uk\">hollowmre</a> seperate</p>"));
    linked.documentLayout();
    AttachLiveSpelling(&linked, &checker);
    QCoreApplication::processEvents();
    // The plain text is "recieve Vendr Nme hollowmre seperate". The link texts fill 8 to 16 and 18
    // to 26, which puts "seperate" at 28; both would be marked if they were ordinary text.
    QCOMPARE(underlined(linked), (QList<TWordRange>{{0, 7}, {28, 8}}));
}

void TestSpellChecker::contextMenuOffersSuggestionsAndAdds()
{
    TSpellChecker checker;
    REQUIRE_BRITISH(checker);
    QTextDocument doc(QStringLiteral("We recieve Zorbly offers"));
    QTextCursor at(&doc);
    at.setPosition(5); // inside "recieve"

    QMenu menu;
    // Stands for the editor's own entries. The spelling actions must go in above it, so it has to
    // remain the last one.
    QAction* own = menu.addAction(QStringLiteral("Copy"));
    QVERIFY(AddSpellingActions(&menu, at, &checker));
    QStringList texts;
    for (QAction* a : menu.actions())
        texts << a->text();
    QVERIFY(texts.contains(QStringLiteral("receive")));
    QVERIFY(texts.indexOf(QStringLiteral("Add to Dictionary")) < texts.indexOf(QStringLiteral("Copy")));
    QCOMPARE(menu.actions().last(), own);
    // AddSpellingActions makes the actions itself, so they are found by their text. Triggering one
    // does what a click would, without showing the menu.
    for (QAction* a : menu.actions()) {
        if (a->text() == QLatin1String("receive"))
            a->trigger();
    }
    QCOMPARE(doc.toPlainText(), QStringLiteral("We receive Zorbly offers"));
    // A single undo must restore the old word. Were the replacement recorded as a removal and an
    // insertion, one undo would leave the text half changed.
    doc.undo();
    QCOMPARE(doc.toPlainText(), QStringLiteral("We recieve Zorbly offers")); // one change

    // The words start at 3, 11 and 18. Position 13 still falls in "Zorbly" because the undo has
    // restored the text, and the cursor is set anew rather than relied on after the replacement.
    at.setPosition(13); // inside "Zorbly"
    QMenu second;
    QVERIFY(AddSpellingActions(&second, at, &checker));
    for (QAction* a : second.actions()) {
        if (a->text() == QLatin1String("Add to Dictionary"))
            a->trigger();
    }
    QVERIFY(!checker.IsMisspelt(QStringLiteral("Zorbly")));

    at.setPosition(22); // inside "offers": spelt right, nothing added
    QMenu third;
    QVERIFY(!AddSpellingActions(&third, at, &checker));
    QVERIFY(third.actions().isEmpty());
}

void TestSpellChecker::thesaurusFromFiles()
{
    QTemporaryDir dir;
    const QByteArray dat = "UTF-8\nhouse|2\n(noun)|home|dwelling\n(verb)|accommodate\n";
    // The index gives the byte position of each entry in the data file. "UTF-8" and its line end
    // take 6 bytes, so the index line reads "house|6". Change the first line of the data and this
    // must change with it.
    const int offset = int(QByteArray("UTF-8\n").size());
    writeFile(dir.filePath(QStringLiteral("th_en_GB_v2.dat")), dat);
    writeFile(dir.filePath(QStringLiteral("th_en_GB_v2.idx")), "UTF-8\n1\nhouse|" + QByteArray::number(offset) + "\n");

    // A failed Open leaves an object that can still be asked: it has a problem to show, and
    // look-ups come back empty.
    TThesaurus none;
    QVERIFY(!none.Open({dir.filePath(QStringLiteral("nowhere"))}));
    QVERIFY(!none.Available());
    QVERIFY(!none.Problem().isEmpty());
    QVERIFY(none.Lookup(QStringLiteral("house")).isEmpty());

    TThesaurus thes;
    QVERIFY(thes.Open({dir.path()}));
    QVERIFY(thes.FileName().endsWith(QStringLiteral("th_en_GB_v2.dat")));
    // The capital must not matter, as the entry is stored in lower case. The "2" in "house|2"
    // announces the two meaning lines, which come back in file order.
    const QList<TThesaurusMeaning> m = thes.Lookup(QStringLiteral("House"));
    QCOMPARE(m.size(), 2);
    QVERIFY(m[0].Definition.contains(QStringLiteral("noun")));
    QVERIFY(m[0].Synonyms.contains(QStringLiteral("dwelling")));
    QVERIFY(m[1].Synonyms.contains(QStringLiteral("accommodate")));
    QVERIFY(thes.Lookup(QStringLiteral("flat")).isEmpty());
    QVERIFY(thes.Lookup(QString(5000, QLatin1Char('h'))).isEmpty());
    QVERIFY(thes.Lookup(QString::fromUtf8("日本")).isEmpty());
}

void TestSpellChecker::installedThesaurusKeepsBritishSpelling()
{
    TThesaurus thes;
    QVERIFY2(thes.Open(TThesaurus::DefaultFolders()), "mythes-en-au is needed");
    QVERIFY2(!thes.FileName().contains(QStringLiteral("en_US")), qPrintable(thes.FileName()));
    QVERIFY(!thes.Lookup(QStringLiteral("colour")).isEmpty());
    // One meaning with synonyms is enough, since how many there are and what they hold depends on
    // the installed thesaurus.
    bool any = false;
    for (const TThesaurusMeaning& m : thes.Lookup(QStringLiteral("organise")))
        any = any || !m.Synonyms.isEmpty();
    QVERIFY(any);
}

// QMenu needs a QApplication, which this macro creates when the widgets module is in use; the
// guiless variant would not do.
QTEST_MAIN(TestSpellChecker)
#include "tst_spellchecker.moc"
