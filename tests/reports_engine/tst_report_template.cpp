#include <QtTest>

#include "reports/engine/template_file.h"
#include "store/app_error.h"

using namespace report;

namespace {

// Every band kind and every item property away from its default.
ReportTemplate everything() {
    ReportTemplate t;
    t.page = {148, 210, 12.5, 8, 9, 11};
    t.setGroupExpression(0, QStringLiteral("[fobject] & <[ffirm]>"));
    for (int k = BandKindCount - 1; k >= 0; --k) t.addBand(BandKind(k), 7 + k);
    ReportItem text;
    text.geometry = QRectF(1.25, 2, 30.5, 6);
    text.text = QStringLiteral("  Строка 1 <&> \"кавычки\"\nСтрока 2 [SUM(fsumm)]  ");
    text.font = {QStringLiteral("DejaVu Serif"), 11.5, true, true, true};
    text.hAlign = HAlign::Right;
    text.vAlign = VAlign::Bottom;
    text.borders = BorderLeft | BorderBottom;
    text.lineWidth = 0.35;
    text.wordWrap = true;
    text.format = QStringLiteral("# ##0,00##");
    ReportItem line;
    line.kind = ItemKind::Line;
    line.geometry = QRectF(0, 3, 100, 0);
    line.lineWidth = 0.5;
    ReportItem rect;
    rect.kind = ItemKind::Rect;
    rect.geometry = QRectF(5, 1, 20, 4);
    ReportItem plain;
    plain.geometry = QRectF(0, 0, 10, 5);
    t.band(BandKind::Data)->items = {text, line, rect, plain};
    t.band(BandKind::PageFooter)->items = {plain};
    t.band(BandKind::GroupHeader)->repeatOnEveryPage = true;
    return t;
}

QString writeFile(const QTemporaryDir& dir, const QByteArray& content) {
    const QString path = dir.filePath(QStringLiteral("form1.lrf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) return {};
    return path;
}

}  // namespace

class TestReportTemplate : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void saveLoadSaveKeepsEverything();
    void defaultTemplateLoadsAndRoundTrips();
    void missingFileIsNoTemplate();
    void damagedFileIsAClearError_data();
    void damagedFileIsAClearError();
    void failedSaveNamesTheFile();
};

void TestReportTemplate::saveLoadSaveKeepsEverything() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("form1.lrf"));
    const ReportTemplate original = everything();
    saveTemplate(original, path);
    const auto loaded = loadTemplate(path);
    QVERIFY(loaded.has_value());
    QVERIFY(*loaded == original);
    QCOMPARE(templateToXml(*loaded), templateToXml(original));
}

void TestReportTemplate::defaultTemplateLoadsAndRoundTrips() {
    const auto shipped = loadTemplate(QStringLiteral(ZELMO_REPORT_TEMPLATE));
    QVERIFY(shipped.has_value());
    QCOMPARE(int(shipped->bands.size()), BandKindCount);
    QCOMPARE(shipped->groupExpression(), QStringLiteral("[fobject]"));
    QVERIFY(parseTemplate(templateToXml(*shipped), "x") == *shipped);
}

void TestReportTemplate::missingFileIsNoTemplate() {
    QTemporaryDir dir;
    QVERIFY(!loadTemplate(dir.filePath(QStringLiteral("form1.lrf"))).has_value());
}

void TestReportTemplate::damagedFileIsAClearError_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("detail");
    const QByteArray good = templateToXml(everything());
    QTest::newRow("cut short") << good.left(good.size() / 2) << "разметка XML";
    QTest::newRow("empty") << QByteArray() << "разметка XML";
    QTest::newRow("another program's file")
        << QByteArray("<LazReport><Pages/></LazReport>") << "не шаблон";
    QTest::newRow("newer version") << QByteArray("<zelmo-report version=\"2\"/>") << "версия";
    QTest::newRow("no version") << QByteArray("<zelmo-report/>") << "версия";
    QTest::newRow("entity declaration")
        << QByteArray(
               "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
               "<zelmo-report version=\"1\"><band kind=\"data\"><text>&x;</text></band>"
               "</zelmo-report>")
        << "DTD";
    QTest::newRow("undeclared entity")
        << QByteArray(
               "<zelmo-report version=\"1\"><band kind=\"data\"><text>&x;</text></band>"
               "</zelmo-report>")
        << "разметка XML";
    QTest::newRow("unknown band") << QByteArray(
                                         "<zelmo-report version=\"1\"><band kind=\"x\"/>"
                                         "</zelmo-report>")
                                  << "неизвестная полоса";
    QTest::newRow("band twice") << QByteArray(
                                       "<zelmo-report version=\"1\"><band kind=\"data\"/>"
                                       "<band kind=\"data\"/></zelmo-report>")
                                << "повторяется";
    QTest::newRow("bad number")
        << QByteArray(
               "<zelmo-report version=\"1\"><band kind=\"data\"><text x=\"1,5\"/></band>"
               "</zelmo-report>")
        << "«1,5»";
    QTest::newRow("negative size")
        << QByteArray(
               "<zelmo-report version=\"1\"><band kind=\"data\" height=\"-3\"/>"
               "</zelmo-report>")
        << "отрицательный";
    QTest::newRow("margins eat the page")
        << QByteArray(
               "<zelmo-report version=\"1\"><page height=\"100\" top=\"60\" bottom=\"50\"/>"
               "</zelmo-report>")
        << "размеры страницы";
    QTest::newRow("bad alignment")
        << QByteArray(
               "<zelmo-report version=\"1\"><band kind=\"data\"><text align=\"middle\"/>"
               "</band></zelmo-report>")
        << "«middle»";
    QTest::newRow("element inside text")
        << QByteArray(
               "<zelmo-report version=\"1\"><band kind=\"data\"><text>a<b/></text></band>"
               "</zelmo-report>")
        << "разметка XML";
}

void TestReportTemplate::damagedFileIsAClearError() {
    QFETCH(QByteArray, content);
    QFETCH(QString, detail);
    QTemporaryDir dir;
    const QString path = writeFile(dir, content);
    QVERIFY(!path.isEmpty());
    try {
        loadTemplate(path);
        QFAIL("a damaged template was accepted");
    } catch (const AppError& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Шаблон отчёта «")),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains(QFileInfo(path).absoluteFilePath()), qPrintable(e.message()));
        QVERIFY2(e.message().contains(detail), qPrintable(e.message()));
    }
}

void TestReportTemplate::failedSaveNamesTheFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("нет такой папки/form1.lrf"));
    try {
        saveTemplate(everything(), path);
        QFAIL("saving into a missing folder succeeded");
    } catch (const AppError& e) {
        QVERIFY2(e.message().contains(QStringLiteral("нет такой папки/form1.lrf")),
                 qPrintable(e.message()));
    }
}

QTEST_GUILESS_MAIN(TestReportTemplate)
#include "tst_report_template.moc"
