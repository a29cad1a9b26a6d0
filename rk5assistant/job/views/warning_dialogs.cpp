// The warning boxes.
#include "job/views/warning_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/message_service.h"

namespace {

// Builds the warning boxes: an icon, a content column, a check box and one or two buttons. The
// base box takes a ready text; the derived one passes an empty text and fills the content column
// itself with wrapped texts and two pictures painted in code. OK is the one way to store the tick,
// and each way out ends the dialog with IDOK or IDCANCEL.
QString Text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())); }

// The width the explanation's texts wrap at: that of its two pictures.
constexpr int kWrapWidth = 480;

// A wrap width of 0 leaves the text unwrapped, as wide as its longest line.
QLabel* TextLabel(const QString& text, int wrapWidth, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  if (wrapWidth > 0) {
    label->setWordWrap(true);
    label->setFixedWidth(wrapWidth);
  }
  return label;
}

// The two cases the edge-detection explanation shows (bitmaps 118 and
// 117): a dark sheet on the scanner's white background, once with a
// corner lost where the sheet's edge was not found, once scanned askew.
QImage EdgeCasePicture(bool skewed) {
  QImage picture(150, 110, QImage::Format_RGB32);
  picture.fill(QColor(255, 255, 255));
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(150, 150, 150), 1));
  // The half-pixel offset puts the one-pixel pen on pixel centres: 0.5 to 149.5 covers columns 0
  // to 149.
  p.drawRect(QRectF(0.5, 0.5, 149, 109));  // the scanned image
  // From here the origin is the picture's centre, so the sheet, -42 to 42 by -38 to 38, turns
  // about its own middle.
  p.translate(75, 55);
  if (skewed) p.rotate(-12);
  const QRectF sheet(-42, -38, 84, 76);
  QPainterPath page;
  page.addRect(sheet);
  if (!skewed) {
    // The lost corner: cut away, white as the background.
    QPainterPath lost;
    // The corners are (8, -38), (43, -38) and (43, -8): one unit past the sheet's right edge at
    // 42, so the cut does not run exactly along it.
    lost.moveTo(sheet.right() - 34, sheet.top());
    lost.lineTo(sheet.right() + 1, sheet.top());
    lost.lineTo(sheet.right() + 1, sheet.top() + 30);
    lost.closeSubpath();
    page = page.subtracted(lost);
  }
  p.fillPath(page, QColor(52, 60, 92));
  p.setPen(QPen(QColor(215, 220, 235), 3));
  for (int line = 0; line < 5; ++line) {
    const double y = sheet.top() + 14 + line * 12;
    // The first line, at y -24, ends at x 4 and the others at 30. The cut reaches x 24 at that
    // height, so a first line of full length would run into it.
    p.drawLine(QPointF(sheet.left() + 10, y), QPointF(sheet.right() - (line == 0 ? 38 : 12), y));
  }
  if (!skewed) {
    p.setPen(QPen(QColor(210, 40, 40), 2, Qt::DashLine));
    p.drawLine(QPointF(sheet.right() - 34, sheet.top()), QPointF(sheet.right(), sheet.top() + 30));
  }
  return picture;
}

QStyle::StandardPixmap IconOf(int style) {
  switch (style & 0xF0) {
    case MB_ICONERROR: return QStyle::SP_MessageBoxCritical;
    case MB_ICONQUESTION: return QStyle::SP_MessageBoxQuestion;
    case MB_ICONWARNING: return QStyle::SP_MessageBoxWarning;
    default: return QStyle::SP_MessageBoxInformation;
  }
}

}  // namespace

CConsumptionDlg::CConsumptionDlg(const std::string& caption, const std::string& text, int style, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(Text(caption.empty() ? std::string("Lumidesk W RD-K47") : caption));
  auto* top = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  const int icon = style & 0xF0;
  // A style of 1 has the icon part 0 and gets no picture, so the text starts at the left edge.
  if (icon >= 0x10 && icon <= 0x40) {
    auto* picture = new QLabel(this);
    picture->setPixmap(QApplication::style()->standardIcon(IconOf(style)).pixmap(32, 32));
    picture->setAlignment(Qt::AlignTop);
    row->addWidget(picture);
  }
  content_ = new QVBoxLayout;
  // The texts come with their line breaks: each line is shown whole.
  if (!text.empty()) content_->addWidget(TextLabel(Text(text), 0, this));
  row->addLayout(content_, 1);
  top->addLayout(row);
  box_ = new QCheckBox(Text("今後、このダイアログボックスを表示しない"), this);
  top->addWidget(box_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ok_ = new QPushButton("OK", this);
  ok_->setDefault(true);
  buttons->addWidget(ok_);
  cancel_ = new QPushButton(Text("キャンセル"), this);
  // Created even when hidden, so CancelButton() is never null: 0x41 leaves 1 and shows it, 0x40
  // leaves 0 and hides it.
  cancel_->setVisible((style & 0x0F) == 1);
  buttons->addWidget(cancel_);
  top->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, [this] {
    // The tick is copied here alone, so a ticked box left through Cancel still reports false.
    checked_ = box_->isChecked();
    done(IDOK);
  });
  connect(cancel_, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

void CConsumptionDlg::SetChecked(bool checked) { box_->setChecked(checked); }

int CConsumptionDlg::Run() { return exec(); }

// QDialog's own reject would end with Rejected, which is 0, and not with IDCANCEL.
void CConsumptionDlg::reject() { done(IDCANCEL); }

CWarningPaintDlg::CWarningPaintDlg(QWidget* parent)
    : CConsumptionDlg("エッジ検出の仕様", "", MB_ICONINFORMATION, parent) {
  Content()->addWidget(
      TextLabel(Text("色の濃い原稿に対して、下図のように正しくスキャンされない場合があります。"), kWrapWidth, this));
  auto* cases = new QHBoxLayout;
  const struct {
    const char* name;
    bool skewed;
  } shown[] = {{"画像欠け", false}, {"画像傾き", true}};
  for (const auto& c : shown) {
    auto* column = new QVBoxLayout;
    auto* picture = new QLabel(this);
    picture->setObjectName(c.skewed ? "picture117" : "picture118");
    picture->setPixmap(QPixmap::fromImage(EdgeCasePicture(c.skewed)));
    picture->setAlignment(Qt::AlignCenter);
    column->addWidget(picture);
    auto* caption = new QLabel(Text(c.name), this);
    caption->setAlignment(Qt::AlignCenter);
    column->addWidget(caption);
    cases->addLayout(column);
  }
  Content()->addLayout(cases);
  Content()->addWidget(TextLabel(Text("「自動サイズ検知」「自動傾き補正」「原稿の外を白く塗りつぶす」のチェックを外すと"
                                      "正しくスキャンが出来ます。\n※上記の機能は白い原稿に対して有効です。"),
                                 kWrapWidth, this));
}
