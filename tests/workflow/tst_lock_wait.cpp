// Loads into the database while another program holds it: the progress dialog says so,
// «Прервать» stops the wait, the load ends with a message and nothing half-written; when
// the other program lets go, the load finishes.
#include <QProgressDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include "app/main_window.h"
#include "pricelists/price_list_window.h"
#include "projects/project_window.h"
#include "store/sql_list.h"
#include "support/lock_holder.h"
#include "support/test_program.h"

namespace {

// Joins the compile-time ZELMO_TEST_DATA prefix and a relative name, for example
// "pricelists/supplier_cp1251.dbf", into a path under the test data folder.
QString data(const QString& name) { return QStringLiteral(ZELMO_TEST_DATA "/") + name; }

// Writes the strings into column 1 of rows 0, 1, 2 and so on, one new item per string, and leaves
// column 0 and every other cell as they are. The grid takes ownership of each item.
void setCells(QTableWidget* grid, const QStringList& column1) {
    for (int row = 0; row < column1.size(); ++row)
        grid->setItem(row, 1, new QTableWidgetItem(column1[row]));
}

// Watches the window's load dialog while the load runs: records the texts it shows and,
// once it speaks of the other program, presses «Прервать» (or lets the other program go).
struct DialogWatch {
    // Polls the window every 100 ms. Because a QTimer fires only while events are processed, each
    // look happens only while the load itself spins the event loop, for example while its progress
    // dialog is up.
    DialogWatch(QWidget* window, std::function<void(QProgressDialog*)> onLockShown)
        : window(window), onLockShown(std::move(onLockShown)) {
        timer.setInterval(100);
        // The lambda captures this. The timer is a member, so it stops and is destroyed with the
        // watch and never calls into a dead object.
        QObject::connect(&timer, &QTimer::timeout, [this] { look(); });
        timer.start();
    }
    // Finds the dialog by its object name among the window's children. The acted flag makes the
    // callback run at most once; until then, each tick adds the dialog's current label to labels.
    void look() {
        auto* dialog = window->findChild<QProgressDialog*>("progress_load");
        if (!dialog || acted) return;
        labels << dialog->labelText();
        // Acts only on a visible dialog whose text names the other program. A hidden dialog or any
        // other label just waits for the next tick.
        if (!dialog->labelText().contains("занят другой программой") || !dialog->isVisible())
            return;
        // Set before the callback, so that a tick arriving while cancel() or release() processes
        // events returns at once instead of acting twice.
        acted = true;
        onLockShown(dialog);
    }
    QWidget* window;
    std::function<void(QProgressDialog*)> onLockShown;
    QTimer timer;
    QStringList labels;
    bool acted = false;
};

// One row per catalogue table. The single line in tpro_complects is the one the stopped
// composition import must leave untouched.
const char* const kCatalogue =
    "insert into tfirms (fdescr) values ('Альфа');\n"
    "insert into tgroups (fdescr) values ('Кабели');\n"
    "insert into tprojects (fdescr) values ('Дом');\n"
    "insert into tobjects (fdescr, fproject) values ('Корпус А', 1);\n"
    "insert into tpro_complects (fdescr, fproject, fobject) values ('Старая строка', 1, 1)";

}  // namespace

class TstLockWait : public QObject {
    Q_OBJECT

    void loadPriceList(TestProgram& t) {
        t.program.aForm1->MenuItem2Click();
        Tf_myimport* w = t.program.f_myimport;
        // Queued answer for the program's open-file prompt, which BitBtn1Click consumes.
        t.prompts.files << data("pricelists/supplier_cp1251.dbf");
        w->BitBtn1Click();
        // The spin boxes select records 1 to 6. The successful run below expects 5 rows in
        // tcomponents.
        setCells(w->StringGrid1, {"2", "5", "4", "1", "1"});
        w->SpinEdit1->setValue(1);
        w->SpinEdit2->setValue(6);
        // A real mouse click, so the load runs through the button's signal rather than a direct
        // call.
        QTest::mouseClick(w->btn_add_compo, Qt::LeftButton);
    }

    void loadComposition(TestProgram& t) {
        t.program.aForm1->MenuItem4Click();
        Tf_project* w = t.program.f_project;
        t.prompts.files << data("projects/composition_cp866.dbf");
        w->BitBtn1Click();
        setCells(w->StringGrid2, {"1", "2", "5", "3", "4"});
        w->SpinEdit3->setValue(1);
        w->SpinEdit4->setValue(5);
        w->btn_add_pro_complectsClick();
    }

  private Q_SLOTS:
    void stoppedPriceListLoadLeavesNothing() {
        TestProgram t;
        t.execute(kCatalogue);
        t.start();
        // The test checks that the lock is held before the load starts; otherwise the load would
        // never wait and the watch would never act.
        LockHolder other(t.path("zelmo.db"), "shared");
        QVERIFY(other.locked());
        DialogWatch watch(t.program.f_myimport, [](QProgressDialog* d) { d->cancel(); });
        loadPriceList(t);
        // Proves the busy text was shown, so the single error below comes from the stopped wait
        // and not from some other failure.
        QVERIFY(watch.acted);
        const QStringList errors = t.prompts.errors();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith("Файл базы данных") &&
                     errors[0].contains("занят другой программой"),
                 qPrintable(errors[0]));
        // The lock is released before the row count is queried. A count of 0 means no part of the
        // five records was written.
        other.release();
        QCOMPARE(t.query("select count(*) from tcomponents"), QStringList{"0"});
    }

    void stoppedCompositionImportKeepsTheOldLines() {
        TestProgram t;
        t.execute(kCatalogue);
        t.start();
        LockHolder other(t.path("zelmo.db"), "shared");
        QVERIFY(other.locked());
        DialogWatch watch(t.program.f_project, [](QProgressDialog* d) { d->cancel(); });
        loadComposition(t);
        QVERIFY(watch.acted);
        QCOMPARE(t.prompts.errors().size(), 1);
        QVERIFY(t.prompts.messages().isEmpty());  // no «Записано»
        other.release();
        QCOMPARE(t.query("select fdescr from tpro_complects"), QStringList{"Старая строка"});
    }

    // Here the callback lets go of the lock instead of cancelling. other is declared before watch,
    // so it outlives the lambda that refers to it.
    void loadGoesOnWhenTheOtherProgramLetsGo() {
        TestProgram t;
        t.execute(kCatalogue);
        t.start();
        LockHolder other(t.path("zelmo.db"), "shared");
        QVERIFY(other.locked());
        DialogWatch watch(t.program.f_myimport, [&other](QProgressDialog*) { other.release(); });
        loadPriceList(t);
        QVERIFY(watch.acted);
        QCOMPARE(t.prompts.errors(), QStringList());
        QCOMPARE(t.query("select count(*) from tcomponents"), QStringList{"5"});
    }
};

// Generates a main that runs the private slots as test functions in declaration order.
QTEST_MAIN(TstLockWait)
#include "tst_lock_wait.moc"
