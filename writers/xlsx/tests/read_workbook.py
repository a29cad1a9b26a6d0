# Prints what openpyxl reads from a workbook: every sheet's name, its
# non-empty cells as "REF=repr(value)" and its merged ranges.
import sys

import openpyxl

book = openpyxl.load_workbook(sys.argv[1])
for sheet in book.worksheets:
    print("sheet", sheet.title)
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is not None:
                print("%s=%r" % (cell.coordinate, cell.value))
    for merged in sorted(str(r) for r in sheet.merged_cells.ranges):
        print("merge", merged)
