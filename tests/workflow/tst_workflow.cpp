// The estimator's day end to end, through the windows as start-up builds them:
// a supplier's DBF price list in, a design's DBF composition in, a kit assembled by
// drops, saved and costed, and the project's reports out.
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QtTest>

#include "app/main_window.h"
#include "assembly/work_window.h"
#include "pricelists/price_list_window.h"
#include "projects/project_window.h"
#include "reports/print/report_preview.h"
#include "reports/reports_window.h"
#include "support/test_program.h"

namespace {

// Same path helper as in the lock-wait test, for example data("projects/composition_cp866.dbf").
QString data(const QString& name) { return QStringLiteral(ZELMO_TEST_DATA "/") + name; }

void setCells(QTableWidget* grid, const QStringList& column1) {
    for (int row = 0; row < column1.size(); ++row)
        grid->setItem(row, 1, new QTableWidgetItem(column1[row]));
}

// Takes a 1-based kit line and returns the centre of its first cell. The point is mapped from
// viewport coordinates into StringGrid1's own coordinates, which are offset by the header.
QPoint onKitLine(const Tf_work* w, int line) {
    const QRect cell = w->StringGrid1->visualRect(w->StringGrid1->model()->index(line - 1, 0));
    return w->StringGrid1->viewport()->mapTo(w->StringGrid1, cell.center());
}

// Fetches the whole list first, so that rows beyond what is already read are searched too.
// Compares the trimmed fdescr and returns the first matching row, or -1.
int rowOf(SqlList& list, const QString& name) {
    list.fetchAll();
    for (int row = 0; row < list.rowCount(); ++row)
        if (list.value(row, u"fdescr").trimmed() == name) return row;
    return -1;
}

}  // namespace

class WorkflowTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void aProjectFromPriceListToInvoice() {
        TestProgram t;
        t.start();
        Program& p = t.program;

        // Price list: a supplier, a group, the supplier's file, its columns, records 1 to 4.
        p.aForm1->MenuItem2Click();
        Tf_myimport* prices = p.f_myimport;
        prices->e_firmname->setText("ЭТМ");
        prices->btn_new_firmClick();
        prices->e_objectname->setText("Кабель и щиты");
        prices->btn_new_groupClick();
        // Selecting the new supplier and group rows makes them the ones the loaded components are
        // filed under.
        prices->DBGrid2CellClick();
        prices->DBGrid4CellClick();
        t.prompts.files << data("pricelists/supplier_cp1251.dbf");
        prices->BitBtn1Click();
        setCells(prices->StringGrid1, {"2", "5", "4"});
        prices->SpinEdit1->setValue(1);
        // Records 1 to 4 of the file give three components, as the query below lists. Query rows
        // come back with their fields joined by '|'.
        prices->SpinEdit2->setValue(4);
        prices->btn_add_compoClick();
        QCOMPARE(t.prompts.errors(), QStringList());
        QCOMPARE(t.query("select fdescr, fvaluta from tcomponents"),
                 QStringList({"Кабель ВВГнг 3х2,5|RUB", "Щит ЩРн-12|RUB", "Розетка 'Этюд'|RUB"}));

        // Project documentation: a project, an object, the design's lines 1 to 4.
        p.aForm1->MenuItem4Click();
        Tf_project* projects = p.f_project;
        projects->e_projectname->setText("Школа");
        projects->btn_new_projectClick();
        projects->e_objectname->setText("Щит 1");
        projects->btn_new_groupClick();
        t.prompts.files << data("projects/composition_cp866.dbf");
        projects->BitBtn1Click();
        setCells(projects->StringGrid2, {"1", "2", "5", "3", "4"});
        projects->SpinEdit3->setValue(1);
        projects->SpinEdit4->setValue(4);
        projects->btn_add_pro_complectsClick();
        QCOMPARE(t.prompts.errors(), QStringList());
        QCOMPARE(t.query("select count(*) from tpro_complects where fproject=1 and fobject=1"),
                 QStringList{"3"});

        // Kit: the object's lines, two items dropped, saved, the object and project costed.
        p.aForm1->MenuItem1Click();
        Tf_work* work = p.f_work;
        work->btn_add_compoClick();
        // One kit line per composition line of the object. Three were loaded above.
        QCOMPARE(work->StringGrid1->rowCount(), 3);
        QCOMPARE(work->StringGrid1->item(0, 0)->text(), QString("Щит распределительный"));
        work->SQL_compo.setCurrentRow(rowOf(work->SQL_compo, "Щит ЩРн-12"));
        work->StringGrid1DragDrop(onKitLine(work, 1));
        work->SQL_compo.setCurrentRow(rowOf(work->SQL_compo, "Кабель ВВГнг 3х2,5"));
        work->StringGrid1DragDrop(onKitLine(work, 2));
        QCOMPARE(work->StringGrid1->item(0, 9)->text(), QString("200"));      // 100 × 2,00
        QCOMPARE(work->StringGrid1->item(1, 9)->text(), QString("1881,25"));  // 12,50 × 150,50
        work->btn_add_my_complectsClick();
        // The object quantity is set to 2 before costing. The object sum 200 + 1881,25 = 2081,25
        // is doubled into the project sum 4162,5, stored with a decimal comma and no trailing
        // zero.
        work->SpinEdit1->setValue(2);
        work->btn_add_compo3Click();
        work->btn_add_compo4Click();
        QCOMPARE(t.prompts.errors(), QStringList());
        QCOMPARE(t.query("select fsumm, fquantity from tobjects"), QStringList{"2081,25|2"});
        QCOMPARE(t.query("select fsumm from tprojects"), QStringList{"4162,5"});
        QCOMPARE(t.query("select count(*) from tmy_complects where fproject='Школа' and "
                         "fobject='Щит 1'"),
                 QStringList{"3"});

        // Reports: the text report, its file, and the printed delivery note.
        p.aForm1->MenuItem3Click();
        Tf_otchet* reports = p.f_otchet;
        reports->btn_add_compo4Click();
        const QStringList lines = reports->Memo1->toPlainText().split('\n');
        // Money to the kopeck, thousands grouped by a narrow no-break space.
        QCOMPARE(lines.value(0), QString("ПРОЕКТ Школа. Сумма 4\u202F162,50"));
        QCOMPARE(lines.value(1), QString("ОБЪЕКТ Щит 1. Сумма 2\u202F081,25"));
        QCOMPARE(lines.value(2), QString("Щит распределительный (Щит ЩРн-12,ЭТМ) шт, 2,00, 100,00 "
                                         "RUB, коэф.1, 200,00 RUB"));
        // The save prompt is answered with this path. The check below expects UTF-8 text with CRLF
        // line ends.
        const QString textFile = t.path("отчет.txt");
        t.prompts.files << textFile;
        reports->btn_textClick();
        QFile saved(textFile);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QVERIFY(saved.readAll().startsWith(
            QString("ПРОЕКТ Школа. Сумма 4\u202F162,50\r\nОБЪЕКТ").toUtf8()));

        // The delivery note as shipped, beside the executable.
        QVERIFY(QFile::copy(QStringLiteral(ZELMO_TEST_DATA "/../../src/reports/engine/form1.lrf"),
                            t.path("form1.lrf")));
        // Printing reads form1.lrf from the executable folder, which is where it was copied just
        // before.
        reports->btn_print->click();
        QVERIFY(reports->lastPreview());
        const QString pdf = t.path("накладная.pdf");
        t.prompts.files << pdf;
        reports->lastPreview()->btn_pdfClick();
        QProcess pdftotext;
        // The -layout option keeps the column placement, and "-" sends the text to standard output
        // for reading below.
        pdftotext.start("pdftotext", {"-layout", pdf, "-"});
        QVERIFY(pdftotext.waitForFinished(60000));
        // Money is printed with its thousands grouped by a narrow no-break space.
        const QString note =
            QString::fromUtf8(pdftotext.readAllStandardOutput()).replace(QChar(0x202F), u' ');
        // QVERIFY2 prints the whole extracted text if the check fails.
        QVERIFY2(note.contains("Накладная"), qPrintable(note));
        QVERIFY2(note.contains("Щит ЩРн-12"), qPrintable(note));
        QVERIFY2(note.contains("2 081,25"), qPrintable(note));
        QCOMPARE(t.prompts.errors(), QStringList());
    }
};

QTEST_MAIN(WorkflowTest)
#include "tst_workflow.moc"
