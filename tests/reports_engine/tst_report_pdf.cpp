#include <QtTest>

#include "reports/engine/page_paint.h"
#include "reports/engine/template_file.h"
#include "store/app_error.h"

using namespace report;

namespace {

QStringList kitLine(const QString& object, const QString& name, const QString& sum) {
    QStringList row;
    for (const QString& field : kitLineFields()) {
        if (field == "fobject")
            row << object;
        else if (field == "fproject")
            row << QStringLiteral("Жилой дом №3");
        else if (field == "fdescr_f")
            row << name;
        else if (field == "farticul")
            row << "ART-" + name.right(2);
        else if (field == "fizm")
            row << QStringLiteral("шт");
        else if (field == "fquantity")
            row << QStringLiteral("2");
        else if (field == "fcena")
            row << QStringLiteral("10,5");
        else if (field == "fvaluta")
            row << QStringLiteral("EUR");
        else if (field == "fskidka")
            row << QStringLiteral("1,1");
        else if (field == "fsumm")
            row << sum;
        else
            row << QString();
    }
    return row;
}

// What the program answers: the stored cost of the object of the row, the number of such
// objects, their cost together, and the project cost.
VariableSource objectCosts(const DataSet& data) {
    return [&data](const QString& name, int row) -> std::optional<QString> {
        const bool shield = data.value(row, "fobject").value_or(QString()) == "Щит 1";
        if (name == "sumObName") return shield ? "12345,67" : "890,12";
        if (name == "countObName") return shield ? "2" : "3";
        if (name == "totalObName") return shield ? "24691,34" : "2670,36";
        if (name == "sumProject") return QStringLiteral("27361,7");
        return std::nullopt;
    };
}

QString pdfText(const QString& path) {
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, "-"});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0) return {};
    // Thousands are grouped with a narrow no-break space.
    return QString::fromUtf8(pdftotext.readAllStandardOutput()).replace(QChar(0x202F), u' ');
}

}  // namespace

class TestReportPdf : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void defaultTemplateAsPdf();
    void longReportNumbersItsPages();
    void unwritablePdfIsAnError();
};

void TestReportPdf::defaultTemplateAsPdf() {
    const auto layout = loadTemplate(QStringLiteral(ZELMO_REPORT_TEMPLATE));
    QVERIFY(layout.has_value());
    TableDataSet data(kitLineFields(), {});
    data.addRow(kitLine("Щит 1", "Автоматический выключатель ВА47-29 3Р 16А", "4620,5"));
    data.addRow(kitLine("Щит 1", "Кабель ВВГнг 3х2,5", "7725,17"));
    data.addRow(kitLine("Шкаф связи", "Патч-панель 24 порта", "890,12"));
    const RenderedReport report =
        render(*layout, data, objectCosts(data), {QStringLiteral("Накладная"), QDate(2024, 5, 17)});
    QCOMPARE(int(report.pages.size()), 1);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("накладная.pdf"));
    writePdf(report, path);
    const QString text = pdfText(path);
    QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
    const QStringList expected = {
        "Накладная",
        "Проект: Жилой дом №3",
        "Дата: 17.05.2024",
        "Объект: Щит 1",
        "Автоматический выключатель",
        "ART-6А",
        "2",
        "10,50",
        "EUR",
        "1,10",
        "4 620,50",
        "Кабель ВВГнг 3х2,5",
        "7 725,17",
        "Стоимость одного объекта (сумма строк × коэффициенты), руб.:",
        "12 345,67",
        "Количество таких объектов в проекте, шт.:",
        "2",
        "Стоимость объектов в проекте (стоимость × количество), руб.:",
        "24 691,34",
        "Объект: Шкаф связи",
        "Патч-панель 24 порта",
        "890,12",
        "3",
        "2 670,36",
        "Стоимость проекта, руб.:",
        "27 361,70",
        "Стоимость проекта — сумма по всем объектам проекта",
        "Страница 1 из 1",
    };
    qsizetype at = 0;
    for (const QString& piece : expected) {
        const qsizetype found = text.indexOf(piece, at);
        QVERIFY2(
            found >= 0,
            qPrintable(QStringLiteral("«%1» missing or out of order in:\n%2").arg(piece, text)));
        at = found + piece.size();
    }
    // A plain sum of the line sums, which is no figure of the project, is not printed
    // (4620,5 + 7725,17 + 890,12).
    QVERIFY2(!text.contains(QStringLiteral("13 235,79")), qPrintable(text));
}

void TestReportPdf::longReportNumbersItsPages() {
    const auto layout = loadTemplate(QStringLiteral(ZELMO_REPORT_TEMPLATE));
    QVERIFY(layout.has_value());
    TableDataSet data(kitLineFields(), {});
    for (int i = 1; i <= 120; ++i)
        data.addRow(kitLine(i <= 60 ? "Щит 1" : "Шкаф связи",
                            QStringLiteral("Позиция %1").arg(i, 3, 10, QLatin1Char('0')), "1"));
    const RenderedReport report = render(*layout, data, objectCosts(data), {});
    const int pages = int(report.pages.size());
    QVERIFY(pages >= 3);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    writePdf(report, path);
    const QStringList pageTexts = pdfText(path).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pageTexts.size(), pages);
    for (int p = 0; p < pages; ++p)
        QVERIFY(pageTexts[p].contains(QStringLiteral("Страница %1 из %2").arg(p + 1).arg(pages)));
    // Every line is printed exactly once, in order, across the pages.
    const QString all = pageTexts.join(QString());
    qsizetype at = 0;
    for (int i = 1; i <= 120; ++i) {
        const QString name = QStringLiteral("Позиция %1").arg(i, 3, 10, QLatin1Char('0'));
        at = all.indexOf(name, at);
        QVERIFY2(at >= 0, qPrintable(name));
        QCOMPARE(all.count(name), 1);
    }
    QVERIFY(all.contains(QStringLiteral("27 361,70")));
    // Each page a group goes on to names the group's object again.
    for (int p = 1; p < pages; ++p)
        QVERIFY2(pageTexts[p].contains(QRegularExpression("Объект: (Щит 1|Шкаф связи)")),
                 qPrintable(pageTexts[p]));
    QVERIFY(all.contains(QStringLiteral("Объект: Щит 1 (продолжение)")));
}

void TestReportPdf::unwritablePdfIsAnError() {
    QTemporaryDir dir;
    const RenderedReport report{QStringLiteral("Накладная"), {}};
    QVERIFY_THROWS_EXCEPTION(AppError, writePdf(report, dir.filePath("нет/отчёт.pdf")));
}

QTEST_MAIN(TestReportPdf)
#include "tst_report_pdf.moc"
