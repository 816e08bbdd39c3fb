/*
 * Checks kit::saveKit against a fresh database in a temporary directory. Each test removes the
 * database file, connects a Database through TestDatabaseTarget and saves inside db.transact.
 * otherKitsAreKept seeds three kits, saves one more line under a given project and object, and
 * reads back project, object and description in row order. emptyCellsAreStoredEmpty saves a title
 * row and a row of blanks, then reads every column back in kit::columns() order.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "assembly/kit_lines.h"
#include "store/database.h"
#include "store/sql_list.h"
#include "support/test_backend.h"

namespace {

// A one-piece kit line: quantity is always 1, which is why the blank row's expectation below shows
// 1 in that cell.
kit::Row line(const QString& name, const QString& project, const QString& object) {
    kit::Row row;
    row[kit::kName] = name;
    row[kit::kQuantity] = QStringLiteral("1");
    row[kit::kProject] = project;
    row[kit::kObject] = object;
    return row;
}

}  // namespace

// Saving a kit replaces the lines stored under its project's and object's names, and
// no others.
class TstKitSave : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // Rows come back as project|object|description in _id order. The expectations list the newly
    // saved line last, so they take its row to follow every kept one.
    QStringList stored(Database& db) {
        SqlList list(db, "kits",
                     "select fproject, fobject, fdescr_pro from tmy_complects order by _id");
        list.open();
        list.fetchAll();
        QStringList rows;
        for (int r = 0; r < list.rowCount(); ++r)
            rows << list.value(r, 0) + '|' + list.value(r, 1) + '|' + list.value(r, 2);
        return rows;
    }

  private Q_SLOTS:
    void otherKitsAreKept_data() {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QStringList>("after");
        // Stored before: Дом/Корпус А, Дом/Корпус Б (another object of the same project)
        // and Школа/Корпус А (the same object name in another project).
        QTest::newRow("object with a neighbour in its project and a namesake elsewhere")
            << "Дом"
            << "Корпус А"
            << QStringList{"Дом|Корпус Б|Б1", "Школа|Корпус А|Ш1", "Дом|Корпус А|Новая"};
        // Only Ш1 goes. The Дом kit with the same object name is not touched, so replacement is
        // keyed on project and object together.
        QTest::newRow("namesake in another project")
            << "Школа"
            << "Корпус А"
            << QStringList{"Дом|Корпус А|А1", "Дом|Корпус А|А2", "Дом|Корпус Б|Б1",
                           "Школа|Корпус А|Новая"};
        // Nothing stored is under Дом/Корпус В, so all four seeded lines stay and Новая is added
        // after them.
        QTest::newRow("a new object of a project with kits")
            << "Дом"
            << "Корпус В"
            << QStringList{"Дом|Корпус А|А1", "Дом|Корпус А|А2", "Дом|Корпус Б|Б1",
                           "Школа|Корпус А|Ш1", "Дом|Корпус В|Новая"};
    }

    void otherKitsAreKept() {
        QFETCH(QString, project);
        QFETCH(QString, object);
        QFETCH(QStringList, after);
        // Each data row starts without the kits saved by the previous one.
        QFile::remove(dir.filePath("zelmo.db"));
        TestDatabaseTarget target(dir.path());
        Database db;
        target.connect(db);
        db.transact([&] {
            kit::saveKit(db, {line("А1", "Дом", "Корпус А"), line("А2", "Дом", "Корпус А")});
            kit::saveKit(db, {line("Б1", "Дом", "Корпус Б")});
            kit::saveKit(db, {line("Ш1", "Школа", "Корпус А")});
        });
        // The save under test runs in its own transaction, after the seeding one has ended.
        db.transact([&] { kit::saveKit(db, {line("Новая", project, object)}); });
        QCOMPARE(stored(db), after);
    }

    // An empty cell is stored empty: no «нэт» for a text, no «0» that would pass for a sum
    // or a quantity (a section title of the documentation has neither).
    void emptyCellsAreStoredEmpty() {
        QFile::remove(dir.filePath("zelmo.db"));
        TestDatabaseTarget target(dir.path());
        Database db;
        target.connect(db);
        kit::Row title;
        title[kit::kName] = QStringLiteral("Электроосвещение");
        title[kit::kProject] = QStringLiteral("Дом");
        title[kit::kObject] = QStringLiteral("Корпус А");
        // Name and sum hold a single space, and project and object are empty. The expectation
        // keeps the spaces as given and the 1 from line(), while project and object come back as
        // the title row's Дом and Корпус А.
        kit::Row blanks = line(QStringLiteral(" "), QString(), QString());
        blanks[kit::kSum] = QStringLiteral(" ");
        db.transact([&] { kit::saveKit(db, {title, blanks}); });
        SqlList list(db, "kits", "select * from tmy_complects order by _id");
        list.open();
        list.fetchAll();
        QCOMPARE(list.rowCount(), 2);
        for (int row = 0; row < 2; ++row) {
            QStringList cells;
            // Cells are read by each column's field in kit::columns() order, so the expected
            // strings fix how many columns there are and where quantity and sum sit.
            for (const kit::ColumnInfo& c : kit::columns()) cells << list.value(row, c.field);
            QCOMPARE(cells.join(u'|'), row == 0
                                           ? QString("Электроосвещение|||||||||||Дом|Корпус А|")
                                           : QString(" |||1|||||| ||Дом|Корпус А|"));
        }
    }
};

QTEST_GUILESS_MAIN(TstKitSave)
#include "tst_kit_save.moc"
