#include "test_program.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

#include "app/main_window.h"

TestProgram::TestProgram(const QString& ini) : m_oldCwd(QDir::currentPath()) {
    QDir::setCurrent(m_dir.path());
    TaForm1::setExecutableDirForTests(m_dir.path());
    target = std::make_unique<TestDatabaseTarget>(m_dir.path());
    // On PostgreSQL the settings file names the test's database, unless the test
    // writes its own [database] section (or no file at all).
    QString text = ini;
    namedInIni =
        !ini.isNull() && target->isPostgres() && !ini.contains(QLatin1String("[database]"));
    if (namedInIni)
        text += (text.isEmpty() || text.endsWith('\n') ? QString() : QStringLiteral("\n")) +
                target->iniSection();
    if (!text.isNull()) {
        QFile f(m_dir.filePath("zelmo.ini"));
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
    }
}

TestProgram::~TestProgram() {
    QDir::setCurrent(m_oldCwd);
    TaForm1::setExecutableDirForTests({});
}

void TestProgram::start() {
    program.create();
    // A run meant for PostgreSQL that quietly worked on zelmo.db would prove nothing.
    if (namedInIni && program.aForm1 && !db().isPostgres())
        throw std::runtime_error("the program did not open the test's PostgreSQL database");
}

Database& TestProgram::db() const { return program.aForm1->SQLite3Connection1(); }

QStringList TestProgram::query(const QString& sql) const { return target->query(sql); }

void TestProgram::execute(const QString& sql) const { target->execute(sql); }
