// Start-up over a very large zelmo.ini (200 MB of other sections before [forms]):
// the file is read once, not once per key. Prints the time to read it and take the
// keys start-up reads, and the memory it took.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "store/ini_file.h"

namespace {

constexpr qint64 kFileBytes = 200LL * 1024 * 1024;

long residentKiB() {
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.value(1).toLong() * 4;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath("zelmo.ini");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        const QByteArray line = "name=значение, которое программа не читает\n";
        QByteArray block;
        for (int i = 0; i < 1000; ++i) block += line;
        f.write("[other]\n");
        for (qint64 written = 0; written < kFileBytes; written += block.size()) f.write(block);
        f.write("[forms]\nform1_top=200\nform1_left=300\nkurs=1\n[rates]\ntimeout_ms=8000\n");
    }
    const long before = residentKiB();
    QElapsedTimer t;
    t.start();
    const IniFile ini(path);
    const QStringList values = {
        ini.read("forms", "form1_top", "10"), ini.read("forms", "form1_left", "10"),
        ini.read("forms", "kurs", "10"),      ini.read("forms", "kurs", "0"),
        ini.read("rates", "url", QString()),  ini.read("rates", "timeout_ms", QString())};
    const double ms = t.nsecsElapsed() / 1e6;
    std::printf(
        "settings file %lld MB: read and %lld keys taken in %.0f ms (%s), "
        "memory +%ld MiB\n",
        kFileBytes / (1024 * 1024), qint64(values.size()), ms,
        values.join(',').toUtf8().constData(), (residentKiB() - before) / 1024);
    return values.value(0) == "200" ? 0 : 1;
}
