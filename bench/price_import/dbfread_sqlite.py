#!/usr/bin/python3
"""The Python way to load a price list, for the benchmark to compare with:
dbfread reads the DBF file, sqlite3's executemany inserts the rows in one transaction.

    /usr/bin/python3 dbfread_sqlite.py FILE.dbf DATABASE.db

The table exists already. Prints the seconds taken by the read and the insert (the
interpreter's start and the imports are not counted).
"""
import sqlite3
import sys
import time

import dbfread


def rows(path):
    # The same rules as the program's load: name trimmed (empty names skipped), every
    # dash of the price a comma, the article as read; group 1, supplier 1, roubles.
    for record in dbfread.DBF(path):
        name = record['NAME'].strip()
        if name:
            yield (name, record['PRICE'].replace('-', ','), 1, 1, record['ARTICUL'], 'RUB')


def main():
    path, database = sys.argv[1], sys.argv[2]
    connection = sqlite3.connect(database)
    start = time.perf_counter()
    with connection:
        connection.executemany(
            'insert into tcomponents (fdescr, fcena, fgroup, ffirm, farticul, fvaluta) '
            'values (?, ?, ?, ?, ?, ?)', rows(path))
    elapsed = time.perf_counter() - start
    connection.close()
    print(f'{elapsed:.6f}')


main()
