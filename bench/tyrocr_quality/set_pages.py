#!/usr/bin/python3
"""Sets the pages of the reading-quality benchmark: Japanese prose pages in
one face each, horizontal or vertical (vertical in both punctuation styles:
the face's vertical forms, or the horizontal forms set upright in the
column), at 300 or 200 dpi, clean, worn (thin, broken strokes) or skewed
(narrow pages, and whole A4 sheets turned by 0.3 to 1.5 degrees either way),
worn and heavily specked horizontal pages,
Japanese mixed with Latin words and digits, and English prose.

usage: set_pages.py OUT_DIR SET
  SET "tuning": pages in training faces (IPAex Mincho and Gothic; Nimbus for
  English) with the tuning sentences; "evaluation": pages in the held-out
  family (Noto Serif and Sans CJK JP; DejaVu for English) with other
  sentences; "unseen-tuning": the tuning sentences in four faces the
  dictionaries were not made from (Sawarabi Mincho and Gothic, Motoya
  Cedar and Maruberi), tuning material for rules that must hold on unseen
  type; "evaluation-weights": the evaluation sentences in other weights
  of the held-out family (Noto Serif CJK JP Light, Noto Sans CJK JP
  Medium), measured only; "worn-serif": more tuning material, worn 200-dpi horizontal
  pages in the other Mincho faces the dictionaries are trained on, three
  wear patterns each; "worn-more": still more, worn 200-dpi horizontal
  pages in every Mincho and Gothic face the dictionaries are trained on,
  with other wear patterns and heavier fades; "mixed-more": tuning
  material for Latin words in Japanese lines, mixed pages (the tuning
  sentences and more with words, addresses and amounts) in every Mincho
  and Gothic face the dictionaries are trained on, at 300 dpi;
  "amounts": tuning material for amounts in cells, ruled tables of
  full-width amounts in the same faces at 9 and 12 pt, 300 and 200 dpi;
  "vertical-tuning": tuning material for marks in vertical columns, clean
  vertical pages in both punctuation styles at 300 and 200 dpi in the
  unseen tuning faces, the Gothic training faces and the Gothic training
  faces' heavier weights, with the tuning sentences started at two places
  so that the marks fall in other columns; "unseen-weights": tuning
  material for other weights on unseen type, the unseen tuning faces made
  lighter (strokes thinned by two thirds of a pixel) and heavier (thickened
  by four thirds), horizontal at 300 and 200 dpi and in vertical forms at
  300 dpi; "evaluation-wear" (measured only) and "unseen-wear" (tuning):
  the evaluation faces and weights, or the unseen tuning faces, worn at
  200 dpi with heavy specks (copier dirt) horizontal and in vertical forms,
  and horizontal at 9 pt, 300 and 200 dpi; "long-vowels": tuning material
  for the long-vowel mark against the kanji one, katakana words with the
  mark and the kanji one beginning a word after katakana, set horizontally
  and in both vertical styles at 300 and 200 dpi in every Mincho and Gothic
  training face and the unseen tuning faces; "dirt-tuning" (the unseen
  tuning faces, tuning sentences) and "dirt-evaluation" (the evaluation
  faces and weights, evaluation sentences, measured only): a worn 200-dpi
  page with specks of 0.13-0.4 mm scanned again at 300 dpi, clean 300-dpi
  pages with specks of 0.1-0.4 mm over about 1 % of the page, horizontal
  and in vertical forms, pages of middle dots after katakana and of the
  long-vowel mark before the kanji one, horizontal and vertical at 300 and
  200 dpi, and two photo pages (dithered and thresholded) that hold no
  text; "worn-heavy-tuning" (the unseen tuning faces, the training faces
  IPAex Mincho and Gothic, IPA Mincho and Ume Mincho, tuning sentences)
  and "worn-heavy-evaluation" (the evaluation faces and weights,
  evaluation sentences, measured only): horizontal 300-dpi pages worn
  through in places (fades of 90 and 100 grey levels), three wear
  patterns each; "latin200-tuning" (fixed-pitch faces the dictionaries
  are made from or not: Motoya Cedar and Maruberi, IPA Gothic and Mincho,
  VL Gothic, Ume Gothic and Mincho, Hanazono Mincho) and
  "latin200-evaluation" (Noto Sans Mono CJK JP regular and bold, other
  sentences, measured only): Japanese lines with Latin words, numbers and
  addresses in faces that set a Latin letter in half a cell, at 200 dpi
  and at 300 dpi; "fresh-worn" (measured only): Japanese-only pages worn
  at 200 dpi in faces no other set uses (Noto Serif CJK JP SemiBold and
  Bold) with sentences no other set uses, horizontal at three wear
  patterns and three fades, heavily specked, and in vertical forms;
  "heavy-worn-tuning" (Noto Serif CJK JP Black and Medium, M+ 1 Bold and
  Black, Sawarabi Mincho and IPAex Mincho thickened, tuning sentences) and "heavy-worn-evaluation" (Noto Sans CJK JP Bold and
  Black, M+ 2 ExtraBold, Ume Gothic O5 and IPA Mincho thickened,
  evaluation sentences, measured only): Japanese-only horizontal pages in
  heavy weights worn at 200 dpi, eight wear patterns, and six more with
  the sentences in two orders, whose worn kanji the classifier may take
  for Latin letters. Writes NAME.bmp (1 bit) and
  NAME.txt (the characters, one line of the page a line) for every page and
  pages.txt listing the names.
"""
import math
import os
import sys

import numpy
from PIL import Image, ImageDraw, ImageFilter, ImageFont, ImageOps

FACES = {
    "tuning": [("IPAexMincho", "/usr/share/fonts/opentype/ipaexfont-mincho/ipaexm.ttf", 0),
               ("IPAexGothic", "/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf", 0)],
    "evaluation": [("NotoSerif", "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc", 0),
                   ("NotoSans", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 0)],
    # Faces the dictionaries were not made from, for choosing rules that
    # must hold on unseen type (Debian fonts-sawarabi-mincho,
    # fonts-sawarabi-gothic, fonts-motoya-l-cedar, fonts-motoya-l-maruberi).
    "unseen-tuning": [("SawarabiMincho", "/usr/share/fonts/truetype/sawarabi-mincho/sawarabi-mincho-medium.ttf", 0),
                      ("SawarabiGothic", "/usr/share/fonts/truetype/sawarabi-gothic/sawarabi-gothic-medium.ttf", 0),
                      ("MotoyaCedar", "/usr/share/fonts/truetype/motoya-l-cedar/MTLc3m.ttf", 0),
                      ("MotoyaMaruberi", "/usr/share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf", 0)],
    # Other weights of the held-out family, measured only (Debian
    # fonts-noto-cjk-extra): a light Mincho and a heavier Gothic.
    "evaluation-weights": [("NotoSerifLight", "/usr/share/fonts/opentype/noto/NotoSerifCJK-Light.ttc", 0),
                           ("NotoSansMedium", "/usr/share/fonts/opentype/noto/NotoSansCJK-Medium.ttc", 0)],
}
# Faces kept out of every other set, for judging the rules on type nobody
# looked at ("fresh" sets of the bench's page setters): weights of the
# held-out family no set uses (Noto Serif CJK JP SemiBold and Bold, the
# Japanese face 0 of their collections), measured only.
FRESH_FACES = [("NotoSerifSemiBold", "/usr/share/fonts/opentype/noto/NotoSerifCJK-SemiBold.ttc", 0),
               ("NotoSerifBold", "/usr/share/fonts/opentype/noto/NotoSerifCJK-Bold.ttc", 0)]
LATIN_FACES = {
    "tuning": [("NimbusSans", "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"),
               ("NimbusRoman", "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf")],
    "evaluation": [("DejaVuSans", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                   ("DejaVuSerif", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf")],
    "unseen-tuning": [],
    "evaluation-weights": [],
}
# Which sentences each set of faces is set with.
TEXTS = {"tuning": "tuning", "evaluation": "evaluation", "unseen-tuning": "tuning",
         "evaluation-weights": "evaluation"}

PROSE = {
    "tuning": [
        "文字認識の技術は、紙の書類を電子化するために広く使われている。",
        "本日の会議（第三回）では、新しい製品の計画について説明があった。",
        "来年の四月までに試作品を完成させ、工場での生産を始める予定である。",
        "参加者からは「もっと早く」という意見が出され、資料をまとめることになった。",
        "全国の販売店で取り扱うほか、インターネットでも注文を受け付ける。",
        "メーカーのサービス（修理と点検）は、土曜日も受け付けている。",
        "天気の良い日には、駅前の公園で子供たちが元気に遊んでいる。",
        "図書館では新しい本の貸し出しが始まり、多くの人が訪れた。",
        "環境を守るために、地域の住民が協力して川の清掃を行った。",
        "コンピューターの画面に「保存しました」と表示された。",
    ],
    "evaluation": [
        "駅の北口にある喫茶店は、朝七時から営業している。",
        "今年の夏は暑く（平年より二度高い）、水の使用量が増えた。",
        "市役所の窓口では、住所の変更と印鑑の登録を受け付ける。",
        "先生は「明日までに提出すること」と言って教室を出た。",
        "新しいソフトウェアを導入し、作業の時間が半分になった。",
        "港町の市場には、朝早くから新鮮な魚が並ぶ。",
        "エレベーターの点検（約三十分）の間は、階段を使ってください。",
        "会員の皆様には、来月から新しいカードをお送りします。",
        "山の上の神社まで、長い石段を登って参拝した。",
        "スーパーの売り場で、季節の果物が安く売られていた。",
    ],
    # Sentences of the fresh sets, used nowhere else.
    "fresh": [
        "郵便局の窓口で、書留と小包の料金を確かめた。",
        "図書室の本棚には、古い辞書と地図帳が並んでいる。",
        "明日の朝（八時半）に、体育館で避難訓練を行う。",
        "祖母は「寒くなったね」と言いながら、窓を閉めた。",
        "新しい冷蔵庫は、電気代が以前の半分ほどで済む。",
        "駅前の商店街では、毎週土曜日に朝市が開かれる。",
        "申込書に氏名と住所を書き、受付の箱に入れてください。",
        "パソコンの電源を切る前に、ファイルを保存すること。",
        "川沿いの桜並木は、春になると大勢の人でにぎわう。",
        "会計の報告書は、来週の理事会で承認される予定だ。",
    ],
}
MIXED = {
    "tuning": [
        "2025年3月15日に新しいPDF形式の資料を配布した。",
        "価格は1,980円（税込）で、詳細はWebサイトに掲載する。",
        "OCRソフトの精度は98.5%に達し、Excelへの出力も可能である。",
        "会議はTokyo本社の5階で、午後2時から始まる。",
        "型番はABC-1200で、USB接続に対応している。",
        "参加者は約350名で、アンケートの回収率は72%だった。",
    ],
    "evaluation": [
        "2024年11月8日までにWordの原稿を送ってください。",
        "送料は760円で、合計金額は9,000円になります。",
        "新製品のXR-500はBluetoothとWi-Fiに対応する。",
        "Osaka支店の電話番号は06-1234-5678である。",
        "第2四半期の売上はGoogle広告の効果で15%増えた。",
        "メールはinfo@example.comまで、件名にIDを書くこと。",
    ],
}
ENGLISH = {
    "tuning": [
        "The committee met on Monday to discuss the new budget.",
        "Most of the members agreed that costs had to be cut.",
        "A short report was sent to every office in the region.",
        "The printer in the hall ran out of paper twice a day.",
        "Please check the numbers before you send the form back.",
        "Several people asked whether the old rules still apply.",
    ],
    "evaluation": [
        "Our school library opens at eight in the morning.",
        "The children borrowed books about whales and ships.",
        "Heavy rain closed the bridge for most of the week.",
        "She thought the shop would be quiet on a holiday.",
        "Each ticket costs twelve dollars for an adult visitor.",
        "Fresh bread was delivered to the village every day.",
    ],
}

# More Japanese lines with Latin words, addresses and amounts, for the
# mixed-more tuning pages.
MIXED_MORE = [
    "詳しくはwww.tavrel-print.jpをご覧ください。",
    "Reportの提出期限はFriday, June 6である。",
    "新しいMacBookとiPhoneで動作を確認した。",
    "問い合わせはsupport@office-mail.netまで。",
    "Linuxサーバーのmemoryを16GBに増やした。",
    "Room 302の会議にはJohn Smithが出席する。",
]

# Japanese lines with Latin words, numbers and an address, for the latin200
# pages: set in a fixed-pitch face at 200 dpi, two half-width letters are
# easily cut as one full-width cell.
LATIN_WORDS = {
    "tuning": [
        "Windowsの設定を変更し、Infoの欄を確認する。",
        "会議はat 10:30 in Hall 7 on Level 4で行う。",
        "2025年3月15日に新しいPDF形式の資料を配布した。",
        "新製品のXR-500はBluetoothとWi-Fiに対応する。",
        "メールはinfo@example.comまで、件名にIDを書くこと。",
        "Linuxサーバーのmemoryを16GBに増やした。",
    ],
    "evaluation": [
        "新しいPrinterの設定はControl Panelから変更する。",
        "受付時間はMonday to Fridayの9:00から17:30まで。",
        "Fileメニューを開いてSave Asを選んでください。",
        "容量は512GBで、USB 3.2とHDMIに対応している。",
        "担当のKimuraさんからEmailで返事が届いた。",
        "Office 2021のLicenseを5台分購入した。",
    ],
}
LATIN_WORD_FACES = {
    "tuning": [("MotoyaCedar", "/usr/share/fonts/truetype/motoya-l-cedar/MTLc3m.ttf", 0),
               ("MotoyaMaruberi", "/usr/share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf", 0),
               ("IPAGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", 0),
               ("IPAMincho", "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf", 0),
               ("VLGothic", "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf", 0),
               ("UmeGothic", "/usr/share/fonts/truetype/horai-umefont/ume-tgo4.ttf", 0),
               ("UmeMincho", "/usr/share/fonts/truetype/horai-umefont/ume-tmo3.ttf", 0),
               ("HanaMinA", "/usr/share/fonts/truetype/hanazono/HanaMinA.ttf", 0)],
    # The index of the mono JP face in the collections is 5.
    "evaluation": [("NotoSansMono", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 5),
                   ("NotoSansMonoBold", "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", 5)],
}

# Katakana words with the long-vowel mark, and the kanji one after katakana
# where it begins a word, for the long-vowels tuning pages.
LONG_VOWELS = [
    "サーバーのユーザー名とパスワードを入力する。",
    "スーパーでケーキとコーヒーを買ってきた。",
    "データ一覧のページ一枚目にメールアドレスがある。",
    "カレーライスとビールをテーブルに運んだ。",
    "ノートパソコンのキーボードとマウスを交換した。",
    "メーカー一社だけがカタログ一冊をセンターに送った。",
    "ルールに従ってボールをゴールに入れる。",
    "コピー用紙とトナーをプリンターの横に置いた。",
]

# Middle dots after katakana and the long-vowel mark before the kanji one,
# for the dirt pages.
DOTS = {
    "tuning": [
        "データ・ファイルの保存先を変更した。",
        "コーヒー・紅茶・ジュースは無料です。",
        "ホテル・レストランの予約を取った。",
        "グループ一同でパン・ケーキを焼いた。",
        "ユーザー一人ずつにカード・メモを配る。",
        "テニス・ゴルフの大会がセンター一帯で開かれる。",
    ],
    "evaluation": [
        "メールアドレス・電話番号を書いてください。",
        "ガス・水道の点検があります。",
        "ニュース・スポーツの番組を見た。",
        "メンバー一同、イベント・セミナーに参加した。",
        "サッカー一筋のコーチ・スタッフが集まる。",
        "ピアノ・ギターの教室はビル一階にある。",
    ],
}


def photo(w, h, seed):
    """A grey photograph: blotches at several scales, a light sky and a dark
    ground, a few round shapes; no text."""
    rnd = numpy.random.default_rng(seed)
    g = numpy.zeros((h, w), dtype=numpy.float32)
    for scale, weight in ((64, 90.0), (16, 50.0), (4, 30.0)):
        small = rnd.random((max(2, h // scale), max(2, w // scale))).astype(numpy.float32)
        g += weight * (numpy.asarray(Image.fromarray((small * 255).astype(numpy.uint8)).resize((w, h), Image.BICUBIC),
                                     dtype=numpy.float32) / 255 - 0.5)
    g += numpy.linspace(200, 70, h, dtype=numpy.float32)[:, None]
    img = Image.fromarray(numpy.clip(g, 0, 255).astype(numpy.uint8))
    d = ImageDraw.Draw(img)
    for _ in range(6):
        x, y, r = int(rnd.integers(0, w)), int(rnd.integers(0, h)), int(rnd.integers(w // 30, w // 8))
        d.ellipse((x - r, y - r, x + r, y + r), fill=int(rnd.integers(20, 230)))
    return img.filter(ImageFilter.GaussianBlur(1.5))


def fine_specks(grey, seed, dpi, share=0.01):
    """Dust over a page: round specks from 0.1 to 0.4 mm across, as many as
    cover about share of its pixels, anywhere on it."""
    rnd = numpy.random.default_rng(seed + 200)
    w, h = grey.size
    out = grey.copy()
    d = ImageDraw.Draw(out)
    px = dpi / 25.4
    mean_area = math.pi / 4 * (0.25 * px) ** 2
    for _ in range(int(w * h * share / mean_area)):
        x, y = float(rnd.uniform(0, w)), float(rnd.uniform(0, h))
        r = float(rnd.uniform(0.1, 0.4)) * px / 2
        d.ellipse((x - r, y - r, x + r, y + r), fill=int(rnd.integers(0, 90)))
    return out


def rescanned(grey, factor):
    """A page scanned again at factor times its resolution."""
    return grey.resize((round(grey.width * factor), round(grey.height * factor)), Image.BICUBIC)


# Full-width amounts in cells, for the amounts tuning pages.
AMOUNTS = [("品名", "金額"), ("用紙", "１，９８０円"), ("封筒", "５，５００円"), ("合計", "２４，８８０円"),
           ("交通", "１，２３４円"), ("雑費", "７，００１円")]

# Ruled tables of amounts, full-width and half-width, as forms print them.
TABLES = {
    "tuning": [("品名", "数量", "金額"), ("用紙", "１２", "５，５００円"), ("トナー", "3", "12,800円"),
               ("封筒", "２５０", "１，９８０円"), ("ファイル", "40", "4,600円"), ("合計", "３０５", "２４，８８０円")],
    "evaluation": [("項目", "件数", "金額"), ("交通費", "８", "３，２４０円"), ("会議費", "2", "15,500円"),
                   ("消耗品", "１２", "７，８００円"), ("通信費", "5", "4,300円"), ("合計", "２７", "３０，８４０円")],
}

# The face's vertical forms of the marks that change in vertical writing.
VERTICAL_FORMS = {"、": "\ufe11", "。": "\ufe12", "（": "\ufe35", "）": "\ufe36", "「": "\ufe41", "」": "\ufe42"}
ROTATED = "ー"  # drawn turned by a quarter in vertical writing


def lines_of(sentences, per_line, count):
    text = ""
    while len(text) < per_line * count:
        text += "".join(sentences)
    return [text[i * per_line:(i + 1) * per_line] for i in range(count)]


def cell_glyph(font, ch, em, turn):
    """One character drawn in its em square (grey) as the face places it: the
    ideographic em box, its baseline 0.88 em below its top."""
    cell = Image.new("L", (em, em), 255)
    ImageDraw.Draw(cell).text((0, round(em * 0.88)), ch, font=font, fill=0, anchor="ls")
    return cell.rotate(-90, fillcolor=255) if turn else cell


def has_glyph(font, ch):
    """Whether the face draws the character, not its missing-glyph box."""
    return bytes(font.getmask(ch)) != bytes(font.getmask("\U0010FFFF"))


def vertical_glyph(font, ch, em):
    """The vertical form of a character in its em square: the face's own
    presentation form; where the face has none, the horizontal mark placed
    as vertical setting places it (the comma and full stop moved from the
    lower left to the upper right of the cell, brackets turned by a quarter)."""
    form = VERTICAL_FORMS.get(ch)
    if form is None or has_glyph(font, form):
        return cell_glyph(font, form or ch, em, ch == ROTATED)
    if ch not in "、。":
        return cell_glyph(font, ch, em, True)
    cell = cell_glyph(font, ch, em, False)
    box = ImageOps.invert(cell).getbbox()
    if box is None:
        return cell
    moved = Image.new("L", (em, em), 255)
    moved.paste(cell.crop(box), (em - box[2], em - box[3]))
    return moved


def set_vertical(font, em, columns, forms, width_cols):
    pitch_x = int(em * 1.75)
    rows = max(len(c) for c in columns)
    w = pitch_x * len(columns) + em * 2
    h = em * rows + em * 2
    page = Image.new("L", (w, h), 255)
    for i, col in enumerate(columns):
        x = w - em - (i + 1) * pitch_x + (pitch_x - em) // 2
        for j, ch in enumerate(col):
            if forms:
                glyph = vertical_glyph(font, ch, em)
            else:
                glyph = cell_glyph(font, ch, em, False)
            page.paste(glyph, (x, em + j * em))
    return page


def set_horizontal(font, em, lines):
    pitch_y = int(em * 1.7)
    widths = [font.getlength(l) for l in lines]
    w = int(max(widths)) + em * 2
    h = pitch_y * len(lines) + em * 2
    page = Image.new("L", (w, h), 255)
    d = ImageDraw.Draw(page)
    for i, line in enumerate(lines):
        d.text((em, em + i * pitch_y + em), line, font=font, fill=0, anchor="ls")
    return page


def set_table(font, em, rows):
    """A ruled table, one text line a cell, names left and numbers right."""
    widths = [max(font.getlength(r[c]) for r in rows) + em * 2 for c in range(len(rows[0]))]
    row_h = int(em * 2)
    w = int(sum(widths)) + em * 4
    h = row_h * len(rows) + em * 4
    page = Image.new("L", (w, h), 255)
    d = ImageDraw.Draw(page)
    x0, y0 = em * 2, em * 2
    xs = [x0]
    for cw in widths:
        xs.append(xs[-1] + int(cw))
    line = max(2, em // 12)
    for i in range(len(rows) + 1):
        d.rectangle([x0, y0 + i * row_h, xs[-1] + line - 1, y0 + i * row_h + line - 1], fill=0)
    for x in xs:
        d.rectangle([x, y0, x + line - 1, y0 + len(rows) * row_h + line - 1], fill=0)
    for i, r in enumerate(rows):
        base = y0 + i * row_h + (row_h + em) // 2 + line
        for c, text in enumerate(r):
            if c == 0:
                d.text((xs[c] + em, base), text, font=font, fill=0, anchor="ls")
            else:
                d.text((xs[c + 1] - em, base), text, font=font, fill=0, anchor="rs")
    return page


def a4_horizontal(font, em, lines, dpi):
    """Lines set across an A4 sheet (210 x 297 mm, 20 mm margins)."""
    w, h = round(210 / 25.4 * dpi), round(297 / 25.4 * dpi)
    page = Image.new("L", (w, h), 255)
    d = ImageDraw.Draw(page)
    margin = round(20 / 25.4 * dpi)
    for i, line in enumerate(lines):
        d.text((margin, margin + i * int(em * 1.7) + em), line, font=font, fill=0, anchor="ls")
    return page


def a4_vertical(font, em, columns, dpi):
    """Columns set down an A4 sheet in the face's vertical forms, from the right."""
    w, h = round(210 / 25.4 * dpi), round(297 / 25.4 * dpi)
    page = Image.new("L", (w, h), 255)
    margin = round(20 / 25.4 * dpi)
    pitch_x = int(em * 1.75)
    for i, col in enumerate(columns):
        x = w - margin - (i + 1) * pitch_x + (pitch_x - em) // 2
        for j, ch in enumerate(col):
            page.paste(vertical_glyph(font, ch, em), (x, margin + j * em))
    return page


# Skew of the A4 pages in degrees, counter-clockwise positive (0: the
# straight sheet, for comparison).
A4_SKEWS = (0.0, 0.3, -0.3, 0.6, -0.6, 1.0, -1.0, 1.5, -1.5)


def skew_label(angle):
    return ("m" if angle < 0 else "p") + f"{abs(angle):.1f}".replace(".", "")


# Seeds of the worn pages' fade fields (the vertical page takes seed + 1).
WORN_SEEDS = {"tuning": (1, 3), "evaluation": (1,)}


def worn(grey, seed, fade=70):
    """Thin, broken strokes: the ink fades unevenly (by fade grey levels on
    average) and only its dark core stays."""
    rnd = numpy.random.default_rng(seed)
    w, h = grey.size
    # A coarse fade field: blotches where the ink is lighter.
    field = Image.fromarray(rnd.integers(0, 256, (max(1, h // 6), max(1, w // 6)), dtype=numpy.uint8))
    field = numpy.asarray(field.filter(ImageFilter.GaussianBlur(1.2)).resize((w, h), Image.BILINEAR), dtype=numpy.float32)
    g = numpy.asarray(grey, dtype=numpy.float32)
    ink = g < 250
    g = numpy.where(ink, numpy.minimum(255, g + fade + (field - 128) * 0.9), g)
    return Image.fromarray(g.astype(numpy.uint8))


def reweigh(font, em, setter, step):
    """A page set at three times the size with its strokes thinned (step < 0)
    or thickened (step > 0) by |step| pixels of that size on each side, then
    brought down to the page's size: another weight of the same face."""
    big = setter(ImageFont.truetype(font.path, em * 3, index=font.index), em * 3)
    for _ in range(abs(step)):
        big = big.filter(ImageFilter.MaxFilter(3) if step < 0 else ImageFilter.MinFilter(3))
    return big.resize((big.width // 3, big.height // 3), Image.BOX)


def specks(grey, seed, per=1500):
    """Copier dirt: a dark speck of one to three pixels across for every
    per pixels of the page, anywhere on it."""
    rnd = numpy.random.default_rng(seed)
    w, h = grey.size
    out = grey.copy()
    draw = ImageDraw.Draw(out)
    for _ in range(w * h // per):
        x, y = int(rnd.integers(0, w)), int(rnd.integers(0, h))
        r = float(rnd.uniform(0.5, 1.5))
        draw.ellipse((x - r, y - r, x + r, y + r), fill=int(rnd.integers(0, 90)))
    return out


def specked(grey, seed, dpi):
    """Heavy specks over a page, as a dirty platen or a worn copy leaves them:
    dark dots and short scratches of one to a few pixels, about one for every
    twenty square millimetres."""
    rnd = numpy.random.default_rng(seed + 100)
    w, h = grey.size
    page = grey.copy()
    d = ImageDraw.Draw(page)
    scale = dpi / 300
    for _ in range(int(w * h / (20 * (dpi / 25.4) ** 2))):
        x, y = int(rnd.integers(0, w)), int(rnd.integers(0, h))
        r = max(1, round(rnd.uniform(0.6, 3.2) * scale))
        if rnd.random() < 0.8:
            d.ellipse([x - r, y - r, x + r, y + r], fill=int(rnd.integers(0, 90)))
        else:
            dx, dy = rnd.integers(-4, 5, 2) * scale
            d.line([x, y, x + dx * 2, y + dy * 2], fill=int(rnd.integers(0, 90)), width=max(1, round(scale)))
    return page


def finish(grey, dpi, skew, path, threshold=128, expand=True):
    if skew:
        grey = grey.rotate(skew, resample=Image.BICUBIC, expand=expand, fillcolor=255)
    bw = grey.point(lambda v: 255 if v >= threshold else 0).convert("1")
    bw.save(path, dpi=(dpi, dpi))


# Gothic training faces, for the worn-more pages.
WORN_GOTHIC_FACES = [("IPAGothic", "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"),
                     ("IPAexGothic", "/usr/share/fonts/opentype/ipaexfont-gothic/ipaexg.ttf"),
                     ("VLGothic", "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf"),
                     ("UmeGothic", "/usr/share/fonts/truetype/horai-umefont/ume-tgo4.ttf"),
                     ("Mplus1", "/usr/share/fonts/opentype/mplus/Mplus1-Regular.otf"),
                     ("Mplus2", "/usr/share/fonts/opentype/mplus/Mplus2-Regular.otf"),
                     ("Konatu", "/usr/share/fonts/truetype/konatu/Konatu.ttf")]
# Serif training faces beyond the tuning set's, for the worn-serif pages.
WORN_SERIF_FACES = [("IPAMincho", "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf"),
                    ("UmeMincho", "/usr/share/fonts/truetype/horai-umefont/ume-tmo3.ttf"),
                    ("HanaMinA", "/usr/share/fonts/truetype/hanazono/HanaMinA.ttf"),
                    ("IPAmjMincho", "/usr/share/fonts/truetype/ipamj/ipamjm.ttf")]
# Every Mincho and Gothic training face, for the mixed-more and amounts pages.
TRAINING_FACES = WORN_SERIF_FACES + WORN_GOTHIC_FACES + [
    ("IPAexMincho", "/usr/share/fonts/opentype/ipaexfont-mincho/ipaexm.ttf")]
# The vertical-tuning faces: the unseen tuning faces, then the Gothic
# training faces and the heavier weights of the ones that have them.
VERTICAL_TUNING_FACES = [(label, path) for label, path, _ in FACES["unseen-tuning"]] + WORN_GOTHIC_FACES + [
    ("IPAexMincho", "/usr/share/fonts/opentype/ipaexfont-mincho/ipaexm.ttf"),
    ("Mplus1Medium", "/usr/share/fonts/opentype/mplus/Mplus1-Medium.otf"),
    ("Mplus1Bold", "/usr/share/fonts/opentype/mplus/Mplus1-Bold.otf"),
    ("Mplus2Medium", "/usr/share/fonts/opentype/mplus/Mplus2-Medium.otf"),
    ("Mplus2Bold", "/usr/share/fonts/opentype/mplus/Mplus2-Bold.otf"),
    ("UmeGothicO5", "/usr/share/fonts/truetype/horai-umefont/ume-tgo5.ttf")]
# The heavy-worn pages: (label, path, index, step), step thickening a
# face as reweigh does (0: as it is).
HEAVY_WORN = {
    "tuning": [("NotoSerifBlack", "/usr/share/fonts/opentype/noto/NotoSerifCJK-Black.ttc", 0, 0),
               ("NotoSerifMedium", "/usr/share/fonts/opentype/noto/NotoSerifCJK-Medium.ttc", 0, 0),
               ("Mplus1Bold", "/usr/share/fonts/opentype/mplus/Mplus1-Bold.otf", 0, 0),
               ("Mplus1Black", "/usr/share/fonts/opentype/mplus/Mplus1-Black.otf", 0, 0),
               ("SawarabiMinchoHeavy", "/usr/share/fonts/truetype/sawarabi-mincho/sawarabi-mincho-medium.ttf", 0, 2),
               ("IPAexMinchoHeavy", "/usr/share/fonts/opentype/ipaexfont-mincho/ipaexm.ttf", 0, 2)],
    "evaluation": [("NotoSansBold", "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", 0, 0),
                   ("NotoSansBlack", "/usr/share/fonts/opentype/noto/NotoSansCJK-Black.ttc", 0, 0),
                   ("Mplus2ExtraBold", "/usr/share/fonts/opentype/mplus/Mplus2-ExtraBold.otf", 0, 0),
                   ("UmeGothicO5", "/usr/share/fonts/truetype/horai-umefont/ume-tgo5.ttf", 0, 0),
                   ("IPAMinchoHeavy", "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf", 0, 2)],
}
# Their (seed, fade) pairs, and more for the sentences in both orders.
HEAVY_WEAR = ((1, 70), (3, 70), (5, 80), (7, 80), (9, 85), (11, 90), (13, 90), (15, 95))
HEAVY_WEAR_BOTH = ((17, 80), (19, 85), (21, 90), (23, 95), (25, 85), (27, 90))
# The worn-more pages, (faces, (seed, fade) pairs): the Mincho faces at the
# usual fade and heavier, the Gothic faces from the usual fade to one that
# leaves little ink.
WORN_MORE = [
    (WORN_SERIF_FACES + [("IPAexMincho", "/usr/share/fonts/opentype/ipaexfont-mincho/ipaexm.ttf")],
     ((2, 70), (4, 70), (6, 70), (8, 70), (11, 80), (12, 80), (13, 90))),
    (WORN_GOTHIC_FACES, ((21, 70), (22, 70), (23, 80), (24, 90), (25, 85), (26, 90), (27, 90), (28, 95))),
]


def measured_or_unseen(measured):
    """The sentences, faces, lines and columns of a measured set (the
    evaluation faces and weights) or of its tuning twin (the unseen tuning
    faces)."""
    text = "evaluation" if measured else "tuning"
    faces = FACES["evaluation"] + FACES["evaluation-weights"] if measured else FACES["unseen-tuning"]
    prose = PROSE[text]
    return text, faces, lines_of(prose, 30, 16), lines_of(prose[3:] + prose[:3], 24, 12)


def main():
    out, which = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    names = []

    def page(name, grey, lines, dpi, skew=0.0, expand=True):
        finish(grey, dpi, skew, os.path.join(out, name + ".bmp"), expand=expand)
        with open(os.path.join(out, name + ".txt"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        names.append(name)

    def write_list():
        with open(os.path.join(out, "pages.txt"), "w") as f:
            f.write("\n".join(names) + "\n")

    if which == "worn-more":
        dpi = 200
        em = round(10.5 * dpi / 72)
        h = lines_of(PROSE["tuning"], 30, 16)
        for faces, wear in WORN_MORE:
            for label, path in faces:
                font = ImageFont.truetype(path, em)
                for seed, fade in wear:
                    page(f"{label}-hor-worn-200-f{fade}-s{seed}", worn(set_horizontal(font, em, h), seed, fade), h, dpi)
        write_list()
        return
    if which in ("heavy-worn-tuning", "heavy-worn-evaluation"):
        text = which.split("-")[2]
        dpi = 200
        em = round(10.5 * dpi / 72)
        prose = PROSE[text]
        for label, path, index, step in HEAVY_WORN[text]:
            font = ImageFont.truetype(path, em, index=index)
            for order, lines in (("a", lines_of(prose, 30, 16)), ("b", lines_of(prose[5:] + prose[:5], 30, 16))):
                grey = set_horizontal(font, em, lines)
                if step:
                    grey = reweigh(font, em, lambda f, e: set_horizontal(f, e, lines), step)
                for seed, fade in (HEAVY_WEAR if order == "a" else ()):
                    page(f"{label}-hor-worn-200-f{fade}-s{seed}", worn(grey, seed, fade), lines, dpi)
                for seed, fade in HEAVY_WEAR_BOTH:
                    page(f"{label}-{order}-worn-200-f{fade}-s{seed}", worn(grey, seed, fade), lines, dpi)
        write_list()
        return
    if which == "mixed-more":
        dpi = 300
        em = round(10.5 * dpi / 72)
        m = MIXED["tuning"] + MIXED_MORE
        for label, path in TRAINING_FACES:
            page(f"{label}-mixed", set_horizontal(ImageFont.truetype(path, em), em, m), m, dpi)
        write_list()
        return
    if which in ("latin200-tuning", "latin200-evaluation"):
        text = which.split("-")[1]
        lines = LATIN_WORDS[text]
        for label, path, index in LATIN_WORD_FACES[text]:
            for dpi in (200, 300):
                em = round(10.5 * dpi / 72)
                font = ImageFont.truetype(path, em, index=index)
                page(f"{label}-latin-{dpi}", set_horizontal(font, em, lines), lines, dpi)
        write_list()
        return
    if which == "amounts":
        for label, path in TRAINING_FACES:
            for pt in (9, 12):
                for dpi in (300, 200):
                    em = round(pt * dpi / 72)
                    page(f"{label}-amounts-{pt}-{dpi}", set_table(ImageFont.truetype(path, em), em, AMOUNTS),
                         ["".join(r) for r in AMOUNTS], dpi)
        write_list()
        return
    if which == "vertical-tuning":
        prose = PROSE["tuning"]
        for label, path in VERTICAL_TUNING_FACES:
            for dpi in (300, 200):
                em = round(10.5 * dpi / 72)
                font = ImageFont.truetype(path, em)
                for start in (3, 7):
                    v = lines_of(prose[start:] + prose[:start], 24, 12)
                    page(f"{label}-vforms-{dpi}-t{start}", set_vertical(font, em, v, True, 24), v, dpi)
                    page(f"{label}-vupright-{dpi}-t{start}", set_vertical(font, em, v, False, 24), v, dpi)
        write_list()
        return
    if which == "unseen-weights":
        prose = PROSE["tuning"]
        h = lines_of(prose, 30, 16)
        v = lines_of(prose[3:] + prose[:3], 24, 12)
        for label, path, index in FACES["unseen-tuning"]:
            for weight, step in (("light", -1), ("heavy", 2)):
                for dpi in (300, 200):
                    em = round(10.5 * dpi / 72)
                    font = ImageFont.truetype(path, em, index=index)
                    page(f"{label}-{weight}-hor-{dpi}", reweigh(font, em, lambda f, e: set_horizontal(f, e, h), step),
                         h, dpi)
                    if dpi == 300:
                        page(f"{label}-{weight}-vforms-{dpi}",
                             reweigh(font, em, lambda f, e: set_vertical(f, e, v, True, 24), step), v, dpi)
        write_list()
        return
    if which in ("evaluation-wear", "unseen-wear"):
        text, faces, h, v = measured_or_unseen(which == "evaluation-wear")
        for label, path, index in faces:
            em = round(10.5 * 200 / 72)
            font = ImageFont.truetype(path, em, index=index)
            page(f"{label}-hor-worn-200-specks", specks(worn(set_horizontal(font, em, h), 1), 5), h, 200)
            page(f"{label}-vforms-worn-200-specks", specks(worn(set_vertical(font, em, v, True, 24), 2), 6), v, 200)
            for dpi in (300, 200):
                em = round(9 * dpi / 72)
                page(f"{label}-hor-9pt-{dpi}", set_horizontal(ImageFont.truetype(path, em, index=index), em, h), h, dpi)
        write_list()
        return
    if which in ("worn-heavy-tuning", "worn-heavy-evaluation"):
        measured = which == "worn-heavy-evaluation"
        faces = FACES["evaluation"] + FACES["evaluation-weights"] if measured else FACES["unseen-tuning"] + FACES[
            "tuning"] + [("IPAMincho", "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf", 0),
                         ("UmeMincho", "/usr/share/fonts/truetype/horai-umefont/ume-tmo3.ttf", 0)]
        h = lines_of(PROSE["evaluation" if measured else "tuning"], 30, 16)
        em = round(10.5 * 300 / 72)
        for label, path, index in faces:
            grey = set_horizontal(ImageFont.truetype(path, em, index=index), em, h)
            for seed in (8, 9, 10):
                for fade in (90, 100):
                    page(f"{label}-hor-worn-f{fade}-s{seed}", worn(grey, seed * 10 + fade, fade), h, 300)
        write_list()
        return
    if which in ("dirt-tuning", "dirt-evaluation"):
        text, faces, h, v = measured_or_unseen(which == "dirt-evaluation")
        dh = lines_of(DOTS[text], 30, 10)
        dv = lines_of(DOTS[text][3:] + DOTS[text][:3], 24, 10)
        for label, path, index in faces:
            em = round(10.5 * 200 / 72)
            font = ImageFont.truetype(path, em, index=index)
            page(f"{label}-hor-worn200-specks-300",
                 rescanned(fine_specks(worn(set_horizontal(font, em, h), 1), 7, 200), 1.5), h, 300)
            for dpi in (300, 200):
                em = round(10.5 * dpi / 72)
                font = ImageFont.truetype(path, em, index=index)
                tag = "" if dpi == 300 else f"-{dpi}"
                page(f"{label}-hor-dots{tag}", set_horizontal(font, em, dh), dh, dpi)
                page(f"{label}-vforms-dots{tag}", set_vertical(font, em, dv, True, 24), dv, dpi)
                if dpi == 300:
                    page(f"{label}-hor-finespecks", fine_specks(set_horizontal(font, em, h), 8, dpi), h, dpi)
                    page(f"{label}-vforms-finespecks", fine_specks(set_vertical(font, em, v, True, 24), 9, dpi), v,
                         dpi)
        seed = 31 if text == "evaluation" else 41
        w, hh = round(150 / 25.4 * 300), round(100 / 25.4 * 300)
        pic = photo(w, hh, seed)
        page(f"photo{seed}-dithered", pic.convert("1").convert("L"), [], 300)
        page(f"photo{seed}-threshold", pic, [], 300)
        write_list()
        return
    if which == "long-vowels":
        for label, path in TRAINING_FACES + [(label, path) for label, path, _ in FACES["unseen-tuning"]]:
            for dpi in (300, 200):
                em = round(10.5 * dpi / 72)
                font = ImageFont.truetype(path, em)
                h = lines_of(LONG_VOWELS, 30, 12)
                v = lines_of(LONG_VOWELS[4:] + LONG_VOWELS[:4], 24, 12)
                page(f"{label}-hor-lv-{dpi}", set_horizontal(font, em, h), h, dpi)
                page(f"{label}-vforms-lv-{dpi}", set_vertical(font, em, v, True, 24), v, dpi)
                page(f"{label}-vupright-lv-{dpi}", set_vertical(font, em, v, False, 24), v, dpi)
        write_list()
        return
    if which == "fresh-worn":
        # Japanese-only pages worn at 200 dpi in the fresh faces, three wear
        # patterns at three fades, one also heavily specked, and a column
        # page: no Latin word is printed on them.
        h = lines_of(PROSE["fresh"], 30, 16)
        v = lines_of(PROSE["fresh"][4:] + PROSE["fresh"][:4], 24, 12)
        em = round(10.5 * 200 / 72)
        for label, path, index in FRESH_FACES:
            font = ImageFont.truetype(path, em, index=index)
            for seed in (31, 33, 35):
                for fade in (70, 85, 95):
                    page(f"{label}-hor-worn-200-f{fade}-s{seed}", worn(set_horizontal(font, em, h), seed, fade), h, 200)
            page(f"{label}-hor-specks-200", specked(worn(set_horizontal(font, em, h), 37), 37, 200), h, 200)
            page(f"{label}-vforms-worn-200", worn(set_vertical(font, em, v, True, 24), 39), v, 200)
        write_list()
        return
    if which == "worn-serif":
        dpi = 200
        em = round(10.5 * dpi / 72)
        h = lines_of(PROSE["tuning"], 30, 16)
        for label, path in WORN_SERIF_FACES:
            font = ImageFont.truetype(path, em)
            for seed in (1, 3, 5):
                page(f"{label}-hor-worn-200-s{seed}", worn(set_horizontal(font, em, h), seed), h, dpi)
        write_list()
        return
    text = TEXTS[which]
    prose = PROSE[text]
    for label, path, index in FACES[which]:
        for dpi in (300, 200):
            em = round(10.5 * dpi / 72)
            font = ImageFont.truetype(path, em, index=index)
            h = lines_of(prose, 30, 16)
            page(f"{label}-hor-{dpi}", set_horizontal(font, em, h), h, dpi)
            v = lines_of(prose[3:] + prose[:3], 24, 12)
            page(f"{label}-vforms-{dpi}", set_vertical(font, em, v, True, 24), v, dpi)
            page(f"{label}-vupright-{dpi}", set_vertical(font, em, v, False, 24), v, dpi)
            # Worn scans at both resolutions; the tuning set has a second
            # wear pattern so that a mend is not chosen on one page's blotches.
            for n, seed in enumerate(WORN_SEEDS[text]):
                tag = ("" if dpi == 300 else f"-{dpi}") + ("" if n == 0 else f"-s{seed}")
                page(f"{label}-hor-worn{tag}", worn(set_horizontal(font, em, h), seed), h, dpi)
                page(f"{label}-vforms-worn{tag}", worn(set_vertical(font, em, v, True, 24), seed + 1), v, dpi)
            # Worn and heavily specked, the specks read as marks and letters.
            tag = "" if dpi == 300 else f"-{dpi}"
            page(f"{label}-hor-specks{tag}", specked(worn(set_horizontal(font, em, h), 5), 5, dpi), h, dpi)
            if dpi == 300:
                page(f"{label}-hor-skew", set_horizontal(font, em, h), h, dpi, skew=0.6)
                page(f"{label}-vforms-skew", set_vertical(font, em, v, True, 24), v, dpi, skew=-0.6)
                m = MIXED[text]
                page(f"{label}-mixed", set_horizontal(font, em, m), m, dpi)
                # Whole A4 sheets scanned turned (the frame keeps the sheet's
                # size): a full-width line or a full-height column shows the drift.
                ha4 = lines_of(prose, 45, 24)
                va4 = lines_of(prose[5:] + prose[:5], 64, 16)
                for angle in A4_SKEWS:
                    tag = skew_label(angle)
                    page(f"{label}-hor-a4skew-{tag}", a4_horizontal(font, em, ha4, dpi), ha4, dpi, angle, False)
                    page(f"{label}-vforms-a4skew-{tag}", a4_vertical(font, em, va4, dpi), va4, dpi, angle, False)
                t = TABLES[text]
                page(f"{label}-table", set_table(font, em, t), ["".join(r) for r in t], dpi)
    for label, path in LATIN_FACES[which]:
        em = round(11 * 300 / 72)
        font = ImageFont.truetype(path, em)
        e = ENGLISH[text]
        page(f"{label}-english", set_horizontal(font, em, e), e, 300)
    write_list()


if __name__ == "__main__":
    main()
