#pragma once
// The list layer: a read-only, single-selection list of 8-bit text lines with the three
// operations the evaluator relies on (read by position, append, clear). A QListView over a
// plain vector keeps 6093 lines cheap to load and paint: rows have one fixed height.
#include <QAbstractListModel>
#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QListView>
#include <QRect>
#include <QSize>
#include <QStyledItemDelegate>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "evaluator.hpp"

class QAction;

namespace gon {

class TListItems : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit TListItems(QObject* parent = nullptr);

  int Count() const { return static_cast<int>(Borrowed() ? starts_.size() - 1 : lines_.size()); }
  // The full line at `position`; outside 0..Count()-1 throws EStringListError.
  std::string Line(int position) const { return std::string(LineView(position)); }
  // The same without a copy, valid until the lines change.
  std::string_view LineView(int position) const;
  // Appends at the end and returns the new line's position; a list that is full (see
  // SetCapacity) or out of memory throws EOutOfResources("Unable to insert a line").
  int Append(const std::string& line);
  void Clear();
  // Replaces every line at once, with one model reset instead of one insert per line.
  void Assign(std::vector<std::string> lines);
  // The same for the lines of `text` where they are, without a copy: line i runs from
  // starts[i] to the character before starts[i + 1], its terminator; starts ends with the
  // text's end. Both must outlive the list's use of them (the program's script is a constant).
  void AssignText(std::string_view text, std::span<const std::uint32_t> starts);

  // Most lines the list accepts; a refusal beyond it is how the control says "no more".
  void SetCapacity(std::size_t capacity) { capacity_ = capacity; }
  std::size_t Capacity() const { return capacity_; }

  void SetRowHeight(int height);

  // A note on a line: more than its text says, for its tooltip and its accessible description
  // (the text itself stays as it is). Clear and Assign drop every note.
  void SetNote(int position, const QString& note);
  QString Note(int position) const { return notes_.value(position); }

  // The view asks for every row's index when it lays the rows out (6093 of them before the
  // window first shows): answered without the general model's virtual checks.
  QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  // Copies borrowed lines into lines_, before they change.
  void Own();

  std::vector<std::string> lines_;
  // Lines held where they are (AssignText) instead of in lines_: starts_ is empty otherwise.
  bool Borrowed() const { return !starts_.empty(); }
  std::string_view text_;
  std::span<const std::uint32_t> starts_;
  QHash<int, QString> notes_;
  std::size_t capacity_;
  int rowHeight_ = 14;
};

// Paints a line as Qt's Fusion style paints a view item (background, text, focus frame), pixel
// for pixel, but shapes the text once instead of three times (for its rectangle, for eliding
// and for drawing), as one run from its baseline without a line layout, and asks the style for
// the item's rectangles once for rows of one size: the script list's first paint is most of
// the window's. Under any other style, or for an item with a check box, an icon, wrapping or
// eliding, the style paints it.
class TLineDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  // The style's text and focus rectangles of an item at the origin, and what they depend on.
  struct ItemRects {
    QSize size;
    QFont font;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    Qt::Alignment alignment;
    const QStyle* style = nullptr;
    QRect text, focus;
    // The line height and ascent of the font, which place the text in the row.
    qreal height = 0, ascent = 0;
  };
  mutable ItemRects rects_;
};

// The list box control. Lines wider than the box are cut at its right edge: there is no
// horizontal scrolling, neither by scroll bar nor by keys. In this one-column list Left and
// Right move the selection as Up and Down do. A list that is cleared or replaced shows its
// first line at the top again. A cut line shows its full text in a
// tooltip, on hover and when the keyboard makes it the current line, and so does a line's note. A context menu (and its
// shortcuts while the list has the focus) copies the current line (Ctrl+C), copies every line
// (Ctrl+A) or saves every line to a file (Ctrl+S).
class TListBox : public QListView {
  Q_OBJECT
 public:
  explicit TListBox(QWidget* parent = nullptr);

  // Called when the lines are cleared or replaced: back to the top.
  void reset() override;

  TListItems& Items() { return *items_; }
  const TListItems& Items() const { return *items_; }
  // ItemHeight: the height of one row in pixels.
  void SetItemHeight(int height);
  int ItemHeight() const { return itemHeight_; }

  // The full text of the line at `row`, wrapped for reading, when the line is wider than the
  // box; empty when it fits (or there is no such line).
  QString CutLineToolTip(int row) const;
  // What the line's tooltip shows: the cut line's full text, then its note; empty for neither.
  QString LineToolTip(int row) const;

  // Every line followed by "\n", in the lines' own 8-bit text.
  QByteArray AllText() const;
  void CopyCurrentLine();
  void CopyAll();
  // Asks for a file name, then saves.
  void SaveAs();
  // Writes AllText() to `path` through a temporary file that replaces it only when complete, so
  // a failed write leaves an existing file as it was. A failure is shown in a message box (the
  // application's failure display) with the system's reason in German, after the temporary file
  // is gone (a full disk has its space back while the box is open), and returns false.
  bool SaveTo(const QString& path);

  // Asks for the file to save to; empty means cancelled. A file dialog unless replaced (tests).
  using FileNameChooser = std::function<QString(QWidget* parent, const QString& suggested)>;
  void SetFileNameChooser(FileNameChooser chooser) { chooseFileName_ = std::move(chooser); }
  // The file name the save dialog suggests.
  void SetSuggestedFileName(const QString& name) { suggestedFileName_ = name; }

  QAction* CopyAction() const { return copy_; }
  QAction* CopyAllAction() const { return copyAll_; }
  QAction* SaveAction() const { return save_; }

 protected:
  void updateGeometries() override;
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

 private:
  void UpdateActions();
  // Shows the current line's tooltip beside its row (ToolTipPlace), or hides any tooltip when
  // it has none.
  void ShowCurrentLineToolTip();

  TListItems* items_;
  int itemHeight_ = 14;
  QAction* copy_ = nullptr;
  QAction* copyAll_ = nullptr;
  QAction* save_ = nullptr;
  FileNameChooser chooseFileName_;
  QString suggestedFileName_;
};

// Where the keyboard's tooltip of `size` goes for the current `row` of `list` (global
// coordinates) on the screen area `screen`: below the row, else above it, else beside the list;
// never over the row, and where any place allows it, not under or next to the resting `pointer`
// (a tooltip that opens under the pointer is taken away again by the pointer's leaving it).
QPoint ToolTipPlace(const QRect& row, const QRect& list, const QSize& size, const QRect& screen, const QPoint& pointer);

// The save dialog: Qt's file dialog asking for a file to save to, `suggested` as its name; its
// columns fit their German texts. Empty when cancelled.
QString AskSaveFileName(QWidget* owner, const QString& suggested);

// The size of Qt's tooltip for `text`.
QSize ToolTipSize(const QString& text);

// `text` broken into lines of at most `columns` characters, after a blank where a line has one
// (a blank at a break is dropped); a run without blanks longer than `columns` is cut.
QString WrapText(const QString& text, int columns);
inline constexpr int kToolTipColumns = 80;

// The evaluator's view of the lists.
class ListBoxSource : public LineSource {
 public:
  explicit ListBoxSource(const TListBox& box) : box_(box) {}
  std::string Line(int position) override { return box_.Items().Line(position); }

 private:
  const TListBox& box_;
};

class ListBoxSink : public LineSink {
 public:
  explicit ListBoxSink(TListBox& box) : box_(box) {}
  void Clear() override { box_.Items().Clear(); }
  void Append(const std::string& line, Extended shown) override {
    box_.Items().Append(line);
    last_ = shown;
  }
  // The value the last appended line shows (after a whole evaluation: the x-coordinate).
  Extended LastShown() const { return last_; }

 private:
  TListBox& box_;
  Extended last_{};
};

// 8-bit line text as shown: the lines are Latin-1 (ASCII apart from a locale's decimal mark).
QString LineText(std::string_view line);

}  // namespace gon
