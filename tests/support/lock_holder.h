#pragma once

#include <QProcess>
#include <QString>

// Another program holding a lock on a database file: Python's sqlite3 in a process of
// its own, until released (or destroyed).
class LockHolder {
  public:
    // how: "exclusive" (nobody else reads or writes) or "shared" (an open read
    // transaction: others may write in memory but cannot commit).
    LockHolder(const QString& path, const QString& how) {
        const QString script = QStringLiteral(
            "import sqlite3, sys\n"
            "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
            "if sys.argv[2] == 'exclusive':\n"
            "    c.execute('begin exclusive')\n"
            "else:\n"
            "    c.execute('begin')\n"
            "    c.execute('select count(*) from sqlite_master').fetchall()\n"
            "print('locked', flush=True)\n"
            "sys.stdin.readline()\n"
            "c.execute('rollback')\n");
        m_process.start("/usr/bin/python3", {"-c", script, path, how});
        m_process.waitForReadyRead(10000);
        m_locked = m_process.readAll().contains("locked");
    }
    ~LockHolder() { release(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool locked() const { return m_locked; }
    void release() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.write("\n");
        m_process.closeWriteChannel();
        m_process.waitForFinished(10000);
    }

  private:
    QProcess m_process;
    bool m_locked = false;
};
