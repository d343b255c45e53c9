/*
 * Lays out two arrow buttons on each side of a caption and connects each click to the matching
 * move of the data control. It tracks no position and leaves the buttons enabled at the first and
 * last record, where the data control's moves stay put.
 */
#include "data/Navigator.h"

#include <QHBoxLayout>

#include "data/DataControl.h"
#include "ui/SlotGuard.h"

namespace ui::data {
namespace {

QToolButton* arrowButton(QWidget* parent, const char* text, const QString& tip) {
  auto* button = new QToolButton(parent);
  button->setText(QString::fromLatin1(text));
  button->setToolTip(tip);
  return button;
}

}  // namespace

Navigator::Navigator(DataControl& data, QWidget* parent)
    : QWidget(parent),
      first_(arrowButton(this, "|<", tr("First"))),
      previous_(arrowButton(this, "<", tr("Previous"))),
      next_(arrowButton(this, ">", tr("Next"))),
      last_(arrowButton(this, ">|", tr("Last"))),
      caption_(new QLabel(this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  caption_->setAlignment(Qt::AlignCenter);
  caption_->setFrameShape(QFrame::StyledPanel);
  for (QWidget* part : {static_cast<QWidget*>(first_), static_cast<QWidget*>(previous_)}) row->addWidget(part);
  // The stretch factor gives the caption all the spare width.
  row->addWidget(caption_, 1);
  for (QWidget* part : {static_cast<QWidget*>(next_), static_cast<QWidget*>(last_)}) row->addWidget(part);
  // The handlers hold data by reference, so the data control must outlive any click on this
  // navigator.
  connect(first_, &QToolButton::clicked, this, guarded([&data] { data.MoveFirst(); }));
  connect(previous_, &QToolButton::clicked, this, guarded([&data] { data.MovePrevious(); }));
  connect(next_, &QToolButton::clicked, this, guarded([&data] { data.MoveNext(); }));
  connect(last_, &QToolButton::clicked, this, guarded([&data] { data.MoveLast(); }));
}

}  // namespace ui::data
