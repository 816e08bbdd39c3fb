/*
 * Checks sources::TableModel over .dbf fixtures from the test data directory. Rows and columns
 * follow whatever table setTable was given, and each setTable or clear resets the model. A cell
 * that cannot be read shows a marker, and its tooltip gives the reason. The model starts empty and
 * is flat: a row has no children.
 */
#include <QSignalSpy>
#include <QtTest>

#include "sources/table_model.h"

namespace {
// Builds a path under the dbf fixtures by joining ZELMO_TEST_DATA to "/dbf/" as adjacent string
// literals at compile time.
QString fixture(const QString& name) { return QStringLiteral(ZELMO_TEST_DATA "/dbf/") + name; }
}  // namespace

class TstTableModel : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void showsTheTable();
    void replacingTheTableResetsTheView();
    void damagedMemoIsMarkedWithTheReason();
};

// Model rows count from 0, but the vertical header shows record numbers from 1, so row 4 has
// header 5. Cells give display text but no EditRole value.
void TstTableModel::showsTheTable() {
    sources::TableModel model;
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 0);
    model.setTable(sources::openTable(fixture("db3_memo_cp866.dbf")));
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.columnCount(), 6);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("NAME"));
    QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), QStringLiteral("NOTE"));
    QCOMPARE(model.headerData(4, Qt::Vertical).toInt(), 5);
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("125,50"));
    QCOMPARE(model.data(model.index(4, 0)).toString().trimmed(), QStringLiteral("Последняя"));
    QVERIFY(!model.data(model.index(0, 1), Qt::EditRole).isValid());
    // Rows of a table have no children.
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
}

// Each setTable emits modelReset, even when it replaces a table, and clear emits a third. After
// clear, table() is null and even header 0 has no value.
void TstTableModel::replacingTheTableResetsTheView() {
    sources::TableModel model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setTable(sources::openTable(fixture("db3_memo_cp866.dbf")));
    model.setTable(sources::openTable(fixture("db3_cp1251.dbf")));
    QCOMPARE(resets.size(), 2);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("ARTICUL"));
    QCOMPARE(model.table()->encoding(), QStringLiteral("cp1251"));
    model.clear();
    QCOMPARE(resets.size(), 3);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.table());
    QVERIFY(!model.headerData(0, Qt::Horizontal).isValid());
}

// A bad memo pointer spoils only its own cell. Record 2's memo shows "⚠ не читается" and names the
// .dbt file in its tooltip, while its other field and record 1 still read.
void TstTableModel::damagedMemoIsMarkedWithTheReason() {
    sources::TableModel model;
    model.setTable(sources::openTable(fixture("bad_memo_pointer.dbf")));
    const QModelIndex cell = model.index(1, 1);
    QCOMPARE(model.data(cell).toString(), QStringLiteral("⚠ не читается"));
    QCOMPARE(model.data(model.index(1, 0)).toString(), QStringLiteral("far     "));
    QVERIFY(model.data(cell, Qt::ToolTipRole).toString().contains("bad_memo_pointer.dbt"));
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("ok"));
}

QTEST_GUILESS_MAIN(TstTableModel)
#include "tst_table_model.moc"
