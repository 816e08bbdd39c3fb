/*
 * Checks that a template of the first file format still renders the same pages. A fixed set of 70
 * kit lines and a fixed variable source are rendered through the template. Each page is dumped as
 * text, in this order: size, text runs, lines, boxes. The dump is compared either with a stored
 * dump or with a render of the same template after it is saved in the current format. On a
 * mismatch, the actual dump is written into a temporary folder that is kept, so it can be compared
 * by hand.
 */
#include <QtTest>

#include "reports/engine/report_render.h"
#include "reports/engine/template_file.h"

using namespace report;

// A template of the first file format must print exactly the pages it printed before the
// format grew: every text with its place and font, every line and frame.
namespace {

// The macro's literal is joined to "/reports/" at compile time; the template and its expected dump
// are read from this folder.
const QString kData = QStringLiteral(ZELMO_TEST_DATA "/reports/");

// Every measure is printed with exactly two decimals, so the dump compares positions and sizes at
// that precision. The stored dump depends on this exact format.
QString mm(double v) { return QString::number(v, 'f', 2); }

QString rectText(const QRectF& r) {
    return mm(r.x()) + ' ' + mm(r.y()) + ' ' + mm(r.width()) + ' ' + mm(r.height());
}

// One line per piece, in the order the renderer made them.
QString dump(const RenderedReport& report) {
    QString out;
    for (const RenderedPage& page : report.pages) {
        out += QStringLiteral("page %1 %2\n").arg(mm(page.size.width()), mm(page.size.height()));
        for (const TextRun& t : page.texts) {
            out +=
                QStringLiteral("T %1 | %2 %3 %4%5%6 %7 | %8\n")
                    .arg(rectText(t.rect), t.font.family, mm(t.font.pointSize),
                         QString::number(t.font.bold), QString::number(t.font.italic),
                         QString::number(t.font.underline), QString::number(int(t.align)), t.text);
        }
        for (const LineRun& l : page.lines) {
            out +=
                QStringLiteral("L %1 %2 %3 %4 %5\n")
                    .arg(mm(l.from.x()), mm(l.from.y()), mm(l.to.x()), mm(l.to.y()), mm(l.width));
        }
        for (const BoxRun& b : page.boxes)
            out += QStringLiteral("B %1 %2\n").arg(rectText(b.rect), mm(b.width));
    }
    return out;
}

// Fills the fields in kitLineFields() order from n and leaves every other field empty. For n = 14:
// quantity 14 % 7 + 1 = 1, price "182,5", sum "17276,25", EUR since 14 % 3 = 2, article
// MVA40-1-014-C.
QStringList kitLine(const QString& object, const QString& name, int n) {
    QStringList row;
    for (const QString& field : kitLineFields()) {
        if (field == "fobject")
            row << object;
        else if (field == "fproject")
            row << QStringLiteral("Жилой дом №3, секция 2");
        else if (field == "fdescr_f")
            row << name;
        else if (field == "farticul")
            row << QStringLiteral("MVA40-1-0%1-C").arg(n, 2, 10, QLatin1Char('0'));
        else if (field == "fizm")
            row << QStringLiteral("шт");
        else if (field == "fquantity")
            row << QString::number(n % 7 + 1);
        else if (field == "fcena")
            row << QStringLiteral("%1,5").arg(n * 13);
        else if (field == "fvaluta")
            row << (n % 3 ? QStringLiteral("EUR") : QStringLiteral("RUB"));
        else if (field == "fskidka")
            row << QStringLiteral("1,1");
        else if (field == "fsumm")
            row << QStringLiteral("%1,25").arg(n * 1234);
        else
            row << QString();
    }
    return row;
}

// Two objects over several pages: long names wrap, the first object's header is printed
// again on the pages it continues on.
TableDataSet kitLines() {
    // Rows 1 to 50 belong to Щит 1 and rows 51 to 70 to Шкаф связи. Every fifth row gets the long
    // cable name, which forces the name to wrap.
    TableDataSet data(kitLineFields(), {});
    for (int n = 1; n <= 70; ++n) {
        const QString name =
            n % 5 == 0
                ? QStringLiteral("Кабель силовой медный бронированный ВБбШв 5х240 (%1)").arg(n)
                : QStringLiteral("Выключатель автоматический ВА47-29 3Р %1А").arg(n);
        data.addRow(
            kitLine(n <= 50 ? QStringLiteral("Щит 1") : QStringLiteral("Шкаф связи"), name, n));
    }
    return data;
}

VariableSource answers(const DataSet& data) {
    // The lambda keeps a reference to data, so the source is valid only while that data set lives.
    // The figures agree with each other: 12345,67 × 2 = 24691,34, 890,12 × 3 = 2670,36, and
    // together they make 27361,70. Any other name gets nullopt.
    return [&data](const QString& name, int row) -> std::optional<QString> {
        const bool shield = data.value(row, "fobject").value_or(QString()) == "Щит 1";
        if (name == "sumObName") return shield ? "12345,67" : "890,12";
        if (name == "countObName") return shield ? "2" : "3";
        if (name == "totalObName") return shield ? "24691,34" : "2670,36";
        if (name == "sumProject") return QStringLiteral("27361,7");
        if (name == "kursCB") return QStringLiteral("Курс ЦБ: EUR 98,5; USD 91,2");
        return std::nullopt;
    };
}

// A file that can't be read gives empty bytes, so the comparison with the actual dump fails.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestReportCompat : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void firstFormatPrintsTheSamePages();
    void savedInTheNewFormatItStillPrintsTheSame();
};

void TestReportCompat::firstFormatPrintsTheSamePages() {
    const auto layout = loadTemplate(kData + "form1_v1.lrf");
    QVERIFY(layout.has_value());
    const TableDataSet data = kitLines();
    const RenderedReport report =
        render(*layout, data, answers(data), {QStringLiteral("Накладная"), QDate(2024, 5, 17)});
    const QString actual = dump(report);
    const QString expected = QString::fromUtf8(readAll(kData + "form1_v1_pages.txt"));
    // The folder is kept even though the test fails, and the failure message names the file
    // holding the pages actually rendered.
    if (actual != expected) {
        QTemporaryDir keep;
        keep.setAutoRemove(false);
        QFile out(keep.filePath("form1_v1_pages.txt"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(actual.toUtf8());
        QFAIL(qPrintable("the pages differ; these pages are in " + out.fileName()));
    }
}

// Opened in the designer and saved, the old template is a file of the current format
// that prints the very same pages, still all in black without fills or pictures.
void TestReportCompat::savedInTheNewFormatItStillPrintsTheSame() {
    const auto old = loadTemplate(kData + "form1_v1.lrf");
    QVERIFY(old.has_value());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("form1.lrf"));
    saveTemplate(*old, path);
    // The saved file must carry version="2", and loading it back must give A4 paper in portrait
    // orientation.
    QVERIFY(readAll(path).contains("version=\"2\""));
    const auto again = loadTemplate(path);
    QVERIFY(again.has_value());
    QCOMPARE(again->page.paper, PaperSize::A4);
    QCOMPARE(again->page.orientation, Orientation::Portrait);
    const TableDataSet data = kitLines();
    // Both renders get the same empty title and date, so any difference in the dumps can only come
    // from the template.
    const RenderedReport before = render(*old, data, answers(data), {{}, QDate(2024, 5, 17)});
    const RenderedReport after = render(*again, data, answers(data), {{}, QDate(2024, 5, 17)});
    QCOMPARE(dump(after), dump(before));
    // The resaved template must add no fills or pictures, and every text and line must stay black.
    for (const RenderedPage& page : after.pages) {
        QVERIFY(page.fills.empty() && page.images.empty());
        for (const TextRun& t : page.texts) QCOMPARE(t.color, QColor(Qt::black));
        for (const LineRun& l : page.lines) QCOMPARE(l.color, QColor(Qt::black));
    }
}

QTEST_MAIN(TestReportCompat)
#include "tst_report_compat.moc"
