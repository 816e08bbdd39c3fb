/*
 * Tests how the assembly window gets, shows, keeps and falls back on the Central Bank currency
 * rates. Each test runs a local RatesServer with scripted answers and a TestProgram whose settings
 * point at it, then starts the program and checks the euro and dollar labels, the date and note
 * labels, the boxes shown and the rows in trates. Kept rates are either written into the database
 * before start() or left by an earlier fetch in the same test. Some tests then price kit lines or
 * build reports to check that the rates in force reach them.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include "app/main_window.h"
#include "app/options_window.h"
#include "assembly/work_window.h"
#include "rates_server.h"
#include "reports/print/report_preview.h"
#include "reports/reports_window.h"
#include "store/kept_rates.h"
#include "store/shared_state.h"
#include "support/test_program.h"
#include "ui/db_grid.h"
#include "work_fixture.h"

#include <memory>

namespace {

// The fixed first line of every failure box; checkFailureBox compares it word for word and looks
// for the reason on the line after it.
const QString kFailed = QStringLiteral("Ошибка получения курсов Центробанка");
// What each rate label holds when no rate was ever fetched or kept: 22 hyphens.
const QString kHyphens(22, '-');

// Euro label, a space, then dollar label, so a missing euro gives a leading space, as in "
// 79,1234".
QString rates(const Tf_work* w) { return w->label_euro->text() + " " + w->label_dollar->text(); }

QDate today() { return QDate::currentDate(); }
QString shown(QDate day) { return day.toString("dd.MM.yyyy"); }
QString iso(QDate day) { return day.toString("yyyy-MM-dd"); }

// The rates table as a database file of an earlier run holds it, with one kept fetch.
QString keptFetch(QDate date, QDate asked, const QString& euro, const QString& dollar) {
    // Columns: the day the answer states, the day asked for, currency code, nominal, value and
    // fetch time.
    const QString row =
        "insert into trates (fdate, fdate_req, fcode, fnominal, fvalue, ffetched) values "
        "('%1', '%2', '%3', '1', '%4', '%5')";
    // Every fetch is stamped 09:30 on the asked day; callers replace "09:30" with "15:00" to make
    // a second, later fetch on the same day.
    const QString fetched = asked.toString("yyyy-MM-dd") + " 09:30:00";
    // The table statement comes first so the inserts work on a fresh database of either driver,
    // and the EUR row always comes before USD.
    return ratesTableStatement(testOnPostgres() ? DatabaseDriver::Postgres
                                                : DatabaseDriver::Sqlite) +
           ";\n" + row.arg(iso(date), iso(asked), "EUR", euro, fetched) + ";\n" +
           row.arg(iso(date), iso(asked), "USD", dollar, fetched);
}

QStringList keptRows(const TestProgram& t) {
    // Ordered by _id, so rows come back in insertion order with their columns joined by '|', as
    // fetchIsKeptWithItsDate compares them.
    return t.query("select fdate, fdate_req, fcode, fnominal, fvalue from trates order by _id");
}

// The box of a failed fetch: the Part's text, then why.
void checkFailureBox(const TestProgram& t, const QString& reason) {
    // Exactly one box must have been shown, so a second failure or an extra warning fails the
    // test.
    const QStringList boxes = t.prompts.messages();
    QCOMPARE(boxes.size(), 1);
    const QStringList lines = boxes.first().split('\n');
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], kFailed);
    QVERIFY2(lines[1].contains(reason), qPrintable(lines[1]));
}

// The user picks a day in «Курс на дату» and leaves the field.
void chooseDay(Tf_work* w, QDate day) {
    // setDate alone does not count as a choice; the editingFinished signal emitted next is what
    // the tests expect to start the lookup for the day.
    w->DateEdit1->setDate(day);
    Q_EMIT w->DateEdit1->editingFinished();
}

void openKitWindow(TestProgram& t) {
    // Opens the kit window from the main menu and waits until it is exposed, so its lists are open
    // before drag-drop or commits.
    t.program.aForm1->MenuItem1Click();
    QVERIFY(QTest::qWaitForWindowExposed(t.program.f_work));
}

}  // namespace

// Every slot builds its own server and program, so no state carries from one test to the next.
class WorkRatesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void fetchedAtStartUpAndOnClick() {
        RatesServer server;
        // The answer states today's date, so the note stays hidden; an answer for another day
        // would show it.
        server.answer(200, dailyRates("91,9583", "79,1234", shown(today()).toLatin1()));
        TestProgram t("[forms]\nkurs=1\n" + server.settings());
        t.start();
        Tf_work* w = t.program.f_work;
        QCOMPARE(rates(w), QString("91,9583 79,1234"));
        QCOMPARE(w->l_kurs_date->text(), "на " + shown(today()));
        QVERIFY(w->l_kurs_note->isHidden());
        QCOMPARE(server.requests(), 1);
        // The request asks for today in dd.MM.yyyy, the same format the labels use.
        QCOMPARE(server.lastTarget(), "/scripts/XML_daily.asp?date_req=" + shown(today()));
        QVERIFY(t.prompts.shown.isEmpty());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(w->btn_curr->text(), QString("Получить"));

        // An answer months older than the day asked is shown, and said to be old.
        server.answer(200, dailyRates("92,5", "80,25"));
        w->btn_curr->click();
        QCOMPARE(rates(w), QString("92,5 80,25"));
        QCOMPARE(server.requests(), 2);
        QVERIFY(!w->l_kurs_note->isHidden());
        QCOMPARE(w->l_kurs_note->text(),
                 "служба дала курс на 01.02.2026, а не на " + shown(today()));
    }

    // Each way a fetch can fail says why on the box's second line, leaves the rates fetched a
    // moment ago in place, and leaves no transfer running behind it.
    void failureSaysWhyAndKeepsTheLabels_data() {
        // kind picks how the server misbehaves; status and body are used only for kind "answer";
        // reason is a fragment the second box line must contain.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason");
        QTest::newRow("error status")
            << "answer" << 503 << QByteArray("<html>сбой</html>") << "кодом HTTP 503";
        QTest::newRow("zero rate") << "answer" << 200 << dailyRates("0,0000", "79,1234")
                                   << "не является положительным числом";
        QTest::newRow("rate not a number")
            << "answer" << 200 << dailyRates("91.9583", "79,1234") << "«91.9583»";
        QTest::newRow("error page with status 200")
            << "answer" << 200 << QByteArray("<html><body>Сервис недоступен</body></html>")
            << "не читается";
        QTest::newRow("no answer in time") << "silent" << 0 << QByteArray() << "за 700 мс";
        QTest::newRow("endless body") << "endless" << 0 << QByteArray() << "больше 4 МБ";
        QTest::newRow("huge body announced") << "huge" << 0 << QByteArray() << "больше 4 МБ";
        QTest::newRow("a byte at a time, never ending")
            << "slow" << 0 << QByteArray() << "за 700 мс";
    }

    void failureSaysWhyAndKeepsTheLabels() {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);
        RatesServer server;
        server.answer(200, dailyRates("91,9583", "79,1234", shown(today()).toLatin1()));
        // Start-up gets a good answer, so the labels hold known rates before the failure;
        // settings(700) sets the limit that the "за 700 мс" reasons expect.
        TestProgram t("[forms]\nkurs=1\n" + server.settings(700));
        t.start();
        Tf_work* w = t.program.f_work;
        // "huge" announces 300 MB, "endless" streams with no end, "slow" sends a byte at a time;
        // the last two must hit the time or size limit, not finish.
        if (kind == "silent")
            server.silence();
        else if (kind == "endless")
            server.endless();
        else if (kind == "huge")
            server.endless(300 * 1024 * 1024);
        else if (kind == "slow")
            server.trickle(50);
        else
            server.answer(status, body);
        w->btn_curr->click();
        checkFailureBox(t, reason);
        QCOMPARE(rates(w), QString("91,9583 79,1234"));
        QCOMPARE(w->l_kurs_date->text(), "на " + shown(today()));
        QVERIFY(w->l_kurs_note->isHidden());
        QVERIFY(!QApplication::overrideCursor());
        // The failed fetch has let go of its connection: nothing goes on downloading.
        QTRY_COMPARE(server.openConnections(), 0);
        // Under 64 MB sent shows the download was cut early; the same count 100 ms later shows
        // nothing is still reading.
        const qint64 sent = server.bytesSent();
        QVERIFY2(sent < 64 * 1024 * 1024, qPrintable(QString::number(sent)));
        QTest::qWait(100);
        QCOMPARE(server.bytesSent(), sent);
    }

    void nothingKeptAndOfflineLeavesHyphens() {
        RatesServer server;
        // The start-up fetch fails and trates is empty, so there is nothing to fall back on:
        // hyphens, no date, no rates line and no rows.
        server.answer(404, "нет такой страницы");
        TestProgram t("[forms]\nkurs=1\n" + server.settings());
        t.start();
        checkFailureBox(t, "кодом HTTP 404");
        Tf_work* w = t.program.f_work;
        QCOMPARE(rates(w), kHyphens + " " + kHyphens);
        QCOMPARE(w->l_kurs_date->text(), QString());
        QVERIFY(w->l_kurs_note->isHidden());
        QCOMPARE(ratesInForceLine(), QString());
        QCOMPARE(t.query(tableCountSql("trates")), QStringList{"0"});
    }

    void refusedConnectionSaysSo() {
        // The server is created and destroyed inside the block, so its port is free and nothing
        // listens on it when the program connects, giving a refused connection.
        quint16 port = 0;
        {
            RatesServer gone;
            port = gone.serverPort();
        }
        TestProgram t(QStringLiteral("[forms]\nkurs=1\n[rates]\n"
                                     "url=http://127.0.0.1:%1/scripts/XML_daily.asp\n")
                          .arg(port));
        t.start();
        checkFailureBox(t, "отверг соединение");
    }

    void currencyMissingFromTheAnswer() {
        RatesServer server;
        QByteArray answer = dailyRates("91,9583", "79,1234");
        // Changing the euro's numeric code leaves the answer without EUR; the euro label is left
        // empty and no box is shown.
        answer.replace("<NumCode>978</NumCode>", "<NumCode>999</NumCode>");
        server.answer(200, answer);
        TestProgram t("[forms]\nkurs=1\n" + server.settings());
        t.start();
        QCOMPARE(rates(t.program.f_work), QString(" 79,1234"));
        QVERIFY(t.prompts.shown.isEmpty());
    }

    void settingsSwitchFetchingOffAndOn() {
        RatesServer server;
        server.answer(200, dailyRates("91,9583", "79,1234", shown(today()).toLatin1()));
        TestProgram t("[forms]\nkurs=1\n" + server.settings());
        t.start();
        Tf_work* w = t.program.f_work;
        Tf_options* options = t.program.f_options;

        // Unchecking and pressing the options button turns fetching off; the labels keep the rates
        // already fetched and the button says it is switched off.
        options->chbx_kurs->setChecked(false);
        options->BitBtn1->click();
        QCOMPARE(w->btn_curr->text(), QString("Отключено в настройках"));
        QCOMPARE(rates(w), QString("91,9583 79,1234"));
        QVERIFY(w->l_kurs_note->isHidden());
        // Switched off, the program sends nothing and shows what it kept this morning.
        server.answer(200, dailyRates("92,5", "80,25", shown(today()).toLatin1()));
        w->btn_curr->click();
        QCOMPARE(rates(w), QString("91,9583 79,1234"));
        QCOMPARE(w->l_kurs_note->text(), QString("сохранённый курс"));
        QVERIFY(!w->l_kurs_note->isHidden());
        QCOMPARE(server.requests(), 1);

        // Switching back on does not fetch by itself; the rates change only after the button is
        // clicked.
        options->chbx_kurs->setChecked(true);
        options->BitBtn1->click();
        QCOMPARE(w->btn_curr->text(), QString("Получить"));
        QCOMPARE(rates(w), QString("91,9583 79,1234"));
        w->btn_curr->click();
        QCOMPARE(rates(w), QString("92,5 80,25"));
        QVERIFY(w->l_kurs_note->isHidden());
        QCOMPARE(server.requests(), 2);
        QVERIFY(t.prompts.shown.isEmpty());
    }

    void switchedOffUsesKeptRates_data() {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("labels");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("note");
        // With kurs=0 and nothing kept the labels show "0 0", not hyphens, and date and note stay
        // empty.
        QTest::newRow("nothing kept") << QString() << "0 0" << QString() << QString();
        QTest::newRow("kept three days ago")
            << keptFetch(today().addDays(-3), today().addDays(-3), "90,1", "78,2") << "90,1 78,2"
            << "на " + shown(today().addDays(-3)) << "сохранённый курс, не сегодняшний";
    }

    void switchedOffUsesKeptRates() {
        QFETCH(QString, kept);
        QFETCH(QString, labels);
        QFETCH(QString, date);
        QFETCH(QString, note);
        RatesServer server;
        server.answer(200, dailyRates("91,9583", "79,1234"));
        TestProgram t("[forms]\nkurs=0\n" + server.settings());
        // The kept rows go into the database before start(), as an earlier run would have left
        // them.
        if (!kept.isEmpty()) t.execute(kept);
        t.start();
        Tf_work* w = t.program.f_work;
        QCOMPARE(w->btn_curr->text(), QString("Отключено в настройках"));
        QCOMPARE(rates(w), labels);
        QCOMPARE(w->l_kurs_date->text(), date);
        QCOMPARE(w->l_kurs_note->text(), note);
        QCOMPARE(w->l_kurs_note->isHidden(), note.isEmpty());
        // Waits 50 ms so a request sent late would still be counted before checking that none
        // came.
        QTest::qWait(50);
        QCOMPARE(server.requests(), 0);
        QVERIFY(t.prompts.shown.isEmpty());
        // Start-up leaves the database free for others until a window opens.
        t.execute("insert into tfirms (fdescr) values ('Другая программа')");
    }

    // A fetch is kept with the date the answer states, which on a day without new rates is
    // the last trading day's.
    void fetchIsKeptWithItsDate_data() {
        QTest::addColumn<QDate>("answerDate");
        QTest::newRow("a working day") << today();
        // The answer names a day two days back, while fdate_req records today.
        QTest::newRow("a holiday answered with the last trading day") << today().addDays(-2);
    }

    void fetchIsKeptWithItsDate() {
        QFETCH(QDate, answerDate);
        RatesServer server;
        server.answer(200, dailyRates("91,9583", "79,1234", shown(answerDate).toLatin1()));
        TestProgram t("[forms]\nkurs=1\n" + server.settings());
        t.start();
        Tf_work* w = t.program.f_work;
        QCOMPARE(w->l_kurs_date->text(), "на " + shown(answerDate));
        QVERIFY(w->l_kurs_note->isHidden());
        // Each kept row holds the answer's date, then today as the asked day.
        const QString dates = iso(answerDate) + "|" + iso(today());
        QCOMPARE(keptRows(t), QStringList({dates + "|EUR|1|91,9583", dates + "|USD|1|79,1234"}));
        QCOMPARE(ratesInForceLine(),
                 "Курсы ЦБ РФ на " + shown(answerDate) + ": EUR 91,9583, USD 79,1234");

        // The same answer again adds nothing; a changed one is kept beside it.
        openKitWindow(t);
        w->btn_curr->click();
        // Same rates and date again: still 2 rows. Changed values on the same date: 4 rows, the
        // new pair added beside the old.
        QCOMPARE(keptRows(t).size(), 2);
        server.answer(200, dailyRates("91,9", "79,1", shown(answerDate).toLatin1()));
        w->btn_curr->click();
        QCOMPARE(keptRows(t).size(), 4);
        QVERIFY(t.prompts.shown.isEmpty());
        // The commit of the keeping re-read the window's lists.
        QVERIFY(w->SQL_projects.isOpen());
        QVERIFY(w->SQL_compo.isOpen());
    }

    // After the box, the last kept rates stand in, with their date and a mark; a line sum
    // uses them.
    void failureFallsBackToKeptRates_data() {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("note");
        // Two fetches on different days: the later day's rates, 90 and 80, must win.
        QTest::newRow("kept last week")
            << keptFetch(today().addDays(-7), today().addDays(-7), "90", "80") + ";\n" +
                   keptFetch(today().addDays(-9), today().addDays(-9), "89", "79")
            << "на " + shown(today().addDays(-7)) << "сохранённый курс, не сегодняшний";
        // Two fetches on one day: the 15:00 fetch holding 90 and 80 must win over the 09:30 one.
        QTest::newRow("kept twice one day last week")
            << keptFetch(today().addDays(-7), today().addDays(-7), "89", "79") + ";\n" +
                   keptFetch(today().addDays(-7), today().addDays(-7), "90", "80")
                       .replace("09:30", "15:00")
            << "на " + shown(today().addDays(-7)) << "сохранённый курс, не сегодняшний";
        QTest::newRow("kept this morning") << keptFetch(today(), today(), "90", "80")
                                           << "на " + shown(today()) << "сохранённый курс";
        QTest::newRow("kept this morning, again this afternoon")
            << keptFetch(today(), today(), "89", "79") + ";\n" +
                   keptFetch(today(), today(), "90", "80").replace("09:30", "15:00")
            << "на " + shown(today()) << "сохранённый курс";
        // The rates are dated yesterday but were fetched today, so the date label shows yesterday
        // while the note drops "не сегодняшний"; the note follows the day asked for, not the
        // rates' date.
        QTest::newRow("kept this morning on a holiday")
            << keptFetch(today().addDays(-1), today(), "90", "80")
            << "на " + shown(today().addDays(-1)) << "сохранённый курс";
    }

    void failureFallsBackToKeptRates() {
        QFETCH(QString, kept);
        QFETCH(QString, date);
        QFETCH(QString, note);
        RatesServer server;
        server.answer(403, "<html>Доступ запрещён</html>");
        TestProgram t("[forms]\nkurs=1\n" + server.settings());
        // The seed data and the kept rows go in one transaction before start-up.
        t.execute("begin;\n" + QString::fromUtf8(kSeed) + ";\n" + kept + ";\ncommit");
        t.start();
        Tf_work* w = t.program.f_work;
        checkFailureBox(t, "кодом HTTP 403");
        QCOMPARE(rates(w), QString("90 80"));
        QCOMPARE(w->l_kurs_date->text(), date);
        QCOMPARE(w->l_kurs_note->text(), note);
        QVERIFY(!w->l_kurs_note->isHidden());
        QCOMPARE(ratesInForceLine(), "Курсы ЦБ РФ " + date + " (" + note + "): EUR 90, USD 80");

        openKitWindow(t);
        w->btn_add_compo->click();
        w->SQL_compo.setCurrentRow(0);  // 10,5 USD
        w->StringGrid1DragDrop(pointOnLine(w, 1));
        // 10,5 USD at the kept 80 is 840,00 a unit; the line's quantity of 2 gives 1680.
        QCOMPARE(kitCell(w, 1, 9), QString("1680"));  // 840,00 × 2
    }

    // A past day is fetched for and kept; later, offline, it is taken from the kept rates
    // without asking the service, and line sums use it.
    void pastDayKeptThenUsedOffline() {
        const QDate past = today().addDays(-20);
        // Held by unique_ptr so the server can be destroyed mid-test, closing its port.
        auto server = std::make_unique<RatesServer>();
        server->answer(200, dailyRates("91,9583", "79,1234", shown(today()).toLatin1()));
        TestProgram t("[forms]\nkurs=1\n" + server->settings());
        t.execute("begin;\n" + QString::fromUtf8(kSeed) + ";\ncommit");
        t.start();
        openKitWindow(t);
        Tf_work* w = t.program.f_work;

        server->answer(200, dailyRates("88,5", "77,25", shown(past).toLatin1()));
        chooseDay(w, past);
        // Two requests: the start-up fetch for today and the one for the chosen past day.
        QCOMPARE(server->requests(), 2);
        QCOMPARE(server->lastTarget(), "/scripts/XML_daily.asp?date_req=" + shown(past));
        QCOMPARE(rates(w), QString("88,5 77,25"));
        QCOMPARE(w->l_kurs_date->text(), "на " + shown(past));
        QVERIFY(w->l_kurs_note->isHidden());
        QCOMPARE(t.query("select fvalue from trates where fdate_req='" + iso(past) + "'"),
                 QStringList({"88,5", "77,25"}));

        // With the server gone, asking for today fails with a refused connection and falls back to
        // today's rates kept at start-up.
        server.reset();  // the network is gone
        chooseDay(w, today());
        checkFailureBox(t, "отверг соединение");
        QCOMPARE(rates(w), QString("91,9583 79,1234"));
        QCOMPARE(w->l_kurs_note->text(), QString("сохранённый курс"));
        // Clears the box just checked, so the next step can show that the kept past day needs no
        // request and no box.
        t.prompts.clear();

        chooseDay(w, past);
        QVERIFY(t.prompts.shown.isEmpty());
        QCOMPARE(rates(w), QString("88,5 77,25"));
        QCOMPARE(w->l_kurs_date->text(), "на " + shown(past));
        QCOMPARE(w->l_kurs_note->text(), QString("сохранённый курс"));
        w->btn_add_compo->click();
        w->SQL_compo.setCurrentRow(2);  // 7 EUR
        w->StringGrid1DragDrop(pointOnLine(w, 2));
        // 7 EUR at 88,5 is 619,50 a unit; times 150,5 gives 93234,75, so line sums use the rates
        // of the chosen past day.
        QCOMPARE(kitCell(w, 2, 9), QString("93234,75"));  // 619,50 × 150,5

        // A day earlier than anything kept: the box, and the labels keep what they show,
        // marked as not that day's.
        t.prompts.clear();
        // Thirty days before the earliest kept day: nothing kept applies, so the labels keep the
        // past day's rates and the note names the day asked for.
        chooseDay(w, past.addDays(-30));
        checkFailureBox(t, "отверг соединение");
        QCOMPARE(rates(w), QString("88,5 77,25"));
        QCOMPARE(w->l_kurs_date->text(), "на " + shown(past));
        QCOMPARE(w->l_kurs_note->text(), "сохранённый курс, не на " + shown(past.addDays(-30)));
    }

    // Rates fetched today, then offline a day earlier than anything kept: the labels keep
    // today's rates, marked as not that day's.
    void fetchedRatesMarkedWhenADayWithoutKeptRatesFails() {
        RatesServer server;
        server.answer(200, dailyRates("91,9583", "79,1234", shown(today()).toLatin1()));
        TestProgram t("[forms]\nkurs=1\n" + server.settings());
        t.start();
        Tf_work* w = t.program.f_work;
        // The start-up fetch succeeded; only the lookup for the past day meets the 503.
        server.answer(503, "<html>сбой</html>");
        const QDate past = today().addDays(-20);
        chooseDay(w, past);
        checkFailureBox(t, "кодом HTTP 503");
        QCOMPARE(rates(w), QString("91,9583 79,1234"));
        QCOMPARE(w->l_kurs_note->text(), "сохранённый курс, не на " + shown(past));
        QVERIFY(!w->l_kurs_note->isHidden());
    }

    // The text report and the delivery note carry the rates the kit window prices with.
    void reportsCarryTheRatesInForce() {
        RatesServer server;
        // The answer states a fixed day, so the report line can be written out in full.
        server.answer(200, dailyRates("91,9583", "79,1234", "16.12.2026"));
        TestProgram t("[forms]\nkurs=1\n" + server.settings());
        t.execute(
            "insert into tprojects (_id, fdescr, fsumm) values (1, 'Школа', '100');\n"
            "insert into tobjects (_id, fdescr, fsumm, fproject, fquantity) "
            "values (1, 'Корпус А', '100', 1, 1);\n"
            "insert into tmy_complects (fdescr_pro, fizm, fquantity, fcena, fskidka, fsumm, "
            "ffirm, fgroup, fdescr_f, fproject, fobject, farticul, fmodel, fvaluta) values "
            "('Щит', 'шт', '1', '100', '1', '100', 'Альфа', 'Щиты', 'Щит ЩРН', 'Школа', "
            "'Корпус А', 'A-1', 'ЩРН', 'RUB')");
        // The report form is copied next to the test's database, where the delivery note report
        // looks for it.
        QVERIFY(
            QFile::copy(QFINDTESTDATA("../../src/reports/engine/form1.lrf"), t.path("form1.lrf")));
        t.start();
        const QString line = "Курсы ЦБ РФ на 16.12.2026: EUR 91,9583, USD 79,1234";

        t.program.aForm1->MenuItem3Click();
        Tf_otchet* reports = t.program.f_otchet;
        reports->DBGrid2->selectRow(0);
        reports->btn_add_compo4->click();
        const QStringList memo = reports->Memo1->toPlainText().split('\n');
        // The rates line must head the text report, above the project line.
        QCOMPARE(memo.value(0), line);
        QCOMPARE(memo.value(1), QString("ПРОЕКТ Школа. Сумма 100,00"));

        reports->btn_print->click();
        QVERIFY(reports->lastPreview());
        const QString pdf = t.path("накладная.pdf");
        // The PDF path is queued in t.prompts.files before the export, so the export writes there
        // and pdftotext can read it.
        t.prompts.files << pdf;
        reports->lastPreview()->btn_pdfClick();
        QProcess pdftotext;
        pdftotext.start("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(pdftotext.waitForFinished(60000));
        const QString note = QString::fromUtf8(pdftotext.readAllStandardOutput());
        const qsizetype at = note.indexOf(line);
        // The rates line must sit after the project header and before the first item line.
        QVERIFY2(at > note.indexOf("Проект: Школа") && at < note.indexOf("Щит ЩРН"),
                 qPrintable(note));
        QCOMPARE(t.prompts.errors(), QStringList());
    }

    void lineSumsAtTheServedRates() {
        RatesServer server;
        // No date in the answer: the rates still price lines even though the answer's date is not
        // today.
        server.answer(200, dailyRates("91,9583", "79,1234"));
        TestProgram t("[forms]\nkurs=1\n" + server.settings());
        t.execute("begin;\n" + QString::fromUtf8(kSeed) + ";\ncommit");
        t.start();
        t.program.aForm1->MenuItem1Click();
        Tf_work* w = t.program.f_work;
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->btn_add_compo->click();
        w->SQL_compo.setCurrentRow(0);  // 10,5 USD
        w->StringGrid1DragDrop(pointOnLine(w, 1));
        w->SQL_compo.setCurrentRow(2);  // 7 EUR
        w->StringGrid1DragDrop(pointOnLine(w, 2));
        // 10,5 × 79,1234 = 830,7957, rounded to 830,80 a unit before the quantity of 2, giving
        // 1661,6.
        QCOMPARE(kitCell(w, 1, 9), QString("1661,6"));    // 830,80 × 2
        // 7 × 91,9583 = 643,7081, rounded to 643,71; times 150,5 gives 96878,355, which rounds to
        // 96878,36.
        QCOMPARE(kitCell(w, 2, 9), QString("96878,36"));  // 643,71 × 150,5 to the cent
    }
};

QTEST_MAIN(WorkRatesTest)
#include "tst_work_rates.moc"
