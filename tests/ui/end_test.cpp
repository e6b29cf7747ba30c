// How both windows end: a close (from the window manager or from a signal)
// while start-up still lets events through, names that are bytes rather
// than text, and hotspot positions far beyond any screen (offscreen).
#include <QDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>

#include "end_signals.h"
#include "frmViewerVertikal.h"
#include "mci.h"
#include "payload.h"
#include "ui_fixtures.h"

using uitest::image_bytes;
using uitest::Package;

namespace {

// A MIDI file with one empty track.
const std::string kTinyMidi("MThd\0\0\0\6\0\0\0\1\0\x60MTrk\0\0\0\4\0\xff\x2f\0", 26);

class End : public uitest::TempDirFixture {
 protected:
  std::unique_ptr<form::PanoramaForm> window;
  std::function<bool()> load_window;

  QByteArray package_path;

  void SetUp() override {
    TempDirFixture::SetUp();
    // A signal inherited as ignored stays ignored; a test runner started
    // in the background passes SIGINT on that way.
    static const bool defaults = [] {
      std::signal(SIGINT, SIG_DFL);
      std::signal(SIGHUP, SIG_DFL);
      return true;
    }();
    (void)defaults;
  }

  void TearDown() override {
    window.reset();
    // A name that is not text is beyond QTemporaryDir's clean-up.
    ::unlink(package_path.constData());
    TempDirFixture::TearDown();
  }

  // Builds the wide or the tall window on a package in the file `name`.
  void build(bool tall, const Package& p, const QByteArray& name = "Berg Tal") {
    ::unlink(package_path.constData());
    const QByteArray path = package_path = QFile::encodeName(dir.path()) + "/" + name;
    std::FILE* out = std::fopen(path.constData(), "wb");
    ASSERT_NE(out, nullptr);
    const std::string bytes = p.bytes();
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    form::ViewerEnv env;
    env.own_file = payload::OwnFile::at(path);
    env.screen_width = 1920;
    env.screen_height = 1080;
    env.error_box = [](const QString&, const QString&) {};
    env.info_box = env.error_box;
    if (tall) {
      auto* w = new vertikal::frmViewerVertikal(env);
      window.reset(w);
      load_window = [w] { return w->Form_Load(); };
    } else {
      auto* w = new viewer::frmViewer(env);
      window.reset(w);
      load_window = [w] { return w->Form_Load(); };
    }
  }
};

Package with_sound(int w, int h) {
  Package p;
  p.picture = image_bytes(w, h);
  p.with_sound = true;
  p.sound = kTinyMidi;
  return p;
}

}  // namespace

// A close at any moment that start-up lets events through ends the program
// there: Form_Load reports no window to run (and no failure), the window
// stays hidden, no sound is open or armed, no temporary file is left.
TEST_F(End, ACloseWhileStartUpLetsEventsThroughEndsIt) {
  const struct Case {
    const char* what;
    bool tall;
    std::function<bool(form::PanoramaForm*)> when;
    bool by_signal;
    int sig;
  } cases[] = {
      {"wide, before the package is read", false, [](form::PanoramaForm*) { return true; }, false, 0},
      {"wide, while the copies are laid out (SIGTERM)", false,
       [](form::PanoramaForm* f) { return !f->pic1Links->isHidden(); }, true, SIGTERM},
      {"wide, while the sound opens", false,
       [](form::PanoramaForm* f) { return f->isVisible(); }, false, 0},
      {"tall, while the picture is placed", true,
       [](form::PanoramaForm* f) { return f->isVisible(); }, false, 0},
      {"tall, while the picture is placed (SIGHUP)", true,
       [](form::PanoramaForm* f) { return f->isVisible(); }, true, SIGHUP},
      {"tall, while the picture is placed (SIGINT)", true,
       [](form::PanoramaForm* f) { return f->isVisible(); }, true, SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    build(c.tall, with_sound(c.tall ? 600 : 2600, c.tall ? 3000 : 300));
    form::PanoramaForm* f = window.get();
    form::close_on_end_signals(f);
    int closes = 0;
    QTimer trigger;
    trigger.setInterval(0);
    QObject::connect(&trigger, &QTimer::timeout, [&] {
      if (closes || !c.when(f))
        return;
      ++closes;
      if (c.by_signal)
        std::raise(c.sig);
      else
        f->close();
    });
    trigger.start();
    EXPECT_FALSE(load_window());
    trigger.stop();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(f->unloaded());
    EXPECT_FALSE(f->start_failed());
    QTest::qWait(150);  // nothing comes back to life afterwards
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(f->tmrSound.Enabled());
    EXPECT_FALSE(f->Timer1.Enabled());
    EXPECT_EQ(media::mci_length(), 0);
    EXPECT_TRUE(QDir(tmp()).isEmpty()) << tmp_listing();
  }
}

// After start-up, a signal ends the window as its close does.
TEST_F(End, SignalsCloseTheRunningWindow) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    build(true, with_sound(600, 3000));
    form::PanoramaForm* f = window.get();
    form::close_on_end_signals(f);
    ASSERT_TRUE(load_window());
    EXPECT_FALSE(QDir(tmp()).isEmpty());
    std::raise(sig);
    QTest::qWait(50);
    EXPECT_TRUE(f->unloaded());
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(f->tmrSound.Enabled());
    EXPECT_TRUE(QDir(tmp()).isEmpty()) << tmp_listing();
  }
}

// A close that arrives while a size change lets events through ends the
// window there: the change does not switch the movement on again.
TEST_F(End, ACloseDuringASizeChangeLeavesTheMovementOff) {
  for (bool tall : {false, true}) {
    SCOPED_TRACE(tall);
    build(tall, with_sound(600, 3000));
    form::PanoramaForm* f = window.get();
    ASSERT_TRUE(load_window());
    ASSERT_TRUE(f->Timer1.Enabled());
    QTimer::singleShot(0, f, [f] { f->close(); });
    f->slider2->setValue(f->slider2->Value() == f->slider2->Min() ? f->slider2->Value() + 1
                                                                  : f->slider2->Value() - 1);
    EXPECT_TRUE(f->unloaded());
    EXPECT_FALSE(f->Timer1.Enabled());
    EXPECT_FALSE(f->tmrSound.Enabled());
  }
}

// A start that cannot show its package is a failed one.
TEST_F(End, AStartWithoutAPackageFails) {
  for (bool tall : {false, true}) {
    Package p;
    p.picture = image_bytes(100, 100);
    p.with_hotspot_marker = false;
    build(tall, p);
    EXPECT_FALSE(load_window());
    EXPECT_TRUE(window->start_failed());
    EXPECT_TRUE(QDir(tmp()).isEmpty()) << tmp_listing();
  }
}

// The name's bytes name the files; the title shows it decoded.
TEST_F(End, NamesAreBytesForFilesAndTextForTitles) {
  const struct Case {
    QByteArray file;
    QString shown;
  } cases[] = {
      {"Gipfel\xFC", QStringLiteral("Gipfel\u00FC")},
      {".Alpen", ".Alpen"},
      {"Rundblick 1.5", "Rundblick 1.5"},
      {"Berg.exe", "Berg"},
  };
  for (bool tall : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.file.toStdString());
      build(tall, with_sound(300, 200), c.file);
      ASSERT_TRUE(load_window());
      EXPECT_EQ(window->windowTitle(),
                "Zelvorin  - Panorama: " + c.shown + "  Groesse: 300x200 Pixel");
      const QByteArray sound = QFile::encodeName(tmp()) + "/" + payload::program_name(c.file) +
                               payload::kMidiSuffix;
      struct stat st {};
      EXPECT_EQ(::stat(sound.constData(), &st), 0);
      window->close();
      EXPECT_TRUE(QDir(tmp()).isEmpty()) << tmp_listing();
    }
  }
}

// Hotspot positions far beyond any screen are accepted and read back as
// given, while the widgets stay where their edges cannot overflow.
TEST_F(End, HugeHotspotPositionsKeepTheirValues) {
  std::string hot;
  const char* places[] = {"2147483600#5", "-2147483600#-2147483600", "3e38#1", "5#-3e38"};
  for (int k = 0; k < 10; ++k)
    hot += (k ? "|" : "") + std::to_string(k) + "#" + (k < 4 ? places[k] : "0#0") + "#Weit " +
           std::to_string(k);
  for (bool tall : {false, true}) {
    SCOPED_TRACE(tall);
    Package p;
    p.picture = image_bytes(400, 300);
    p.hotspots = hot;
    build(tall, p);
    ASSERT_TRUE(load_window());
    form::PanoramaForm* f = window.get();
    // On their points of the picture as shown (it starts filling the view).
    const double sx = f->pic1Links->Width() / 400.0, sy = f->pic1Links->Height() / 300.0;
    EXPECT_FLOAT_EQ(f->lblHot[0]->Left(), static_cast<float>(double{2147483600.0f} * sx));
    EXPECT_FLOAT_EQ(f->lblHot[1]->Top(), static_cast<float>(double{-2147483600.0f} * sy));
    EXPECT_FLOAT_EQ(f->lblHot[2]->Left(), std::numeric_limits<float>::max());  // 3e38 scaled
    f->Timer1.setEnabled(false);
    // The markers shown, and the popup opened on each far one.
    if (auto* wide = dynamic_cast<viewer::frmViewer*>(f))
      wide->Command3_Click();
    else
      static_cast<vertikal::frmViewerVertikal*>(f)->Command5_Click();
    for (int k = 0; k < 4; ++k) {
      f->lblHot_MouseMove(k);
      for (const QWidget* w : {static_cast<QWidget*>(f->lblHot[static_cast<size_t>(k)]),
                               static_cast<QWidget*>(f->txtHot), static_cast<QWidget*>(f->Shape2)}) {
        const QRect g = w->geometry();
        EXPECT_LE(g.left(), g.right() + 1) << k;
        EXPECT_LE(std::abs(g.left()), QWIDGETSIZE_MAX) << k;
      }
      f->txtHot_DblClick();
    }
    QTest::qWait(20);  // painted
    window->close();
  }
}
