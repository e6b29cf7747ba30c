// Packages made by code for the window tests, and a window built on them.
#pragma once

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frmViewer.h"

// Texts in test failures as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace uitest {

inline std::string image_bytes(int w, int h, const char* format = "PNG") {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(QColor(40, 90, 160));
  if (w > 2 && h > 2) {
    QPainter p(&img);
    p.fillRect(0, h / 2, w, h - h / 2, QColor(60, 120, 40));
  }
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, format);
  return out.toStdString();
}

// A whole file's bytes; empty when it cannot be read.
inline std::string file_bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

inline std::string ten_records(int with_text) {
  std::string s;
  for (int k = 0; k < 10; ++k)
    s += (k ? "|" : "") + std::to_string(k) + "#" + std::to_string(20 * k) + "#5#" +
         (k < with_text ? "Info " + std::to_string(k + 1) : "");
  return s;
}

struct Package {
  std::string picture;
  std::string hotspots;
  std::string sound;  // empty: no sound marker unless with_sound
  bool with_sound = false;
  bool with_hotspot_marker = true;
  char mode = 'K';

  std::string bytes() const {
    std::string s = "stub program bytes";
    s += "{*pano*}" + picture;
    if (with_hotspot_marker)
      s += "{*hotspots*}" + hotspots;
    if (with_sound)
      s += "{*pano_sound*}" + sound;
    s += mode;
    return s;
  }
};

// A text of `chars` characters in words, as a long hotspot text is.
inline std::string long_text(size_t chars) {
  std::string s;
  for (int n = 0; s.size() < chars; ++n)
    s += (n % 12 == 11 ? "Aussicht.\n" : "Aussicht ");
  return s.substr(0, chars);
}

// Where a control is in its window: its rectangle in the window's pixels.
inline QRect in_window(const QWidget* w) {
  return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// An open popup lies inside its window, its text inside its frame; a text
// that scrolls moves with the wheel over it, and nothing else takes that
// wheel (`unchanged` says the rest of the window is as it was).
// `bar`, when given, is a tool bar in front of the picture that the popup
// must not go under.
inline void expect_popup_shown(const QWidget* frame, tk::Label* text,
                               const std::function<bool()>& unchanged,
                               const QWidget* bar = nullptr) {
  const QWidget* window = frame->window();
  EXPECT_TRUE(window->rect().contains(in_window(frame)))
      << "frame at " << in_window(frame).y() << ", height " << frame->height() << " in "
      << window->width() << " x " << window->height();
  if (bar) {
    EXPECT_FALSE(in_window(frame).intersects(in_window(bar)))
        << "frame's bottom " << in_window(frame).bottom() << ", bar's top " << in_window(bar).top();
  }
  EXPECT_TRUE(in_window(frame).contains(in_window(text)));
  if (!text->scrolls())
    return;
  EXPECT_EQ(text->scrolled(), 0);
  const QPointF at(text->width() / 2.0, text->height() / 2.0);
  QWheelEvent down(at, text->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QApplication::sendEvent(text, &down);
  EXPECT_GT(text->scrolled(), 0);
  EXPECT_TRUE(unchanged());
}

// A temporary directory with TMPDIR inside it, for as long as a test runs.
// XDG_RUNTIME_DIR points beside it, so that sound libraries that fall back
// to TMPDIR for their runtime files (libpulse does) leave TMPDIR to us.
class TempDirFixture : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QByteArray old_tmpdir = qgetenv("TMPDIR");
  QByteArray old_runtime = qgetenv("XDG_RUNTIME_DIR");

  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(tmp()));
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/run"));
    QFile::setPermissions(dir.path() + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("TMPDIR", QFile::encodeName(tmp()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path() + "/run"));
  }
  void TearDown() override {
    qputenv("TMPDIR", old_tmpdir);
    qputenv("XDG_RUNTIME_DIR", old_runtime);
  }

  // What is left in TMPDIR, for failure messages.
  std::string tmp_listing() const {
    return QDir(tmp()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).join(", ").toStdString();
  }

  QString tmp() const { return dir.path() + "/tmp"; }
  // Writes a packaged file `name` beside TMPDIR; returns its path.
  QString write_file(const QString& name, const std::string& bytes) const {
    QFile f(dir.path() + "/" + name);
    f.open(QIODevice::WriteOnly);
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return f.fileName();
  }
};

// The packaged file in a temporary directory, and the wide viewer on it.
class ViewerFixture : public TempDirFixture {
 protected:
  std::vector<std::pair<QString, QString>> error_boxes, info_boxes;
  std::unique_ptr<viewer::frmViewer> form;

  void TearDown() override {
    form.reset();
    TempDirFixture::TearDown();
  }

  QString temp_file(const char* suffix) const { return tmp() + "/Berg Tal" + suffix; }
  bool exists(const char* suffix) const { return QFileInfo::exists(temp_file(suffix)); }

  // Writes the package and runs the window's start-up on it.
  bool load(const Package& p, int screen_width = 1920) { return load_bytes(p.bytes(), screen_width); }

  bool load_bytes(const std::string& b, int screen_width = 1920) {
    viewer::ViewerEnv env;
    env.own_file = payload::OwnFile::at(QFile::encodeName(write_file("Berg Tal", b)));
    env.screen_width = screen_width;
    env.error_box = [this](const QString& t, const QString& m) { error_boxes.emplace_back(t, m); };
    env.info_box = [this](const QString& t, const QString& m) { info_boxes.emplace_back(t, m); };
    form = std::make_unique<viewer::frmViewer>(env);
    return form->Form_Load();
  }
};

}  // namespace uitest
