/*
 * Runs the zelmo-dbf program from ZELMO_BIN_DIR as a child process and checks its exit code,
 * standard output and standard error. Output is a header line of field names after a № column,
 * then one tab-separated line per shown record, each ending in a line feed. The chosen encoding
 * and per-cell problems go to standard error. Exit status 0 covers tables with unreadable cells, 1
 * an input that cannot be opened and 2 a bad command line.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Fixture path built like the table tests build it; ZELMO_TEST_DATA must be a string literal.
QString fixture(const QString& name) { return QStringLiteral(ZELMO_TEST_DATA "/dbf/") + name; }

// Outcome of one run: status is the exit code, or -1 when the process did not exit normally, and
// out and err are the streams decoded as UTF-8.
struct Run {
    int status;
    QString out;
    QString err;
};

// Starts zelmo-dbf with args, waits up to 60 seconds, then reads both streams whole; mapping a
// crash to -1 keeps it apart from the codes the tool returns.
Run runTool(const QStringList& args) {
    QProcess tool;
    tool.start(QStringLiteral(ZELMO_BIN_DIR "/zelmo-dbf"), args);
    tool.waitForFinished(60000);
    return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            QString::fromUtf8(tool.readAllStandardOutput()),
            QString::fromUtf8(tool.readAllStandardError())};
}

}  // namespace

class TstDbfTool : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void printsFieldsThenRecords();
    void honoursTheEncodingOption();
    void readsUtf16TextAsAsked();
    void marksUnreadableCellsAndGoesOn();
    void failsOnBadInput_data();
    void failsOnBadInput();
};

void TstDbfTool::printsFieldsThenRecords() {
    const Run run = runTool({fixture("db3_memo_cp866.dbf")});
    QCOMPARE(run.status, 0);
    const QStringList lines = run.out.split('\n');
    // The header line carries a № column that numbers shown records from 1.
    QCOMPARE(lines.size(), 7);  // names, five records, and the empty rest after the last \n
    QCOMPARE(lines[0], QStringLiteral("№\tNAME\tPRICE\tQTY\tARRIVED\tINSTOCK\tNOTE"));
    QCOMPARE(lines[1].split('\t'),
             (QStringList{"1", "Кабель ВВГнг 3х2,5" + QString(22, ' '), "125,50", "100",
                          "05.03.2024", "T", "Медь, ГОСТ 31996"}));
    // A tab, a line break and a backslash inside a value are escaped.
    QVERIFY(lines[2].endsWith("\tСтрока 1\\r\\nстрока 2\\tтаб \\\\ слэш"));
    QVERIFY(lines[4].startsWith("4\tПровод 'ПВС' 2х0,75\\tтаб"));
    QVERIFY(lines[5].startsWith("5\tПоследняя"));
    QVERIFY(lines[6].isEmpty());
    // The chosen encoding is reported on standard error, kept out of the table on standard output.
    QVERIFY(run.err.contains("cp866"));
}

// With --encoding cp866 the cp1251 bytes come out as cp866 reads them; without the option,
// detection reads them correctly.
void TstDbfTool::honoursTheEncodingOption() {
    const Run run = runTool({fixture("undeclared_cp1251.dbf"), "--encoding", "cp866"});
    QCOMPARE(run.status, 0);
    QVERIFY(run.out.contains("╤тхЄшы№эшъ"));
    QVERIFY(runTool({fixture("undeclared_cp1251.dbf")}).out.contains("Светильник"));
}

// A price list in UTF-16 without a byte-order mark, as some accounting programs export it.
void TstDbfTool::readsUtf16TextAsAsked() {
    QTemporaryDir dir;
    const QString path = dir.filePath("price.csv");
    QVERIFY(QProcess::execute("/usr/bin/python3",
                              {"-c",
                               "import sys; open(sys.argv[1], 'wb').write("
                               "'Кабель ВВГнг;1577,6\\r\\nЩит;300\\r\\n'.encode('utf-16-be'))",
                               path}) == 0);
    // Three runs: the generic utf-16, the explicit utf-16be and no option at all. Each must report
    // utf-16be, so the generic name and automatic choice both settle on big-endian for this
    // unmarked file.
    for (const QStringList& options : {QStringList{"--encoding", "utf-16"},
                                       QStringList{"--encoding", "utf-16be"}, QStringList{}}) {
        const Run run = runTool(QStringList{path} + options);
        QCOMPARE(run.status, 0);
        // Semicolon-separated values come out tab-separated after the record number.
        QVERIFY2(run.out.contains("1\tКабель ВВГнг\t1577,6\n"), qPrintable(run.out));
        QVERIFY2(run.err.contains("кодировка utf-16be"), qPrintable(run.err));
    }
}

void TstDbfTool::marksUnreadableCellsAndGoesOn() {
    // Record 2's memo points past the end of the memo file; record 1 and the rest print.
    const Run run = runTool({fixture("bad_memo_pointer.dbf")});
    // An unreadable cell does not fail the run: exit status stays 0.
    QCOMPARE(run.status, 0);
    const QStringList lines = run.out.split('\n');
    // Header, two records and the empty rest after the last line feed.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[1], QStringLiteral("1\tgood    \tok"));
    QCOMPARE(lines[2], QStringLiteral("2\tfar     \t⚠ не читается"));
    // Standard error names the record and column of the unreadable cell with the bad pointer, and
    // gives a count of unreadable cells.
    QVERIFY2(run.err.contains("запись 2, столбец 2") && run.err.contains("999"),
             qPrintable(run.err));
    QVERIFY2(run.err.contains("не прочитано ячеек: 1"), qPrintable(run.err));
}

// Exit status 1 for a table, file or encoding that cannot be used, 2 for a command line with no
// file or an unknown option, where the usage text goes to standard error.
void TstDbfTool::failsOnBadInput_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("damaged file") << QStringList{fixture("bad_truncated.dbf")} << 1 << "обрезан";
    QTest::newRow("missing file") << QStringList{fixture("nothing.dbf")} << 1 << "не найден";
    QTest::newRow("unknown encoding") << QStringList{fixture("db3_cp1251.dbf"), "--encoding", "x"}
                                      << 1 << "Неизвестная кодировка";
    QTest::newRow("no file") << QStringList{} << 2 << "Использование";
    QTest::newRow("unknown option")
        << QStringList{fixture("db3_cp1251.dbf"), "--wat"} << 2 << "Использование";
}

void TstDbfTool::failsOnBadInput() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    const Run run = runTool(args);
    QCOMPARE(run.status, status);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // On failure nothing reaches standard output, not even the header line.
    QVERIFY(run.out.isEmpty());
}

QTEST_GUILESS_MAIN(TstDbfTool)
#include "tst_dbf_tool.moc"
