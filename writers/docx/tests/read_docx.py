"""Reads a word-processing package with python-docx and prints, one a line,
every paragraph text of the body and its text boxes, every table with its
cells, every picture with its part, the run font sizes in points (each
once, ascending) and the last section's page size. Every paragraph's
alignment, line spacing and indent and every run's size go through
python-docx's readers, which refuse values the schema does not allow."""
import sys

import docx
from docx.oxml.ns import qn
from docx.table import Table
from docx.text.paragraph import Paragraph

VML = "{urn:schemas-microsoft-com:vml}"

document = docx.Document(sys.argv[1])
body = document.element.body
if body is None:  # a document part without a body holds nothing to read
    sys.exit(0)
for p in body.iter(qn("w:p")):
    text = "".join(t.text or "" for t in p.iter(qn("w:t")) if t.getparent().getparent() is p)
    if text:
        print("text", text)
for tbl in body.iter(qn("w:tbl")):
    table = Table(tbl, document)
    print("table", len(table.rows), len(table.columns), "|".join(",".join(c.text for c in r.cells) for r in table.rows))
images = {r.rId: r.target_part for r in document.part.rels.values() if r.reltype.endswith("/image")}
for data in body.iter(VML + "imagedata"):
    part = images[data.get(qn("r:id"))]
    print("picture", part.partname, part.content_type, len(part.blob))
sizes = set()
for p in body.iter(qn("w:p")):
    paragraph = Paragraph(p, document)
    form = paragraph.paragraph_format
    (paragraph.alignment, form.line_spacing, form.line_spacing_rule, form.left_indent)
    for run in paragraph.runs:
        if run.font.size is not None:
            sizes.add(run.font.size.pt)
if sizes:
    print("sizes", " ".join("%g" % s for s in sorted(sizes)))
if len(document.sections) > 0:  # a document without pages has no section
    section = document.sections[-1]
    print("page", section.page_width.twips, section.page_height.twips)
