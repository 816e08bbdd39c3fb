// The spreadsheet export against a real LibreOffice running headless. The test starts
// its own office with a throw-away profile, reads what the export wrote back through
// UNO, closes its documents and ends the office it started.

#include "calc/kit_line.h"
#include "reports/calc/calc_document_uno.h"
#include "reports/calc/calc_export.h"
#include "store/app_error.h"

#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/Locale.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>
#include <com/sun/star/table/XTableColumns.hpp>
#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XNumberFormats.hpp>
#include <com/sun/star/util/XNumberFormatsSupplier.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

#include <sys/prctl.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <csignal>

using namespace css;
using uno::Reference;
using uno::UNO_QUERY_THROW;

namespace {

const QString kProgramDir = QStringLiteral("/usr/lib/libreoffice/program");

// Processes whose environment holds the given HOME: the offices started for it.
QList<qint64> processesWithHome(const QString& home) {
    QList<qint64> found;
    const QByteArray marker = "HOME=" + home.toUtf8();
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric) continue;
        QFile environ("/proc/" + entry + "/environ");
        if (!environ.open(QIODevice::ReadOnly)) continue;
        if (environ.readAll().split('\0').contains(marker)) found.append(pid);
    }
    return found;
}

// Waits for the processes to end, and kills the ones that do not.
void reap(const QList<qint64>& pids, int waitMs) {
    QDeadlineTimer deadline(waitMs);
    const auto alive = [&] {
        return std::any_of(pids.begin(), pids.end(), [](qint64 pid) {
            return QFile::exists(QStringLiteral("/proc/%1/environ").arg(pid));
        });
    };
    while (alive() && !deadline.hasExpired()) QThread::msleep(100);
    for (qint64 pid : pids) ::kill(pid_t(pid), SIGKILL);
}

void terminateOffice(const Reference<uno::XComponentContext>& context) {
    try {
        frame::Desktop::create(context)->terminate();
    } catch (const lang::DisposedException&) {
        // The bridge goes away with the office, sometimes before the answer arrives.
    }
}

// A headless office of the test's own, reached through a named pipe. soffice.bin is
// started directly, not through its launcher, so that it dies with the test whatever
// happens to the test.
class Office {
  public:
    void start() {
        QVERIFY(profile_.isValid());
        const QString pipe =
            QStringLiteral("zelmo_test_%1").arg(QCoreApplication::applicationPid());
        process_.setProgram(kProgramDir + "/soffice.bin");
        process_.setArguments(
            {"--headless", "--invisible", "--nologo", "--norestore", "--nodefault", "--nolockcheck",
             "-env:UserInstallation=" + QUrl::fromLocalFile(profile_.path()).toString(),
             "--accept=pipe,name=" + pipe + ";urp;StarOffice.ComponentContext"});
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        launch();

        // Connecting over a pipe needs the office's own bootstrap file.
        rtl::Bootstrap::set(rtl::OUString("URE_BOOTSTRAP"),
                            calc::toUno("vnd.sun.star.pathname:" + kProgramDir + "/fundamentalrc"));
        const auto resolver =
            bridge::UnoUrlResolver::create(cppu::defaultBootstrap_InitialComponentContext());
        const auto url = calc::toUno("uno:pipe,name=" + pipe + ";urp;StarOffice.ComponentContext");
        QDeadlineTimer deadline(120000);
        while (!context_.is()) {
            try {
                context_.set(resolver->resolve(url), UNO_QUERY_THROW);
            } catch (const connection::NoConnectException&) {
                QVERIFY2(!deadline.hasExpired(), "LibreOffice did not answer");
                // A new profile makes the office ask to be started again.
                if (process_.state() == QProcess::NotRunning || process_.waitForFinished(200)) {
                    QCOMPARE(process_.exitCode(), kRestartRequested);
                    launch();
                }
            }
        }
    }

    void stop() {
        if (context_.is()) terminateOffice(context_);
        context_.clear();
        if (process_.state() == QProcess::NotRunning) return;
        if (process_.waitForFinished(60000)) return;
        process_.kill();
        process_.waitForFinished();
    }

    const Reference<uno::XComponentContext>& context() const { return context_; }

  private:
    static constexpr int kRestartRequested = 81;

    void launch() {
        process_.start();
        QVERIFY2(process_.waitForStarted(), qPrintable(process_.errorString()));
    }

    QTemporaryDir profile_;
    QProcess process_;
    Reference<uno::XComponentContext> context_;
};

// The offices that cppu::bootstrap starts for a HOME of a test: ended however the test ends.
class BootstrappedOffices {
  public:
    explicit BootstrappedOffices(QString home) : home_(std::move(home)) {}
    ~BootstrappedOffices() {
        const QList<qint64> left = processesWithHome(home_);
        for (qint64 pid : left) ::kill(pid_t(pid), SIGTERM);
        reap(left, 10000);
    }
    // After the office was asked to terminate.
    void waitForExit() const { reap(processesWithHome(home_), 30000); }
    bool anyRunning() const { return !processesWithHome(home_).isEmpty(); }

  private:
    QString home_;
};

// An X server of the test's own (Xvfb) on a free display, with openbox as its window
// manager, as on a desktop: the window the export opens must come to the front there.
class XServer {
  public:
    void start() {
        for (int n = 90 + int(QCoreApplication::applicationPid() % 100); !display_; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
                QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            server_.setProgram(QStringLiteral("Xvfb"));
            server_.setArguments(
                {QStringLiteral(":%1").arg(n), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"});
            server_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
            server_.start();
            QVERIFY2(server_.waitForStarted(),
                     "Xvfb did not start: scripts/install-deps.sh installs it (package xvfb)");
            QDeadlineTimer deadline(20000);
            while (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) &&
                   server_.state() == QProcess::Running && !deadline.hasExpired())
                QThread::msleep(50);
            if (server_.state() == QProcess::Running) display_ = n;
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", name());
        manager_.setProcessEnvironment(environment);
        manager_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        // Like desktops that guard against focus stealing, this one gives a new window
        // neither the front nor the focus unless the window asks for them.
        QFile config(config_.filePath("rc.xml"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(
            "<openbox_config xmlns=\"http://openbox.org/3.4/rc\"><focus><focusNew>no</focusNew>"
            "</focus><placement><policy>Smart</policy></placement></openbox_config>");
        config.close();
        manager_.start(QStringLiteral("openbox"), {"--config-file", config.fileName()});
        QVERIFY2(manager_.waitForStarted(),
                 "openbox did not start: scripts/install-deps.sh installs it");
        // The manager is at work once it names itself on the root window.
        QTRY_VERIFY_WITH_TIMEOUT(run(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"})
                                     .contains("window id"),
                                 20000);
    }

    // A window standing for the program's: the user has just clicked in it, as on the
    // export button, so the window manager keeps the focus there for a new window that
    // does not ask for it.
    void showProgramWindow() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", name());
        program_.setProcessEnvironment(environment);
        program_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        program_.start(QStringLiteral("xmessage"),
                       {"-geometry", "1500x900+0+0", "Зельмо: вывод в Calc"});
        QVERIFY2(program_.waitForStarted(), "xmessage did not start (package x11-utils)");
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() &&
               xdotool({"search", "--onlyvisible", "--name", "xmessage"}).isEmpty())
            QThread::msleep(100);
        xdotool({"mousemove", "700", "500", "click", "1"});
        QTRY_COMPARE_WITH_TIMEOUT(activeWindowName(), QStringLiteral("xmessage"), 10000);
    }

    QString activeWindowName() const {
        return xdotool({"getactivewindow", "getwindowname"}).trimmed();
    }

    ~XServer() {
        for (QProcess* p : {&program_, &manager_, &server_}) {
            p->terminate();
            if (!p->waitForFinished(5000)) p->kill();
            p->waitForFinished();
        }
    }

    QString name() const { return QStringLiteral(":%1").arg(display_); }

  private:
    QString xdotool(const QStringList& arguments) const {
        return run(QStringLiteral("xdotool"), arguments);
    }

    QString run(const QString& program, const QStringList& arguments) const {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", name());
        tool.setProcessEnvironment(environment);
        tool.start(program, arguments);
        if (!tool.waitForFinished(10000))
            qFatal("%s did not answer (packages xdotool, x11-utils)", qPrintable(program));
        return QString::fromUtf8(tool.readAllStandardOutput());
    }

    QTemporaryDir config_;
    QProcess program_;
    QProcess server_;
    QProcess manager_;
    int display_ = 0;
};

// Sets an environment variable (or unsets it for a null value) until the end of the scope.
class EnvironmentChange {
  public:
    EnvironmentChange(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
        value.isNull() ? qunsetenv(name) : qputenv(name, value);
    }
    ~EnvironmentChange() { had_ ? qputenv(name_, old_) : qunsetenv(name_); }

  private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

Reference<sheet::XSpreadsheet> firstSheet(const Reference<lang::XComponent>& document) {
    const Reference<sheet::XSpreadsheetDocument> spreadsheet(document, UNO_QUERY_THROW);
    const Reference<container::XIndexAccess> sheets(spreadsheet->getSheets(), UNO_QUERY_THROW);
    return Reference<sheet::XSpreadsheet>(sheets->getByIndex(0), UNO_QUERY_THROW);
}

QString nameOf(const Reference<sheet::XSpreadsheet>& sheet) {
    return calc::fromUno(Reference<container::XNamed>(sheet, UNO_QUERY_THROW)->getName());
}

Reference<table::XCell> cellAt(const Reference<sheet::XSpreadsheet>& sheet, const QString& a1) {
    const CellIndex at = cellIndex(a1);
    return sheet->getCellByPosition(at.column, at.row);
}

QString textAt(const Reference<sheet::XSpreadsheet>& sheet, const QString& a1) {
    return calc::fromUno(Reference<text::XText>(cellAt(sheet, a1), UNO_QUERY_THROW)->getString());
}

QString formulaAt(const Reference<sheet::XSpreadsheet>& sheet, const QString& a1) {
    return calc::fromUno(cellAt(sheet, a1)->getFormula());
}

double valueAt(const Reference<sheet::XSpreadsheet>& sheet, const QString& a1) {
    return cellAt(sheet, a1)->getValue();
}

bool isEmptyAt(const Reference<sheet::XSpreadsheet>& sheet, const QString& a1) {
    return cellAt(sheet, a1)->getType() == table::CellContentType_EMPTY;
}

float charProperty(const Reference<sheet::XSpreadsheet>& sheet, const QString& a1,
                   const char* name) {
    const Reference<beans::XPropertySet> cell(cellAt(sheet, a1), UNO_QUERY_THROW);
    float value = 0;
    cell->getPropertyValue(rtl::OUString::createFromAscii(name)) >>= value;
    return value;
}

sal_Int32 columnWidth(const Reference<sheet::XSpreadsheet>& sheet, int column) {
    const Reference<table::XColumnRowRange> range(sheet, UNO_QUERY_THROW);
    const Reference<beans::XPropertySet> props(range->getColumns()->getByIndex(column),
                                               UNO_QUERY_THROW);
    sal_Int32 width = 0;
    props->getPropertyValue(rtl::OUString("Width")) >>= width;
    return width;
}

void closeDocument(const Reference<lang::XComponent>& document) {
    Reference<util::XCloseable>(document, UNO_QUERY_THROW)->close(true);
}

// Rows: header 1; "Корпус 1" heading 2, lines 3-4, total 5; "Склад" heading 6, empty 7,
// total 8; "Навес" heading 9, zero-quantity line 10, total 11; summary title 16,
// header 17, objects 18-20, total 22.
ReportProject sampleProject() {
    ReportProject p;
    p.fdescr = " Школа №5 ";
    p.fsumm = "3401,5";
    ReportObject first;
    first.fdescr = " Корпус 1 ";
    first.fsumm = "1700,75";
    first.fquantity = 2;
    first.lines = {kitLine(" Кабель ВВГ 3х2,5 ", "м", "2,5", "250,25", "1"),
                   kitLine("Щит распределительный", "шт", "3", "1000", "1,5")};
    ReportObject empty;
    empty.fdescr = "Склад";
    empty.fsumm = "0";
    empty.fquantity = 1;
    ReportObject unused;
    unused.fdescr = "Навес";
    unused.fsumm = "0";
    unused.fquantity = 1;
    unused.lines = {kitLine("Лампа", "шт", "0", "0", "1")};
    p.objects = {first, empty, unused};
    return p;
}

}  // namespace

class TestCalcExport : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void initTestCase() {
        QElapsedTimer clock;
        clock.start();
        office_.start();
        qInfo("LibreOffice started in %lld ms", clock.elapsed());
    }

    void cleanupTestCase() { office_.stop(); }

    void sheetReadsBackAsLaidOut() {
        const ReportProject project = sampleProject();
        const auto document = calc::newSpreadsheet(office_.context(), true);
        QVERIFY(document.is());
        qsizetype reported = 0;
        const auto ops = layoutProject(project);
        calc::fillFirstSheet(document, sheetName(project), ops,
                             [&](qsizetype done, qsizetype total) {
                                 QCOMPARE(total, qsizetype(ops.size()));
                                 reported = done;
                             });
        QCOMPARE(reported, qsizetype(ops.size()));
        const auto sheet = firstSheet(document);

        QCOMPARE(nameOf(sheet), QStringLiteral("Проект Школа №5"));
        const QStringList titles = {"Наименование", "Ед. изм.", "Колич.", "Цена.",
                                    "Коэф.1",       "Сумма",    "Коэф.2", "Стоимость"};
        for (int i = 0; i < titles.size(); ++i) {
            const QString cell = QChar(u'A' + i) + QStringLiteral("1");
            QCOMPARE(textAt(sheet, cell), titles[i]);
            QCOMPARE(charProperty(sheet, cell, "CharWeight"), 150.0f);
            QCOMPARE(charProperty(sheet, cell, "CharHeight"), 12.0f);
        }
        // Calc keeps widths in twips, so 100 mm come back a hundredth of a millimetre short.
        QVERIFY2(qAbs(columnWidth(sheet, 0) - 10000) <= 2,
                 qPrintable(QString::number(columnWidth(sheet, 0))));

        QCOMPARE(textAt(sheet, "A2"), QStringLiteral("Корпус 1"));
        QCOMPARE(charProperty(sheet, "A2", "CharWeight"), 150.0f);
        QCOMPARE(charProperty(sheet, "A3", "CharWeight"), 100.0f);
        QCOMPARE(textAt(sheet, "A3"), QStringLiteral("Кабель ВВГ 3х2,5"));
        QCOMPARE(textAt(sheet, "B3"), QStringLiteral("м"));
        QCOMPARE(valueAt(sheet, "C3"), 2.5);
        QCOMPARE(valueAt(sheet, "D3"), 100.1);
        QCOMPARE(valueAt(sheet, "E4"), 1.5);
        QCOMPARE(formulaAt(sheet, "F3"), QStringLiteral("=PRODUCT(C3;D3;E3)"));
        QCOMPARE(valueAt(sheet, "F3"), 250.25);
        QVERIFY(qAbs(valueAt(sheet, "D4") - 1000.0 / 3) < 1e-9);
        QCOMPARE(valueAt(sheet, "F4"), 1500.0);
        QCOMPARE(formulaAt(sheet, "F5"), QStringLiteral("=SUM(F3:F4)"));
        QCOMPARE(valueAt(sheet, "F5"), 1750.25);
        QCOMPARE(valueAt(sheet, "G5"), 1.0);
        QCOMPARE(formulaAt(sheet, "H5"), QStringLiteral("=PRODUCT(F5;G5)"));
        QCOMPARE(valueAt(sheet, "H5"), 1750.25);
        for (const char* cell : {"F5", "G5", "H5", "F8", "H11"})
            QCOMPARE(charProperty(sheet, cell, "CharWeight"), 150.0f);

        QVERIFY(isEmptyAt(sheet, "A7"));
        QCOMPARE(formulaAt(sheet, "F8"), QStringLiteral("=SUM(F7:F7)"));
        QCOMPARE(valueAt(sheet, "F8"), 0.0);

        // A zero quantity and sum have no unit price; the rest of the row and block are written.
        QCOMPARE(textAt(sheet, "A10"), QStringLiteral("Лампа"));
        QCOMPARE(valueAt(sheet, "C10"), 0.0);
        QVERIFY(isEmptyAt(sheet, "D10"));
        QCOMPARE(valueAt(sheet, "F10"), 0.0);
        QCOMPARE(formulaAt(sheet, "H11"), QStringLiteral("=PRODUCT(F11;G11)"));

        QCOMPARE(textAt(sheet, "A16"), QStringLiteral("Проект Школа №5"));
        QCOMPARE(charProperty(sheet, "A16", "CharHeight"), 12.0f);
        QCOMPARE(textAt(sheet, "B17"), QStringLiteral("Стоимость (с НДС) руб."));
        QCOMPARE(charProperty(sheet, "D17", "CharHeight"), 10.0f);
        QCOMPARE(charProperty(sheet, "D17", "CharWeight"), 150.0f);
        QCOMPARE(textAt(sheet, "A18"), QStringLiteral(" Корпус 1 "));
        QCOMPARE(valueAt(sheet, "B18"), 1700.75);
        QCOMPARE(valueAt(sheet, "C18"), 2.0);
        QCOMPARE(valueAt(sheet, "D18"), 3401.5);
        QCOMPARE(textAt(sheet, "A20"), QStringLiteral("Навес"));
        QCOMPARE(valueAt(sheet, "B20"), 0.0);
        QCOMPARE(valueAt(sheet, "D20"), 0.0);
        QVERIFY(isEmptyAt(sheet, "A21"));
        QCOMPARE(textAt(sheet, "C22"), QStringLiteral("ИТОГО (с НДС) руб. "));
        QCOMPARE(charProperty(sheet, "C22", "CharWeight"), 150.0f);
        QCOMPARE(valueAt(sheet, "D22"), 3401.5);
        QCOMPARE(charProperty(sheet, "D22", "CharHeight"), 12.0f);

        // Russian number formats whatever the office's locale (the test's office runs in
        // English): quantities and coefficients as they are with a decimal comma, money
        // «# ##0,00»; and no figure too wide for its column (Calc shows ### for it).
        const auto shown = [&](const char* cell) {
            return textAt(sheet, cell).replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ');
        };
        QCOMPARE(shown("C3"), QStringLiteral("2,5"));
        QCOMPARE(shown("E4"), QStringLiteral("1,5"));
        QCOMPARE(shown("D3"), QStringLiteral("100,10"));
        QCOMPARE(shown("D22"), QStringLiteral("3 401,50"));
        const Reference<util::XNumberFormatsSupplier> formats(document, UNO_QUERY_THROW);
        for (const char* cell : {"C3", "E4", "D3", "F5", "D22"}) {
            sal_Int32 key = 0;
            Reference<beans::XPropertySet>(cellAt(sheet, cell), UNO_QUERY_THROW)
                ->getPropertyValue(rtl::OUString("NumberFormat")) >>= key;
            const auto format = formats->getNumberFormats()->getByKey(key);
            lang::Locale locale;
            format->getPropertyValue(rtl::OUString("Locale")) >>= locale;
            QCOMPARE(calc::fromUno(locale.Language), QStringLiteral("ru"));
            rtl::OUString code;
            format->getPropertyValue(rtl::OUString("FormatString")) >>= code;
            if (QByteArray("DF").contains(cell[0]))
                QCOMPARE(calc::fromUno(code).replace(QChar(0x00A0), u' '),
                         QStringLiteral("# ##0,00"));
        }
        for (int row = 1; row <= 22; ++row)
            for (const QChar column : QStringLiteral("BCDEFGH")) {
                const QString cell = column + QString::number(row);
                QVERIFY2(!textAt(sheet, cell).contains(u'#'), qPrintable(cell));
            }

        closeDocument(document);
    }

    // Where an estimator is after recosting: the object's cost is what the kit window stored
    // (Σ line sum × coefficient, kept to four decimals). The block's total in the sheet is that
    // same cost, shown like its summary row, to the kopeck; the money cells show two decimals
    // while their values keep what is stored.
    void blockTotalEqualsItsSummaryRow() {
        ReportProject project;
        project.fdescr = "Школа";
        project.fsumm = "63189207,3625";
        ReportObject object;
        object.fdescr = "Корпус А";
        object.fsumm = "63189207,3625";
        object.fquantity = 1;
        object.lines = {kitLine("Щит ЩРН-12", "шт", "3", "1000", "1,5"),
                        kitLine("Кабель", "м", "7", "1547,85", "1,05"),
                        kitLine("Насос", "шт", "3", "63186082,12", "1")};
        project.objects = {object};
        const auto document = calc::newSpreadsheet(office_.context(), true);
        calc::fillFirstSheet(document, sheetName(project), layoutProject(project), {});
        const auto sheet = firstSheet(document);
        const auto cleanupDocument = qScopeGuard([&] { closeDocument(document); });

        // Rows: heading 2, lines 3-5, total 6; summary title 11, header 12, object 13, total 15.
        QCOMPARE(formulaAt(sheet, "H6"), QStringLiteral("=PRODUCT(F6;G6)"));
        QVERIFY2(qAbs(valueAt(sheet, "H6") - valueAt(sheet, "B13")) < 0.00005,
                 qPrintable(QString::number(valueAt(sheet, "H6"), 'f', 6) + " against " +
                            QString::number(valueAt(sheet, "B13"), 'f', 6)));
        QCOMPARE(valueAt(sheet, "B13"), 63189207.3625);
        const auto shown = [&](const char* cell) {
            return textAt(sheet, cell).replace(QChar(0x00A0), u' ').replace(QChar(0x202F), u' ');
        };
        QCOMPARE(shown("H6"), QStringLiteral("63 189 207,36"));
        QCOMPARE(shown("F6"), shown("B13"));
        QCOMPARE(shown("D13"), QStringLiteral("63 189 207,36"));
        QCOMPARE(shown("D15"), QStringLiteral("63 189 207,36"));
        QCOMPARE(shown("D4"), QStringLiteral("221,12"));  // 1547,85 for 7
        QCOMPARE(shown("F3"), QStringLiteral("1 500,00"));
        QCOMPARE(shown("C4"), QStringLiteral("7"));
        // Wide enough for such a figure: a narrower column shows ### in its place. A column
        // whose title or figure needs more is widened to it.
        for (int column : {1, 3, 5, 7})
            QVERIFY2(columnWidth(sheet, column) >= 5000 - 2, qPrintable(QString::number(column)));
        QVERIFY(!textAt(sheet, "D15").contains(u'#'));
    }

    // Calc silently keeps "Sheet1" for a name with a character it refuses.
    void sheetNameWithCharactersCalcRefuses() {
        ReportProject project;
        project.fdescr = "Дом 1/2";
        project.fsumm = "0";
        const auto document = calc::newSpreadsheet(office_.context(), true);
        calc::fillFirstSheet(document, sheetName(project), layoutProject(project), {});
        QCOMPARE(nameOf(firstSheet(document)), QStringLiteral("Проект Дом 1_2"));
        closeDocument(document);
    }

    // The program's own path: cppu::bootstrap finds or starts an office and the document
    // is left open. HOME points at a fresh folder so that the office started here is
    // this test's own, and the headless plugin keeps it off any screen.
    void exportStartsAnOfficeAndLeavesTheDocumentOpen() {
        QTemporaryDir home;
        const BootstrappedOffices offices(home.path());
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("SAL_USE_VCLPLUGIN", "svp");
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", savedHome); });
        ReportProject project;
        project.fdescr = "Через bootstrap";
        project.fsumm = "12,5";

        QElapsedTimer clock;
        clock.start();
        exportToCalc(sheetName(project), layoutProject(project), {}, {.hidden = true});
        qInfo("exportToCalc with an office of its own took %lld ms", clock.elapsed());
        QVERIFY(offices.anyRunning());

        // A second bootstrap reaches the same office through the same profile.
        const auto context = cppu::bootstrap();
        const Reference<container::XEnumeration> documents =
            frame::Desktop::create(context)->getComponents()->createEnumeration();
        QVERIFY(documents->hasMoreElements());
        const Reference<lang::XComponent> document(documents->nextElement(), UNO_QUERY_THROW);
        QVERIFY(!documents->hasMoreElements());
        const auto sheet = firstSheet(document);
        QCOMPARE(nameOf(sheet), QStringLiteral("Проект Через bootstrap"));
        QCOMPARE(textAt(sheet, "A1"), QStringLiteral("Наименование"));
        QCOMPARE(valueAt(sheet, "D10"), 12.5);
        QVERIFY(Reference<frame::XModel>(document, UNO_QUERY_THROW)->getURL().isEmpty());

        closeDocument(document);
        terminateOffice(context);
        offices.waitForExit();
    }

    // On a desktop: the export opens a visible document whose window comes to the front
    // with the focus, and the office is the desktop one, not the headless package's.
    void visibleDocumentComesToTheFrontOnADesktop() {
        XServer x;
        x.start();
        if (QTest::currentTestFailed()) return;
        x.showProgramWindow();
        if (QTest::currentTestFailed()) return;
        QTemporaryDir home;
        const BootstrappedOffices offices(home.path());
        const EnvironmentChange homeChange("HOME", home.path().toUtf8());
        const EnvironmentChange display("DISPLAY", x.name().toUtf8());
        const EnvironmentChange plugin("SAL_USE_VCLPLUGIN", QByteArray());
        ReportProject project;
        project.fdescr = "На экране";
        project.fsumm = "7";

        QElapsedTimer clock;
        clock.start();
        exportToCalc(sheetName(project), layoutProject(project));
        qInfo("exportToCalc with a visible document took %lld ms", clock.elapsed());

        const auto context = cppu::bootstrap();
        const Reference<container::XEnumeration> documents =
            frame::Desktop::create(context)->getComponents()->createEnumeration();
        QVERIFY(documents->hasMoreElements());
        const Reference<lang::XComponent> document(documents->nextElement(), UNO_QUERY_THROW);
        QCOMPARE(nameOf(firstSheet(document)), QStringLiteral("Проект На экране"));
        const Reference<awt::XWindow2> window(Reference<frame::XModel>(document, UNO_QUERY_THROW)
                                                  ->getCurrentController()
                                                  ->getFrame()
                                                  ->getContainerWindow(),
                                              UNO_QUERY_THROW);
        QVERIFY(window->isVisible());
        // The window manager hands the focus over a moment later.
        QTRY_VERIFY_WITH_TIMEOUT(window->isActive(), 10000);
        QVERIFY2(x.activeWindowName().endsWith("LibreOffice Calc"),
                 qPrintable(x.activeWindowName()));

        closeDocument(document);
        terminateOffice(context);
        offices.waitForExit();
    }

    // Without a display no office can show the sheet: the user reads why, in Russian,
    // and no office is started.
    void withoutADisplayTheUserIsToldWhy() {
        QTemporaryDir home;
        const BootstrappedOffices offices(home.path());
        const EnvironmentChange homeChange("HOME", home.path().toUtf8());
        const EnvironmentChange display("DISPLAY", QByteArray());
        const EnvironmentChange wayland("WAYLAND_DISPLAY", QByteArray());
        ReportProject project;
        project.fsumm = "0";
        try {
            exportToCalc(sheetName(project), layoutProject(project));
            QFAIL("the export went on without a display");
        } catch (const AppError& e) {
            QVERIFY2(e.message().startsWith("LibreOffice Calc не может открыть окно"),
                     qPrintable(e.message()));
        }
        QVERIFY(!offices.anyRunning());
    }

  private:
    Office office_;
};

QTEST_GUILESS_MAIN(TestCalcExport)
#include "tst_calc_export.moc"
