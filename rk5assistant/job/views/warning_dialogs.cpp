// The warning boxes.
#include "job/views/warning_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/message_service.h"

namespace {

QString Text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())); }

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
  if (icon >= 0x10 && icon <= 0x40) {
    auto* picture = new QLabel(this);
    picture->setPixmap(QApplication::style()->standardIcon(IconOf(style)).pixmap(32, 32));
    picture->setAlignment(Qt::AlignTop);
    row->addWidget(picture);
  }
  content_ = new QVBoxLayout;
  if (!text.empty()) {
    auto* label = new QLabel(Text(text), this);
    label->setWordWrap(true);
    content_->addWidget(label);
  }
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
  cancel_->setVisible((style & 0x0F) == 1);
  buttons->addWidget(cancel_);
  top->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, [this] {
    checked_ = box_->isChecked();
    done(IDOK);
  });
  connect(cancel_, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
}

void CConsumptionDlg::SetChecked(bool checked) { box_->setChecked(checked); }

int CConsumptionDlg::Run() { return exec(); }

void CConsumptionDlg::reject() { done(IDCANCEL); }

CWarningPaintDlg::CWarningPaintDlg(QWidget* parent)
    : CConsumptionDlg("エッジ検出の仕様", "", MB_ICONINFORMATION, parent) {
  auto* first = new QLabel(Text("色の濃い原稿に対して、下図のように正しくスキャンされない場合があります。"), this);
  first->setWordWrap(true);
  Content()->addWidget(first);
  auto* cases = new QHBoxLayout;
  for (const char* name : {"画像欠け", "画像傾き"}) {
    auto* label = new QLabel(Text(name), this);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::Box);
    label->setMinimumSize(120, 80);
    cases->addWidget(label);
  }
  Content()->addLayout(cases);
  auto* second = new QLabel(Text("「自動サイズ検知」「自動傾き補正」「原稿の外を白く塗りつぶす」のチェックを外すと"
                                 "正しくスキャンが出来ます。\n※上記の機能は白い原稿に対して有効です。"),
                            this);
  second->setWordWrap(true);
  Content()->addWidget(second);
}
