#!/usr/bin/python3
"""Writes price_sections.xlsx into this folder with openpyxl (Debian's python3-openpyxl):

    /usr/bin/python3 make_sections_book.py

A supplier's price list as distributors send them: a title row, a header row, and the
goods under category rows that carry a name but no price («Кабельная продукция»). One
sheet "Прайс", columns A Артикул, B Наименование, C Ед., D Цена, руб.:

    row 1   title
    row 2   header
    row 3   category                       (no price)
    rows 4-6   three cables
    row 7   category                       (no price)
    row 8   subcategory                    (no price)
    rows 9-11  three circuit breakers, the last with its price as text «1 250,40»
"""
import os

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))

ROWS = [
    ['Прайс-лист ООО «Электрокомплект» на 01.12.2026'],
    ['Артикул', 'Наименование', 'Ед.', 'Цена, руб.'],
    [None, 'Кабельная продукция'],
    ['1001', 'Кабель ВВГнг(А)-LS 3х1,5', 'м', 48.9],
    ['1002', 'Кабель ВВГнг(А)-LS 3х2,5', 'м', 71.35],
    ['1003', 'Кабель ВВГнг(А)-LS 5х4', 'м', 189],
    [None, 'Автоматические выключатели'],
    [None, 'Серия ВА47-29'],
    ['MVA20-1-016-C', 'Выключатель автоматический ВА47-29 1Р 16А C', 'шт', 212.4],
    ['MVA20-1-025-C', 'Выключатель автоматический ВА47-29 1Р 25А C', 'шт', 219.8],
    ['MVA20-3-032-C', 'Выключатель автоматический ВА47-29 3Р 32А C', 'шт', '1 250,40'],
]


def main():
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = 'Прайс'
    for row in ROWS:
        sheet.append(row)
    book.save(os.path.join(HERE, 'price_sections.xlsx'))


if __name__ == '__main__':
    main()
