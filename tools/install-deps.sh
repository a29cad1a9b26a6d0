#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the demo and the
# benchmarks need. Safe to run again: it installs only what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  zlib1g-dev libjpeg-dev libtiff-dev libpng-dev libgif-dev nettle-dev
  libmagick++-6.q16-dev  # the image library's hosted control: formats beyond its own (ImageMagick's C++ interface)
  librapidxml-dev
  xz-utils  # unpacks the committed generated dictionaries
  libtesseract-dev libleptonica-dev tesseract-ocr tesseract-ocr-jpn tesseract-ocr-eng
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic fonts-ipafont-mincho
  libzip-dev qt6-base-dev libusb-1.0-0-dev libharfbuzz-dev
  qt6-translations-l10n  # Qt's own dialogs (file dialogs, standard buttons) in Japanese in both programs
  libxcb1-dev  # the notification icon's menu while a box is modal reads the X connection's events
  libtiff-tools qpdf poppler-utils poppler-data img2pdf imagemagick libxml2-utils
  mupdf-tools  # pagerast benchmark: mutool draw, a peer on the same pages
  python3 python3-openpyxl python3-docx
  # the utility's windows under a real X server: a notification-area host, input and screenshots
  xvfb xauth trayer xdotool x11-apps x11-utils
  openbox  # a window manager that frames the windows: placement and stacking in the window tests
  # LibreOffice headless: converts the figure metafiles of the document model in its tests
  libreoffice-draw-nogui
  libreoffice-writer-nogui  # docx writer tests: LibreOffice converts the written packages to PDF
  libreoffice-calc-nogui  # the spreadsheet writer's tests read workbooks back as CSV
  libreoffice-impress-nogui  # presentation writer tests: the packages are converted to PDF
  ocrmypdf  # pagerast tests: pages of OCRmyPDF output
  mupdf-tools  # PDF writer tests: what MuPDF reads of a text layer
  # hand-written digits (and numpy) for training the digit network (tools/digitnet)
  python3-sklearn
  mecab-ipadic  # word lists and connection costs of lang_jp.dic (tools/langdic)
  python3-pil  # draws the hand-written digit samples (tools/handdigits)
  # handwriting faces of the hand-written digit samples (tools/handdigits)
  fonts-seto fonts-klee fonts-kiloji fonts-breip fonts-comic-neue fonts-dancingscript
  fonts-kristi fonts-kaushanscript fonts-ecolier-court fonts-aoyagi-soseki fonts-kouzan-mouhitsu
  fonts-nanum-extra fonts-lobster fonts-leckerli-one fonts-dkg-handwriting fonts-humor-sans fonts-bwht
  # more handwriting faces for the digit network's training (tools/handdigits)
  fonts-rufscript fonts-tomsontalks fonts-yusei-magic fonts-sjfonts fonts-sil-andika
  fonts-fantasque-sans fonts-opendyslexic fonts-yozvox-yozfont
  python3-scipy  # bends the training glyphs (tools/handdigits)
  # further hands and plain type for the digit network's training (tools/handdigits)
  fonts-cabinsketch fonts-havana fonts-dejavu-core fonts-dejavu-extra fonts-urw-base35
  fonts-tlwg-purisa-ttf fonts-aoyagi-kouzan-t  # felt-pen and brush hands for the digit network (tools/handdigits)
  # hands used nowhere else: the digit network's broader validation (tools/handdigits)
  fonts-navilu fonts-isabella fonts-staypuft fonts-fantasma fonts-yanone-kaffeesatz
  # faces the printed-character dictionary is made from (tools/dicgen)
  fonts-ipaexfont fonts-vlgothic fonts-horai-umefont fonts-hanazono fonts-ipamj-mincho
  fonts-mplus fonts-konatu
  fonts-noto-cjk  # held-out family: the dictionary's quality is measured on it (tools/dicgen)
  fonts-noto-cjk-extra  # the held-out family's other weights, measured only (bench/tyrocr_quality)
  # faces no dictionary is made from: tuning material of bench/tyrocr_quality and dicquality --font
  fonts-sawarabi-mincho fonts-sawarabi-gothic fonts-motoya-l-cedar fonts-motoya-l-maruberi
  # faces of the Chinese and Korean dictionaries (tools/dicgen, with Noto CJK SC/TC/KR)
  fonts-arphic-uming fonts-arphic-ukai fonts-arphic-gbsn00lp fonts-arphic-bsmi00lp fonts-droid-fallback
  fonts-nanum fonts-baekmuk
  fonts-wqy-zenhei fonts-wqy-microhei  # held-out family of the Chinese dictionaries
  fonts-unfonts-core  # held-out family of the Korean dictionary
  tesseract-ocr-osd  # Tesseract engine: page orientation detection
  tesseract-ocr-jpn-vert  # page benchmark: Tesseract's vertical Japanese, the peer on vertical pages
  # Tesseract engine: language data of its language table
  tesseract-ocr-fra tesseract-ocr-spa tesseract-ocr-ita tesseract-ocr-deu
  tesseract-ocr-nld tesseract-ocr-dan tesseract-ocr-nor tesseract-ocr-swe
  tesseract-ocr-fin tesseract-ocr-por tesseract-ocr-cat tesseract-ocr-ces
  tesseract-ocr-pol tesseract-ocr-hun tesseract-ocr-slk tesseract-ocr-slv
  tesseract-ocr-ron tesseract-ocr-hrv tesseract-ocr-lit tesseract-ocr-est
  tesseract-ocr-lav tesseract-ocr-rus tesseract-ocr-ukr tesseract-ocr-bul
  tesseract-ocr-ell tesseract-ocr-tur tesseract-ocr-heb
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
