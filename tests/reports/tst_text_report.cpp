/*
 * Tests the text report of the reports window. Each case loads SQL rows into its own TestProgram
 * and opens the window from the main menu. It then selects a project by _id and presses the report
 * or save button. Last, it checks the memo text, the prompts the test program recorded, and what
 * landed in the database or on disk. The cases cover trimmed and grouped amounts, kit lines
 * matched to objects by name, and a stale project cost that is either declined or recounted. They
 * also cover lists closed by another window's commit, type-ahead search in the grid, an empty
 * project list, and saving as UTF-8 with CR LF line ends.
 */
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QtTest>

#include "app/main_window.h"
#include "fixtures.h"
#include "reports/reports_window.h"
#include "store/database.h"
#include "support/keys.h"
#include "support/test_program.h"
#include "ui/db_grid.h"

using namespace fixture;

namespace {

// Gives "<missing>" when the file can't be opened, so a missing file fails the byte comparison
// instead of matching the empty expectation of the empty-memo case.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Opens the reports window from the menu and selects the project with that _id.
Tf_otchet* openReports(TestProgram& t, qint64 projectId) {
    // The window is opened from the menu before the loop so SQL_projects is filled. The loop then
    // tries every row and selects the one whose _id matches. When none matches, as with id 0 on an
    // empty list, selectRow is never called.
    t.program.aForm1->MenuItem3Click();
    Tf_otchet* w = t.program.f_otchet;
    for (int row = 0; row < w->SQL_projects.rowCount(); ++row)
        if (w->SQL_projects.value(row, u"_id").toLongLong() == projectId)
            w->DBGrid2->selectRow(row);
    return w;
}

// Where an estimator is after recosting one object and not the project: Школа was costed
// at 2 × 1000 + 300 = 2300, then Корпус А was costed again at 1200,5.
QStringList recostedObjectNotProject() {
    // The stored sums make project 1 stale: its objects add up to 1200,5 × 2 + 300 × 1 = 2701,
    // while it still holds 2300. Project 2 agrees (50 × 1 = 50), so the test can show that only
    // the selected project is rewritten.
    return {project(1, "Школа", "2300"),
            project(2, "Баня", "50"),
            object(1, 1, "Корпус А", "1200,5", 2),
            object(2, 1, "Корпус Б", "300", 1),
            object(3, 2, "Парная", "50", 1),
            kitLine("Школа", "Корпус А", "Автомат", "1200,5"),
            kitLine("Школа", "Корпус Б", "Кабель", "300")};
}

// The expected notice quotes both figures from recostedObjectNotProject: the stored 2300 and the
// objects' 2701, each to two decimals. It goes through grouped like every other expected amount
// with a thousands group.
const QString kStaleNotice = grouped(
    "Стоимость проекта не пересчитана после изменения объекта «Корпус А» или «Корпус Б»: "
    "записана 2 300,00 руб., а сумма объектов (стоимость × количество) 2 701,00 руб.");

// Reads the sum the way the grid shows it: column 2 of the dataset's current row, formatted by the
// grid's QStyledItemDelegate when there is one, otherwise the raw model text. This checks the
// displayed form, not only the stored field.
QString shownSum(Tf_otchet* w) {
    const QModelIndex index = w->DBGrid2->model()->index(w->SQL_projects.currentRow(), 2);
    auto* delegate = qobject_cast<QStyledItemDelegate*>(w->DBGrid2->itemDelegateForIndex(index));
    return delegate ? delegate->displayText(index.data(), QLocale()) : index.data().toString();
}

}  // namespace

// Every slot builds its own TestProgram, so rows, queued answers, recorded prompts and windows
// never carry over from one case to the next.
class TextReportTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Each row holds the SQL rows to load, the _id of the project to select, and the memo expected
    // after splitting on '\n', one entry per line.
    void reportOfTheSelectedProject_data() {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("projectId");
        QTest::addColumn<QStringList>("memo");

        QTest::newRow("item line pieces, values trimmed")
            << QStringList{project(1, " Дом ", " 1500,5 "), object(1, 1, "Щит", "750,25", 2),
                           "insert into tmy_complects (fdescr_pro, fizm, fquantity, fcena, "
                           "fskidka, fsumm, ffirm, fgroup, fdescr_f, fproject, fobject, "
                           "farticul, fmodel, fvaluta) values (' Автомат 16А ', ' шт', '2 ', "
                           "' 10,5', ' 1,1 ', ' 1155,55', ' ИЭК ', 'g', ' ВА47-29 ', 'Дом', "
                           "'Щит', 'a', 'm', ' EUR ')"}
            << 1
            << QStringList{grouped("ПРОЕКТ Дом. Сумма 1 500,50"), "ОБЪЕКТ Щит. Сумма 750,25",
                           grouped("Автомат 16А (ВА47-29,ИЭК) шт, 2, 10,50 EUR, коэф.1,1, "
                                   "1 155,55 RUB")};
        // Sums and costs as stored (to four decimals) are shown to the kopeck; a price keeps
        // the decimals it has, from two to four.
        QTest::newRow("money to two decimals")
            << QStringList{project(1, "Школа", "126378414,918"),
                           object(1, 1, "Корпус А", "63189207,459", 2),
                           "insert into tmy_complects (fdescr_pro, fizm, fquantity, fcena, "
                           "fskidka, fsumm, ffirm, fgroup, fdescr_f, fproject, fobject, "
                           "farticul, fmodel, fvaluta) values ('Щит', 'шт', '3', '1547,8512', "
                           "'1,05', '4643,55', 'ИЭК', 'g', 'ЩРН-12', 'Школа', 'Корпус А', 'a', "
                           "'m', 'EUR')"}
            << 1
            << QStringList{grouped("ПРОЕКТ Школа. Сумма 126 378 414,92"),
                           grouped("ОБЪЕКТ Корпус А. Сумма 63 189 207,46"),
                           grouped("Щит (ЩРН-12,ИЭК) шт, 3, 1 547,8512 EUR, коэф.1,05, "
                                   "4 643,55 RUB")};
        // Objects and kit lines of another project are left out; only the selected project's
        // header prints, with the sum 0 shown as 0,00.
        QTest::newRow("project without objects")
            << QStringList{project(1, "Дом", "0"), project(2, "Баня", "5"),
                           object(1, 2, "Щит", "5"), kitLine("Дом", "Щит", "Автомат")}
            << 1 << QStringList{"ПРОЕКТ Дом. Сумма 0,00"};
        // Objects print in stored order even when one has no lines. Kit lines fall under their own
        // object in insertion order, so under Шкаф, Кабель comes before Розетка even though
        // Автомат was inserted between them.
        QTest::newRow("object without lines, lines in stored order")
            << QStringList{project(1, "Дом", "6"),           object(1, 1, "Щит", "1"),
                           object(2, 1, "Пульт", "2"),       object(3, 1, "Шкаф", "3"),
                           kitLine("Дом", "Шкаф", "Кабель"), kitLine("Дом", "Щит", "Автомат"),
                           kitLine("Дом", "Шкаф", "Розетка")}
            << 1 << QStringList{"ПРОЕКТ Дом. Сумма 6,00",  "ОБЪЕКТ Щит. Сумма 1,00",
                                itemLine("Автомат"),       "ОБЪЕКТ Пульт. Сумма 2,00",
                                "ОБЪЕКТ Шкаф. Сумма 3,00", itemLine("Кабель"),
                                itemLine("Розетка")};
        // An empty or null stored sum prints nothing after "Сумма". With an object uncosted, the
        // project cost isn't checked against its objects, and the notice names Щит only.
        QTest::newRow("never costed: empty and null sums")
            << QStringList{project(1, "Дом", QString()), object(1, 1, "Щит", ""),
                           object(2, 1, "Шкаф", QString()), kitLine("Дом", "Щит", "Автомат", "")}
            << 1
            << QStringList{"ПРОЕКТ Дом. Сумма ",
                           "Стоимость проекта не сверена с его объектами: Стоимость объекта "
                           "«Щит» не рассчитана. Рассчитайте объект и повторите.",
                           "ОБЪЕКТ Щит. Сумма ",
                           "Строка Автомат (Автомат,ИЭК) шт, 2, 10,50 EUR, коэф.1,  RUB",
                           "ОБЪЕКТ Шкаф. Сумма "};
        // Kit lines are matched by project and object names, not by ids. So each of the two
        // same-named objects of project 2 lists both lines.
        QTest::newRow("same-named objects and projects share kit lines")
            << QStringList{project(1, "Дом", "1"),           project(2, "Дом", "30"),
                           object(1, 2, "Щит", "10"),        object(2, 2, "Щит", "20"),
                           kitLine("Дом", "Щит", "Автомат"), kitLine("Дом", "Щит", "Кабель")}
            << 2 << QStringList{"ПРОЕКТ Дом. Сумма 30,00", "ОБЪЕКТ Щит. Сумма 10,00",
                                itemLine("Автомат"),       itemLine("Кабель"),
                                "ОБЪЕКТ Щит. Сумма 20,00", itemLine("Автомат"),
                                itemLine("Кабель")};
        // Since lines match by name, a renamed project no longer finds lines stored under its old
        // name; its object prints with no item lines.
        QTest::newRow("renamed project keeps its lines under the old name")
            << QStringList{project(1, "Новый дом", "1"), object(1, 1, "Щит", "1"),
                           kitLine("Дом", "Щит", "Автомат")}
            << 1 << QStringList{"ПРОЕКТ Новый дом. Сумма 1,00", "ОБЪЕКТ Щит. Сумма 1,00"};
        // Single and double quotes inside project, object and item names must be matched and
        // printed exactly as stored.
        QTest::newRow("quote characters in names")
            << QStringList{project(1, "Дом 'Ромашка' \"А\"", "1"),
                           object(1, 1, "Щит 'ЩР-1' \"Б\"", "1"),
                           kitLine("Дом 'Ромашка' \"А\"", "Щит 'ЩР-1' \"Б\"", "Автомат 'X'")}
            << 1
            << QStringList{"ПРОЕКТ Дом 'Ромашка' \"А\". Сумма 1,00",
                           "ОБЪЕКТ Щит 'ЩР-1' \"Б\". Сумма 1,00", itemLine("Автомат 'X'")};
        // The project's name is compared trimmed at both ends, the object's at its
        // start only: blanks at its end stay part of the name.
        QTest::newRow("names compared trimmed as stored")
            << QStringList{project(1, "  Дом \t", "3"),
                           object(1, 1, "  Щит ", "1"),
                           object(2, 1, " Шкаф", "2"),
                           kitLine("Дом", "Щит ", "Автомат"),
                           kitLine("Дом", "Щит", "Не тот щит"),
                           kitLine("Дом", "Шкаф", "Кабель"),
                           kitLine("  Дом \t", "Шкаф", "Не тот дом")}
            << 1
            << QStringList{"ПРОЕКТ Дом. Сумма 3,00", "ОБЪЕКТ Щит. Сумма 1,00", itemLine("Автомат"),
                           "ОБЪЕКТ Шкаф. Сумма 2,00", itemLine("Кабель")};
    }

    void reportOfTheSelectedProject() {
        QFETCH(QStringList, rows);
        QFETCH(int, projectId);
        QFETCH(QStringList, memo);
        TestProgram t;
        t.execute(rows.join(";\n"));
        t.start();
        Tf_otchet* w = openReports(t, projectId);
        // The memo is filled first so the check proves the report replaces the old text instead of
        // adding to it.
        w->Memo1->setPlainText("старый отчет");
        w->btn_add_compo4->click();
        // For every data row, no error and no question may appear, and the closed-list label must
        // stay hidden.
        QCOMPARE(t.prompts.errors(), QStringList());
        QCOMPARE(w->Memo1->toPlainText().split('\n'), memo);
        QVERIFY(!w->label_closed->isVisible());
        QCOMPARE(t.prompts.questions(), QStringList());
    }

    // The stored project cost is said not to agree with its objects, on the window and in
    // the report; agreed, it is recounted and stored as the kit window stores it.
    void staleProjectCostIsSaidAndRecounted_data() {
        // The flag is the answer queued for the question that offers to recount the project cost.
        QTest::addColumn<bool>("recount");
        QTest::newRow("declined: the report says so") << false;
        QTest::newRow("agreed: recounted and stored") << true;
    }

    void staleProjectCostIsSaidAndRecounted() {
        QFETCH(bool, recount);
        TestProgram t;
        t.execute(recostedObjectNotProject().join(";\n"));
        t.start();
        Tf_otchet* w = openReports(t, 1);
        QCOMPARE(shownSum(w), grouped("2 300,00"));
        // The queued answer is used by the single question the report asks. That question must be
        // the only prompt shown, and its text must start with the notice, a blank line and the
        // offer to recount.
        t.prompts.answers = {recount};
        w->btn_add_compo4->click();
        QCOMPARE(t.prompts.errors(), QStringList());
        QCOMPARE(t.prompts.shown.size(), 1);
        QCOMPARE(t.prompts.shown[0].caption, QString("Стоимость проекта"));
        QVERIFY2(t.prompts.shown[0].text.startsWith(kStaleNotice + "\n\nПересчитать"),
                 qPrintable(t.prompts.shown[0].text));
        const QStringList memo = w->Memo1->toPlainText().split('\n');
        // The selection stays on Школа after the report, whatever the answer, so the later checks
        // read the same project.
        QCOMPARE(w->SQL_projects.field(u"fdescr"), QString("Школа"));
        if (recount) {
            // Agreed: fsumm becomes 2701 in the table, and the memo header shows 2 701,00 with no
            // notice. The stale label hides, and the grid already shows the new sum, which proves
            // the grid was refreshed.
            QCOMPARE(t.query("select fsumm from tprojects where _id=1"), QStringList{"2701"});
            QCOMPARE(memo.mid(0, 2), QStringList({grouped("ПРОЕКТ Школа. Сумма 2 701,00"),
                                                  grouped("ОБЪЕКТ Корпус А. Сумма 1 200,50")}));
            QVERIFY(w->label_stale->isHidden());
            QCOMPARE(shownSum(w), grouped("2 701,00"));
        } else {
            // Declined: the stored 2300 stays. The notice then appears twice, as the memo's second
            // line and as the window's stale label.
            QCOMPARE(t.query("select fsumm from tprojects where _id=1"), QStringList{"2300"});
            QCOMPARE(memo.mid(0, 3),
                     QStringList({grouped("ПРОЕКТ Школа. Сумма 2 300,00"), kStaleNotice,
                                  grouped("ОБЪЕКТ Корпус А. Сумма 1 200,50")}));
            QVERIFY(w->label_stale->isVisible());
            QCOMPARE(w->label_stale->text(), kStaleNotice);
        }
        // Project 2 keeps 50 in both cases, because only the selected project is ever rewritten.
        QCOMPARE(t.query("select fsumm from tprojects where _id=2"), QStringList{"50"});

        // The next report of the project asks no more once it agrees.
        t.prompts.clear();
        // If the second report asks anything, it is answered no. After a recount nothing is asked;
        // after a decline the costs still differ, so the same question comes again.
        t.prompts.answers = {false};
        w->btn_add_compo4->click();
        QCOMPARE(t.prompts.questions().size(), recount ? 0 : 1);
    }

    // When another window commits a change, every list of this window closes. Each report button
    // must then refuse quietly: no prompt, the closed label shown and naming «Отчеты», the memo
    // unchanged, and no preview or designer left behind.
    void closedProjectListIsSaidOnTheWindow() {
        TestProgram t;
        t.execute(project(1, "Дом", "0"));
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

        // Opening the window again from the menu reopens its lists. The label hides and the report
        // is built from the data as it now stands.
        t.program.aForm1->MenuItem3Click();
        QVERIFY(w->label_closed->isHidden());
        w->btn_add_compo4->click();
        QCOMPARE(w->Memo1->toPlainText(), QString("ПРОЕКТ Дом. Сумма 0,00"));
    }

    // Typing in the project grid finds a project, as in the other windows; the report is
    // then built for it.
    void typingInTheProjectGridFindsTheProject() {
        // Typed letters build up into a prefix. "Боль" finds Больница, and the following "шой"
        // extends the prefix to "Большой", which only Большой склад matches. Escape starts a new
        // prefix, so "Д" alone finds Дом.
        TestProgram t;
        t.execute(project(1, "Дом", "0"));
        t.execute(project(2, "Больница", "0"));
        t.execute(project(3, "Большой склад", "0"));
        t.start();
        Tf_otchet* w = openReports(t, 1);
        w->DBGrid2->setFocus();
        typeText(w->DBGrid2, "Боль");
        QCOMPARE(w->SQL_projects.field(u"fdescr"), QString("Больница"));
        typeText(w->DBGrid2, "шой");
        QCOMPARE(w->SQL_projects.field(u"fdescr"), QString("Большой склад"));
        // The grid's current index must follow the dataset's current row, so the view and the
        // query point at the same project.
        QCOMPARE(w->DBGrid2->currentIndex().row(), w->SQL_projects.currentRow());
        QTest::keyClick(w->DBGrid2, Qt::Key_Escape);
        typeText(w->DBGrid2, "Д");
        QCOMPARE(w->SQL_projects.field(u"fdescr"), QString("Дом"));
        w->btn_add_compo4->click();
        QCOMPARE(w->Memo1->toPlainText(), QString("ПРОЕКТ Дом. Сумма 0,00"));
    }

    // With no projects, openReports selects nothing. The report button then gives the single error
    // "Не выбран проект" and leaves the memo as it was.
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

    // Each row holds the memo and the exact bytes expected on disk. Every line ends in CR LF, the
    // last one included. An empty memo writes no bytes at all, and a trailing '\n' adds no extra
    // empty line: "a\nb\n" gives two lines.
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
        // The queued name answers the save dialog. The recorded prompt shows it was a "save"
        // dialog with the given filter text.
        t.prompts.files << file;
        w->btn_text->click();
        QCOMPARE(t.prompts.errors(), QStringList());
        QCOMPARE(t.prompts.shown.size(), 1);
        QCOMPARE(t.prompts.shown[0].kind, QString("save"));
        QCOMPARE(t.prompts.shown[0].text, QString("Текстовые файлы (*.txt);;Все (*)|txt"));
        // The file must equal the expected bytes exactly, which proves the 500 'x' bytes are gone.
        // It must not start with the UTF-8 byte order mark.
        const QByteArray saved = readBytes(file);
        QCOMPARE(saved, bytes);
        QVERIFY(!saved.startsWith("\xEF\xBB\xBF"));
    }

    // An empty name acts as a cancelled dialog: no error and no .txt file. A path into a folder
    // that doesn't exist gives one error naming both the file and that folder. In both cases the
    // memo keeps its text.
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
