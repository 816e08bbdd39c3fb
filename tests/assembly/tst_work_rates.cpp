#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "app/main_window.h"
#include "app/options_window.h"
#include "assembly/work_window.h"
#include "rates_server.h"
#include "store/shared_state.h"
#include "support/test_program.h"
#include "work_fixture.h"

namespace {

const QString kFailed = QStringLiteral("Ошибка получения курсов Центробанка");
const QString kHyphens(22, '-');

QString rates(const Tf_work* w) { return w->label_euro->text() + " " + w->label_dollar->text(); }

}  // namespace

class WorkRatesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void fetchedAtStartUpAndOnClick() {
        RatesServer server;
        server.answer(200, dailyRates("91,9583", "79,1234"));
        TestProgram t("[forms]\nkurs=1\n" + server.settings());
        t.start();
        Tf_work* w = t.program.f_work;
        QCOMPARE(rates(w), QString("91,9583 79,1234"));
        QCOMPARE(server.requests(), 1);
        QVERIFY(t.prompts.shown.isEmpty());
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(w->btn_curr->text(), QString("Получить"));

        server.answer(200, dailyRates("92,5", "80,25"));
        w->btn_curr->click();
        QCOMPARE(rates(w), QString("92,5 80,25"));
        QCOMPARE(server.requests(), 2);
    }

    void failureKeepsTheLabels_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("error status") << 500 << QByteArray("<html>сбой</html>");
        QTest::newRow("zero rate") << 200 << dailyRates("0,0000", "79,1234");
        QTest::newRow("rate not a number") << 200 << dailyRates("91.9583", "79,1234");
        QTest::newRow("no answer in time") << 0 << QByteArray();
    }

    void failureKeepsTheLabels() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        RatesServer server;
        server.answer(200, dailyRates("91,9583", "79,1234"));
        TestProgram t("[forms]\nkurs=1\n" + server.settings(300));
        t.start();
        Tf_work* w = t.program.f_work;
        if (status == 0)
            server.silence();
        else
            server.answer(status, body);
        w->btn_curr->click();
        QCOMPARE(t.prompts.messages(), QStringList{kFailed});
        QCOMPARE(rates(w), QString("91,9583 79,1234"));
        QVERIFY(!QApplication::overrideCursor());
    }

    void failureAtStartUpLeavesHyphens() {
        RatesServer server;
        server.answer(404, "нет такой страницы");
        TestProgram t("[forms]\nkurs=1\n" + server.settings());
        t.start();
        QCOMPARE(t.prompts.messages(), QStringList{kFailed});
        QCOMPARE(rates(t.program.f_work), kHyphens + " " + kHyphens);
    }

    void currencyMissingFromTheAnswer() {
        RatesServer server;
        QByteArray answer = dailyRates("91,9583", "79,1234");
        answer.replace("<NumCode>978</NumCode>", "<NumCode>999</NumCode>");
        server.answer(200, answer);
        TestProgram t("[forms]\nkurs=1\n" + server.settings());
        t.start();
        QCOMPARE(rates(t.program.f_work), QString(" 79,1234"));
        QVERIFY(t.prompts.shown.isEmpty());
    }

    void settingsSwitchFetchingOffAndOn() {
        RatesServer server;
        server.answer(200, dailyRates("91,9583", "79,1234"));
        TestProgram t("[forms]\nkurs=1\n" + server.settings());
        t.start();
        Tf_work* w = t.program.f_work;
        Tf_options* options = t.program.f_options;

        options->chbx_kurs->setChecked(false);
        options->BitBtn1->click();
        QCOMPARE(w->btn_curr->text(), QString("Отключено в настройках"));
        QCOMPARE(rates(w), QString("91,9583 79,1234"));
        w->btn_curr->click();
        QCOMPARE(rates(w), QString("0 0"));
        QCOMPARE(server.requests(), 1);

        options->chbx_kurs->setChecked(true);
        options->BitBtn1->click();
        QCOMPARE(w->btn_curr->text(), QString("Получить"));
        QCOMPARE(rates(w), QString("0 0"));
        w->btn_curr->click();
        QCOMPARE(rates(w), QString("91,9583 79,1234"));
        QCOMPARE(server.requests(), 2);
        QVERIFY(t.prompts.shown.isEmpty());
    }

    void lineSumsAtTheServedRates() {
        RatesServer server;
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
        QCOMPARE(kitCell(w, 1, 9), QString("1661,6"));    // 830,80 × 2
        QCOMPARE(kitCell(w, 2, 9), QString("96878,36"));  // 643,71 × 150,5 to the cent
    }
};

QTEST_MAIN(WorkRatesTest)
#include "tst_work_rates.moc"
