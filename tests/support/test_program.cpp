#include "test_program.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QVariant>
#include <stdexcept>

#include "app/main_window.h"
#include "store/schema.h"

TestProgram::TestProgram(const QString& ini) : m_oldCwd(QDir::currentPath()) {
    QDir::setCurrent(m_dir.path());
    TaForm1::setExecutableDirForTests(m_dir.path());
    if (!ini.isNull()) {
        QFile f(m_dir.filePath("zelmo.ini"));
        f.open(QIODevice::WriteOnly);
        f.write(ini.toUtf8());
    }
}

TestProgram::~TestProgram() {
    QDir::setCurrent(m_oldCwd);
    TaForm1::setExecutableDirForTests({});
}

void TestProgram::start() { program.create(); }

Database& TestProgram::db() const { return program.aForm1->SQLite3Connection1(); }

namespace {

template <class F>
void withConnection(const QString& file, F&& body) {
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(file);
        if (!db.open()) throw std::runtime_error("cannot open test database");
        body(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

}  // namespace

QStringList TestProgram::query(const QString& sql) const {
    QStringList rows;
    withConnection(m_dir.filePath("zelmo.db"), [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (!q.exec(sql)) throw std::runtime_error(q.lastError().text().toStdString());
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i) cells << q.value(i).toString();
            rows << cells.join('|');
        }
    });
    return rows;
}

void TestProgram::execute(const QString& sql) const {
    withConnection(m_dir.filePath("zelmo.db"), [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        for (const QString& s : schemaStatements()) q.exec(s);
        for (const QString& statement : sql.split(";\n", Qt::SkipEmptyParts))
            if (!q.exec(statement)) throw std::runtime_error(q.lastError().text().toStdString());
    });
}
