#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "app/main_window.h"
#include "fixtures.h"
#include "reports/reports_window.h"
#include "store/database.h"
#include "support/test_program.h"
#include "ui/db_grid.h"

using namespace fixture;

namespace {

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Opens the reports window from the menu and selects the project with that _id.
Tf_otchet* openReports(TestProgram& t, qint64 projectId) {
    t.program.aForm1->MenuItem3Click();
    Tf_otchet* w = t.program.f_otchet;
    for (int row = 0; row < w->SQL_projects.rowCount(); ++row)
        if (w->SQL_projects.value(row, u"_id").toLongLong() == projectId)
            w->DBGrid2->selectRow(row);
    return w;
}

}  // namespace

class TextReportTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void reportOfTheSelectedProject_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("projectId");
        QTest::addColumn<QStringList>("memo");

        QTest::newRow("item line pieces, values trimmed")
            << QStringList{project(1, " Дом ", " 1500,5 "), object(1, 1, "Щит", "750,25"),
                           "insert into tmy_complects (fdescr_pro, fizm, fquantity, fcena, "
                           "fskidka, fsumm, ffirm, fgroup, fdescr_f, fproject, fobject, "
                           "farticul, fmodel, fvaluta) values (' Автомат 16А ', ' шт', '2 ', "
                           "' 10,5', ' 1,1 ', ' 1155,55', ' ИЭК ', 'g', ' ВА47-29 ', 'Дом', "
                           "'Щит', 'a', 'm', ' EUR ')"}
            << 1
            << QStringList{"ПРОЕКТ Дом. Сумма 1500,5", "ОБЪЕКТ Щит. Сумма 750,25",
                           "Автомат 16А (ВА47-29,ИЭК) шт, 2, 10,5 EUR, коэф.1,1, 1155,55 RUB"};
        QTest::newRow("project without objects")
            << QStringList{project(1, "Дом", "10"), project(2, "Баня", "20"),
                           object(1, 2, "Щит", "5"), kitLine("Дом", "Щит", "Автомат")}
            << 1 << QStringList{"ПРОЕКТ Дом. Сумма 10"};
        QTest::newRow("object without lines, lines in stored order")
            << QStringList{project(1, "Дом", "1"),           object(1, 1, "Щит", "1"),
                           object(2, 1, "Пульт", "2"),       object(3, 1, "Шкаф", "3"),
                           kitLine("Дом", "Шкаф", "Кабель"), kitLine("Дом", "Щит", "Автомат"),
                           kitLine("Дом", "Шкаф", "Розетка")}
            << 1
            << QStringList{"ПРОЕКТ Дом. Сумма 1",   "ОБЪЕКТ Щит. Сумма 1",  itemLine("Автомат"),
                           "ОБЪЕКТ Пульт. Сумма 2", "ОБЪЕКТ Шкаф. Сумма 3", itemLine("Кабель"),
                           itemLine("Розетка")};
        QTest::newRow("never costed: empty and null sums")
            << QStringList{project(1, "Дом", QString()), object(1, 1, "Щит", ""),
                           object(2, 1, "Шкаф", QString()), kitLine("Дом", "Щит", "Автомат", "")}
            << 1
            << QStringList{"ПРОЕКТ Дом. Сумма ", "ОБЪЕКТ Щит. Сумма ",
                           "Строка Автомат (Автомат,ИЭК) шт, 2, 10,5 EUR, коэф.1,  RUB",
                           "ОБЪЕКТ Шкаф. Сумма "};
        QTest::newRow("same-named objects and projects share kit lines")
            << QStringList{project(1, "Дом", "1"),           project(2, "Дом", "2"),
                           object(1, 2, "Щит", "10"),        object(2, 2, "Щит", "20"),
                           kitLine("Дом", "Щит", "Автомат"), kitLine("Дом", "Щит", "Кабель")}
            << 2 << QStringList{"ПРОЕКТ Дом. Сумма 2", "ОБЪЕКТ Щит. Сумма 10", itemLine("Автомат"),
                                itemLine("Кабель"),    "ОБЪЕКТ Щит. Сумма 20", itemLine("Автомат"),
                                itemLine("Кабель")};
        QTest::newRow("renamed project keeps its lines under the old name")
            << QStringList{project(1, "Новый дом", "1"), object(1, 1, "Щит", "1"),
                           kitLine("Дом", "Щит", "Автомат")}
            << 1 << QStringList{"ПРОЕКТ Новый дом. Сумма 1", "ОБЪЕКТ Щит. Сумма 1"};
        QTest::newRow("quote characters in names")
            << QStringList{project(1, "Дом 'Ромашка' \"А\"", "1"),
                           object(1, 1, "Щит 'ЩР-1' \"Б\"", "1"),
                           kitLine("Дом 'Ромашка' \"А\"", "Щит 'ЩР-1' \"Б\"", "Автомат 'X'")}
            << 1
            << QStringList{"ПРОЕКТ Дом 'Ромашка' \"А\". Сумма 1",
                           "ОБЪЕКТ Щит 'ЩР-1' \"Б\". Сумма 1", itemLine("Автомат 'X'")};
        // The project's name is compared trimmed at both ends, the object's at its
        // start only: blanks at its end stay part of the name.
        QTest::newRow("names compared trimmed as stored")
            << QStringList{project(1, "  Дом \t", "1"),
                           object(1, 1, "  Щит ", "1"),
                           object(2, 1, " Шкаф", "2"),
                           kitLine("Дом", "Щит ", "Автомат"),
                           kitLine("Дом", "Щит", "Не тот щит"),
                           kitLine("Дом", "Шкаф", "Кабель"),
                           kitLine("  Дом \t", "Шкаф", "Не тот дом")}
            << 1
            << QStringList{"ПРОЕКТ Дом. Сумма 1", "ОБЪЕКТ Щит. Сумма 1", itemLine("Автомат"),
                           "ОБЪЕКТ Шкаф. Сумма 2", itemLine("Кабель")};
    }

    void reportOfTheSelectedProject() {
        QFETCH(QStringList, rows);
        QFETCH(int, projectId);
        QFETCH(QStringList, memo);
        TestProgram t;
        t.execute(rows.join(";\n"));
        t.start();
        Tf_otchet* w = openReports(t, projectId);
        w->Memo1->setPlainText("старый отчет");
        w->btn_add_compo4->click();
        QCOMPARE(t.prompts.errors(), QStringList());
        QCOMPARE(w->Memo1->toPlainText().split('\n'), memo);
        QVERIFY(!w->label_closed->isVisible());
    }

    void closedProjectListIsSaidOnTheWindow() {
        TestProgram t;
        t.execute(project(1, "Дом", "1"));
        t.start();
        Tf_otchet* w = openReports(t, 1);
        QVERIFY(w->isVisible());
        QVERIFY(w->label_closed->isHidden());
        w->Memo1->setPlainText("отчет");
        // Another window's change commits, which closes every list.
        t.db().transact([&] { t.db().exec("insert into tfirms (fdescr) values ('Фирма')"); });
        QVERIFY(!w->SQL_projects.isOpen());
        for (QPushButton* b : {w->btn_add_compo4, w->btn_calc, w->btn_print, w->btn_ed_print})
            b->click();
        QCOMPARE(t.prompts.shown.size(), 0);
        QVERIFY(w->label_closed->isVisible());
        QVERIFY(w->label_closed->text().contains("«Отчеты»"));
        QCOMPARE(w->Memo1->toPlainText(), QString("отчет"));
        QVERIFY(!w->lastPreview());
        QVERIFY(!w->lastDesigner());

        t.program.aForm1->MenuItem3Click();
        QVERIFY(w->label_closed->isHidden());
        w->btn_add_compo4->click();
        QCOMPARE(w->Memo1->toPlainText(), QString("ПРОЕКТ Дом. Сумма 1"));
    }

    void emptyProjectListIsAnError() {
        TestProgram t;
        t.start();
        Tf_otchet* w = openReports(t, 0);
        w->Memo1->setPlainText("отчет");
        w->btn_add_compo4->click();
        QCOMPARE(t.prompts.errors(), QStringList{"Не выбран проект"});
        QCOMPARE(w->Memo1->toPlainText(), QString("отчет"));
        QVERIFY(w->label_closed->isHidden());
    }

    void savedAsUtf8WithCrLf_data() {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty memo, empty file") << "" << QByteArray();
        QTest::newRow("one line") << "ПРОЕКТ Дом. Сумма 1" << QByteArray("ПРОЕКТ Дом. Сумма 1\r\n");
        QTest::newRow("lines, a blank one kept") << "a\n\nb" << QByteArray("a\r\n\r\nb\r\n");
        QTest::newRow("ending with a line break") << "a\nb\n" << QByteArray("a\r\nb\r\n");
    }

    void savedAsUtf8WithCrLf() {
        QFETCH(QString, memo);
        QFETCH(QByteArray, bytes);
        TestProgram t;
        t.start();
        Tf_otchet* w = t.program.f_otchet;
        const QString file = t.path("отчет.txt");
        {
            QFile old(file);  // a longer old file is replaced, not overwritten in part
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(500, 'x'));
        }
        w->Memo1->setPlainText(memo);
        t.prompts.files << file;
        w->btn_text->click();
        QCOMPARE(t.prompts.errors(), QStringList());
        QCOMPARE(t.prompts.shown.size(), 1);
        QCOMPARE(t.prompts.shown[0].kind, QString("save"));
        QCOMPARE(t.prompts.shown[0].text, QString("Текстовые файлы (*.txt);;Все (*)|txt"));
        const QByteArray saved = readBytes(file);
        QCOMPARE(saved, bytes);
        QVERIFY(!saved.startsWith("\xEF\xBB\xBF"));
    }

    void cancelledOrFailedSaveLosesNothing() {
        TestProgram t;
        t.start();
        Tf_otchet* w = t.program.f_otchet;
        w->Memo1->setPlainText("отчет");
        t.prompts.files << "";
        w->btn_text->click();
        QCOMPARE(t.prompts.errors(), QStringList());
        QCOMPARE(QDir(t.dir()).entryList(QDir::Files).filter(".txt"), QStringList());

        const QString file = t.path("нет такой папки/отчет.txt");
        t.prompts.files << file;
        w->btn_text->click();
        QCOMPARE(t.prompts.errors().size(), 1);
        QVERIFY2(t.prompts.errors()[0].contains(file), qPrintable(t.prompts.errors()[0]));
        QCOMPARE(t.prompts.errors()[0], "Не удалось записать файл «" + file + "»: папка «" +
                                            t.path("нет такой папки") + "» не существует");
        QCOMPARE(w->Memo1->toPlainText(), QString("отчет"));
    }
};

QTEST_MAIN(TextReportTest)
#include "tst_text_report.moc"
