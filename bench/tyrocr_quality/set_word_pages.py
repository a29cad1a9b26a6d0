#!/usr/bin/python3
"""Sets pages of the words a reader searches a searchable PDF for: web and
mail addresses and file names in Japanese and Latin lines, numbers with
hyphens, commas and full stops in regular and bold Gothic, Latin words
ending in l before a number, an English heading set close above its body
text, and a page of English prose at 10.5 pt.

usage: set_word_pages.py OUT_DIR SET
  SET "tuning": the tuning sentences in faces the dictionaries are made
  from (IPA Gothic and VL Gothic, whose Latin letters are set at a fixed
  pitch; IPAex Gothic and M+ 1, proportional; M+ 1 Medium and Bold, M+ 2
  Bold; Ume Gothic and Ume P Gothic) and the unseen tuning face Sawarabi
  Gothic, English lines in Nimbus Sans and Roman;
  "evaluation": other sentences in the held-out family (Noto Sans Mono CJK
  JP, fixed pitch; Noto Sans CJK JP regular and bold; Noto Serif CJK JP)
  and English in DejaVu Sans and Serif, measured only. Pages are set at
  300 dpi. Writes NAME.bmp (1 bit), NAME.txt and pages.txt as set_pages.py
  does; a page whose name holds "english" is English only.
"""
import os
import sys

from PIL import Image, ImageDraw, ImageFont

from set_pages import finish, set_horizontal

NOTO = "/usr/share/fonts/opentype/noto/"
JAPANESE_FACES = {
    "tuning": [("IPAGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0),
               ("VLGothic", "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf", 0),
               ("IPAexGothic", "/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf", 0),
               ("Mplus1", "/usr/share/fonts/opentype/mplus/Mplus1-Regular.otf", 0),
               ("Mplus1Bold", "/usr/share/fonts/opentype/mplus/Mplus1-Bold.otf", 0),
               ("Mplus2Bold", "/usr/share/fonts/opentype/mplus/Mplus2-Bold.otf", 0),
               ("Mplus1Medium", "/usr/share/fonts/opentype/mplus/Mplus1-Medium.otf", 0),
               ("UmeGothic", "/usr/share/fonts/truetype/horai-umefont/ume-tgo4.ttf", 0),
               ("UmePGothic", "/usr/share/fonts/truetype/horai-umefont/ume-pgo4.ttf", 0),
               ("SawarabiGothic", "/usr/share/fonts/truetype/sawarabi-gothic/sawarabi-gothic-medium.ttf", 0)],
    # The index of the face in the collection: 0 is JP, 5 the mono JP face.
    "evaluation": [("NotoSansMono", NOTO + "NotoSansCJK-Regular.ttc", 5),
                   ("NotoSans", NOTO + "NotoSansCJK-Regular.ttc", 0),
                   ("NotoSansBold", NOTO + "NotoSansCJK-Bold.ttc", 0),
                   ("NotoSerif", NOTO + "NotoSerifCJK-Regular.ttc", 0)],
}
LATIN_FACES = {
    "tuning": [("NimbusSans", "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"),
               ("NimbusRoman", "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf")],
    "evaluation": [("DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                   ("DejaVuSerif", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf")],
}

ADDRESSES = {
    "tuning": [
        "詳しくはwww.tavrel-print.jpをご覧ください。",
        "資料は wiki.north-office.org にあります。",
        "Contact sales@lumi-desk.net for a quote.",
        "添付のminutes_0312.docxを開いてください。",
        "問い合わせは help@scan.tavrel.co.jp まで。",
        "保存先は /var/scan/inbox-2/ である。",
    ],
    "evaluation": [
        "詳しくは www.example.com をご覧ください。",
        "資料はdocs.example.co.jpにあります。",
        "Mail info@example.jp to ask us.",
        "添付の report.pdf を確認してください。",
        "問い合わせはsupport@example.jpまで。",
        "保存先は /home/user/scan-01/ です。",
    ],
}
NUMBERS = {
    "tuning": [
        "電話 045-987-6543 まで",
        "価格は3,280円です。",
        "番号 2024-1130-5566",
        "割合は37.5%でした。",
        "FAX 06-6543-2109",
        "合計 12,345円（税込）",
        "口座 3301-7428-6650",
        "送料は1,650円、手数料は2.8%です。",
        "会員番号 1998-0531-2046",
        "080-4417-9263 に連絡",
    ],
    "evaluation": [
        "電話 03-1234-5678 まで",
        "代金は5,500円です。",
        "番号 2025-0420-7788",
        "税率は12.5%でした。",
        "内線 0120-987-654",
        "合計 48,900円（税込）",
    ],
}
# Words ending in l before a number.
L_WORDS = {
    "tuning": [
        "Read Model 2 and Signal 6 first.",
        "The Tool 9 kit is in Panel 5.",
        "Call 11 people to Chapel 8 now.",
        "We will fill 30 cups at the Pool 4.",
    ],
    "evaluation": [
        "The meeting is on April 3 at noon.",
        "Total 12 items were sent to Hall 7.",
        "Please go to Level 4 of the hotel 5 days later.",
        "We sold all 20 tickets by then.",
    ],
}
# A heading and its body: the face's size of each.
HEADINGS = {
    "tuning": [("Minutes of the Planning Group", 16, [
        "The group met to decide which rooms to paint.",
        "Each chapter of the plan was checked again.",
        "A short note on costs is in the back."]),
               ("Garden Tools and Machines", 14, [
        "Check the chains before you cut the hedge.",
        "Charge the batteries after each use."])],
    "evaluation": [("Annual Report of the Committee", 16, [
        "The committee met four times during the year.",
        "Please check each chapter before the next meeting.",
        "Questions may be sent to the chair."]),
                   ("Office Supplies and Services", 14, [
        "Check the order form before you send it back.",
        "This chapter lists what each office may ask for."])],
}
# English prose at 10.5 pt: ligature-prone words, capitals and commas.
PROSE = {
    "tuning": [
        "The staff office in Osaka will open at nine.",
        "Our firm will file the final claim this week.",
        "Bring a coat: soft, warm, dry and light.",
        "The flight to Kyoto will take two hours.",
        "Fill in the official form and sign it.",
        "Paper, ink, toner and staples are ordered.",
    ],
    "evaluation": [
        "The office in Tokyo will take new staff in May.",
        "Each claim must be filed within thirty days.",
        "Light, heavy, thick and thin papers are stocked.",
        "The difficult offer was left to the chief officer.",
        "Our staff will fly to Tokyo to sign the final deal.",
        "Keep the claim form and the receipt together.",
    ],
}


def set_heading(heading_font, body_font, heading, body, gap):
    """A heading and the lines of its body below it, the body's first line
    set gap pixels below the heading's baseline plus its own height."""
    em = body_font.size
    pitch = int(em * 1.5)
    width = int(max([heading_font.getlength(heading)] + [body_font.getlength(l) for l in body])) + em * 2
    first = em + heading_font.size + gap + em
    page = Image.new("L", (width, first + pitch * len(body) + em), 255)
    d = ImageDraw.Draw(page)
    d.text((em, em + heading_font.size), heading, font=heading_font, fill=0, anchor="ls")
    for i, line in enumerate(body):
        d.text((em, first + i * pitch), line, font=body_font, fill=0, anchor="ls")
    return page


def main():
    out, which = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    names = []
    dpi = 300

    def page(name, grey, lines):
        finish(grey, dpi, 0.0, os.path.join(out, name + ".bmp"))
        with open(os.path.join(out, name + ".txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        names.append(name)

    def size(points):
        return round(points * dpi / 72)

    for label, path, index in JAPANESE_FACES[which]:
        em = size(10.5)
        font = ImageFont.truetype(path, em, index=index)
        page(f"{label}-addresses", set_horizontal(font, em, ADDRESSES[which]), ADDRESSES[which])
        page(f"{label}-numbers", set_horizontal(font, em, NUMBERS[which]), NUMBERS[which])
    for label, path in LATIN_FACES[which]:
        em = size(12)
        font = ImageFont.truetype(path, em)
        page(f"{label}-english-lwords", set_horizontal(font, em, L_WORDS[which]), L_WORDS[which])
        body = ImageFont.truetype(path, size(10.5))
        for n, (heading, points, lines) in enumerate(HEADINGS[which]):
            # Close above the body (a third of the body's size) and far above it.
            for tag, gap in (("close", size(10.5) // 3), ("far", size(10.5) * 2)):
                page(f"{label}-english-heading{n}-{tag}",
                     set_heading(ImageFont.truetype(path, size(points)), body, heading, lines, gap), [heading] + lines)
        em = size(10.5)
        page(f"{label}-english-prose", set_horizontal(ImageFont.truetype(path, em), em, PROSE[which]), PROSE[which])
    with open(os.path.join(out, "pages.txt"), "w") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__":
    main()
