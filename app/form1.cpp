#include "form1.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMetaObject>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "application.hpp"
#include "calculation_script.hpp"
#include "decimal_mark.hpp"
#include "evaluator.hpp"
#include "period_tree.hpp"
#include "program_script.hpp"
#if GON_WINDOW_WITH_MPFR
#include "right_digits.hpp"
#endif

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

TButtonAccessible::TButtonAccessible(TButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

QString TButtonAccessible::text(QAccessible::Text kind) const {
  const auto* button = static_cast<const TButton*>(widget());
  if (kind == QAccessible::Name && button->accessibleName().isEmpty()) return QString(button->text()).remove(QLatin1Char('&'));
  return QAccessibleWidget::text(kind);
}

QStringList TButtonAccessible::actionNames() const { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

void TButtonAccessible::doAction(const QString& actionName) {
  auto* button = static_cast<TButton*>(widget());
  if (actionName == pressAction()) {
    if (button->isEnabled()) button->animateClick();
    return;
  }
  QAccessibleWidget::doAction(actionName);
}

QStringList TButtonAccessible::keyBindingsForAction(const QString& actionName) const {
  const auto* button = static_cast<const TButton*>(widget());
  if (actionName != pressAction() || button->shortcut().isEmpty()) return QAccessibleWidget::keyBindingsForAction(actionName);
  return QStringList{AccessibleKeyBinding(button->shortcut())};
}

QString AccessibleKeyBinding(const QKeySequence& keys) {
#ifdef Q_OS_LINUX
  // At-spi's form "<mnemonic>;<menu path>;<accelerator>", the accelerator as GTK writes it
  // ("<Alt>b"): a screen reader there reads the third part as the key that presses.
  if (keys.isEmpty()) return {};
  const QKeyCombination combination = keys[0];
  QString accelerator;
  const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
  if (mods.testFlag(Qt::ControlModifier)) accelerator += QStringLiteral("<Control>");
  if (mods.testFlag(Qt::ShiftModifier)) accelerator += QStringLiteral("<Shift>");
  if (mods.testFlag(Qt::AltModifier)) accelerator += QStringLiteral("<Alt>");
  if (mods.testFlag(Qt::MetaModifier)) accelerator += QStringLiteral("<Super>");
  accelerator += QKeySequence(combination.key()).toString(QKeySequence::PortableText).toLower();
  return QStringLiteral(";;") + accelerator;
#else
  return keys.toString(QKeySequence::NativeText);
#endif
}

int MulDivRound(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  const long long twice = 2 * product;
  long long q = (twice + (product >= 0 ? denominator : -denominator)) / (2LL * denominator);
  return static_cast<int>(q);
}

QRect ScaleRect(const DesignRect& rect, int numerator, int denominator) {
  const int left = MulDivRound(rect.Left, numerator, denominator);
  const int top = MulDivRound(rect.Top, numerator, denominator);
  const int right = MulDivRound(rect.Left + rect.Width, numerator, denominator);
  const int bottom = MulDivRound(rect.Top + rect.Height, numerator, denominator);
  return QRect(left, top, right - left, bottom - top);
}

int FrameSafeEdge(int edge, double ratio) {
  for (const int offset : {0, -1, 1, -2, 2}) {
    const double frameLine = static_cast<double>(edge + offset - 1) * ratio;
    if (frameLine - std::floor(frameLine) < 0.5) return edge + offset;
  }
  return edge;
}

LayoutScale FitScale(int textHeight, const QSize& available) {
  const QSize full(MulDivRound(kDesignClientWidth, textHeight, kDesignTextHeight),
                   MulDivRound(kDesignClientHeight, textHeight, kDesignTextHeight));
  if (available.width() <= 0 || available.height() <= 0 ||
      (full.width() <= available.width() && full.height() <= available.height())) {
    return {textHeight, kDesignTextHeight};
  }
  // The side that runs out first sets the scale: available / design along that side. Rounding
  // to nearest cannot overshoot the other side, which has room to spare.
  if (static_cast<long long>(available.width()) * kDesignClientHeight <=
      static_cast<long long>(available.height()) * kDesignClientWidth) {
    return {available.width(), kDesignClientWidth};
  }
  return {available.height(), kDesignClientHeight};
}

void UseQtScaling() {
  // Each window keeps the exact factor (1.25, 1.5, ...), not one rounded per window.
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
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

QFont FittedFont(const QFont& full, int textHeight, LayoutScale scale, int rowHeight) {
  // The full layout's scale is textHeight / 14; the font shrinks by the same ratio.
  const long long proportional = static_cast<long long>(full.pixelSize()) * scale.Numerator * kDesignTextHeight /
                                 (static_cast<long long>(scale.Denominator) * textHeight);
  QFont font = full;
  int pixels = static_cast<int>(std::min<long long>(proportional, full.pixelSize()));
  for (pixels = std::max(pixels, 1); pixels > 1; --pixels) {
    font.setPixelSize(pixels);
    if (MeasuredTextHeight(font) <= rowHeight) return font;
  }
  font.setPixelSize(1);
  return font;
}

namespace {

// Qt gives a plain top-level widget the role of a client area; to assistive technology the
// main window is a frame.
QAccessibleInterface* MainWindowAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String(TForm1::staticMetaObject.className()) && object != nullptr && object->isWidgetType()) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
  }
  if (className == QLatin1String(TButton::staticMetaObject.className()) && object != nullptr) {
    return new TButtonAccessible(static_cast<TButton*>(object));
  }
  return nullptr;
}

}  // namespace

TForm1::TForm1(std::vector<std::string> script, int logicalDpi, FirstLayout layout) : QWidget(nullptr) {
  Create(logicalDpi, layout, [&script](TListItems& lines) { lines.Assign(std::move(script)); });
}

TForm1::TForm1(std::string_view scriptText, std::span<const std::uint32_t> scriptStarts, int logicalDpi,
               FirstLayout layout)
    : QWidget(nullptr) {
  Create(logicalDpi, layout, [&](TListItems& lines) { lines.AssignText(scriptText, scriptStarts); });
}

void TForm1::Create(int logicalDpi, FirstLayout layout, const std::function<void(TListItems&)>& fillScript) {
  static std::once_flag accessibleFactory;
  std::call_once(accessibleFactory, [] { QAccessible::installFactory(MainWindowAccessible); });
  Form1 = this;
  try {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("65537-Eck Berechnung"));
    // Fixed single frame: caption, system menu, minimise and close; no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    fullFont_ = WindowFont(logicalDpi);
    setFont(fullFont_);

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
    // A shortcut rather than a mnemonic: the caption stays "Berechnung" as drawn.
    Button1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_B));
    connect(Button1, &QPushButton::clicked, this, [this] {
      Deliver([this] { Button1Click(Button1); });
      AnnounceResults();
    });

    ListBox1->setAccessibleName(QString::fromUtf16(kScriptListName));
    ListBox1->SetSuggestedFileName(QStringLiteral("gon65537-skript.txt"));
    ListBox2->setAccessibleName(Label1->text());
    ListBox2->viewport()->installEventFilter(this);
    ListBox2->SetSuggestedFileName(QStringLiteral("gon65537-ergebnisse.txt"));
    Label1->setBuddy(ListBox2);

    // The script goes in as one batch: a single model reset, no per-line repaint.
    ListBox1->setUpdatesEnabled(false);
    fillScript(ListBox1->Items());
    ListBox1->setUpdatesEnabled(true);
    // A script longer than the list is high, at any scale (the program's 6093 lines), needs the
    // scroll bar from the start: then the rows are not laid out again when it appears after
    // their first layout.
    if (static_cast<long long>(ListBox1->Items().Count()) * kDesignItemHeight > 2LL * kListBox1Design.Height) {
      ListBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }

    setTabOrder(ListBox1, ListBox2);
    setTabOrder(ListBox2, Button1);

    textHeight_ = MeasuredTextHeight(font());
    LayoutScale scale{textHeight_, kDesignTextHeight};
    if (layout == FirstLayout::Screen) {
      scale = FitScale(textHeight_, TApplication::AvailableClientArea(*this));
    }
    ApplyLayout(scale);
    ListBox1->setFocus(Qt::OtherFocusReason);
  } catch (...) {
    Form1 = nullptr;
    throw;
  }
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::ApplyLayout(LayoutScale scale) {
  scale_ = scale;
  const int n = scale.Numerator;
  const int d = scale.Denominator;
  // A row is one text line of the layout; in a window shrunk to fit the screen the font
  // shrinks with it, so a result line keeps its whole text.
  const int itemHeight = MulDivRound(kDesignItemHeight, n, d);
  setFont(scale == LayoutScale{textHeight_, kDesignTextHeight} ? fullFont_
                                                                : FittedFont(fullFont_, textHeight_, scale, itemHeight));
  const qreal ratio = devicePixelRatioF();
  QRect list1 = ScaleRect(kListBox1Design, n, d);
  QRect list2 = ScaleRect(kListBox2Design, n, d);
  QRect button = ScaleRect(kButton1Design, n, d);
  list1.setRight(FrameSafeEdge(list1.right() + 1, ratio) - 1);
  list1.setBottom(FrameSafeEdge(list1.bottom() + 1, ratio) - 1);
  list2.setBottom(FrameSafeEdge(list2.bottom() + 1, ratio) - 1);
  list2.setRight(FrameSafeEdge(list2.right() + 1, ratio) - 1);
  button.setRight(list2.right());  // the two right edges stay in line
  ListBox1->setGeometry(list1);
  ListBox2->setGeometry(list2);
  Button1->setGeometry(button);
  ListBox1->SetItemHeight(itemHeight);
  ListBox2->SetItemHeight(itemHeight);
  const QRect label = ScaleRect(kLabel1Design, n, d);
  Label1->move(label.topLeft());
  Label1->adjustSize();  // AutoSize: the label follows its text
  size_ = QSize(MulDivRound(kDesignClientWidth, n, d), MulDivRound(kDesignClientHeight, n, d));
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    // A Wayland compositor that maximises the window (Qt's title bar offers it on every window)
    // expects a surface of exactly its size; a window held to one size could not comply and
    // would be disconnected at its next paint. So there the window may grow for the moment
    // and goes back to its size at once (changeEvent, resizeEvent).
    setMinimumSize(size_);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(size_);
  } else {
    setFixedSize(size_);
  }
}

void TForm1::FitClientArea(const QSize& available) {
  const LayoutScale scale = FitScale(textHeight_, available);
  if (!(scale == scale_)) ApplyLayout(scale);
}

void TForm1::AnnounceResults() {
  const QString text = QStringLiteral("%1 Zeilen berechnet").arg(ListBox2->Items().Count());
  // Qt reports the description as changed on every call, also with the same text as after the
  // last press, so a screen reader hears of every refill.
  ListBox2->setAccessibleDescription(text);
  // Screen readers that know announcements speak this one wherever the focus is.
  AnnounceToScreenReaders(ListBox2, text);
}

void TForm1::Button1Click(QObject*) {
  pendingNote_.reset();
  const char mark = DecimalMark();  // the mark the lines are written with
  ListBoxSource source(*ListBox1);
  ListBoxSink sink(*ListBox2);
  Evaluate(source, sink);
  pendingNote_ = PendingNote{ListBox2->Items().Count() - 1, sink.LastShown(), mark};
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // The result list is about to be painted after a press: the note is worked out just after.
  if (watched == ListBox2->viewport() && event->type() == QEvent::Paint && pendingNote_ && !noteQueued_) {
    noteQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { Deliver([this] { WriteCoordinateNote(); }); }, Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only where the window is not held to its size (Wayland): any other size than its own is
  // taken back, unless the window is maximised or in full screen for the moment.
  constexpr Qt::WindowStates kOther{Qt::WindowMaximized | Qt::WindowFullScreen};
  if (size() != size_ && maximumSize() != minimumSize() && (windowState() & kOther) == 0) {
    QMetaObject::invokeMethod(this, [this] {
      if (size() != size_ && (windowState() & kOther) == 0) resize(size_);
    }, Qt::QueuedConnection);
  }
}

void TForm1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  static constexpr Qt::WindowStates kRefused{Qt::WindowMaximized | Qt::WindowFullScreen};
  if (event->type() == QEvent::WindowStateChange && (windowState() & kRefused) != 0) {
    // Not from inside the change the platform is announcing.
    QMetaObject::invokeMethod(this, [this] { setWindowState(windowState() & ~kRefused); }, Qt::QueuedConnection);
  }
}

void TForm1::WriteCoordinateNote() {
  noteQueued_ = false;
  if (!pendingNote_) return;
  const PendingNote note = *pendingNote_;
  pendingNote_.reset();
  ListBox2->Items().SetNote(note.row, CoordinateNote(note.x, note.mark));
}

QString CoordinateNote(Extended x, char mark) {
#if GON_WINDOW_WITH_MPFR
  const CoordinateTruth truth = JudgeCoordinate(kVertex, kPrime, x, mark);
  const int n = truth.x.rightDigits;
  QString note = QStringLiteral("cos(2\u03C0\u00B7%1/%2) = %3 \u2014 ")
                     .arg(kVertex)
                     .arg(kPrime)
                     .arg(QString::fromLatin1(truth.exact.data(), static_cast<qsizetype>(truth.exact.size())));
  if (truth.outside > 0) note += QStringLiteral("x gr\u00F6\u00DFer als 1, kein Kosinus; ");
  if (truth.outside < 0) note += QStringLiteral("x kleiner als \u22121, kein Kosinus; ");
  if (n == 0) return note + QStringLiteral("keine richtige Stelle");
  return note + (n == 1 ? QStringLiteral("1 richtige Stelle") : QStringLiteral("%1 richtige Stellen").arg(n));
#else
  (void)x;
  (void)mark;
  return {};
#endif
}

int ScreenLogicalDpi() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return static_cast<int>(std::lround(screen != nullptr ? screen->logicalDotsPerInchY() : 96.0));
}

TForm1* CreateForm1(FirstLayout layout) {
  const int dpi = ScreenLogicalDpi();
  // Menus, tooltips, dialogs and message boxes speak in the window's font.
  QApplication::setFont(WindowFont(dpi));
  // The script as the build wrote it: the same lines as BuildCalculationScript(), without the
  // milliseconds of building them at every start, shown where the program holds them.
  return new TForm1(ProgramScriptText(), ProgramScriptLineStarts(), dpi, layout);
}

}  // namespace gon
