#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include "app/main_window.h"
#include "fixtures.h"
#include "reports/print/report_designer.h"
#include "reports/print/report_preview.h"
#include "reports/reports_window.h"
#include "support/test_program.h"
#include "ui/db_grid.h"

using namespace fixture;

namespace {

QString pdfText(const QString& path) {
    QProcess pdftotext;
    pdftotext.start("pdftotext", {"-layout", path, "-"});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0) return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput());
}

// Presses "Просмотр/Печать" and saves the preview as PDF; the text pdftotext reads.
QString previewAsText(TestProgram& t) {
    Tf_otchet* w = t.program.f_otchet;
    w->btn_print->click();
    if (!w->lastPreview()) return "<no preview>";
    const QString path = t.path("накладная.pdf");
    QFile::remove(path);
    t.prompts.files << path;
    w->lastPreview()->btn_pdfClick();
    return pdfText(path);
}

// Checks that the pieces stand in text in this order.
bool inOrder(const QString& text, const QStringList& pieces, QString& missing) {
    qsizetype at = 0;
    for (const QString& piece : pieces) {
        const qsizetype found = text.indexOf(piece, at);
        if (found < 0) {
            missing = piece;
            return false;
        }
        at = found + piece.size();
    }
    return true;
}

void installDefaultTemplate(TestProgram& t) {
    QVERIFY(QFile::copy(ZELMO_REPORT_TEMPLATE, t.path("form1.lrf")));
    QFile::setPermissions(t.path("form1.lrf"), QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace

class PrintedReportTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Two objects, ×2 and ×3: the note shows per object its lines, its cost, how many the
    // project holds and what they cost together, and at the end the project cost as
    // stored, with words saying what the figures are, in Russian money style.
    void defaultTemplateOverTheDatabase() {
        TestProgram t;
        t.execute(QStringList{project(1, "Жилой дом", "268248,2"), project(2, "Баня", "1"),
                              object(1, 1, "Щит 2", "22749,4", 3),
                              object(2, 1, "Щит", " 100000 ", 2), object(3, 2, "Пульт", "999"),
                              kitLine("Жилой дом", "Щит", "Автомат А1", "100"),
                              kitLine("Жилой дом", "Щит", "Кабель К2", "50"),
                              kitLine("Жилой дом", "Щит 2", "Розетка Р3", "30"),
                              kitLine("Жилой дом", "Пульт", "Кнопка П4", "20"),
                              kitLine("Баня", "Щит", "Чужая строка", "7")}
                      .join(";\n"));
        installDefaultTemplate(t);
        t.start();
        t.program.aForm1->MenuItem3Click();
        const QString text = previewAsText(t).replace(QChar(0x202F), u' ');
        QCOMPARE(t.prompts.errors(), QStringList());
        QVERIFY(t.program.f_otchet->lastPreview()->windowTitle().contains("Накладная"));
        QVERIFY2(!text.isEmpty(), "pdftotext read nothing");

        const QString cost = "Стоимость одного объекта (сумма строк × коэффициенты), руб.:";
        const QString count = "Количество таких объектов в проекте, шт.:";
        const QString total = "Стоимость объектов в проекте (стоимость × количество), руб.:";
        QString missing;
        QVERIFY2(inOrder(text,
                         {"Накладная",
                          "Проект: Жилой дом",
                          "Объект: Щит",
                          "Автомат А1",
                          "100,00",
                          "Кабель К2",
                          "50,00",
                          cost,
                          "100 000,00",
                          count,
                          "2",
                          total,
                          "200 000,00",
                          "Объект: Щит 2",
                          "Розетка Р3",
                          cost,
                          "22 749,40",
                          count,
                          "3",
                          total,
                          "68 248,20",
                          "Объект: Пульт",
                          "Кнопка П4",
                          cost,
                          count,
                          total,
                          "Стоимость проекта, руб.:",
                          "268 248,20",
                          "Стоимость проекта — сумма по всем объектам проекта"},
                         missing),
                 qPrintable("«" + missing + "» missing or out of order in:\n" + text));
        QVERIFY(!text.contains("Чужая строка"));
        // The kit lines of an object the project does not hold get no cost, not
        // another object's (the other project's Пульт costs 999).
        QVERIFY(!text.contains("999"));
        QCOMPARE(text.count(QRegularExpression("коэффициенты\\), руб\\.:[ \\t]*\\n")), 1);
        // The plain sum of the line sums is no figure of the project.
        QVERIFY(!text.contains("200,00 руб"));
    }

    void projectNameComparedAsStored() {
        TestProgram t;
        t.execute(QStringList{project(1, "  Дом ", "1"), object(1, 1, "Щит", "5"),
                              kitLine("Дом", "Щит", "Без пробелов"),
                              kitLine("  Дом ", "Щит", "Как записано")}
                      .join(";\n"));
        installDefaultTemplate(t);
        t.start();
        t.program.aForm1->MenuItem3Click();
        const QString text = previewAsText(t);
        QVERIFY(text.contains("Как записано"));
        QVERIFY(!text.contains("Без пробелов"));
        Tf_otchet* w = t.program.f_otchet;
        QCOMPARE(w->SQL_objects1.queryText(), QString(" select * from tobjects where fproject=1"));
        QCOMPARE(w->SQL_objects1.rowCount(), 1);
        QCOMPARE(w->SQL_my_complects1.rowCount(), 1);
    }

    void templateMissingOrUnreadable() {
        TestProgram t;
        t.execute(QStringList{project(1, "Дом", "1"), object(1, 1, "Щит", "5"),
                              kitLine("Дом", "Щит", "Автомат")}
                      .join(";\n"));
        t.start();
        t.program.aForm1->MenuItem3Click();
        Tf_otchet* w = t.program.f_otchet;
        w->btn_print->click();
        QCOMPARE(t.prompts.errors(), QStringList());
        QVERIFY(w->lastPreview());
        QCOMPARE(w->lastPreview()->pageCount(), 1);
        w->lastPreview()->close();
        QTRY_VERIFY(!w->lastPreview());

        QFile broken(t.path("form1.lrf"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("<zelmo-report version=");
        broken.close();
        w->btn_print->click();
        QCOMPARE(t.prompts.errors().size(), 1);
        QVERIFY2(t.prompts.errors()[0].contains("form1.lrf"), qPrintable(t.prompts.errors()[0]));
        QVERIFY(!w->lastPreview());
    }

    void emptyProjectListIsAnError() {
        TestProgram t;
        installDefaultTemplate(t);
        t.start();
        t.program.aForm1->MenuItem3Click();
        Tf_otchet* w = t.program.f_otchet;
        w->btn_print->click();
        w->btn_ed_print->click();
        QCOMPARE(t.prompts.errors(), QStringList({"Не выбран проект", "Не выбран проект"}));
        QVERIFY(!w->lastPreview());
        QVERIFY(!w->lastDesigner());
    }

    void designerSavesTheTemplateTheNextPreviewUses() {
        TestProgram t;
        t.execute(QStringList{project(1, "Дом", "1"), object(1, 1, "Щит", "5"),
                              kitLine("Дом", "Щит", "Автомат")}
                      .join(";\n"));
        installDefaultTemplate(t);
        t.start();
        t.program.aForm1->MenuItem3Click();
        Tf_otchet* w = t.program.f_otchet;
        w->btn_ed_print->click();
        QCOMPARE(t.prompts.errors(), QStringList());
        report::ReportDesigner* designer = w->lastDesigner();
        QVERIFY(designer);
        QVERIFY(designer->isVisible());
        QVERIFY(designer->windowTitle().contains("form1.lrf"));
        const report::ReportTemplate loaded = designer->layout();

        // The designer's open command loads nothing else.
        designer->act_openClick();
        QCOMPARE(designer->layout(), loaded);
        QCOMPARE(t.prompts.shown.size(), 0);

        designer->act_add_textClick();
        designer->act_saveClick();
        QCOMPARE(t.prompts.errors(), QStringList());
        designer->close();
        QTRY_VERIFY(!w->lastDesigner());
        const QString text = previewAsText(t);
        QVERIFY2(text.contains("Текст"), qPrintable(text));
        QVERIFY(text.contains("Автомат"));
    }
};

QTEST_MAIN(PrintedReportTest)
#include "tst_printed_report.moc"
