#pragma once
// The list layer: a read-only, single-selection list of 8-bit text lines with the three
// operations the evaluator relies on (read by position, append, clear). A QListView over a
// plain vector keeps 6093 lines cheap to load and paint: rows have one fixed height.
#include <QAbstractListModel>
#include <QListView>

#include <cstddef>
#include <string>
#include <vector>

#include "evaluator.hpp"

namespace gon {

class TListItems : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit TListItems(QObject* parent = nullptr);

  int Count() const { return static_cast<int>(lines_.size()); }
  // The full line at `position`; outside 0..Count()-1 throws EStringListError.
  const std::string& Line(int position) const;
  // Appends at the end and returns the new line's position; a list that is full (see
  // SetCapacity) or out of memory throws EOutOfResources("Unable to insert a line").
  int Append(const std::string& line);
  void Clear();
  // Replaces every line at once, with one model reset instead of one insert per line.
  void Assign(std::vector<std::string> lines);

  // Most lines the list accepts; a refusal beyond it is how the control says "no more".
  void SetCapacity(std::size_t capacity) { capacity_ = capacity; }
  std::size_t Capacity() const { return capacity_; }

  void SetRowHeight(int height);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  std::vector<std::string> lines_;
  std::size_t capacity_;
  int rowHeight_ = 14;
};

// The list box control. Lines wider than the box are cut at its right edge: there is no
// horizontal scrolling, neither by scroll bar nor by keys. In this one-column list Left and
// Right move the selection as Up and Down do. A list that is cleared or replaced shows its
// first line at the top again.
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

 protected:
  void updateGeometries() override;
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

 private:
  TListItems* items_;
  int itemHeight_ = 14;
};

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
  void Append(const std::string& line, Extended) override { box_.Items().Append(line); }

 private:
  TListBox& box_;
};

// 8-bit line text as shown: the lines are Latin-1 (ASCII apart from a locale's decimal mark).
QString LineText(const std::string& line);

}  // namespace gon
