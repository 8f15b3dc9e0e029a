// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>

#include "app/ini_file.h"

namespace {
// Marks a key that must not be found.
const QString absent = QStringLiteral("<absent>");

// Builds links + 1 keys, k0 to k(links), each but the last holding a single reference to the next.
// chain(2) gives k0 = %(k1)s, k1 = %(k2)s and k2 = end, so reading k0 has to follow exactly
// `links` references to reach "end". QString::arg leaves "%(" alone because only a percent
// followed by a number is a place marker.
QString chain(int links) {
    QString text = QStringLiteral("[s]\n");
    for (int i = 0; i < links; ++i) text += QStringLiteral("k%1 = %(k%2)s\n").arg(i).arg(i + 1);
    return text + QStringLiteral("k%1 = end\n").arg(links);
}
}  // namespace

// Qt Test pairs each slot with the slot of the same name plus _data and runs it once per row added
// there. The slots share no state: each run parses or builds its own IniFile, so a row can be
// added or moved without touching the others.
class TestIniFile : public QObject {
    Q_OBJECT
  private slots:
    // Column names must match the QFETCH names in values(). A row whose expected text is the
    // absent marker asks that the lookup find nothing, which differs from finding an empty value.
    void values_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        QTest::newRow("key case ignored") << "[s]\nServer_IP_Addr = h"
                                          << "s"
                                          << "SERVER_IP_ADDR"
                                          << "h";
        QTest::newRow("colon") << "[s]\nk: v"
                               << "s"
                               << "k"
                               << "v";
        // Whichever of ':' and '=' comes first ends the key; later ones belong to the value.
        QTest::newRow("first separator splits") << "[s]\nk: a=b:c"
                                                << "s"
                                                << "k"
                                                << "a=b:c";
        // Blanks are trimmed around key and value, but the two spaces inside the value must
        // survive.
        QTest::newRow("spaces dropped") << "[s]\n  k   =   v  w  \t\n"
                                        << "s"
                                        << "k"
                                        << "v  w";
        QTest::newRow("key with spaces") << "[s]\nSpectrum Depth=300"
                                         << "s"
                                         << "spectrum depth"
                                         << "300";
        QTest::newRow("comment lines") << "[s]\n# k = x\n; k = y\n  # k = z\nk = v"
                                       << "s"
                                       << "k"
                                       << "v";
        // Comment marks count at the start of a line, after optional blanks, not after a value has
        // begun.
        QTest::newRow("hash and semicolon in value") << "[s]\nk = a # b ; c"
                                                     << "s"
                                                     << "k"
                                                     << "a # b ; c";
        // Each continuation line loses its own indentation and is joined with a newline. The
        // unindented j ends the value.
        QTest::newRow("continuation") << "[s]\nk = one\n  two\n\tthree\nj = x"
                                      << "s"
                                      << "k"
                                      << "one\ntwo\nthree";
        // Blank and comment lines neither end a value nor leave a trace in it: the result is
        // "one\ntwo", not "one\n\ntwo".
        QTest::newRow("continuation past blank and comment") << "[s]\nk = one\n\n# note\n  two"
                                                             << "s"
                                                             << "k"
                                                             << "one\ntwo";
        // Indentation is measured against the key's own line, not against column zero. Both keys
        // sit at column 4, so j starts a new key; otherwise k would read "v\nj = w".
        QTest::newRow("keys indented alike are keys") << "    [s]\n    k = v\n    j = w"
                                                      << "s"
                                                      << "k"
                                                      << "v";
        // k sits at column 2: the line at 4 continues it, the one back at 2 starts a new key.
        QTest::newRow("deeper than its indented key continues")
            << "[s]\n  k = one\n    two\n  j = w"
            << "s"
            << "k"
            << "one\ntwo";
        QTest::newRow("shallower than its key is a key") << "[s]\n    k = v\n  j = w"
                                                         << "s"
                                                         << "j"
                                                         << "w";
        QTest::newRow("indented key after header") << "[s]\n  k = v"
                                                   << "s"
                                                   << "k"
                                                   << "v";
        // The key exists with an empty value, so the result must be an empty string and not the
        // absent marker.
        QTest::newRow("empty value") << "[s]\nk ="
                                     << "s"
                                     << "k"
                                     << "";
        QTest::newRow("crlf") << "[s]\r\nk = v\r\n"
                              << "s"
                              << "k"
                              << "v";
        // A lone carriage return has to end a line too, or the whole text would be read as one
        // line.
        QTest::newRow("cr only") << "[s]\rj = w\rk = v\r"
                                 << "s"
                                 << "k"
                                 << "v";
        QTest::newRow("cr only, indented continuation") << "[s]\rk = one\r  two\r"
                                                        << "s"
                                                        << "k"
                                                        << "one\ntwo";
        QTest::newRow("double percent") << "[s]\nk = 50%%"
                                        << "s"
                                        << "k"
                                        << "50%";
        // A percent followed by neither another percent nor an opening bracket is ordinary text.
        QTest::newRow("lone percent kept") << "[s]\nk = 5% off"
                                           << "s"
                                           << "k"
                                           << "5% off";
        QTest::newRow("reference") << "[s]\nhost = example\nk = %(host)s:1"
                                   << "s"
                                   << "k"
                                   << "example:1";
        QTest::newRow("reference name case") << "[s]\nhost = h\nk = %(HOST)s"
                                             << "s"
                                             << "k"
                                             << "h";
        // Each escape collapses exactly once. p yields 5%, the trailing %% yields one more
        // percent, and the answer is 5%%; unescaping the joined result again would shrink it to
        // 5%.
        QTest::newRow("reference then escape") << "[s]\np = 5%%\nk = %(p)s%%"
                                               << "s"
                                               << "k"
                                               << "5%%";
        QTest::newRow("reference from DEFAULT") << "[DEFAULT]\nhost = d\n[s]\nk = %(host)s"
                                                << "s"
                                                << "k"
                                                << "d";
        // k is found in DEFAULT, but its reference is resolved from the section that was asked
        // for, so host gives "mine" and not "d".
        QTest::newRow("section beats DEFAULT in reference")
            << "[DEFAULT]\nhost = d\nk = %(host)s\n[s]\nhost = mine"
            << "s"
            << "k"
            << "mine";
        QTest::newRow("DEFAULT lends key") << "[DEFAULT]\nk = d\n[s]\n"
                                           << "s"
                                           << "k"
                                           << "d";
        // A reference that can't be resolved stays in the value as written; the lookup itself
        // still succeeds.
        QTest::newRow("missing reference kept") << "[s]\nk = %(nope)s"
                                                << "s"
                                                << "k"
                                                << "%(nope)s";
        QTest::newRow("unclosed reference kept") << "[s]\nk = %(x"
                                                 << "s"
                                                 << "k"
                                                 << "%(x";
        // k is already being expanded when its own reference turns up, so that reference stays as
        // text. The single pair of angle brackets shows that it wasn't expanded even once more.
        QTest::newRow("self reference ends") << "[s]\nk = <%(k)s>"
                                             << "s"
                                             << "k"
                                             << "<%(k)s>";
        // a leads to b, whose value refers back to a. That second visit is refused, which leaves
        // b's text as the answer.
        QTest::newRow("mutual reference ends") << "[s]\na = %(b)s\nb = %(a)s"
                                               << "s"
                                               << "a"
                                               << "%(a)s";
        QTest::newRow("chain within depth") << chain(5) << "s"
                                            << "k0"
                                            << "end";
        // Ten references are followed, from k1 to k10, and the one inside k10 is left as text.
        // Changing the depth limit changes this expected value.
        QTest::newRow("chain beyond depth") << chain(12) << "s"
                                            << "k0"
                                            << "%(k11)s";
        QTest::newRow("later key wins") << "[s]\nk = 1\nK = 2"
                                        << "s"
                                        << "k"
                                        << "2";
        // A second [s] header reopens the section rather than replacing it, so a survives; the
        // next row shows k being overwritten.
        QTest::newRow("repeated section keeps earlier keys") << "[s]\na = 1\nk = 1\n[t]\n[s]\nk = 2"
                                                             << "s"
                                                             << "a"
                                                             << "1";
        QTest::newRow("repeated section later key wins") << "[s]\na = 1\nk = 1\n[t]\n[s]\nk = 2"
                                                         << "s"
                                                         << "k"
                                                         << "2";
        QTest::newRow("key before any section") << "k = v\n[s]"
                                                << "s"
                                                << "k" << absent;
        QTest::newRow("line without separator") << "[s]\njunk\nk = v"
                                                << "s"
                                                << "junk" << absent;
        // Section names are compared with case, unlike keys.
        QTest::newRow("section name has case") << "[MAIN]\nk = v"
                                               << "main"
                                               << "k" << absent;
        QTest::newRow("missing section") << "[s]\nk = v"
                                         << "t"
                                         << "k" << absent;
        // Sections don't borrow from each other; DEFAULT is the one that lends its keys.
        QTest::newRow("key of other section") << "[s]\nk = v\n[t]"
                                              << "t"
                                              << "k" << absent;
    }
    void values() {
        QFETCH(QString, text);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // A missing key comes back as an empty optional. Turning it into the marker lets one
        // comparison serve both kinds of row, so no row may use the marker's text as a real value.
        const auto v = IniFile::parse(text).value(section, key);
        QCOMPARE(v.value_or(absent), expected);
    }

    void sections_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << "" << QStringList{};
        // A repeated section is listed once, at the place where it first appeared, and the list
        // isn't sorted.
        QTest::newRow("order of appearance") << "[b]\n[a]\n[b]\n" << QStringList{"b", "a"};
        QTest::newRow("DEFAULT not listed")
            << "[DEFAULT]\n[main_section]" << QStringList{"main_section"};
        QTest::newRow("lower-case default is a section") << "[default]" << QStringList{"default"};
        // Empty brackets open no section, while a name may contain spaces.
        QTest::newRow("empty brackets") << "[]\n[x y]" << QStringList{"x y"};
        QTest::newRow("comment header") << "#[a]\n[b]" << QStringList{"b"};
    }
    void sections() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        const IniFile ini = IniFile::parse(text);
        QCOMPARE(ini.sections(), expected);
        // Checked for each row, including the one whose text does have a [DEFAULT] header.
        QVERIFY(!ini.has_section(QStringLiteral("DEFAULT")));
    }

    // Keys that each refer many times to the next must not take exponential time.
    void fan_out_stays_bounded() {
        QString text = QStringLiteral("[s]\n");
        // k0 to k9 each hold 20 references to the next key, so full expansion would give 20^10,
        // about 10^13, characters. k10 is ten references away from k0, which the depth limit still
        // allows, so something besides depth has to stop the growth.
        for (int i = 0; i < 10; ++i)
            text += QStringLiteral("k%1 = %2\n")
                        .arg(i)
                        .arg(QStringLiteral("%(k%1)s").arg(i + 1).repeated(20));
        text += QStringLiteral("k10 = x\n");
        const auto v = IniFile::parse(text).value(QStringLiteral("s"), QStringLiteral("k0"));
        QVERIFY(v.has_value());
        // The exact text isn't fixed, just its order of size: four full levels of 20 would already
        // make 160000 characters.
        QVERIFY(v->size() < 100000);
    }

    void written_text_reads_back() {
        IniFile ini;
        ini.set(QStringLiteral("main_section"), QStringLiteral("SOCKET"), QStringLiteral("8888"));
        ini.set(QStringLiteral("main_section"), QStringLiteral("note"), QStringLiteral("a\nb"));
        ini.set(QStringLiteral("other"), QStringLiteral("k"), QStringLiteral("v"));
        // The key is stored in lower case, sections and keys keep the order they were set in, and
        // a blank line closes each section. The newline inside note is written with a tab after
        // it, because an unindented "b" would not be read back as a continuation.
        QCOMPARE(ini.to_text(), QStringLiteral("[main_section]\nsocket = 8888\nnote = a\n\tb\n\n"
                                               "[other]\nk = v\n\n"));
        const IniFile back = IniFile::parse(ini.to_text());
        // Parsing strips the tab again, and the blank line before [other] must not end up in the
        // value.
        QCOMPARE(back.value(QStringLiteral("main_section"), QStringLiteral("note")),
                 QStringLiteral("a\nb"));
        QCOMPARE(back.sections(), (QStringList{"main_section", "other"}));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_ini_file.moc"
