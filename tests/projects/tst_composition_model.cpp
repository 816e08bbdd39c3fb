/*
 * Tests CompositionModel, an editable table over an SqlList of composition lines. It keeps
 * removals, appended rows and cell edits on top of the list until they are written. The Lines
 * fixture gives every test six stored lines, "r0" to "r5", a list over them and a model showing a
 * name column and an object key column. The tests trace how model rows map to list rows after
 * removals and appends. They also check that edits can be saved, dropped by a reread and restored,
 * and that appending first reads the rest of a partly read list.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "projects/composition_model.h"
#include "store/database.h"
#include "store/sql_list.h"
#include "support/test_backend.h"

namespace {

// Each entry is a column title and its database field. Only the name column can be edited; the
// fobject key is shown but refuses edits.
const QVector<GridColumn> kColumns = {{"Наименование", "fdescr"}, {"ID объекта", "fobject"}};

// A database with the lines "r0" .. "r5" and a list over them.
struct Lines {
    // The body inserts and commits the six lines before opening the list, so the list's first read
    // already sees all of them.
    Lines() {
        target.connect(db);
        for (int i = 0; i < 6; ++i)
            db.exec("insert into tpro_complects (fdescr, fobject) values (?, 1)",
                    {QString("r%1").arg(i)});
        db.commit();
        list.open();
    }
    QStringList names() const {
        QStringList out;
        // Takes the first column's text of each model row, which includes edits and appended rows.
        for (int r = 0; r < model.rowCount(); ++r) out << model.rowTexts(r).value(0);
        return out;
    }

    // Members are built in declaration order: the target needs the directory's path, and the model
    // needs the list, so this order must stay.
    QTemporaryDir dir;
    TestDatabaseTarget target{dir.path()};
    Database db;
    SqlList list{db, "SQL_pro_complects", "select * from tpro_complects"};
    CompositionModel model{list, kColumns, 1};
};

}  // namespace

class CompositionModelTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Tracing the removals: r0..r5 minus row 4 gives r0 r1 r2 r3 r5. Removing row 1 twice leaves
    // r0 r3 r5, and the append adds row 3. So model row 2 is list row 5, the appended row has list
    // row -1, and the removed list row 2 has no model row.
    void rowsMapToTheListAroundRemovals() {
        Lines l;
        l.model.removeRow(4);
        l.model.removeRow(1);
        l.model.removeRow(1);  // was r2
        const int added = l.model.appendRow();
        QVERIFY(l.model.setData(l.model.index(added, 0), "новая", Qt::EditRole));
        QVERIFY(l.model.setData(l.model.index(2, 0), "r5*", Qt::EditRole));
        QCOMPARE(l.names(), QStringList({"r0", "r3", "r5*", "новая"}));
        QCOMPARE(l.model.listRow(1), 3);
        QCOMPARE(l.model.listRow(2), 5);
        QCOMPARE(l.model.listRow(3), -1);
        QCOMPARE(l.model.rowOfListRow(2), -1);
        QCOMPARE(l.model.rowOfListRow(3), 1);
        QCOMPARE(l.model.rowOfListRow(5), 2);
        // The keys only show.
        QVERIFY(!l.model.setData(l.model.index(0, 1), "9", Qt::EditRole));
        QCOMPARE(l.model.rowTexts(0), QStringList({"r0", "1"}));
    }

    // After the removal, model row 0 is r1, which is renamed. Closing and reopening the list drops
    // every edit. restore() reapplies the saved removal and rename onto the reread list.
    void editsSurviveARestoreAndGoWithAReread() {
        Lines l;
        l.model.removeRow(0);
        QVERIFY(l.model.setData(l.model.index(0, 0), "правка", Qt::EditRole));
        const CompositionModel::Edits edits = l.model.edits();
        l.list.close();
        l.list.open();
        QVERIFY(!l.model.hasEdits());
        QCOMPARE(l.names(), QStringList({"r0", "r1", "r2", "r3", "r4", "r5"}));
        l.model.restore(edits);
        QCOMPARE(l.names(), QStringList({"правка", "r2", "r3", "r4", "r5"}));
    }

    // The list now holds kFirstChunk + 6 rows but reads only the first chunk on opening. appendRow
    // reads the rest first, so the new row lands at index kFirstChunk + 6 and the list is at its
    // end.
    void editingReadsTheWholeListFirst() {
        Lines l;
        for (int i = 0; i < SqlList::kFirstChunk; ++i)
            l.db.exec("insert into tpro_complects (fdescr) values ('x')");
        l.db.commit();
        l.list.open();
        QCOMPARE(l.model.rowCount(), SqlList::kFirstChunk);
        const int added = l.model.appendRow();
        QCOMPARE(added, SqlList::kFirstChunk + 6);
        QCOMPARE(l.model.listRow(added), -1);
        QVERIFY(l.list.atEnd());
    }
};

// A widget-capable application is set up, since the model is tested through a widget-library item
// model.
QTEST_MAIN(CompositionModelTest)
#include "tst_composition_model.moc"
