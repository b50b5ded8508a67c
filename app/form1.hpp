#pragma once
// The main window: the calculation script on the left, the result list under its label on the
// right, and the button that runs the evaluator.
#include <QAccessibleWidget>
#include <QFont>
#include <QKeySequence>
#include <QStringList>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "application.hpp"
#include "extended.hpp"
#include "list_box.hpp"

namespace gon {

// A push button that is clicked by Space (as any QPushButton) and also by Enter or Return
// without Shift, Ctrl or Alt while it has the focus, once for every key-down of a held key's
// auto-repeat. It is never a default button.
class TButton : public QPushButton {
  Q_OBJECT
 public:
  explicit TButton(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// The button as assistive technology sees it: a push button named by its caption, with the
// action Press, whose key binding is the button's shortcut (AccessibleKeyBinding).
class TButtonAccessible : public QAccessibleWidget {
 public:
  explicit TButtonAccessible(TButton* button);
  QString text(QAccessible::Text kind) const override;
  QStringList actionNames() const override;
  void doAction(const QString& actionName) override;
  QStringList keyBindingsForAction(const QString& actionName) const override;
};

// A shortcut as a screen reader reads it: on Linux at-spi's "<mnemonic>;<menu path>;<accelerator>"
// with the accelerator in GTK's form (";;<Alt>b" for Alt+B), elsewhere Qt's native text.
QString AccessibleKeyBinding(const QKeySequence& keys);

// Design geometry at 96 pixels per inch and a text height of 14.
struct DesignRect {
  int Left, Top, Width, Height;
};
inline constexpr int kDesignClientWidth = 1028;
inline constexpr int kDesignClientHeight = 501;
inline constexpr int kDesignTextHeight = 14;
inline constexpr int kDesignFontHeight = 12;  // pixels at 96 pixels per inch
inline constexpr int kDesignItemHeight = 14;
inline constexpr DesignRect kLabel1Design{712, 24, 82, 14};
inline constexpr DesignRect kListBox1Design{24, 16, 665, 465};
inline constexpr DesignRect kListBox2Design{704, 48, 305, 433};
inline constexpr DesignRect kButton1Design{864, 16, 145, 25};

// value * numerator / denominator, rounded to the nearest integer, halves away from zero.
int MulDivRound(int value, int numerator, int denominator);
// An edge-wise scaled rectangle, by numerator / denominator (text height / 14): both edges are
// scaled, so neighbours stay aligned.
QRect ScaleRect(const DesignRect& rect, int numerator, int denominator = kDesignTextHeight);

// A list's right or bottom edge (exclusive, in device-independent pixels) moved by at most 2 so
// that at the device-pixel ratio `ratio` its frame line, the last pixel inside the edge, starts
// in the first half of a device pixel: Qt rounds the list's inner widgets (rows, scroll bar) to
// whole device pixels, and from the second half on they would paint over the frame line.
int FrameSafeEdge(int edge, double ratio);

// The factor the design geometry is scaled by: numerator / denominator.
struct LayoutScale {
  int Numerator, Denominator;
  friend bool operator==(const LayoutScale&, const LayoutScale&) = default;
};
// The scale for text height `textHeight` (H / 14) when the client area fits into `available`;
// otherwise the largest scale, with the design's proportions, whose client area does fit.
LayoutScale FitScale(int textHeight, const QSize& available);

// Qt scales every window of the program, dialogs, menus, tooltips and message boxes included,
// by one device-pixel ratio (Xft.dpi / 96, QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS); the
// window is laid out in device-independent pixels. Call before the QApplication exists.
void UseQtScaling();
// The font's pixel height for a logical resolution (12 at 96, 15 at 120).
int FontPixelHeight(int logicalDpi);
// The window font: Verdana (or the system's substitute) at FontPixelHeight(logicalDpi).
QFont WindowFont(int logicalDpi);
// The height of "0" in `font`, which the layout is scaled by.
int MeasuredTextHeight(const QFont& font);
// The font of a window laid out by `scale` (design / 14) whose full font is `full`, measured
// `textHeight` high: the font shrinks with the layout, so every row keeps its whole text. The
// largest pixel size not above the proportional one whose text height fits a row of the
// layout (`rowHeight`).
QFont FittedFont(const QFont& full, int textHeight, LayoutScale scale, int rowHeight);

// How a window is laid out when it is created: at its text height (the design scaled by H / 14),
// or at once as TApplication::FitOnScreen would fit it to the primary screen, so that a window
// that has to shrink is not laid out, and its text shaped, at the full size first.
enum class FirstLayout { TextHeight, Screen };

class TForm1 : public QWidget, public FittingWindow {
  Q_OBJECT
 public:
  // Creates the window (hidden) with `script` in ListBox1. Sets Form1 first; clears it again
  // when creation fails.
  TForm1(std::vector<std::string> script, int logicalDpi, FirstLayout layout = FirstLayout::TextHeight);
  // The same with the lines of `scriptText` read where they are (TListItems::AssignText:
  // `scriptStarts` says where each begins), as the program shows its own script.
  TForm1(std::string_view scriptText, std::span<const std::uint32_t> scriptStarts, int logicalDpi,
         FirstLayout layout = FirstLayout::TextHeight);
  ~TForm1() override;

  TListBox* ListBox1 = nullptr;
  TListBox* ListBox2 = nullptr;
  TButton* Button1 = nullptr;
  QLabel* Label1 = nullptr;

  // The evaluator: clears ListBox2 and fills it from the script in ListBox1. Failures escape.
  // After a whole evaluation the x-coordinate line gets its note (CoordinateNote) once the
  // list has been painted, so that the press paints as soon as it did without it.
  void Button1Click(QObject* Sender);

  int TextHeight() const { return textHeight_; }
  LayoutScale Scale() const { return scale_; }

  // Lays the window out at its text height, or smaller when that does not fit `available`.
  void FitClientArea(const QSize& available) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A fixed-size window refuses full screen and maximising, whoever asks for them (a window
  // manager's menu, a compositor): it goes back to its normal state.
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The constructors' work; `fillScript` puts the script into ListBox1's lines.
  void Create(int logicalDpi, FirstLayout layout, const std::function<void(TListItems&)>& fillScript);
  void ApplyLayout(LayoutScale scale);
  // Tells assistive technology that the result list was filled again.
  void AnnounceResults();
  // Gives the x-coordinate line of the last press its note, if it still waits for one.
  void WriteCoordinateNote();

  // The x-coordinate line waiting for its note: its row, its value, the mark of its text.
  struct PendingNote {
    int row;
    Extended x;
    char mark;
  };
  std::optional<PendingNote> pendingNote_;
  bool noteQueued_ = false;

  QFont fullFont_;
  QSize size_;  // the client area's size in the current layout
  int textHeight_ = kDesignTextHeight;
  LayoutScale scale_{kDesignTextHeight, kDesignTextHeight};
};

// What the window tells about its x-coordinate: the exact cosine with the decimal mark `mark`
// and how many digits of the line's value are right, e.g. "cos(2π·8192/65537) =
// 0,707115255133166 — 10 richtige Stellen"; empty where the program has no MPFR.
QString CoordinateNote(Extended x, char mark);

// The accessible name of the script list.
inline constexpr char16_t kScriptListName[] = u"Berechnungsskript";

// The one main window, set while it exists.
extern TForm1* Form1;

// The primary screen's logical resolution, rounded (96 where Qt's scaling takes the rest).
int ScreenLogicalDpi();

// The window as the program creates it: the built calculation script, the primary screen's
// logical resolution.
TForm1* CreateForm1(FirstLayout layout = FirstLayout::TextHeight);

}  // namespace gon
