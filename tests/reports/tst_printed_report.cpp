#include <QCheckBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include "app/main_window.h"
#include "fixtures.h"
#include "reports/engine/template_file.h"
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

    // Recosting one object and not the project: the note says the project cost is stale and
    // the window offers to recount it; agreed, the note prints the recounted cost.
    void staleProjectCostOnTheNote_data() {
        QTest::addColumn<bool>("recount");
        QTest::newRow("declined") << false;
        QTest::newRow("agreed") << true;
    }

    void staleProjectCostOnTheNote() {
        QFETCH(bool, recount);
        TestProgram t;
        t.execute(QStringList{project(1, "Школа", "2300"), object(1, 1, "Корпус А", "1200,5", 2),
                              object(2, 1, "Корпус Б", "300", 1),
                              kitLine("Школа", "Корпус А", "Автомат", "1200,5"),
                              kitLine("Школа", "Корпус Б", "Кабель", "300")}
                      .join(";\n"));
        installDefaultTemplate(t);
        t.start();
        t.program.aForm1->MenuItem3Click();
        t.prompts.answers = {recount};
        const QString text = previewAsText(t).replace(QChar(0x202F), u' ');
        QCOMPARE(t.prompts.errors(), QStringList());
        QCOMPARE(t.prompts.questions().size(), 1);
        QVERIFY(t.prompts.questions()[0].startsWith(
            "Стоимость проекта не пересчитана после изменения объекта «Корпус А» или «Корпус Б»"));
        // pdftotext breaks the wrapped notice into lines; its words stay in order.
        const QString words = text.simplified();
        QString missing;
        if (recount) {
            QCOMPARE(t.query("select fsumm from tprojects where _id=1"), QStringList{"2701"});
            QVERIFY2(inOrder(words, {"Стоимость проекта, руб.: 2 701,00"}, missing),
                     qPrintable(words));
            QVERIFY(!words.contains("не пересчитана"));
        } else {
            QCOMPARE(t.query("select fsumm from tprojects where _id=1"), QStringList{"2300"});
            QVERIFY2(inOrder(words,
                             {"Стоимость проекта, руб.: 2 300,00",
                              "Стоимость проекта не пересчитана после изменения объекта «Корпус А» "
                              "или «Корпус Б»: записана 2 300,00 руб., а сумма объектов "
                              "(стоимость × количество) 2 701,00 руб."},
                             missing),
                     qPrintable("«" + missing + "» missing in:\n" + words));
        }
    }

    // The line sums printed are with their coefficients, so the lines of an object add up to
    // the cost printed under them; the plain sums before the coefficient are not printed.
    void lineSumsAddUpToTheObjectCost() {
        TestProgram t;
        t.execute(
            QStringList{project(1, "Школа", "1625"), object(1, 1, "Корпус А", "1625", 1),
                        "insert into tmy_complects (fdescr_f, fsumm, fskidka, fquantity, fproject, "
                        "fobject) values ('Автомат', '1000', '1,1', '2', 'Школа', 'Корпус А'), "
                        "('Кабель', '500', '1,05', '100', 'Школа', 'Корпус А')"}
                .join(";\n"));
        installDefaultTemplate(t);
        t.start();
        t.program.aForm1->MenuItem3Click();
        const QString text = previewAsText(t).replace(QChar(0x202F), u' ');
        QCOMPARE(t.prompts.errors(), QStringList());
        QCOMPARE(t.prompts.questions(), QStringList());
        QString missing;
        QVERIFY2(inOrder(text,
                         {"Сумма с коэф.", "Автомат", "1 100,00", "Кабель", "525,00",
                          "Стоимость одного объекта", "1 625,00"},
                         missing),
                 qPrintable("«" + missing + "» missing or out of order in:\n" + text));
        QVERIFY(!text.contains("1 000,00"));
        QVERIFY(!text.contains("500,00"));
    }

    // With «Без строк без позиции» ticked the note leaves out the lines that carry no item
    // and no sum (a section title of the documentation) and says how many it left out.
    void linesWithoutAnItemLeftOutOnRequest_data() {
        QTest::addColumn<bool>("leaveOut");
        QTest::newRow("as before: every line") << false;
        QTest::newRow("ticked: lines without an item left out") << true;
    }

    void linesWithoutAnItemLeftOutOnRequest() {
        QFETCH(bool, leaveOut);
        TestProgram t;
        t.execute(QStringList{project(1, "Дом", "115"), object(1, 1, "Щит", "115"),
                              kitLine("Дом", "Щит", "нэт", "0"),
                              kitLine("Дом", "Щит", "Автомат", "100"),
                              kitLine("Дом", "Щит", "", ""), kitLine("Дом", "Щит", "нэт", "15")}
                      .join(";\n"));
        installDefaultTemplate(t);
        t.start();
        t.program.aForm1->MenuItem3Click();
        Tf_otchet* w = t.program.f_otchet;
        QCOMPARE(w->CheckBox1->text(), QString("Без строк без позиции"));
        QVERIFY(!w->CheckBox1->isChecked());
        w->CheckBox1->setChecked(leaveOut);
        const QString text = previewAsText(t);
        QCOMPARE(t.prompts.errors(), QStringList());
        // The line with a sum stays, so the lines still add up to the object's cost.
        QCOMPARE(text.count("нэт"), leaveOut ? 1 : 2);
        QCOMPARE(text.contains("Строки без позиции прайс-листа не напечатаны: 2"), leaveOut);
        QVERIFY(text.contains("Автомат"));
        QCOMPARE(w->SQL_my_complects1.rowCount(), 4);
    }

    void projectNameComparedAsStored() {
        TestProgram t;
        t.execute(QStringList{project(1, "  Дом ", "5"), object(1, 1, "Щит", "5"),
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

    // A missing form1.lrf is said, and the template that ships is offered: taken, it is
    // written there; declined, the report is empty. A damaged one is an error.
    void templateMissingOrUnreadable() {
        TestProgram t;
        t.execute(QStringList{project(1, "Дом", "5"), object(1, 1, "Щит", "5"),
                              kitLine("Дом", "Щит", "Автомат")}
                      .join(";\n"));
        t.start();
        t.program.aForm1->MenuItem3Click();
        Tf_otchet* w = t.program.f_otchet;
        t.prompts.answers = {false};
        w->btn_print->click();
        QCOMPARE(t.prompts.errors(), QStringList());
        QCOMPARE(t.prompts.questions().size(), 1);
        QVERIFY2(t.prompts.questions()[0].contains("form1.lrf» не найден"),
                 qPrintable(t.prompts.questions()[0]));
        QVERIFY(w->lastPreview());
        QCOMPARE(w->lastPreview()->pageCount(), 1);
        QVERIFY(!QFile::exists(t.path("form1.lrf")));
        w->lastPreview()->close();
        QTRY_VERIFY(!w->lastPreview());

        t.prompts.clear();
        const QString text = previewAsText(t);  // answered Yes
        QCOMPARE(t.prompts.questions().size(), 1);
        QVERIFY2(text.contains("Автомат") && text.contains("Стоимость проекта"), qPrintable(text));
        QVERIFY(report::loadTemplate(t.path("form1.lrf")).has_value());
        w->lastPreview()->close();
        QTRY_VERIFY(!w->lastPreview());

        t.prompts.clear();
        QFile broken(t.path("form1.lrf"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("<zelmo-report version=");
        broken.close();
        w->btn_print->click();
        QCOMPARE(t.prompts.errors().size(), 1);
        QVERIFY2(t.prompts.errors()[0].contains("form1.lrf"), qPrintable(t.prompts.errors()[0]));
        QVERIFY(!w->lastPreview());

        // The designer opens even this file: nothing of it can be read, so the shipped
        // template is offered, and the file is written only when the user saves.
        t.prompts.clear();
        w->btn_ed_print->click();
        QCOMPARE(t.prompts.questions().size(), 1);
        QVERIFY(t.prompts.questions()[0].contains("Открыть шаблон, который поставляется"));
        QVERIFY(w->lastDesigner());
        QVERIFY(w->lastDesigner()->isWindowModified());
        QVERIFY(!w->lastDesigner()->layout().bands.empty());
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
        t.execute(QStringList{project(1, "Дом", "5"), object(1, 1, "Щит", "5"),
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

        // The designer's open command asks for a file; cancelled, it changes nothing.
        designer->act_openClick();
        QCOMPARE(designer->layout(), loaded);
        QCOMPARE(t.prompts.shown.size(), 1);
        QCOMPARE(t.prompts.shown[0].kind, QString("open"));
        t.prompts.clear();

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
