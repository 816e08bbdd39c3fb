#!/usr/bin/python3
"""Writes a price list whose 1,000 records all point at one memo of 3 MB, as some exporting
programs leave them (one note copied to every record).

Run with Debian's interpreter (python3-dbf):  /usr/bin/python3 make_shared_memo.py DIR
"""
import os
import sys

import dbf


def main():
    path = os.path.join(sys.argv[1], 'shared_memo.dbf')
    table = dbf.Table(path, 'NAME C(40); NOTE M; PRICE N(10,2)', dbf_type='db3',
                      codepage='cp1251')
    table.open(mode=dbf.READ_WRITE)
    note = ('Описание изделия, очень длинное. ' * 100000)[:3_000_000]
    table.append(('Первое', note, 1.5))
    for i in range(999):
        table.append(('Изделие %d' % i, 'a', 2.0))
    table.close()
    # Every record's memo pointer (10 ASCII digits after the name) is made the first one's.
    with open(path, 'r+b') as f:
        header = f.read(12)
        header_length = int.from_bytes(header[8:10], 'little')
        record_length = int.from_bytes(header[10:12], 'little')
        f.seek(header_length + 1 + 40)
        pointer = f.read(10)
        for record in range(1, 1000):
            f.seek(header_length + record * record_length + 1 + 40)
            f.write(pointer)


if __name__ == '__main__':
    main()
