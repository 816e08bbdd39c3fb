// .xls books read by our own reader: BIFF8 written by python3-xlwt and LibreOffice,
// BIFF7 and BIFF8 by Gnumeric (in the code page of its locale), BIFF2-4 sheets built
// here from the record layout, compared with python3-xlrd where it reads them too;
// encrypted, damaged and hostile books refused with a sentence naming the file.
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "books.h"
#include "sources/table_source.h"
#include "sources/xls_table.h"

namespace {

QStringList row(const sources::TableSource& table, int record) {
    QStringList cells;
    for (int c = 0; c < table.columnCount(); ++c) {
        try {
            cells << table.text(record, c);
        } catch (const sources::Error&) {
            cells << "<не читается>";
        }
    }
    return cells;
}

QStringList rows(const sources::TableSource& table) {
    QStringList out;
    for (int r = 1; r <= table.recordCount(); ++r) out << row(table, r).join('|');
    return out;
}

// Building BIFF records by hand, little-endian as the format has them.
QByteArray u8(int v) { return QByteArray(1, char(v)); }
QByteArray u16(int v) { return u8(v & 0xFF) + u8((v >> 8) & 0xFF); }
QByteArray u32(quint32 v) { return u16(int(v & 0xFFFF)) + u16(int(v >> 16)); }
QByteArray f64(double v) {
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    return u32(quint32(bits)) + u32(quint32(bits >> 32));
}
QByteArray record(int id, const QByteArray& data) { return u16(id) + u16(int(data.size())) + data; }

// A sheet of Excel 2.1, 3.0 or 4.0 as those versions wrote it: a bare record stream.
// Texts are in codePage (cp1251 or Mac Cyrillic bytes given as they stand; 0 writes no
// CODEPAGE record).
QByteArray handSheet(int version, int codePage, const QByteArray& name, bool encrypted = false,
                     bool stringResult = true) {
    const int bofId = version == 2 ? 0x0009 : version == 3 ? 0x0209 : 0x0409;
    QByteArray s = record(bofId, u16(0) + u16(0x0010));
    if (encrypted) s += record(0x002F, u16(0) + QByteArray(4, 'x'));
    if (codePage != 0) s += record(0x0042, u16(codePage));
    // The formats, numbered by order: 0 General, 1 a date, 2 elapsed hours.
    for (const char* code : {"General", "DD.MM.YYYY", "[h]:mm:ss"}) {
        const QByteArray text = QByteArray(code);
        s += version == 4 ? record(0x041E, u16(0) + u8(int(text.size())) + text)
                          : record(0x001E, u8(int(text.size())) + text);
    }
    // Cell addresses, and the format of the cell: BIFF2 in its attributes, later versions
    // through an XF record (XF n has format n here).
    if (version > 2) {
        for (int format = 0; format < 3; ++format)
            s += record(version == 3 ? 0x0243 : 0x0443, u8(0) + u8(format) + QByteArray(10, 0));
    }
    const auto at = [&](int r, int c, int format) {
        return u16(r) + u16(c) + (version == 2 ? u8(0) + u8(format) + u8(0) : u16(format));
    };
    const int numberId = version == 2 ? 0x0003 : 0x0203;
    const int labelId = version == 2 ? 0x0004 : 0x0204;
    const int boolErrId = version == 2 ? 0x0005 : 0x0205;
    const int formulaId = version == 2 ? 0x0006 : version == 3 ? 0x0206 : 0x0406;
    const auto label = [&](const QByteArray& text) {
        return version == 2 ? u8(int(text.size())) + text : u16(int(text.size())) + text;
    };
    // row 1: a name, a price, a whole number (INTEGER in BIFF2, RK later)
    s += record(labelId, at(0, 0, 0) + label(name));
    s += record(numberId, at(0, 1, 0) + f64(1577.6));
    s += version == 2 ? record(0x0002, at(0, 2, 0) + u16(12))
                      : record(0x027E, at(0, 2, 0) + u32((12u << 2) | 2));
    // row 2: a date and elapsed hours by format, a boolean and an error
    s += record(numberId, at(1, 0, 1) + f64(45351));
    s += record(numberId, at(1, 1, 2) + f64(10.625));
    s += record(boolErrId, at(1, 2, 0) + u8(1) + u8(0));
    s += record(boolErrId, at(1, 3, 0) + u8(0x2A) + u8(1));
    // row 3: formulas with cached results, a number and a text in a STRING record after
    const QByteArray tokens =
        version == 2 ? u8(0) + u8(1) + u8(0x1E) : u16(0) + u32(0) + u16(1) + u8(0x1E);
    s += record(formulaId, at(2, 0, 0) + f64(18931.2) + tokens);
    s += record(formulaId, at(2, 1, 0) + u8(0) + QByteArray(5, 0) + u16(0xFFFF) + tokens);
    if (stringResult) {
        const QByteArray text("\xE8\xF2\xEE\xE3\xEE");  // «итого» in cp1251
        s += record(version == 2 ? 0x0007 : 0x0207, label(text));
    }
    s += record(0x000A, {});
    return s;
}

}  // namespace

class TstXls : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString office;    // why LibreOffice's books are missing, if they are
    QString gnumeric;  // why Gnumeric's books are missing, if they are
    QString file(const QString& name) const { return dir.filePath(name); }

    void write(const QString& name, const QByteArray& bytes) {
        QFile f(file(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Gnumeric writes its byte strings in the code page of its locale: a locale of that
    // code page is compiled for it first.
    QString ssconvert(const QString& source, const QString& exporter, const QString& target,
                      const QString& locale, const QString& charmap) {
        const QString locales = file("locales");
        QDir().mkpath(locales);
        QString log;
        if (!locale.isEmpty() && !QFileInfo::exists(locales + "/" + locale + "." + charmap) &&
            !books::run("localedef",
                        {"-i", locale, "-f", charmap, locales + "/" + locale + "." + charmap},
                        &log))
            return "localedef: " + log;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LOCPATH", locales);
        env.insert("LC_ALL", locale.isEmpty() ? "C.UTF-8" : locale + "." + charmap);
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("ssconvert", {"-T", exporter, source, target});
        if (!p.waitForFinished(120'000) || p.exitCode() != 0 || !QFile::exists(target))
            return "ssconvert: " + QString::fromUtf8(p.readAll());
        return {};
    }

  private Q_SLOTS:
    void initTestCase() {
        QString why;
        QVERIFY2(books::run("/usr/bin/python3",
                            {ZELMO_TEST_DATA "/sources/make_xls.py", dir.path()}, &why),
                 qPrintable(why));
        QVERIFY2(books::make(dir.path(), {"xlsxwriter"}, &why), qPrintable(why));
        office = books::convert(file("xlsxwriter.xlsx"), "xls", file("lo.xls"), file("lo_profile"));
        if (QStandardPaths::findExecutable("ssconvert").isEmpty()) {
            gnumeric = "ssconvert не установлен";
            return;
        }
        gnumeric += ssconvert(file("xlsxwriter.xlsx"), "Gnumeric_Excel:excel_biff8",
                              file("gnumeric8.xls"), {}, {});
        gnumeric += ssconvert(file("xlsxwriter.xlsx"), "Gnumeric_Excel:excel_biff7",
                              file("gnumeric7.xls"), "ru_RU", "CP1251");
        // A Vietnamese price list, in cp1258, which spells its letters with combining marks.
        QVERIFY2(books::run("/usr/bin/python3",
                            {"-c",
                             "import openpyxl,sys\nwb=openpyxl.Workbook()\nws=wb.active\n"
                             "ws.title='Bảng giá'\nws.append(['Dây điện Trần Phú', 12.5])\n"
                             "wb.save(sys.argv[1])",
                             file("vietnam.xlsx")},
                            &why),
                 qPrintable(why));
        gnumeric += ssconvert(file("vietnam.xlsx"), "Gnumeric_Excel:excel_biff7",
                              file("vietnam.xls"), "vi_VN", "CP1258");
        // An .ods as one saved with a password is: the manifest describes the encryption
        // of content.xml, whose bytes are no XML.
        gnumeric +=
            ssconvert(file("vietnam.xlsx"), "Gnumeric_OpenCalc:odf", file("plain.ods"), {}, {});
        if (gnumeric.isEmpty()) {
            QVERIFY2(
                books::run("/usr/bin/python3",
                           {"-c",
                            "import os,sys,zipfile\n"
                            "src=zipfile.ZipFile(sys.argv[1])\n"
                            "out=zipfile.ZipFile(sys.argv[2],'w')\n"
                            "for i in src.infolist():\n"
                            "  data=src.read(i.filename)\n"
                            "  if i.filename=='content.xml': data=os.urandom(len(data))\n"
                            "  if i.filename=='META-INF/manifest.xml':\n"
                            "    data=data.replace(b'manifest:full-path=\"content.xml\"/>',"
                            "b'manifest:full-path=\"content.xml\"><manifest:encryption-data "
                            "manifest:checksum-type=\"SHA1/1K\" manifest:checksum=\"AAAA\">"
                            "<manifest:algorithm manifest:algorithm-name=\"Blowfish CFB\" "
                            "manifest:initialisation-vector=\"AAAA\"/></manifest:encryption-data>"
                            "</manifest:file-entry>')\n"
                            "    assert b'encryption-data' in data\n"
                            "  out.writestr(i,data)\n"
                            "out.close()\n",
                            file("plain.ods"), file("encrypted.ods")},
                           &why),
                qPrintable(why));
        }
    }

    // Every kind of value, as a person sees it in Excel, from books written by xlwt: the
    // stream under each name Excel versions gave it, and the 1904 date system.
    void valuesAsAPersonSeesThem_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("Workbook") << "values.xls";
        QTest::newRow("BOOK") << "patched_book.xls";
        QTest::newRow("WORKBOOK") << "patched_workbook.xls";
        QTest::newRow("1904 dates") << "date1904.xls";
    }
    void valuesAsAPersonSeesThem() {
        QFETCH(QString, name);
        const auto t = sources::openTable(file(name));
        QCOMPARE(t->sheetNames(), QStringList{"Значения"});
        QCOMPARE(t->encoding(), QString());
        QCOMPARE(rows(*t), QStringList({
                               "Заголовок на три колонки|||не под объединением|",
                               "1577,6|12|-3,25|0,1|123456789012",
                               "ИСТИНА|ЛОЖЬ|#DIV/0!|#Н/Д|",
                               "29.02.2024|05.01.2024 10:30:00|05.01.2024|10:30:15|255:10:10",
                               "<не читается>|Кабель ВВГнг 3х2,5|Café|строка\nс переводом|",
                           }));
        // A negative number in a date format is no date: the cell says why, by its place.
        try {
            t->text(5, 0);
            QFAIL("a date was made of -5");
        } catch (const sources::Error& e) {
            QVERIFY2(e.message().startsWith("Ячейка A5 (строка 5, колонка 1) файла «"),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains("число -5 в формате даты"), qPrintable(e.message()));
        }
    }

    // 900 shared strings, Latin (one byte a character) and Cyrillic (two), run over
    // several CONTINUE records, some cut inside a string: all read as xlrd reads them.
    void sharedStringsOverContinueRecords() {
        QString dump;
        QVERIFY2(books::run(
                     "/usr/bin/python3",
                     {ZELMO_TEST_DATA "/sources/make_xls.py", "--dump", file("long_sst.xls"), "0"},
                     &dump),
                 qPrintable(dump));
        const auto t = sources::openTable(file("long_sst.xls"));
        const QStringList expected = dump.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(t->recordCount(), 900);
        QCOMPARE(expected.size(), 900);
        for (int r = 1; r <= 900; ++r) QCOMPARE(t->text(r, 0), expected[r - 1].section('\t', 0, 0));
        QCOMPARE(t->text(900, 1), QString("899"));
    }

    // The same price list written by other programs reads as it does from the .xlsx they
    // were made from: formula results, dates, merged title, both sheets.
    void otherWritersMatchTheXlsx_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("encoding");
        QTest::newRow("LibreOffice, MS Excel 97") << "lo.xls"
                                                  << "";
        QTest::newRow("Gnumeric, BIFF8") << "gnumeric8.xls"
                                         << "";
        QTest::newRow("Gnumeric, BIFF7 in cp1251") << "gnumeric7.xls"
                                                   << "cp1251";
    }
    void otherWritersMatchTheXlsx() {
        QFETCH(QString, name);
        QFETCH(QString, encoding);
        if (name.startsWith("lo") && !office.isEmpty()) QSKIP(qPrintable(office));
        if (name.startsWith("gnumeric") && !gnumeric.isEmpty()) QSKIP(qPrintable(gnumeric));
        const auto xlsx = sources::openTable(file("xlsxwriter.xlsx"));
        const auto xls = sources::openTable(file(name));
        QCOMPARE(xls->sheetNames(), QStringList({"Прайс", "Склад"}));
        QCOMPARE(xls->encoding(), encoding);
        QCOMPARE(rows(*xls), rows(*xlsx));
        QCOMPARE(xls->text(3, 4), QString("18931,2"));
        sources::OpenOptions second;
        second.sheetIndex = 1;
        QCOMPARE(rows(*sources::openTable(file(name), second)), QStringList{"Склад|1"});
    }

    void aCodePageBeyondOurOwnTables() {
        if (!gnumeric.isEmpty()) QSKIP(qPrintable(gnumeric));
        const auto t = sources::openTable(file("vietnam.xls"));
        QCOMPARE(t->encoding(), QString("cp1258"));
        QCOMPARE(t->sheetNames().first().normalized(QString::NormalizationForm_C),
                 QString("Bảng giá"));
        QCOMPARE(t->text(1, 0).normalized(QString::NormalizationForm_C),
                 QString("Dây điện Trần Phú"));
        QCOMPARE(t->text(1, 1), QString("12,5"));
    }

    // Excel 2.1, 3.0 and 4.0 sheets, made here from the record layout, in cp1251 and in
    // Mac Cyrillic.
    void oldSheetsFromTheRecordLayout_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("encoding");
        const QByteArray cp1251("\xCA\xE0\xE1\xE5\xEB\xFC");
        const QByteArray mac("\x8A\xE0\xE1\xE5\xEB\xFC");
        QTest::newRow("BIFF2") << 2 << 1251 << cp1251 << "cp1251";
        QTest::newRow("BIFF3") << 3 << 1251 << cp1251 << "cp1251";
        QTest::newRow("BIFF4") << 4 << 1251 << cp1251 << "cp1251";
        QTest::newRow("BIFF4, Mac Cyrillic") << 4 << 10007 << mac << "x-mac-cyrillic";
        QTest::newRow("BIFF3, no code page said") << 3 << 0 << cp1251 << "cp1251";
    }
    void oldSheetsFromTheRecordLayout() {
        QFETCH(int, version);
        QFETCH(int, codePage);
        QFETCH(QByteArray, name);
        QFETCH(QString, encoding);
        const QString path = file(QString("biff%1_%2.xls").arg(version).arg(codePage));
        write(QFileInfo(path).fileName(), handSheet(version, codePage, name));
        const auto t = sources::openTable(path);
        QCOMPARE(t->sheetNames(), QStringList{"Лист1"});
        QCOMPARE(t->encoding(), encoding);
        QCOMPARE(t->encodingDetected(), codePage == 0);
        QCOMPARE(rows(*t), QStringList({"Кабель|1577,6|12|", "29.02.2024|255:00:00|ИСТИНА|#Н/Д",
                                        "18931,2|итого||"}));
        // The code page chosen in the window wins over the book's.
        sources::OpenOptions chosen;
        chosen.encoding = "cp866";
        const auto asChosen = sources::openTable(path, chosen);
        QCOMPARE(asChosen->encoding(), QString("cp866"));
        QCOMPARE(asChosen->text(1, 1), QString("1577,6"));
        QVERIFY(asChosen->text(1, 0) != QString("Кабель"));
        // Misnamed, it is still told by its first record.
        QFile::copy(path, path + ".dat");
        QCOMPARE(sources::formatOf(path + ".dat"), sources::Format::Xls);
    }

    void aFormulaWithoutItsTextResultIsNotEmpty() {
        write("no_string.xls", handSheet(3, 1251, "x", false, false));
        const auto t = sources::openTable(file("no_string.xls"));
        QCOMPARE(row(*t, 3), QStringList({"18931,2", "<не читается>", "", ""}));
        try {
            t->text(3, 1);
            QFAIL("read");
        } catch (const sources::Error& e) {
            QVERIFY2(e.message().contains("B3 (строка 3, колонка 2)") &&
                         e.message().contains("нет сохранённого результата"),
                     qPrintable(e.message()));
        }
    }

    void refusedWithASentence_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FILEPASS in BIFF8") << "patched_filepass.xls"
                                           << "книга защищена паролем";
        QTest::newRow("FILEPASS in BIFF4") << "encrypted_biff4.xls"
                                           << "книга защищена паролем";
        QTest::newRow("encrypted .xlsx") << "patched_encrypted_xlsx.xls"
                                         << "книга защищена паролем";
        QTest::newRow("encrypted .ods") << "encrypted.ods"
                                        << "книга защищена паролем";
        QTest::newRow("cut in the middle") << "cut.xls"
                                           << "повреждён";
        QTest::newRow("container without a book") << "no_book.xls"
                                                  << "в файле нет книги Excel";
        QTest::newRow("not a book at all") << "text.xls"
                                           << "в файле нет книги Excel";
        QTest::newRow("empty") << "empty.xls"
                               << "файл пуст";
    }
    void refusedWithASentence() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        if (name.endsWith(".ods") && !gnumeric.isEmpty()) QSKIP(qPrintable(gnumeric));
        write("encrypted_biff4.xls", handSheet(4, 1251, "x", true));
        QFile values(file("values.xls"));
        QVERIFY(values.open(QIODevice::ReadOnly));
        const QByteArray book = values.readAll();
        write("cut.xls", book.left(book.size() / 2));
        QByteArray other = book;
        other.replace(QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0", 16),
                      QByteArray("X\0o\0r\0k\0b\0o\0o\0k\0", 16));
        write("no_book.xls", other);
        write("text.xls", "Наименование;Цена\n");
        write("empty.xls", {});
        try {
            sources::openTable(file(name));
            QFAIL("the book was read");
        } catch (const sources::Error& e) {
            const QString m = e.message();
            QVERIFY2(m.startsWith("Не удалось прочитать файл «" +
                                  QDir::toNativeSeparators(file(name)) + "»"),
                     qPrintable(m));
            QVERIFY2(m.contains(reason), qPrintable(m));
        }
    }

    // The file on which libfreexl read past a stack buffer, and every cut and bit flip of
    // a real book: read, or refused with a sentence; never a crash (the sanitized twin of
    // this test runs them under AddressSanitizer).
    void damagedBooksNeverCrash() {
        const QString fault = ZELMO_TEST_DATA "/sources/freexl_faults/stack_overread.xls";
        try {
            sources::openTable(fault);
        } catch (const sources::Error& e) {
            QVERIFY(e.message().startsWith("Не удалось прочитать файл"));
        }
        QFile values(file("values.xls"));
        QVERIFY(values.open(QIODevice::ReadOnly));
        const QByteArray book = values.readAll();
        int read = 0, refused = 0;
        for (qsizetype at = 0; at < book.size(); at += 7) {
            QByteArray bent = book;
            bent[at] = char(bent[at] ^ 0x5A);
            for (const QByteArray& bytes : {bent, book.left(at)}) {
                try {
                    const auto t = sources::parseXls("bent.xls", bytes, {});
                    for (int r = 1; r <= t->recordCount(); ++r) row(*t, r);
                    ++read;
                } catch (const sources::Error& e) {
                    QVERIFY(e.message().startsWith("Не удалось прочитать файл «bent.xls»: "));
                    ++refused;
                }
            }
        }
        QVERIFY(read > 0 && refused > 0);
    }
};

QTEST_GUILESS_MAIN(TstXls)
#include "tst_xls.moc"
