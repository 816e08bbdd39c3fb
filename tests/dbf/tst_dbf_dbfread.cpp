// Our reader against Debian's python3-dbfread on the same fixtures, record by record.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include "dbf/dbf_table.h"

namespace {

// Fixtures are read from the dbf folder under the data path compiled in as ZELMO_TEST_DATA.
QString fixture(const QString& name) { return QStringLiteral(ZELMO_TEST_DATA "/dbf/") + name; }

QJsonObject readByDbfread(const QString& file, const QString& encoding) {
    QProcess python;
    // The ZELMO_DBFREAD_DUMP script is given the file and the encoding our reader settled on, so
    // both sides decode with the same code page.
    python.start("/usr/bin/python3", {ZELMO_DBFREAD_DUMP, file, encoding});
    // Waits up to 60 seconds. On a timeout or a non-zero exit, dbfread's error output is logged
    // and an empty object is returned, which fails the test with "dbfread failed".
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning().noquote() << python.readAllStandardError();
        return {};
    }
    // The shape read below: fields, an array of [name, type] pairs, and records, an array of value
    // arrays in field order.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// dbfread gives numbers as Python floats: compare the values, not the spelling.
bool sameNumber(const QString& ours, const QString& theirs) {
    // An empty value matches only an empty one.
    if (ours.isEmpty() || theirs.isEmpty()) return ours == theirs;
    bool okOurs = false;
    bool okTheirs = false;
    // Our text may carry a decimal comma. The tolerance is relative above 1 and absolute below it:
    // for b = 2000, a and b may differ by 2e-6.
    const double a = QString(ours).replace(',', '.').toDouble(&okOurs);
    const double b = theirs.toDouble(&okTheirs);
    return okOurs && okTheirs && qAbs(a - b) <= 1e-9 * qMax(1.0, qAbs(b));
}

// Only our side loses trailing blanks, and only blanks; leading ones still count.
QString withoutTrailingBlanks(QString text) {
    while (text.endsWith(QLatin1Char(' '))) text.chop(1);
    return text;
}

}  // namespace

class TstDbfDbfread : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void readsAsDbfreadDoes_data();
    void readsAsDbfreadDoes();
};

void TstDbfDbfread::readsAsDbfreadDoes_data() {
    QTest::addColumn<QString>("file");
    // dbfread reads neither dBase 7 headers nor unknown field types, so those two
    // fixtures are checked against known values in tst_dbf_table only.
    for (const char* name :
         {"db3_memo_cp866.dbf", "db3_cp1251.dbf", "fp_memo_cp866.dbf", "vfp_types_cp1251.dbf",
          "undeclared_cp866.dbf", "undeclared_cp1251.dbf", "cpg_cp1252.dbf", "empty_table.dbf",
          "db4_memo_cp1251.dbf", "db5_cp866.dbf", "fp2_memo_cp866.dbf", "wide_character.dbf",
          "undeclared_last_field.dbf", "vfp_stamps.dbf", "wide_date.dbf", "lf_terminator.dbf",
          "declared_gbk.dbf"}) {
        QTest::newRow(name) << QString::fromLatin1(name);
    }
}

void TstDbfDbfread::readsAsDbfreadDoes() {
    QFETCH(QString, file);
    const dbf::Table table = dbf::Table::open(fixture(file));
    const QJsonObject theirs = readByDbfread(fixture(file), table.encoding());
    QVERIFY2(!theirs.isEmpty(), "dbfread failed");

    const QJsonArray fields = theirs["fields"].toArray();
    QCOMPARE(table.fields().size(), fields.size());
    for (int f = 0; f < fields.size(); ++f) {
        QCOMPARE(table.fields()[f].name, fields[f].toArray()[0].toString());
        QCOMPARE(QString(QLatin1Char(table.fields()[f].type)), fields[f].toArray()[1].toString());
    }
    const QJsonArray records = theirs["records"].toArray();
    QCOMPARE(table.recordCount(), records.size());
    for (int r = 0; r < records.size(); ++r) {
        const QJsonArray values = records[r].toArray();
        for (int f = 0; f < fields.size(); ++f) {
            // Records are 1-based in text and textUtf8, hence r + 1.
            const QString ours = table.text(r + 1, f);
            // The bulk load's UTF-8 path gives the same text.
            QCOMPARE(table.textUtf8(r + 1, f), ours.toUtf8());
            const QString expected = values[f].toString();
            const char type = table.fields()[f].type;
            // Numeric types NFBYIO+ compare by value, character fields after stripping our
            // trailing blanks, and every other type as exact text.
            const bool same = QByteArray("NFBYIO+").contains(type) ? sameNumber(ours, expected)
                              : type == 'C' ? withoutTrailingBlanks(ours) == expected
                                            : ours == expected;
            QVERIFY2(same,
                     qPrintable(QStringLiteral("запись %1, поле %2: у нас «%3», у dbfread «%4»")
                                    .arg(r + 1)
                                    .arg(table.fields()[f].name, ours, expected)));
        }
    }
}

QTEST_GUILESS_MAIN(TstDbfDbfread)
#include "tst_dbf_dbfread.moc"
