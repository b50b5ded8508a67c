#include "list_box.hpp"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QClipboard>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QSaveFile>
#include <QScrollBar>
#include <QSize>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolTip>
#include <QTreeView>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <new>
#include <utility>

#include "application.hpp"
#include "failures.hpp"

namespace gon {

QString LineText(std::string_view line) {
  return QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
}

TListItems::TListItems(QObject* parent)
    // Positions are ints, so no list can hold more than INT_MAX lines.
    : QAbstractListModel(parent), capacity_(static_cast<std::size_t>(INT_MAX)) {}

std::string_view TListItems::LineView(int position) const {
  if (position < 0 || position >= Count()) {
    ThrowListIndexOutOfBounds(position);
  }
  const auto at = static_cast<std::size_t>(position);
  if (Borrowed()) return text_.substr(starts_[at], starts_[at + 1] - starts_[at] - 1);
  return lines_[at];
}

void TListItems::Own() {
  if (!Borrowed()) return;
  std::vector<std::string> lines;
  lines.reserve(starts_.size() - 1);
  for (int i = 0; i < Count(); ++i) lines.emplace_back(LineView(i));
  lines_ = std::move(lines);
  text_ = {};
  starts_ = {};
}

int TListItems::Append(const std::string& line) {
  const std::size_t limit = capacity_ < static_cast<std::size_t>(INT_MAX) ? capacity_ : static_cast<std::size_t>(INT_MAX);
  if (static_cast<std::size_t>(Count()) >= limit) throw EOutOfResources("Unable to insert a line");
  const int position = Count();
  std::string copy;
  try {
    // Allocate before announcing the row, so a refusal leaves the list as it was.
    Own();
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
  if (Count() == 0) return;
  beginResetModel();
  lines_.clear();
  text_ = {};
  starts_ = {};
  notes_.clear();
  endResetModel();
}

void TListItems::Assign(std::vector<std::string> lines) {
  beginResetModel();
  lines_ = std::move(lines);
  text_ = {};
  starts_ = {};
  notes_.clear();
  endResetModel();
}

void TListItems::AssignText(std::string_view text, std::span<const std::uint32_t> starts) {
  beginResetModel();
  lines_.clear();
  lines_.shrink_to_fit();
  text_ = text;
  starts_ = starts;
  notes_.clear();
  endResetModel();
}

void TListItems::SetNote(int position, const QString& note) {
  if (position < 0 || position >= Count()) return;
  notes_.insert(position, note);
  emit dataChanged(index(position), index(position), {Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
}

void TListItems::SetRowHeight(int height) {
  if (height == rowHeight_) return;
  rowHeight_ = height;
  if (Count() > 0) emit dataChanged(index(0), index(Count() - 1), {Qt::SizeHintRole});
}

QModelIndex TListItems::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || column != 0 || row < 0 || row >= Count()) return {};
  return createIndex(row, 0);
}

int TListItems::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

QVariant TListItems::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  switch (role) {
    case Qt::DisplayRole:
      return LineText(LineView(index.row()));
    case Qt::SizeHintRole:
      // Width 1: the view stretches each row to its own width, so a longer line is cut.
      return QSize(1, rowHeight_);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole: {
      const auto note = notes_.constFind(index.row());
      return note == notes_.cend() ? QVariant() : QVariant(*note);
    }
    default:
      return {};
  }
}

Qt::ItemFlags TListItems::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

QString WrapText(const QString& text, int columns) {
  QString wrapped;
  qsizetype start = 0;
  while (text.size() - start > columns) {
    // The last blank that still lets the line end within `columns`.
    qsizetype cut = text.lastIndexOf(QLatin1Char(' '), start + columns);
    if (cut <= start) {
      wrapped += text.mid(start, columns) + QLatin1Char('\n');
      start += columns;
    } else {
      wrapped += text.mid(start, cut - start) + QLatin1Char('\n');
      start = cut + 1;
    }
  }
  return wrapped + text.mid(start);
}

void TLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem item = option;
  initStyleOption(&item, index);
  const QWidget* widget = item.widget;
  const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  constexpr QStyleOptionViewItem::ViewItemFeatures kOwnPainting =
      QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::WrapText;
  // Left to right and at the left: the line starts where its text area starts.
  const bool atLeft = item.direction == Qt::LeftToRight &&
                      (item.displayAlignment & Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute) == Qt::AlignLeft;
  if (style->name() != QLatin1String("fusion") || (item.features & kOwnPainting) != 0 ||
      item.textElideMode != Qt::ElideNone || (item.state & QStyle::State_Editing) != 0 || !atLeft) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // The style's rectangles of an item without check box and icon do not depend on its text:
  // asked with one blank, they cost no layout of the line, and rows of one size share them.
  if (rects_.style != style || rects_.size != item.rect.size() || rects_.direction != item.direction ||
      rects_.alignment != item.displayAlignment || rects_.font != item.font) {
    QStyleOptionViewItem origin = item;
    origin.text = QStringLiteral(" ");
    origin.rect = QRect(QPoint(0, 0), item.rect.size());
    rects_.text = style->subElementRect(QStyle::SE_ItemViewItemText, &origin, widget);
    rects_.focus = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &origin, widget);
    const QFontMetricsF metrics(item.font);
    // A laid-out line's height: ascent and descent together, rounded up.
    rects_.height = std::ceil(metrics.ascent() + metrics.descent());
    rects_.ascent = metrics.ascent();
    rects_.size = item.rect.size();
    rects_.font = item.font;
    rects_.direction = item.direction;
    rects_.alignment = item.displayAlignment;
    rects_.style = style;
  }
  const QRect textArea = rects_.text.translated(item.rect.topLeft());
  const QRect focusArea = rects_.focus.translated(item.rect.topLeft());

  painter->save();
  painter->setClipRegion(painter->hasClipping() ? (painter->clipRegion() & item.rect) : QRegion(item.rect));
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, widget);
  const bool enabled = (item.state & QStyle::State_Enabled) != 0;
  if (!item.text.isEmpty()) {
    QPalette::ColorGroup group = enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && (item.state & QStyle::State_Active) == 0) group = QPalette::Inactive;
    const bool selected = (item.state & QStyle::State_Selected) != 0;
    painter->setPen(item.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(item.font);
    // One line between the style's text margins, centred in the row's height, drawn from the
    // start of its baseline as a line layout would place it (the painter cuts it at the row).
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area = textArea.adjusted(margin, 0, -margin, 0);
    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, item.displayAlignment,
                                             QSize(1, static_cast<int>(rects_.height)), area);
    painter->drawText(QPointF(area.x(), placed.top() + rects_.ascent), item.text);
  }
  if ((item.state & QStyle::State_HasFocus) != 0) {
    QStyleOptionFocusRect focus;
    focus.QStyleOption::operator=(item);
    focus.rect = focusArea;
    focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
    focus.backgroundColor = item.palette.color(enabled ? QPalette::Normal : QPalette::Disabled,
                                               (item.state & QStyle::State_Selected) != 0 ? QPalette::Highlight
                                                                                          : QPalette::Window);
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
  }
  painter->restore();
}

TListBox::TListBox(QWidget* parent) : QListView(parent), items_(new TListItems(this)) {
  setModel(items_);
  setItemDelegate(new TLineDelegate(this));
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

  // The actions act on the list that has the focus, so each list carries its own.
  const auto addAction = [this](const QString& text, const QKeySequence& keys, void (TListBox::*run)()) {
    auto* action = new QAction(text, this);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WidgetShortcut);
    connect(action, &QAction::triggered, this, run);
    QWidget::addAction(action);
    return action;
  };
  copy_ = addAction(QStringLiteral("Kopieren"), QKeySequence(Qt::CTRL | Qt::Key_C), &TListBox::CopyCurrentLine);
  copyAll_ = addAction(QStringLiteral("Alles kopieren"), QKeySequence(Qt::CTRL | Qt::Key_A), &TListBox::CopyAll);
  save_ = addAction(QStringLiteral("Speichern unter\u2026"), QKeySequence(Qt::CTRL | Qt::Key_S), &TListBox::SaveAs);
  setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(items_, &QAbstractItemModel::rowsInserted, this, &TListBox::UpdateActions);
  connect(items_, &QAbstractItemModel::modelReset, this, &TListBox::UpdateActions);
  UpdateActions();

  chooseFileName_ = &AskSaveFileName;
}

QString AskSaveFileName(QWidget* owner, const QString& suggested) {
  QFileDialog dialog(owner, QStringLiteral("Speichern unter"), suggested,
                     QStringLiteral("Textdateien (*.txt);;Alle Dateien (*)"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Qt's own dialog (where the platform has none) cuts the German column texts at its default
  // widths ("Ver…nis" for "Verzeichnis"): each column fits its content once a folder is read.
  if (auto* files = dialog.findChild<QFileSystemModel*>()) {
    QObject::connect(files, &QFileSystemModel::directoryLoaded, &dialog, [&dialog] {
      if (auto* view = dialog.findChild<QTreeView*>()) view->header()->resizeSections(QHeaderView::ResizeToContents);
    });
  }
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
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

QString TListBox::CutLineToolTip(int row) const {
  if (row < 0 || row >= items_->Count()) return {};
  const QString text = LineText(items_->LineView(row));
  // The row's text is drawn inside the viewport less the item's text margins on both sides.
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  if (fontMetrics().horizontalAdvance(text) <= viewport()->width() - 2 * margin) return {};
  return WrapText(text, kToolTipColumns);
}

QString TListBox::LineToolTip(int row) const {
  const QString cut = CutLineToolTip(row);
  const QString note = row >= 0 && row < items_->Count() ? items_->Note(row) : QString();
  if (note.isEmpty()) return cut;
  return cut.isEmpty() ? note : cut + QLatin1Char('\n') + note;
}

bool TListBox::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    const QString tip = index.isValid() ? LineToolTip(index.row()) : QString();
    if (tip.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), tip, viewport(), visualRect(index));
    }
    return true;
  }
  return QListView::viewportEvent(event);
}

QPoint ToolTipPlace(const QRect& row, const QRect& list, const QSize& size, const QRect& screen, const QPoint& pointer) {
  constexpr int kGap = 2;
  // The pointer's own size, and room for Qt's placing the tooltip a little off at first.
  constexpr int kPointerMargin = 32;
  const QPoint candidates[] = {
      {row.left(), row.bottom() + 1 + kGap},
      {row.left(), row.top() - kGap - size.height()},
      {list.right() + 1 + kGap, row.top()},
      {list.left() - kGap - size.width(), row.top()},
  };
  // Kept on the screen; a place pushed back over the row is no place.
  const auto onScreen = [&](QPoint p) {
    p.setX(std::clamp(p.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
    p.setY(std::clamp(p.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height())));
    return QRect(p, size);
  };
  for (const bool avoidPointer : {true, false}) {
    for (const QPoint& candidate : candidates) {
      const QRect tip = onScreen(candidate);
      const QRect near = tip.adjusted(-kPointerMargin, -kPointerMargin, kPointerMargin, kPointerMargin);
      if (!tip.intersects(row) && !(avoidPointer && near.contains(pointer))) return tip.topLeft();
    }
  }
  return onScreen(candidates[0]).topLeft();
}

QSize ToolTipSize(const QString& text) {
  // Laid out as Qt lays out its tooltip label: its font, margin and indent, one pixel more
  // across (and down for some fonts).
  QLabel probe;
  probe.setFont(QToolTip::font());
  probe.setMargin(1 + probe.style()->pixelMetric(QStyle::PM_ToolTipLabelFrameWidth, nullptr, &probe));
  probe.setFrameStyle(QFrame::NoFrame);
  probe.setIndent(1);
  probe.setWordWrap(Qt::mightBeRichText(text));
  probe.setText(text);
  QSize size = probe.sizeHint() + QSize(1, 0);
  const QFontMetrics metrics(probe.font());
  if (metrics.descent() == 2 && metrics.ascent() >= 11) size.rheight() += 1;
  return size;
}

void TListBox::ShowCurrentLineToolTip() {
  const QModelIndex current = currentIndex();
  const QString tip = current.isValid() ? LineToolTip(current.row()) : QString();
  if (tip.isEmpty()) {
    QToolTip::hideText();
    return;
  }
  const QRect row = visualRect(current);
  const QRect globalRow(viewport()->mapToGlobal(row.topLeft()), row.size());
  const QRect list(viewport()->mapToGlobal(QPoint()), viewport()->size());
  const QScreen* screen = viewport()->screen();
  const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(QPoint(), QSize(1 << 20, 1 << 20));
  const QPoint place = ToolTipPlace(globalRow, list, ToolTipSize(tip), area, QCursor::pos());
  // Qt puts a tooltip where a pointer would be, a cursor's height below and 2 pixels right of
  // the given point. It must open in its place at once: a tooltip that opens under the pointer
  // and moves away is taken away by the pointer's leaving it.
  QToolTip::showText(place - QPoint(2, 16), tip, viewport(), row);
  for (QWidget* label : QApplication::topLevelWidgets()) {
    if (label->objectName() == QLatin1String("qtooltip_label") && label->isVisible()) label->move(place);
  }
}

void TListBox::keyPressEvent(QKeyEvent* event) {
  const QModelIndex before = currentIndex();
  QListView::keyPressEvent(event);
  if (currentIndex() != before) ShowCurrentLineToolTip();
}

void TListBox::focusInEvent(QFocusEvent* event) {
  const QModelIndex before = currentIndex();
  QListView::focusInEvent(event);
  // A screen reader reads the current line when the list gets the focus. Qt tells it only when
  // the current line changes; a list that had one already says so here.
  if (before.isValid() && before == currentIndex() && QAccessible::isActive()) {
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(before.row());
    QAccessible::updateAccessibility(&focus);
  }
  if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) ShowCurrentLineToolTip();
}

void TListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QListView::currentChanged(current, previous);
  UpdateActions();
}

void TListBox::UpdateActions() {
  if (copy_ == nullptr) return;  // setModel reports a current change before the actions exist
  copy_->setEnabled(currentIndex().isValid());
  copyAll_->setEnabled(items_->Count() > 0);
  save_->setEnabled(items_->Count() > 0);
}

QByteArray TListBox::AllText() const {
  qsizetype size = 0;
  for (int i = 0; i < items_->Count(); ++i) size += static_cast<qsizetype>(items_->LineView(i).size()) + 1;
  QByteArray text;
  text.reserve(size);
  for (int i = 0; i < items_->Count(); ++i) {
    const std::string_view line = items_->LineView(i);
    text.append(line.data(), static_cast<qsizetype>(line.size()));
    text.append('\n');
  }
  return text;
}

void TListBox::CopyCurrentLine() {
  const QModelIndex current = currentIndex();
  if (current.isValid()) QGuiApplication::clipboard()->setText(LineText(items_->LineView(current.row())));
}

void TListBox::CopyAll() { QGuiApplication::clipboard()->setText(QString::fromLatin1(AllText())); }

void TListBox::SaveAs() {
  const QString path = chooseFileName_(this, suggestedFileName_);
  if (!path.isEmpty()) SaveTo(path);
}

bool TListBox::SaveTo(const QString& path) {
  const QByteArray text = AllText();
  int error = 0;
  QString qtReason;
  {
    QSaveFile file(path);
    // Unbuffered and in a loop of our own: Qt takes a short write (a full disk) for success of
    // what was written and tells no reason; the next write fails with the system's error.
    errno = 0;
    bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    qsizetype done = 0;
    while (ok && done < text.size()) {
      errno = 0;
      const qint64 written = file.write(text.constData() + done, text.size() - done);
      if (written <= 0) ok = false;
      else done += static_cast<qsizetype>(written);
    }
    if (ok) {
      errno = 0;
      ok = file.commit();
    }
    if (ok) return true;
    error = errno;
    qtReason = file.errorString();
    file.cancelWriting();
  }  // The temporary file is removed here, before the box opens.
  const QString message = QStringLiteral("Die Datei \u201e%1\u201c konnte nicht gespeichert werden.\n%2")
                              .arg(path, SystemReason(error, qtReason));
  if (Application != nullptr) {
    Application->Display().Show(Application->Title(), message, FailureDisplay::Icon::Error);
  } else {
    MessageBoxDisplay().Show(QString(), message, FailureDisplay::Icon::Error);
  }
  return false;
}

}  // namespace gon
