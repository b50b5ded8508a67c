#include "form1.hpp"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

#include <cmath>
#include <utility>

#include "application.hpp"
#include "calculation_script.hpp"
#include "evaluator.hpp"

namespace gon {

TForm1* Form1 = nullptr;

TButton::TButton(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  setDefault(false);
  setFocusPolicy(Qt::StrongFocus);
}

void TButton::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Only Shift, Ctrl and Alt refuse; every key-down of a held Enter clicks, as with a typed one.
  const Qt::KeyboardModifiers held = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (enter && held == Qt::NoModifier) {
    event->accept();
    click();
    return;
  }
  QPushButton::keyPressEvent(event);
}

int MulDivRound(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  const long long twice = 2 * product;
  long long q = (twice + (product >= 0 ? denominator : -denominator)) / (2LL * denominator);
  return static_cast<int>(q);
}

QRect ScaleRect(const DesignRect& rect, int textHeight) {
  const int left = MulDivRound(rect.Left, textHeight, kDesignTextHeight);
  const int top = MulDivRound(rect.Top, textHeight, kDesignTextHeight);
  const int right = MulDivRound(rect.Left + rect.Width, textHeight, kDesignTextHeight);
  const int bottom = MulDivRound(rect.Top + rect.Height, textHeight, kDesignTextHeight);
  return QRect(left, top, right - left, bottom - top);
}

int FontPixelHeight(int logicalDpi) { return MulDivRound(kDesignFontHeight, logicalDpi, 96); }

QFont WindowFont(int logicalDpi) {
  QFont font(QStringLiteral("Verdana"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(FontPixelHeight(logicalDpi));
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  return font;
}

int MeasuredTextHeight(const QFont& font) {
  return QFontMetrics(font).size(Qt::TextSingleLine, QStringLiteral("0")).height();
}

TForm1::TForm1(std::vector<std::string> script, int logicalDpi) : QWidget(nullptr) {
  Form1 = this;
  try {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("65537-Eck Berechnung"));
    // Fixed single frame: caption, system menu, minimise and close; no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFont(WindowFont(logicalDpi));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setText(QStringLiteral("Hilfsgr\u00f6\u00dfen a"));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label1->setMargin(0);
    Label1->setFocusPolicy(Qt::NoFocus);

    ListBox1 = new TListBox(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox2 = new TListBox(this);
    ListBox2->setObjectName(QStringLiteral("ListBox2"));

    Button1 = new TButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setText(QStringLiteral("Berechnung"));
    connect(Button1, &QPushButton::clicked, this, [this] { Deliver([this] { Button1Click(Button1); }); });

    // The script goes in as one batch: a single model reset, no per-line repaint.
    ListBox1->setUpdatesEnabled(false);
    ListBox1->Items().Assign(std::move(script));
    ListBox1->setUpdatesEnabled(true);

    setTabOrder(ListBox1, ListBox2);
    setTabOrder(ListBox2, Button1);

    ApplyLayout();
    ListBox1->setFocus(Qt::OtherFocusReason);
  } catch (...) {
    Form1 = nullptr;
    throw;
  }
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::ApplyLayout() {
  textHeight_ = MeasuredTextHeight(font());
  const int h = textHeight_;
  ListBox1->setGeometry(ScaleRect(kListBox1Design, h));
  ListBox2->setGeometry(ScaleRect(kListBox2Design, h));
  Button1->setGeometry(ScaleRect(kButton1Design, h));
  const int itemHeight = MulDivRound(kDesignItemHeight, h, kDesignTextHeight);
  ListBox1->SetItemHeight(itemHeight);
  ListBox2->SetItemHeight(itemHeight);
  const QRect label = ScaleRect(kLabel1Design, h);
  Label1->move(label.topLeft());
  Label1->adjustSize();  // AutoSize: the label follows its text
  setFixedSize(MulDivRound(kDesignClientWidth, h, kDesignTextHeight),
               MulDivRound(kDesignClientHeight, h, kDesignTextHeight));
}

void TForm1::Button1Click(QObject*) {
  ListBoxSource source(*ListBox1);
  ListBoxSink sink(*ListBox2);
  Evaluate(source, sink);
}

TForm1* CreateForm1() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int dpi = screen != nullptr ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 96;
  return new TForm1(BuildCalculationScript(), dpi);
}

}  // namespace gon
