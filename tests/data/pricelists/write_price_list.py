#!/usr/bin/python3
"""Writes a supplier's price list for the refresh tests, at test time.

    /usr/bin/python3 write_price_list.py OUT.dbf < rows.json

rows.json is a list of [name, article, price] texts. The table is dBase III in
cp1251 with the columns 1 NAME C(40), 2 ARTICUL C(17), 3 PRICE C(14).
"""
import json
import sys

import dbf


def main():
    path = sys.argv[1]
    rows = json.load(sys.stdin)
    table = dbf.Table(path, 'NAME C(40); ARTICUL C(17); PRICE C(14)', dbf_type='db3',
                      codepage='cp1251')
    table.open(mode=dbf.READ_WRITE)
    for row in rows:
        table.append(tuple(row))
    table.close()


main()
