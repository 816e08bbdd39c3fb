#!/usr/bin/python3
"""Prints what Debian's python3-dbfread reads from a DBF file, as JSON, with values
written the way the program shows them, so a test can compare record by record.

Usage: /usr/bin/python3 dbfread_dump.py FILE ENCODING
"""
import datetime
import decimal
import json
import sys

import dbfread


def shown(value):
    if value is None or isinstance(value, bytes):
        return ''
    if isinstance(value, bool):
        return 'T' if value else 'F'
    if isinstance(value, datetime.datetime):
        value += datetime.timedelta(microseconds=500000)
        return value.strftime('%d.%m.%Y %H:%M:%S')
    if isinstance(value, datetime.date):
        return value.strftime('%d.%m.%Y')
    if isinstance(value, (float, decimal.Decimal)):
        return repr(float(value))
    return str(value)


def main():
    table = dbfread.DBF(sys.argv[1], encoding=sys.argv[2], load=True)
    fields = [f for f in table.fields if f.type != '0']
    json.dump({
        'fields': [[f.name, f.type] for f in fields],
        'records': [[shown(record[f.name]) for f in fields] for record in table.records],
    }, sys.stdout, ensure_ascii=False)


if __name__ == '__main__':
    main()
