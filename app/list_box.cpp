#include "list_box.hpp"

#include <QScrollBar>
#include <QSize>

#include <climits>
#include <new>
#include <utility>

#include "failures.hpp"

namespace gon {

QString LineText(const std::string& line) {
  return QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
}

TListItems::TListItems(QObject* parent)
    // Positions are ints, so no list can hold more than INT_MAX lines.
    : QAbstractListModel(parent), capacity_(static_cast<std::size_t>(INT_MAX)) {}

const std::string& TListItems::Line(int position) const {
  if (position < 0 || position >= Count()) {
    throw EStringListError("List index out of bounds (" + std::to_string(position) + ")");
  }
  return lines_[static_cast<std::size_t>(position)];
}

int TListItems::Append(const std::string& line) {
  const std::size_t limit = capacity_ < static_cast<std::size_t>(INT_MAX) ? capacity_ : static_cast<std::size_t>(INT_MAX);
  if (lines_.size() >= limit) throw EOutOfResources("Unable to insert a line");
  const int position = Count();
  std::string copy;
  try {
    // Allocate before announcing the row, so a refusal leaves the list as it was.
    if (lines_.size() == lines_.capacity()) lines_.reserve(lines_.empty() ? 64 : lines_.size() * 2);
    copy = line;
  } catch (const std::bad_alloc&) {
    throw EOutOfResources("Unable to insert a line");
  }
  beginInsertRows(QModelIndex(), position, position);
  lines_.push_back(std::move(copy));
  endInsertRows();
  return position;
}

void TListItems::Clear() {
  if (lines_.empty()) return;
  beginResetModel();
  lines_.clear();
  endResetModel();
}

void TListItems::Assign(std::vector<std::string> lines) {
  beginResetModel();
  lines_ = std::move(lines);
  endResetModel();
}

void TListItems::SetRowHeight(int height) {
  if (height == rowHeight_) return;
  rowHeight_ = height;
  if (!lines_.empty()) emit dataChanged(index(0), index(Count() - 1), {Qt::SizeHintRole});
}

int TListItems::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant TListItems::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return LineText(lines_[static_cast<std::size_t>(index.row())]);
    case Qt::SizeHintRole:
      // Width 1: the view stretches each row to its own width, so a longer line is cut.
      return QSize(1, rowHeight_);
    default:
      return {};
  }
}

Qt::ItemFlags TListItems::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

TListBox::TListBox(QWidget* parent) : QListView(parent), items_(new TListItems(this)) {
  setModel(items_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(false);
  setUniformItemSizes(true);
  setWordWrap(false);
  setTextElideMode(Qt::ElideNone);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setFrameShape(QFrame::StyledPanel);
  setFrameShadow(QFrame::Sunken);
  setFocusPolicy(Qt::StrongFocus);
}

void TListBox::SetItemHeight(int height) {
  itemHeight_ = height;
  items_->SetRowHeight(height);
}

void TListBox::reset() {
  QListView::reset();
  // The view lays itself out only later; by then the list may be refilled and the old scroll
  // position would survive. Refilled lines start at the top.
  verticalScrollBar()->setValue(0);
}

QModelIndex TListBox::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
  if (cursorAction == MoveLeft) cursorAction = MoveUp;
  if (cursorAction == MoveRight) cursorAction = MoveDown;
  return QListView::moveCursor(cursorAction, modifiers);
}

void TListBox::updateGeometries() {
  QListView::updateGeometries();
  // No horizontal scrolling: keep the range empty, whatever the line widths.
  horizontalScrollBar()->setRange(0, 0);
}

}  // namespace gon
