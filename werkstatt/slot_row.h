// The hotspot list's rows: a slot's number, position, remove button and
// text, with the lines that say where the show will not show it well.
#pragma once

#include <QAbstractTextDocumentLayout>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolButton>

#include <QTextBlock>

#include <algorithm>
#include <cmath>
#include <functional>

#include "form_support.h"
#include "show_model.h"
#include "window_parts.h"

namespace werkstatt {

// A slot's text: Ctrl+Z and its kin go to the window's undo, which also
// holds the text changes.
class SlotText : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;
  std::function<void()> on_focus;  // the text gets the keyboard

  // The height its text takes as laid out at its width, pixels.
  int text_height() const {
    double h = 0;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
      h += blockBoundingRect(b).height();
    return static_cast<int>(std::ceil(h));
  }

 protected:
  void focusInEvent(QFocusEvent* e) override {
    QPlainTextEdit::focusInEvent(e);
    if (on_focus)
      on_focus();
  }
  bool event(QEvent* e) override {
    if (e->type() == QEvent::ShortcutOverride) {
      auto* k = static_cast<QKeyEvent*>(e);
      if (k->matches(QKeySequence::Undo) || k->matches(QKeySequence::Redo) ||
          k->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_Y)) {
        e->ignore();
        return true;
      }
    }
    return QPlainTextEdit::event(e);
  }
};

inline QString position_text(const Slot& s) {
  if (!s.used)
    return QStringLiteral("frei");
  return QStringLiteral("X %1   Y %2").arg(double(s.x)).arg(double(s.y));
}


// One slot in the list: its number, position, remove button and text.
class SlotRow : public QFrame {
 public:
  static constexpr int kFewestLines = 3;
  static constexpr int kMostLines = 15;

  SlotRow(int i, QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::StyledPanel);
    setObjectName(QStringLiteral("row"));
    setFocusPolicy(Qt::ClickFocus);  // Entf then removes this slot
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setVerticalSpacing(2);
    number = new QLabel(QString::number(i + 1), this);
    number->setAlignment(Qt::AlignCenter);
    number->setFixedSize(22, 18);
    number->setStyleSheet(QStringLiteral("background:#ff0000; color:black; font-weight:bold;"));
    position = new QLabel(this);
    remove = new QToolButton(this);
    remove->setText(QStringLiteral("✕"));
    remove->setToolTip(QStringLiteral("Hotspot entfernen (Entf)"));
    remove->setAutoRaise(true);
    text = new SlotText(this);
    text->setObjectName(QStringLiteral("slot%1").arg(i + 1));
    text->setUndoRedoEnabled(false);
    text->setTabChangesFocus(true);
    text->setPlaceholderText(QStringLiteral("Text des Hotspots"));
    grow_with_text();
    connect(text->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, text,
            [this] { grow_with_text(); });
    fit = new QLabel(this);
    fit->setObjectName(QStringLiteral("fit%1").arg(i + 1));
    fit->setWordWrap(true);
    fit->setStyleSheet(QStringLiteral("color:#8a4b00;"));
    fit->hide();
    view = new QLabel(this);
    view->setObjectName(QStringLiteral("view%1").arg(i + 1));
    view->setWordWrap(true);
    view->setStyleSheet(QStringLiteral("color:#8a4b00;"));
    view->hide();
    grid->addWidget(number, 0, 0);
    grid->addWidget(position, 0, 1);
    grid->addWidget(remove, 0, 2);
    grid->addWidget(text, 1, 0, 1, 3);
    grid->addWidget(fit, 2, 0, 1, 3);
    grid->addWidget(view, 3, 0, 1, 3);
    grid->setColumnStretch(1, 1);
  }

  // Whether the text fits the popup of a small screen, as the viewers show it.
  void show_fit(form::PopupFit how) {
    fit->setText(how == form::PopupFit::Scrolls
                     ? QStringLiteral("Zu lang für einen Bildschirm von %1 × %2: die Show zeigt den "
                                      "Text dort breiter und nur mit dem Mausrad ganz.")
                           .arg(kSmallScreen.width())
                           .arg(kSmallScreen.height())
                     : QStringLiteral("Zu lang für einen Bildschirm von %1 × %2: die Show zeigt den "
                                      "Text dort breiter.")
                           .arg(kSmallScreen.width())
                           .arg(kSmallScreen.height()));
    fit->setVisible(how != form::PopupFit::AsDesigned && !text->isHidden());
  }

  // Which of the screens a show is made for show this hotspot at the
  // start size: a line under the text names those that do not.
  void show_in_view(bool on_small, bool on_large) {
    view->setText(!on_large ? QStringLiteral("Außerhalb des Bildausschnitts, den Bildschirme von %1 × %2 "
                                             "und %3 × %4 beim Start zeigen: die Show zeigt diesen "
                                             "Hotspot dort nicht.")
                                  .arg(kSmallScreen.width())
                                  .arg(kSmallScreen.height())
                                  .arg(kLargeScreen.width())
                                  .arg(kLargeScreen.height())
                            : QStringLiteral("Außerhalb des Bildausschnitts, den ein Bildschirm von %1 × %2 "
                                             "beim Start zeigt: die Show zeigt diesen Hotspot dort nicht.")
                                  .arg(kSmallScreen.width())
                                  .arg(kSmallScreen.height()));
    view->setVisible(!on_small && !text->isHidden());
  }

  // The slot's content; its text only when the model's differs from what
  // is typed (an undo, a refused key), so that typing is never overwritten.
  // A text read anew (`from_start`) shows its beginning, one put back
  // while typing its end.
  void show_slot(const Slot& s, bool from_start = false) {
    position->setText(position_text(s));
    remove->setVisible(s.used);
    text->setVisible(s.used);
    if (text->toPlainText() != s.text) {
      const QSignalBlocker block(text);
      text->setPlainText(s.text);
      text->moveCursor(from_start ? QTextCursor::Start : QTextCursor::End);
    }
    if (from_start) {
      text->moveCursor(QTextCursor::Start);
      text->verticalScrollBar()->setValue(0);
    }
  }

  void show_selected(bool selected) {
    if (property("selected").toBool() == selected)
      return;
    setStyleSheet(selected ? QStringLiteral("QFrame#row{background:#dbe8f7;}") : QString());
    setProperty("selected", selected);
  }

  QLabel* number;
  QLabel* position;
  QToolButton* remove;
  SlotText* text;
  QLabel* fit;   // when the text does not fit a small screen's popup
  QLabel* view;  // when the hotspot lies outside what a screen shows at the start
  std::function<void()> on_press;

 protected:
  // The text box grows with its text, from three lines up to kMostLines;
  // beyond, it scrolls.
  void grow_with_text() {
    const int line = text->fontMetrics().lineSpacing();
    const int content = std::clamp(text->text_height(), kFewestLines * line, kMostLines * line);
    const QMargins m = text->contentsMargins();
    const int height = content + 2 * static_cast<int>(text->document()->documentMargin()) + m.top() + m.bottom();
    if (text->height() != height)
      text->setFixedHeight(height);
  }

  void mousePressEvent(QMouseEvent* e) override {
    if (on_press)
      on_press();
    QFrame::mousePressEvent(e);
  }
};

}  // namespace werkstatt
