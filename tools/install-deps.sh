#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the demo and the
# benchmarks need. Safe to run again: it installs only what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  zlib1g-dev libjpeg-dev libtiff-dev libpng-dev libgif-dev nettle-dev
  librapidxml-dev
  libtesseract-dev libleptonica-dev tesseract-ocr tesseract-ocr-jpn tesseract-ocr-eng
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic fonts-ipafont-mincho
  libzip-dev qt6-base-dev libusb-1.0-0-dev libharfbuzz-dev
  libtiff-tools qpdf poppler-utils poppler-data img2pdf imagemagick libxml2-utils
  python3 python3-openpyxl python3-docx
  # LibreOffice headless: converts the figure metafiles of the document model in its tests
  libreoffice-draw-nogui
  ocrmypdf  # pagerast tests: pages of OCRmyPDF output
  tesseract-ocr-osd  # Tesseract engine: page orientation detection
  tesseract-ocr-fra  # Tesseract engine: language data of its language table
  tesseract-ocr-spa  # Tesseract engine: language data of its language table
  tesseract-ocr-ita  # Tesseract engine: language data of its language table
  tesseract-ocr-deu  # Tesseract engine: language data of its language table
  tesseract-ocr-nld  # Tesseract engine: language data of its language table
  tesseract-ocr-dan  # Tesseract engine: language data of its language table
  tesseract-ocr-nor  # Tesseract engine: language data of its language table
  tesseract-ocr-swe  # Tesseract engine: language data of its language table
  tesseract-ocr-fin  # Tesseract engine: language data of its language table
  tesseract-ocr-por  # Tesseract engine: language data of its language table
  tesseract-ocr-cat  # Tesseract engine: language data of its language table
  tesseract-ocr-ces  # Tesseract engine: language data of its language table
  tesseract-ocr-pol  # Tesseract engine: language data of its language table
  tesseract-ocr-hun  # Tesseract engine: language data of its language table
  tesseract-ocr-slk  # Tesseract engine: language data of its language table
  tesseract-ocr-slv  # Tesseract engine: language data of its language table
  tesseract-ocr-ron  # Tesseract engine: language data of its language table
  tesseract-ocr-hrv  # Tesseract engine: language data of its language table
  tesseract-ocr-lit  # Tesseract engine: language data of its language table
  tesseract-ocr-est  # Tesseract engine: language data of its language table
  tesseract-ocr-lav  # Tesseract engine: language data of its language table
  tesseract-ocr-rus  # Tesseract engine: language data of its language table
  tesseract-ocr-ukr  # Tesseract engine: language data of its language table
  tesseract-ocr-bul  # Tesseract engine: language data of its language table
  tesseract-ocr-ell  # Tesseract engine: language data of its language table
  tesseract-ocr-tur  # Tesseract engine: language data of its language table
  tesseract-ocr-heb  # Tesseract engine: language data of its language table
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
