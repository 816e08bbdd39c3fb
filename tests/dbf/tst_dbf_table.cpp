/*
 * Tests dbf::Table against fixture files in the ZELMO_TEST_DATA dbf folder and against tables
 * built during the test. Most tests open a table with dbf::Table::open, sometimes passing an
 * encoding name, and read cells through text(record, field). Records count from 1 over the records
 * not marked deleted, and fields count from 0. Data-driven tests list their expected cells as
 * Cells rows, which must be registered as a metatype before they can serve as QTest data. Expected
 * failures are caught as dbf::Error, and the tests check that its message names the file and
 * contains a fragment of the reason.
 */
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include "dbf/dbf_table.h"

namespace {

// Builds a fixture path by pasting ZELMO_TEST_DATA before "/dbf/" at compile time, so that macro
// must expand to a string literal.
QString fixture(const QString& name) { return QStringLiteral(ZELMO_TEST_DATA "/dbf/") + name; }

// One expected cell: record counts from 1 among the shown records and field from 0, as
// text(record, field) takes them; for instance {1, 5, ...} is the sixth field of the first shown
// record.
struct Cell {
    int record;
    int field;
    QString text;
};
using Cells = QList<Cell>;

// Concatenates each field's one-letter type in table order, so the six fields of
// db3_memo_cp866.dbf give "CNNDLM"; a wrong field count or a misread descriptor shows up as a
// different string.
QString fieldTypes(const dbf::Table& table) {
    QString types;
    for (const dbf::Field& f : table.fields()) types += QLatin1Char(f.type);
    return types;
}

}  // namespace

// Registers Cells with the meta-type system; without it, QTest::addColumn<Cells> and QFETCH(Cells,
// ...) do not compile.
Q_DECLARE_METATYPE(Cells)

class TstDbfTable : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void readsEveryVersion_data();
    void readsEveryVersion();
    void showsValuesAsText_data();
    void showsValuesAsText();
    void hidesDeletedRecords();
    void refusesRecordsAndFieldsOutsideTheTable_data();
    void refusesRecordsAndFieldsOutsideTheTable();
    void choosesTheCodePage_data();
    void choosesTheCodePage();
    void refusesUnknownEncoding();
    void listsEncodingsAutoFirst();
    void refusesDamagedFiles_data();
    void refusesDamagedFiles();
    void refusesTablesTooLargeToShow();
    void reportsDamagedMemoWhenRead();
    void findsCompanionsWhateverTheirCase();
    void ignoresACpgThatNamesNoCodePage_data();
    void ignoresACpgThatNamesNoCodePage();
    void opensLargeTable();
};

// One row per file format with the expected type letters, shown record count and a few cells. C
// values keep their trailing padding, so expected texts add spaces up to the field width; memos
// keep their CRLF, and numbers use a comma as decimal separator.
void TstDbfTable::readsEveryVersion_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("types");
    QTest::addColumn<int>("records");
    QTest::addColumn<Cells>("cells");

    QTest::newRow("dBase III memo")
        << "db3_memo_cp866.dbf"
        << "CNNDLM" << 5
        << Cells{{1, 0, "Кабель ВВГнг 3х2,5" + QString(22, ' ')}, {1, 5, "Медь, ГОСТ 31996"}};
    QTest::newRow("dBase III") << "db3_cp1251.dbf"
                               << "CCN" << 4
                               << Cells{{1, 0, "Розетка «Этюд» белая" + QString(10, ' ')},
                                        {4, 2, "1234567,89"}};
    QTest::newRow("dBase IV memo") << "db4_memo_cp1251.dbf"
                                   << "CNDM" << 3
                                   << Cells{{1, 3, "Примечание dBase IV"},
                                            {2, 3, "Вторая\r\nстрока"},
                                            {2, 1, "-3,50"},
                                            {3, 2, ""}};
    QTest::newRow("dBase 5") << "db5_cp866.dbf"
                             << "CFL" << 3
                             << Cells{{1, 0, "Изолента ПВХ    "}, {1, 1, "0,1250"}, {2, 2, "F"}};
    QTest::newRow("dBase 7") << "db7_cp866.dbf"
                             << "CNDLMI+O@" << 4
                             << Cells{{1, 0, "Датчик дыма         "}, {1, 4, "Примечание dBase 7"}};
    QTest::newRow("FoxPro (python3-dbf)")
        << "fp_memo_cp866.dbf"
        << "CFMD" << 3 << Cells{{1, 1, "1,125"}, {3, 2, "Примечание\r\nв две строки"}};
    QTest::newRow("FoxPro 2") << "fp2_memo_cp866.dbf"
                              << "CNM" << 3
                              << Cells{{1, 2, "Примечание FoxPro 2"},
                                       {3, 0, "Шуруп                    "}};
    QTest::newRow("Visual FoxPro")
        << "vfp_types_cp1251.dbf"
        << "CIBYTMN" << 3 << Cells{{1, 0, "Прибор учёта        "}, {1, 5, "Текст примечания"}};
    // A table with fields but no records: recordCount is 0 and no cell is read, so only the header
    // parsing is checked.
    QTest::newRow("empty table") << "empty_table.dbf"
                                 << "CN" << 0 << Cells{};
    QTest::newRow("wide character field") << "wide_character.dbf"
                                          << "CN" << 1 << Cells{{1, 1, "9,5"}};
    QTest::newRow("field list ending with a line feed")
        << "lf_terminator.dbf"
        << "CN" << 1 << Cells{{1, 0, "Розетка     "}, {1, 1, "89,90"}};
    // V fields come back without the padding a C field keeps, and records 2 and 3 mix empty values
    // with filled ones in the same columns.
    QTest::newRow("Visual FoxPro varchar")
        << "vfp_varchar.dbf"
        << "VVN" << 3 << Cells{{1, 0, "Кабель ВВГ"}, {1, 1, "0123456789"},
                               {1, 2, "125,50"},     {2, 0, "Щит распределительны"},
                               {2, 1, ""},           {2, 2, ""},
                               {3, 0, ""},           {3, 1, "ab"},
                               {3, 2, "1,00"}};
}

// Type letters are compared before the count and the cells, so a misparsed field list fails first,
// with a readable diff of the letters.
void TstDbfTable::readsEveryVersion() {
    QFETCH(QString, file);
    QFETCH(QString, types);
    QFETCH(int, records);
    QFETCH(Cells, cells);
    const dbf::Table table = dbf::Table::open(fixture(file));
    QCOMPARE(fieldTypes(table), types);
    QCOMPARE(table.recordCount(), records);
    for (const Cell& cell : cells) QCOMPARE(table.text(cell.record, cell.field), cell.text);
}

// Text forms by type as text() gives them: dates as day.month.year, logicals as T or F, timestamps
// with seconds, numbers with a decimal comma, and blank or unset values as an empty string.
void TstDbfTable::showsValuesAsText_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<Cells>("cells");

    // Record 3 leaves date, logical and memo blank; record 2's memo keeps its CR, LF, tab and
    // backslash as they are, while the command-line tool escapes them.
    QTest::newRow("C N D L M") << "db3_memo_cp866.dbf"
                               << Cells{{1, 1, "125,50"},
                                        {1, 2, "100"},
                                        {1, 3, "05.03.2024"},
                                        {1, 4, "T"},
                                        {2, 4, "F"},
                                        {3, 1, "-12,75"},
                                        {3, 3, ""},
                                        {3, 4, ""},
                                        {3, 5, ""},
                                        {4, 1, ""},
                                        {4, 2, ""},
                                        {4, 3, "29.02.2000"},
                                        {2, 5, "Строка 1\r\nстрока 2\tтаб \\ слэш"},
                                        {4, 0, "Провод 'ПВС' 2х0,75\tтаб                 "}};
    // Visual FoxPro binary types: integers down to -2147483647, floating and datetime values;
    // record 3 leaves the datetime and memo empty rather than showing a zero date.
    QTest::newRow("Visual FoxPro I B Y T") << "vfp_types_cp1251.dbf"
                                           << Cells{{1, 1, "5"},
                                                    {1, 2, "1,25"},
                                                    {1, 3, "12,5"},
                                                    {1, 4, "05.03.2024 13:04:05"},
                                                    {1, 6, "12,50"},
                                                    {2, 1, "-2147483647"},
                                                    {2, 2, "-0,1"},
                                                    {2, 3, "-3,1416"},
                                                    {2, 4, "31.12.1999 23:59:59"},
                                                    {3, 2, "0,0000001"},
                                                    {3, 3, "0,0001"},
                                                    {3, 4, ""},
                                                    {3, 5, ""}};
    QTest::newRow("dBase 7 I + O @") << "db7_cp866.dbf"
                                     << Cells{{1, 5, "42"},
                                              {1, 6, "1"},
                                              {1, 7, "2,5"},
                                              {1, 8, "05.03.2024 13:04:05"},
                                              {2, 5, "-5"},
                                              {2, 6, "2"},
                                              {2, 7, "-0,125"},
                                              {2, 8, "05.03.2024 13:04:05"},
                                              {3, 5, "0"},
                                              {3, 7, "0"},
                                              {3, 8, ""},
                                              {3, 3, ""},
                                              {2, 3, "F"},
                                              {1, 2, "05.03.2024"},
                                              {4, 8, "01.01.1900 00:00:00"}};
    // The expected texts assume each stored time is rounded to the nearest second rather than
    // truncated.
    QTest::newRow("timestamps rounded to the nearest second")
        << "vfp_stamps.dbf"
        << Cells{{1, 0, "05.03.2024 13:04:05"},
                 {2, 0, "05.03.2024 13:04:06"},
                 {3, 0, "01.01.2024 00:00:00"},
                 {4, 0, "29.02.2024 00:00:00"}};
    // A date field wider than 8 bytes still reads as a date, and a blank one as empty text.
    QTest::newRow("date in a field wider than 8 bytes")
        << "wide_date.dbf" << Cells{{1, 1, "01.01.2018"}, {2, 1, ""}};
    // Numbers surrounded by NUL padding still read as their value; record 2's first field is
    // expected empty.
    QTest::newRow("numbers padded with NUL bytes")
        << "nul_numbers.dbf" << Cells{{1, 0, "113"}, {1, 1, "12,50"}, {2, 0, ""}, {2, 1, "7,25"}};
    QTest::newRow("F and L letters")
        << "db5_cp866.dbf" << Cells{{1, 2, "T"}, {2, 1, "12"}, {3, 1, ""}, {3, 2, ""}};
    // Fields of a type the reader does not know read as empty text, while the known C field beside
    // them still shows; the open itself does not fail.
    QTest::newRow("unknown types are empty")
        << "unknown_types.dbf"
        << Cells{{1, 0, "Видно     "}, {1, 1, ""}, {1, 2, ""}, {1, 3, ""}, {1, 4, ""}};
    // The memo of record 5 spans several memo blocks. The expected text is the sentence repeated
    // 12 times with the last trailing space trimmed, so the reader must join the blocks and stop
    // at the memo's end, adding no block padding.
    QTest::newRow("long memo over several blocks")
        << "db3_memo_cp866.dbf"
        << Cells{{5, 5,
                  QStringLiteral("Длинное примечание, которое не помещается в один блок "
                                 "файла примечаний. ")
                      .repeated(12)
                      .trimmed()}};
}

void TstDbfTable::showsValuesAsText() {
    QFETCH(QString, file);
    QFETCH(Cells, cells);
    // No encoding is passed, so each fixture is read with the automatic choice.
    const dbf::Table table = dbf::Table::open(fixture(file));
    for (const Cell& cell : cells) {
        QCOMPARE(table.text(cell.record, cell.field), cell.text);
    }
}

void TstDbfTable::hidesDeletedRecords() {
    // Records 3 and 6 of the file are deleted: the shown ones are numbered 1 to 5.
    const dbf::Table table = dbf::Table::open(fixture("db3_memo_cp866.dbf"));
    QCOMPARE(table.recordCount(), 5);
    QStringList names;
    // Shown record 3 is file record 4, because deleted file record 3 is skipped; trimming drops
    // the C-field padding.
    for (int r = 1; r <= table.recordCount(); ++r) names << table.text(r, 0).trimmed();
    QCOMPARE(names, (QStringList{"Кабель ВВГнг 3х2,5", "Щит ЩРн-12", "Автомат ВА47-29",
                                 "Провод 'ПВС' 2х0,75\tтаб", "Последняя"}));
}

// db3_memo_cp866.dbf has 5 shown records and 6 fields, so valid arguments are records 1 to 5 and
// fields 0 to 5; each row steps one past an end or below zero.
void TstDbfTable::refusesRecordsAndFieldsOutsideTheTable_data() {
    QTest::addColumn<int>("record");
    QTest::addColumn<int>("field");
    QTest::newRow("record 0") << 0 << 0;
    QTest::newRow("record past the last") << 6 << 0;
    QTest::newRow("negative record") << -1 << 0;
    QTest::newRow("field -1") << 1 << -1;
    QTest::newRow("field past the last") << 1 << 6;
}

void TstDbfTable::refusesRecordsAndFieldsOutsideTheTable() {
    QFETCH(int, record);
    QFETCH(int, field);
    const dbf::Table table = dbf::Table::open(fixture("db3_memo_cp866.dbf"));
    // text() must throw dbf::Error for these arguments; reaching QFAIL means it returned a value
    // instead.
    try {
        table.text(record, field);
        QFAIL("no error");
    } catch (const dbf::Error& e) {
        // The message must name the table file and contain the fragment the reader uses for a
        // record or field that is not there.
        QVERIFY2(e.message().contains("db3_memo_cp866.dbf"), qPrintable(e.message()));
        QVERIFY2(e.message().contains("нет "), qPrintable(e.message()));
    }
}

// asked is the name given to open, where empty and the auto name both mean an automatic choice;
// used is what encoding() reports, and detected says whether the choice came from guessing the
// content rather than a declaration or the user.
void TstDbfTable::choosesTheCodePage_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("used");
    QTest::addColumn<bool>("detected");
    QTest::addColumn<QString>("firstName");

    QTest::newRow("driver byte cp866") << "db3_memo_cp866.dbf"
                                       << ""
                                       << "cp866" << false << "Кабель ВВГнг 3х2,5";
    QTest::newRow("driver byte cp1251") << "db3_cp1251.dbf"
                                        << "авто"
                                        << "cp1251" << false << "Розетка «Этюд» белая";
    QTest::newRow("dBase 7 driver name") << "db7_cp866.dbf"
                                         << ""
                                         << "cp866" << false << "Датчик дыма";
    QTest::newRow("undeclared cp866") << "undeclared_cp866.dbf"
                                      << ""
                                      << "cp866" << true << "Светильник потолочный светодиодный";
    QTest::newRow("undeclared cp1251") << "undeclared_cp1251.dbf"
                                       << ""
                                       << "cp1251" << true << "Светильник потолочный светодиодный";
    QTest::newRow("undeclared, Russian only in the last field") << "undeclared_last_field.dbf"
                                                                << ""
                                                                << "cp1251" << true << "A-100";
    QTest::newRow("undeclared UTF-8") << "undeclared_utf8.dbf"
                                      << ""
                                      << "utf-8" << true << "Номер щита";
    QTest::newRow("declared GBK") << "declared_gbk.dbf"
                                  << ""
                                  << "cp936" << false << "电缆 VVG";
    // The code page comes from the .cpg file of the same base name beside the table.
    QTest::newRow(".cpg beside") << "cpg_cp1252.dbf"
                                 << ""
                                 << "cp1252" << false << "Müller Straße";
    // A user-given encoding overrides detection and reports detected as false; the expected first
    // name is what these cp1251 bytes give when read as cp866.
    QTest::newRow("user override") << "undeclared_cp1251.dbf"
                                   << "cp866"
                                   << "cp866" << false << "╤тхЄшы№эшъ яюЄюыюўэ√щ ётхЄюфшюфэ√щ";
    // An alias is accepted and reported under the canonical name cp1251, and it wins over the
    // cp866 the driver byte declares.
    QTest::newRow("override by alias")
        << "db3_memo_cp866.dbf"
        << "windows-1251"
        << "cp1251" << false << QStringLiteral("Љ\u00A0ЎҐ«м ‚‚ѓ­Ј 3е2,5");
}

void TstDbfTable::choosesTheCodePage() {
    QFETCH(QString, file);
    QFETCH(QString, asked);
    QFETCH(QString, used);
    QFETCH(bool, detected);
    QFETCH(QString, firstName);
    // The second argument of open is the asked encoding.
    const dbf::Table table = dbf::Table::open(fixture(file), asked);
    QCOMPARE(table.encoding(), used);
    QCOMPARE(table.encodingDetected(), detected);
    QCOMPARE(table.text(1, 0).trimmed(), firstName);
}

// An unknown encoding name fails at open, not at the first read, and the message repeats the name
// given.
void TstDbfTable::refusesUnknownEncoding() {
    try {
        dbf::Table::open(fixture("db3_cp1251.dbf"), "ebcdic");
        QFAIL("no error");
    } catch (const dbf::Error& e) {
        QVERIFY2(e.message().contains("ebcdic"), qPrintable(e.message()));
    }
}

// encodingNames lists the automatic choice first, then the names open accepts.
void TstDbfTable::listsEncodingsAutoFirst() {
    const QStringList names = dbf::encodingNames();
    QCOMPARE(names.value(0), QStringLiteral("авто"));
    QVERIFY(names.contains("cp866") && names.contains("cp1251"));
    // Every listed name opens a table.
    for (const QString& name : names) {
        // db3_cp1251.dbf has 4 records; opening with any listed name must succeed and leave that
        // count unchanged.
        QCOMPARE(dbf::Table::open(fixture("db3_cp1251.dbf"), name).recordCount(), 4);
    }
}

// Each row pairs a file that open refuses with a fragment of the reason. A truncated file and an
// impossible record count both report truncation, and a text file is refused like a foreign
// version byte.
void TstDbfTable::refusesDamagedFiles_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("truncated") << "bad_truncated.dbf"
                               << "обрезан";
    QTest::newRow("foreign version") << "bad_version.dbf"
                                     << "не таблица";
    QTest::newRow("header longer than file") << "bad_header_length.dbf"
                                             << "длина заголовка";
    QTest::newRow("header shorter than fields") << "bad_short_header.dbf"
                                                << "описание полей";
    QTest::newRow("record length") << "bad_record_length.dbf"
                                   << "длин полей";
    QTest::newRow("no end of fields") << "bad_no_terminator.dbf"
                                      << "описание полей";
    QTest::newRow("huge record count") << "bad_huge_count.dbf"
                                       << "обрезан";
    QTest::newRow("empty file") << "bad_empty.dbf"
                                << "короткий";
    QTest::newRow("text file") << "bad_text.dbf"
                               << "не таблица";
    QTest::newRow("no fields") << "bad_no_fields.dbf"
                               << "нет ни одного поля";
    QTest::newRow("missing memo") << "bad_missing_memo.dbf"
                                  << "файл примечаний";
    QTest::newRow("missing file") << "no_such_file.dbf"
                                  << "не найден";
    // fuzz_seeds is a directory in the fixture folder: open must refuse a path that exists but is
    // not a regular file.
    QTest::newRow("folder") << "fuzz_seeds"
                            << "не является файлом";
    // A declared code page that no codec knows makes the open fail, while a .cpg that names no
    // code page at all is ignored (see ignoresACpgThatNamesNoCodePage).
    QTest::newRow("declared code page nobody knows")
        << "cpg_unknown.dbf"
        << "кодировка cp99999, а она не поддерживается";
}

// Each refused file must throw at open; the message must contain both the file name and the row's
// reason.
void TstDbfTable::refusesDamagedFiles() {
    QFETCH(QString, file);
    QFETCH(QString, reason);
    try {
        dbf::Table::open(fixture(file));
        QFAIL("no error");
    } catch (const dbf::Error& e) {
        QVERIFY2(e.message().contains(file), qPrintable(e.message()));
        QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
    }
}

void TstDbfTable::refusesTablesTooLargeToShow() {
    // Ten million and one records of one byte: a field of length 0 and the deletion mark.
    constexpr int kRecords = 10'000'001;
    QTemporaryDir dir;
    const QString path = dir.filePath("degenerate.dbf");
    // 65-byte header: the 32-byte table header, one 32-byte field descriptor and the 0x0D
    // end-of-fields byte at offset 64.
    QByteArray header(32 + 32 + 1, '\0');
    // Version byte 0x03, a dBase table without memo.
    header[0] = 0x03;
    // Record count at offset 4, header length at 8 and record length at 10, all little-endian; a
    // record length of 1 holds only the deletion mark.
    qToLittleEndian<quint32>(kRecords, header.data() + 4);
    qToLittleEndian<quint16>(quint16(header.size()), header.data() + 8);
    qToLittleEndian<quint16>(1, header.data() + 10);
    // Field name at the descriptor's start and type C at descriptor offset 11; the length byte at
    // offset 16 stays 0.
    memcpy(header.data() + 32, "EMPTY", 5);
    header[32 + 11] = 'C';
    header[64] = 0x0D;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(header);
    // One space per record makes the file exactly as long as the header promises, so nothing is
    // truncated and only the record count itself can be refused.
    file.write(QByteArray(kRecords, ' '));
    file.close();
    try {
        dbf::Table::open(path);
        QFAIL("no error");
    } catch (const dbf::Error& e) {
        QVERIFY2(e.message().contains("degenerate.dbf"), qPrintable(e.message()));
        // The message must give the count written in the header, 10000001.
        QVERIFY2(e.message().contains("10000001 записей"), qPrintable(e.message()));
    }
}

// Opening succeeds although record 2's memo pointer is bad: the damage shows only when that cell
// is read, and other cells of the same record and of other records still read.
void TstDbfTable::reportsDamagedMemoWhenRead() {
    const dbf::Table table = dbf::Table::open(fixture("bad_memo_pointer.dbf"));
    QCOMPARE(table.text(1, 1), QStringLiteral("ok"));
    QCOMPARE(table.text(2, 0), QStringLiteral("far     "));
    try {
        table.text(2, 1);
        QFAIL("no error");
    } catch (const dbf::Error& e) {
        // The message names the .dbt memo file and contains 999.
        QVERIFY2(e.message().contains("bad_memo_pointer.dbt"), qPrintable(e.message()));
        QVERIFY2(e.message().contains("999"), qPrintable(e.message()));
    }
}

// Companion lookup ignores case: PRICE.DBF finds Price.Fpt for its memos and west.dbf finds
// WEST.CPG for its code page; names matched exactly would find neither on a case-sensitive file
// system.
void TstDbfTable::findsCompanionsWhateverTheirCase() {
    QTemporaryDir dir;
    QVERIFY(QFile::copy(fixture("fp_memo_cp866.dbf"), dir.filePath("PRICE.DBF")));
    QVERIFY(QFile::copy(fixture("fp_memo_cp866.fpt"), dir.filePath("Price.Fpt")));
    QVERIFY(QFile::copy(fixture("cpg_cp1252.dbf"), dir.filePath("west.dbf")));
    QVERIFY(QFile::copy(fixture("cpg_cp1252.cpg"), dir.filePath("WEST.CPG")));
    QCOMPARE(dbf::Table::open(dir.filePath("PRICE.DBF")).text(3, 2),
             QStringLiteral("Примечание\r\nв две строки"));
    QCOMPARE(dbf::Table::open(dir.filePath("west.dbf")).encoding(), QStringLiteral("cp1252"));
}

// cpg is the content written to price.cpg beside the table, encoding is what the table must end up
// with, and ignored says the .cpg was passed over and the encoding was detected instead.
void TstDbfTable::ignoresACpgThatNamesNoCodePage_data() {
    QTest::addColumn<QByteArray>("cpg");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<bool>("ignored");
    QTest::newRow("a web page saved as the .cpg")
        << QByteArray(
               "<!DOCTYPE html>\r\n<html><head><title>404 Not Found</title></head>\r\n"
               "<body><h1>Not Found</h1></body></html>\r\n")
        << "cp1251" << true;
    QTest::newRow("a short tag") << QByteArray("<html>") << "cp1251" << true;
    // Raw bytes that are not text at all.
    QTest::newRow("binary bytes") << QByteArray("\x1f\x8b\x08\x00", 4) << "cp1251" << true;
    // A code page name followed by CRLF is accepted; the line ending does not stop it matching.
    QTest::newRow("a code page name") << QByteArray("cp866\r\n") << "cp866" << false;
    // "ANSI 1251" also counts as naming a code page, so cp1251 is taken as declared, not detected.
    QTest::newRow("ANSI 1251") << QByteArray("ANSI 1251") << "cp1251" << false;
}

void TstDbfTable::ignoresACpgThatNamesNoCodePage() {
    QFETCH(QByteArray, cpg);
    QFETCH(QString, encoding);
    QFETCH(bool, ignored);
    // A supplier's table without a language driver, and its .cpg downloaded from a link
    // that answered with a web page.
    QTemporaryDir dir;
    QVERIFY(QFile::copy(fixture("undeclared_cp1251.dbf"), dir.filePath("price.dbf")));
    QFile file(dir.filePath("price.cpg"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(cpg);
    file.close();
    // No encoding is passed, so the choice rests on the .cpg and, when it is passed over, on
    // detection.
    const dbf::Table table = dbf::Table::open(dir.filePath("price.dbf"));
    QCOMPARE(table.encoding(), encoding);
    QCOMPARE(table.encodingDetected(), ignored);
    // When the .cpg is ignored the detected cp1251 must read the name correctly, and encodingNote
    // must name the file and say it was not taken into account; when the .cpg is used, the note
    // stays empty.
    if (ignored) {
        QCOMPARE(table.text(1, 0).trimmed(), QStringLiteral("Светильник потолочный светодиодный"));
        QVERIFY2(table.encodingNote().contains("«price.cpg»") &&
                     table.encodingNote().contains("не учтён"),
                 qPrintable(table.encodingNote()));
    } else {
        QCOMPARE(table.encodingNote(), QString());
    }
}

void TstDbfTable::opensLargeTable() {
    // Every tenth record of the generated table is deleted.
    QTemporaryDir dir;
    const QString path = dir.filePath("big.dbf");
    // Builds the table with the fixture script, asking for 100000 records; this needs
    // /usr/bin/python3 and a zero exit status.
    const int status =
        QProcess::execute("/usr/bin/python3", {fixture("make_fixtures.py"), "big", path, "100000"});
    QCOMPARE(status, 0);
    const dbf::Table table = dbf::Table::open(path);
    // 100000 records less the 10000 deleted ones leave 90000.
    QCOMPARE(table.recordCount(), 90000);
    QCOMPARE(table.text(1, 0).trimmed(), QStringLiteral("Позиция 1"));
    QCOMPARE(table.text(9, 0).trimmed(), QStringLiteral("Позиция 9"));
    // File record 10 is deleted, so shown record 10 is file record 11.
    QCOMPARE(table.text(10, 0).trimmed(), QStringLiteral("Позиция 11"));
    // File record 100000 is deleted, so the last shown record is file record 99999.
    QCOMPARE(table.text(90000, 0).trimmed(), QStringLiteral("Позиция 99999"));
    QCOMPARE(table.text(90000, 1), QStringLiteral("99999,99"));
}

// Test entry point that needs no GUI application object.
QTEST_GUILESS_MAIN(TstDbfTable)
#include "tst_dbf_table.moc"
