// The Werkstatt's window offscreen: placing, moving, removing, typing, undo,
// saving and opening again, the question on close, keys and zoom.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <semaphore>
#include <sys/types.h>
#include <signal.h>

#include "background_work.h"
#include "end_signals.h"
#include "german.h"
#include "pack_fixtures.h"
#include "pack_list.h"
#include "picture_view.h"
#include "sound_fixtures.h"
#include "tormelin_version.h"
#include "ui_fixtures.h"
#include "view_math.h"
#include "werkstatt_window.h"

namespace {

using werkstatt::WerkstattWindow;

void write(const QString& path, const std::string& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Typed as a keyboard types it, umlauts included.
void type(QWidget* w, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  }
}

class WerkstattWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    write(dir.filePath("wide"), "a wide viewer");
    write(dir.filePath("tall"), "a tall viewer, longer");
    write(dir.filePath("pic.png"), uitest::image_bytes(800, 200));
    stubs = std::make_unique<werkstatt::FileStubs>(dir.filePath("wide"), dir.filePath("tall"));
    make_window();
  }

  // A test may point TMPDIR into its folder, which goes with it.
  void TearDown() override {
    w.reset();
    if (had_tmpdir)
      qputenv("TMPDIR", tmpdir);
    else
      qunsetenv("TMPDIR");
  }

  void make_window() {
    w.reset();
    werkstatt::WindowEnv env;
    env.stubs = stubs.get();
    env.ask_open = [this](bool, const QString& folder) {
      dialog_folders.push_back(folder);
      return open_answer;
    };
    env.ask_sound = [this](const QString& folder) {
      dialog_folders.push_back(folder);
      return sound_answer;
    };
    env.ask_save_path = [this](const QString& proposal, werkstatt::Saving) {
      proposals.push_back(proposal);
      return save_answer;
    };
    env.ask_open_rescued = [this](const QString& question) {
      rescue_questions.push_back(question);
      return rescue_answer;
    };
    env.ask_save_changes = [this] {
      ++questions;
      if (while_asking)
        while_asking();
      return change_answer;
    };
    env.error_box = [this](const QString& t) { errors.push_back(t); };
    env.start_preview = [this](QProcess& p, const QString& show) {
      preview_listing = pack::list_package(show).text;
      p.start(preview_program.front(), preview_program.mid(1));
      p.waitForStarted();
      preview_pid = p.processId();
    };
    env.start_browser = [this](QProcess& p, const QString& page) {
      browser_pages.push_back(page);
      browser_page_bytes = uitest::file_bytes(page);
      p.start(browser_program.front(), browser_program.mid(1));
    };
    env.ask_go_on = [this](const QString& question) {
      go_on_questions.push_back(question);
      return go_on_answer;
    };
    env.note_box = [this](const QString& t) { notes.push_back(t); };
    env.decoding_whole = [this] {
      if (hold)
        gate.acquire();
    };
    env.settings_file = settings_file;
    w = std::make_unique<WerkstattWindow>(env);
    form::close_on_end_signals(w.get());
    w->resize(1000, 600);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  }

  QPushButton* button(const QString& text) const {
    for (auto* b : w->findChildren<QPushButton*>())
      if (b->text() == text)
        return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
  }

  void open(const QString& path) {
    QSignalSpy spy(w.get(), &WerkstattWindow::loaded);
    w->open_file(path);
    ASSERT_TRUE(spy.wait(10000));
    ASSERT_TRUE(spy.front().front().toBool());
  }

  // A left click on the view at picture point `p`; the view's position.
  QPoint click_picture(QPointF p) {
    const QPoint at = w->view()->to_view(p).toPoint();
    QTest::mouseClick(w->view()->viewport(), Qt::LeftButton, {}, at);
    return at;
  }

  const bool had_tmpdir = qEnvironmentVariableIsSet("TMPDIR");
  const QByteArray tmpdir = qgetenv("TMPDIR");
  QTemporaryDir dir;
  std::unique_ptr<werkstatt::FileStubs> stubs;
  std::unique_ptr<WerkstattWindow> w;
  QString open_answer, save_answer, sound_answer;
  QStringList preview_program{QStringLiteral("/bin/true")};
  QStringList browser_program{QStringLiteral("/bin/true")};
  bool go_on_answer = false;
  std::vector<QString> go_on_questions;
  qint64 preview_pid = 0;
  std::function<void()> while_asking;
  int change_answer = QMessageBox::Cancel;
  bool rescue_answer = true;
  std::vector<QString> rescue_questions;
  int questions = 0;
  std::vector<QString> proposals, errors, notes, browser_pages, dialog_folders;
  QString settings_file;  // empty: nothing remembered
  std::string preview_listing, browser_page_bytes;
  // With `hold`, the reading waits for `gate` before the whole picture
  // decodes. Declared after the window: a test that stops early lets the
  // reading go before the window waits for it.
  bool hold = false;
  std::counting_semaphore<2> gate{0};
  struct LetGo {
    std::counting_semaphore<2>& gate;
    ~LetGo() { gate.release(); }
  } let_go{gate};
};

TEST_F(WerkstattWindowTest, ClickPlacesTypingFillsUndoTakesBack) {
  open(dir.filePath("pic.png"));
  EXPECT_TRUE(w->view()->fitted());
  EXPECT_NEAR(w->view()->zoom(), w->view()->viewport()->width() / 800.0, 1e-9);
  EXPECT_EQ(w->windowTitle(), QStringLiteral("pic[*] – Tormelin-Werkstatt"));

  click_picture({100, 50});
  const werkstatt::Slot& s = w->model().slot(0);
  ASSERT_TRUE(s.used);
  // Within one screen pixel of the clicked picture point.
  EXPECT_NEAR(s.x, 100, 1 / w->view()->zoom() + 1);
  EXPECT_NEAR(s.y, 50, 1 / w->view()->zoom() + 1);
  EXPECT_TRUE(w->slot_text(0)->hasFocus());
  EXPECT_TRUE(w->isWindowModified());
  // Its marker as the wide viewer draws it, on its point.
  tk::Label* m = w->view()->marker(0);
  EXPECT_TRUE(m->isVisible());
  EXPECT_EQ(m->text(), QStringLiteral("[1]"));
  const QPointF point = w->view()->to_view({s.x, s.y});
  EXPECT_NEAR(m->x(), point.x(), 1);
  EXPECT_NEAR(m->y(), point.y(), 1);

  QTest::keyClicks(w->slot_text(0), QStringLiteral("Gipfel"));
  QTest::keyClick(w->slot_text(0), Qt::Key_Return);
  type(w->slot_text(0), QStringLiteral("Grüße ß"));
  EXPECT_EQ(w->model().slot(0).text, QStringLiteral("Gipfel\nGrüße ß"));

  // A character the package cannot carry: refused, with the reason.
  QTest::keyClicks(w->slot_text(0), QStringLiteral("|"));
  EXPECT_EQ(w->slot_text(0)->toPlainText(), QStringLiteral("Gipfel\nGrüße ß"));
  EXPECT_TRUE(w->status_text().contains(QStringLiteral("| und #")));

  click_picture({700, 150});
  EXPECT_TRUE(w->slot_text(1)->hasFocus());
  EXPECT_EQ(w->model().next_free(), 2);

  // Ctrl+Z from within a text field goes to the show's undo.
  QTest::keyClick(w->slot_text(1), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_FALSE(w->model().slot(1).used);
  QTest::keyClick(w->slot_text(0), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(w->model().slot(0).text, QString());
  EXPECT_EQ(w->slot_text(0)->toPlainText(), QString());
  QTest::keyClick(w.get(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(w->slot_text(0)->toPlainText(), QStringLiteral("Gipfel\nGrüße ß"));
  QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(w->model().slot(1).used);
}

// Going over to another hotspot's text loses no key, however the click
// lands: right of the text's end (the cursor stays where it was), inside
// the words, or after Ctrl+A; the row clicked into becomes the chosen one.
TEST_F(WerkstattWindowTest, TypingIntoAnotherHotspotsTextKeepsEveryKey) {
  open(dir.filePath("pic.png"));
  click_picture({100, 50});
  QTest::keyClicks(w->slot_text(0), QStringLiteral("Erster"));
  click_picture({300, 50});
  QTest::keyClicks(w->slot_text(1), QStringLiteral("Zweiter"));
  const struct Case {
    const char* what;
    int slot;
    bool inside;      // the click lands inside the words
    bool select_all;  // Ctrl+A before typing
    const char* text;  // the slot's text afterwards
  } cases[] = {
      {"right of the end", 0, false, false, "ErsterXY"},
      {"back, right of the end", 1, false, false, "ZweiterXY"},
      {"inside the words", 0, true, false, "XYErsterXY"},
      {"Ctrl+A, then typing", 1, false, true, "XY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QPlainTextEdit* t = w->slot_text(c.slot);
    const QRect first_line = t->cursorRect(QTextCursor(t->document()));
    const QPoint at = c.inside ? QPoint(2, first_line.center().y())
                               : QPoint(t->viewport()->width() - 4, first_line.center().y());
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(t->hasFocus());
    if (c.select_all)
      QTest::keyClick(t, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(t, QStringLiteral("XY"));
    EXPECT_EQ(t->toPlainText().toStdString(), c.text);
    EXPECT_EQ(w->model().slot(c.slot).text.toStdString(), c.text);
    EXPECT_TRUE(w->view()->marker(c.slot)->frameStyle() == QFrame::Box);  // the chosen one
  }
}

// A line under a hotspot's text tells when the text will not fit the
// popup on a 1366 x 768 screen, as the viewers show it there.
TEST_F(WerkstattWindowTest, ALineTellsWhenATextDoesNotFitASmallScreen) {
  write(dir.filePath("wide.png"), uitest::image_bytes(3000, 750));
  open(dir.filePath("wide.png"));
  click_picture({100, 50});
  auto* line = w->findChild<QLabel*>(QStringLiteral("fit1"));
  ASSERT_NE(line, nullptr);
  const struct {
    const char* what;
    size_t chars;
    const char* says;  // empty: no line
  } cases[] = {
      {"a short text", 300, ""},
      {"2330 characters", 2330, "die Show zeigt den Text dort breiter."},
      {"20000 characters", 20000, "nur mit dem Mausrad ganz"},
      {"short again", 12, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    w->model().set_text(0, QString::fromStdString(uitest::long_text(c.chars)));
    EXPECT_EQ(line->isVisible(), *c.says != 0);
    if (*c.says) {
      EXPECT_TRUE(line->text().startsWith(QStringLiteral("Zu lang für einen Bildschirm von 1366 × 768")));
      EXPECT_TRUE(line->text().contains(QString::fromUtf8(c.says))) << line->text().toStdString();
    }
  }
}

TEST_F(WerkstattWindowTest, DraggingMovesDeleteRemovesButEditsText) {
  open(dir.filePath("pic.png"));
  click_picture({200, 100});
  QTest::keyClicks(w->slot_text(0), QStringLiteral("abc"));
  // Delete inside the text deletes a character.
  QTest::keyClick(w->slot_text(0), Qt::Key_Home);
  QTest::keyClick(w->slot_text(0), Qt::Key_Delete);
  EXPECT_EQ(w->model().slot(0).text, QStringLiteral("bc"));

  tk::Label* m = w->view()->marker(0);
  const double z = w->view()->zoom();
  QTest::mousePress(m, Qt::LeftButton, {}, QPoint(2, 2));
  QMouseEvent move(QEvent::MouseMove, QPointF(2 + 100, 2 + 20), m->mapToGlobal(QPointF(102, 22)),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(m, &move);
  // The marker went along: the mouse is on the same spot of it.
  QTest::mouseRelease(m, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_NEAR(w->model().slot(0).x, 200 + 100 / z, 1 / z + 1);
  EXPECT_NEAR(w->model().slot(0).y, 100 + 20 / z, 1 / z + 1);
  EXPECT_EQ(w->model().slot(0).text, QStringLiteral("bc"));

  w->view()->setFocus();
  QTest::keyClick(w->view(), Qt::Key_Delete);
  EXPECT_FALSE(w->model().slot(0).used);
  EXPECT_FALSE(m->isVisible());
  QTest::keyClick(w->view(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(m->isVisible());
}

TEST_F(WerkstattWindowTest, SavedShowOpensAgainAndCloseAsksAboutChanges) {
  open(dir.filePath("pic.png"));
  click_picture({100, 50});
  type(w->slot_text(0), QStringLiteral("Hütte"));
  w->model().set_kind(werkstatt::Kind::Tall);
  save_answer = dir.filePath("Alpen");
  QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_EQ(proposals.size(), 1u);
  EXPECT_EQ(proposals[0], dir.filePath("pic"));  // the picture's name, beside it
  EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("Alpen[*] – Tormelin-Werkstatt"));
  EXPECT_FALSE(w->isWindowModified());
  const pack::Listing l = pack::list_package(dir.filePath("Alpen"));
  EXPECT_EQ(l.error, "");
  EXPECT_NE(l.text.find("stub: 21 bytes"), std::string::npos) << l.text;  // the tall viewer

  // Changed, then the close is cancelled: the window stays.
  click_picture({300, 60});
  EXPECT_FALSE(w->close());
  EXPECT_EQ(questions, 1);
  EXPECT_TRUE(w->isVisible());
  // Saved under its name without asking, then opened again.
  QTest::keyClick(w.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(proposals.size(), 1u);
  open(dir.filePath("Alpen"));
  EXPECT_EQ(questions, 1);  // nothing unsaved
  EXPECT_EQ(w->model().kind(), werkstatt::Kind::Tall);
  EXPECT_EQ(w->model().slot(0).text, QStringLiteral("Hütte"));
  EXPECT_TRUE(w->model().slot(1).used);
  EXPECT_EQ(w->view()->marker(0)->text(), QStringLiteral("(1)"));  // as the tall viewer draws it
  EXPECT_EQ(w->slot_text(0)->toPlainText(), QStringLiteral("Hütte"));

  // A save that is refused says so and writes nothing.
  write(dir.filePath("tall"), "a viewer that holds {*pano*} already");
  w->model().place({5, 5});
  EXPECT_FALSE(w->save());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].contains(QStringLiteral("nicht gespeichert")));
  change_answer = QMessageBox::Discard;
  EXPECT_TRUE(w->close());
}

// The show as a web page: saved under a name ending in .html (the show
// itself stays unsaved), shown in the browser from a folder that goes with
// the window, and opened again as a show.
TEST_F(WerkstattWindowTest, WebPageIsSavedShownInTheBrowserAndOpensAgain) {
  const QString temp = dir.filePath("temp");
  ASSERT_TRUE(QDir().mkpath(temp));
  qputenv("TMPDIR", temp.toUtf8());
  open(dir.filePath("pic.png"));
  click_picture({100, 50});
  type(w->slot_text(0), QStringLiteral("</script>Hütte & \"Gipfel\""));
  save_answer = dir.filePath("Alpen");
  ASSERT_TRUE(w->save_page());
  ASSERT_EQ(proposals.size(), 1u);
  EXPECT_EQ(proposals[0], dir.filePath("pic.html"));
  EXPECT_TRUE(errors.empty()) << errors.front().toStdString();
  EXPECT_TRUE(notes.empty());  // a small picture goes in whole
  EXPECT_TRUE(w->isWindowModified());
  EXPECT_TRUE(w->status_text().startsWith(QStringLiteral("Als Webseite gespeichert: ")));
  const std::string page = uitest::file_bytes(dir.filePath("Alpen.html"));
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_EQ(page.find("</script>Hütte"), std::string::npos);

  w->action(QStringLiteral("browserView"))->trigger();
  ASSERT_EQ(browser_pages.size(), 1u);
  EXPECT_TRUE(browser_pages[0].startsWith(temp + QStringLiteral("/tormelin-webseite-")));
  EXPECT_TRUE(browser_pages[0].endsWith(QStringLiteral("/pic.html")));
  EXPECT_EQ(browser_page_bytes, page);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return w->status_text().startsWith(QStringLiteral("Die Webseite ist im Browser geöffnet")); }, 5000));

  // Hilfe names the Werkstatt as one web page, and opens it.
  w->action(QStringLiteral("makerPage"))->trigger();
  ASSERT_EQ(browser_pages.size(), 2u);
  EXPECT_TRUE(browser_pages[1].endsWith(QStringLiteral("/Tormelin-Werkstatt.html"))) << browser_pages[1].toStdString();
  EXPECT_EQ(browser_page_bytes.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_TRUE(QTest::qWaitFor([&] {
    return w->status_text().contains(QStringLiteral("die Werkstatt als Webseite"));
  }, 5000)) << w->status_text().toStdString();

  change_answer = QMessageBox::Discard;
  open(dir.filePath("Alpen.html"));
  EXPECT_EQ(w->model().slot(0).text, QStringLiteral("</script>Hütte & \"Gipfel\""));
  EXPECT_NEAR(w->model().slot(0).x, 100, 2);
  EXPECT_EQ(w->model().kind(), werkstatt::Kind::Wide);
  EXPECT_TRUE(w->close());
  w.reset();
  EXPECT_TRUE(QDir(temp).isEmpty());
}

TEST_F(WerkstattWindowTest, ZoomKeysKindAndStartMode) {
  open(dir.filePath("pic.png"));
  const double fitted = w->view()->zoom();
  w->view()->setFocus();
  QTest::keyClick(w->view(), Qt::Key_Plus);
  QTest::keyClick(w->view(), Qt::Key_Plus);
  EXPECT_NEAR(w->view()->zoom(), fitted * 1.5625, 1e-9);
  EXPECT_GT(w->view()->horizontalScrollBar()->maximum(), 0);
  QTest::keyClick(w->view(), Qt::Key_Minus);
  EXPECT_NEAR(w->view()->zoom(), fitted * 1.25, 1e-9);
  QTest::keyClick(w->view(), Qt::Key_0);
  EXPECT_TRUE(w->view()->fitted());
  EXPECT_DOUBLE_EQ(w->view()->zoom(), fitted);

  // The start mode's words follow the kind.
  const auto texts = [this] {
    QStringList t;
    for (auto* b : w->findChildren<QRadioButton*>())
      t << b->text();
    return t;
  };
  EXPECT_TRUE(texts().contains(QStringLiteral("Kontinuierlich")));
  EXPECT_TRUE(texts().contains(QStringLiteral("Alternierend")));
  w->model().set_kind(werkstatt::Kind::Tall);
  EXPECT_TRUE(texts().contains(QStringLiteral("Oben beginnen")));
  EXPECT_TRUE(texts().contains(QStringLiteral("Unten beginnen")));

  // Not a picture: refused with the reason, the show stays.
  write(dir.filePath("notes.txt"), "hello");
  QSignalSpy spy(w.get(), &WerkstattWindow::loaded);
  change_answer = QMessageBox::Discard;
  w->open_file(dir.filePath("notes.txt"));
  ASSERT_TRUE(spy.wait(5000));
  EXPECT_FALSE(spy.front().front().toBool());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].contains(QStringLiteral("noch eine Show")));
  EXPECT_TRUE(w->model().has_picture());
}

// A JPEG cut short (a broken download) is refused on opening, with the
// reason, whether it is large enough for a first look or not.
TEST_F(WerkstattWindowTest, AnIncompleteJpegIsRefusedOnOpening) {
  open(dir.filePath("pic.png"));
  const std::string small = uitest::image_bytes(600, 200, "JPG");
  const std::string large = uitest::image_bytes(4000, 1000, "JPG");
  write(dir.filePath("small.jpg"), small.substr(0, small.size() * 3 / 4));
  write(dir.filePath("large.jpg"), large.substr(0, large.size() * 3 / 4));
  const struct {
    const char* name;
    const char* title;  // the large one's first look took the open show's place
  } cases[] = {{"small.jpg", "pic"}, {"large.jpg", "Keine Show"}};
  for (const auto& [name, title] : cases) {
    SCOPED_TRACE(name);
    errors.clear();
    QSignalSpy spy(w.get(), &WerkstattWindow::loaded);
    w->open_file(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(spy.wait(10000));
    EXPECT_FALSE(spy.front().front().toBool());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("„%1“ ist unvollständig").arg(QString::fromLatin1(name))))
        << errors[0].toStdString();
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8(title) + QStringLiteral("[*] – Tormelin-Werkstatt"));
  }
}

TEST_F(WerkstattWindowTest, LargeJpegIsWorkedOnFromAFirstLookUntilTheWholePictureReplacesIt) {
  write(dir.filePath("big.jpg"), uitest::image_bytes(4000, 1000, "JPG"));
  hold = true;
  QSignalSpy spy(w.get(), &WerkstattWindow::loaded);
  w->open_file(dir.filePath("big.jpg"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->model().has_picture(); }, 10000));

  // The first look, fitted as the whole picture fits, while that still decodes.
  EXPECT_TRUE(w->loading());
  EXPECT_FALSE(w->model().picture().decoded);
  const double ratio = w->view()->devicePixelRatioF();
  const QSize view = w->view()->viewport()->size() * ratio;  // device pixels
  EXPECT_DOUBLE_EQ(w->view()->zoom(), werkstatt::fit_zoom({4000, 1000}, view));
  const QImage shot = w->view()->viewport()->grab().toImage();
  const auto shown = [&](QPointF p) {
    return shot.pixel((w->view()->to_view(p) * ratio).toPoint());
  };
  const QRgb upper = shown({2000, 100});
  const QRgb lower = shown({2000, 900});
  EXPECT_NEAR(qBlue(upper), 160, 12);
  EXPECT_NEAR(qGreen(lower), 120, 12);
  EXPECT_NEAR(qBlue(lower), 40, 12);

  // A hotspot placed on it is at the whole picture's pixel.
  click_picture({3000, 750});
  const werkstatt::Slot placed = w->model().slot(0);
  ASSERT_TRUE(placed.used);
  EXPECT_NEAR(placed.x, 3000, 1 / w->view()->zoom() + 1);
  EXPECT_NEAR(placed.y, 750, 1 / w->view()->zoom() + 1);
  // It is unsaved work: closing asks.
  w->close();
  EXPECT_EQ(questions, 1);
  EXPECT_TRUE(w->isVisible());

  // Saving now waits for the whole picture, which takes the first look's
  // place; the hotspot stays where it was placed.
  gate.release();
  save_answer = dir.filePath("Gross");
  ASSERT_TRUE(w->save());
  ASSERT_EQ(spy.size(), 1);
  EXPECT_TRUE(spy.front().front().toBool());
  EXPECT_FALSE(w->loading());
  EXPECT_TRUE(w->model().picture().decoded);
  EXPECT_EQ(w->model().picture().image.size(), QSize(4000, 1000));
  EXPECT_DOUBLE_EQ(w->view()->zoom(), werkstatt::fit_zoom({4000, 1000}, view));
  EXPECT_EQ(w->model().slot(0), placed);
  EXPECT_EQ(w->model().undo_stack()->count(), 1);
  const QPointF point = w->view()->to_view({placed.x, placed.y});
  EXPECT_NEAR(w->view()->marker(0)->x(), point.x(), 1);
  EXPECT_NEAR(w->view()->marker(0)->y(), point.y(), 1);
  const pack::Listing l = pack::list_package(save_answer);
  EXPECT_NE(l.text.find("1: left " + std::to_string(int(placed.x)) + ", top " +
                        std::to_string(int(placed.y))),
            std::string::npos)
      << l.text;
  EXPECT_TRUE(errors.empty());
}

TEST_F(WerkstattWindowTest, PreviewRunsTheShowWithoutSavingAndCleansUp) {
  const QString temp = dir.filePath("temp");
  ASSERT_TRUE(QDir().mkpath(temp));
  qputenv("TMPDIR", temp.toUtf8());
  open(dir.filePath("pic.png"));
  click_picture({10, 10});
  QSignalSpy done(w.get(), &WerkstattWindow::previewFinished);
  QTest::keyClick(w.get(), Qt::Key_F5);
  ASSERT_TRUE(done.wait(5000));
  EXPECT_NE(preview_listing.find("1: left "), std::string::npos) << preview_listing;
  EXPECT_TRUE(w->isWindowModified());  // nothing was saved
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(QDir(temp).isEmpty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);  // the viewers and the picture
}

// A desktop's end (SIGTERM, SIGINT, SIGHUP) asks nothing: the unsaved show
// goes to a new file beside it and the show's own file stays as it was
// saved; a sound being listened to and a running preview end, and nothing
// is left in the temporary folder.
TEST_F(WerkstattWindowTest, EndSignalsKeepUnsavedChangesAndLeaveNothingBehind) {
  const QString temp = dir.filePath("temp");
  ASSERT_TRUE(QDir().mkpath(temp));
  qputenv("TMPDIR", temp.toUtf8());
  // No sound server's client files in the folder either: no sound card.
  qputenv("SDL_AUDIODRIVER", "dummy");
  // A tune that plays (one that does not is refused when listened to).
  ASSERT_GT(soundtest::write_midi(dir.filePath("tune.mid"), 2000, 30000), 0);
  const struct Case {
    const char* what;
    int sig;
    bool saved;       // saved as "Alpen" before the last change
    bool changed;     // a change after that
    bool asking;      // the signal comes while "Änderungen speichern?" is open
    const char* kept;  // where the unsaved show goes
  } cases[] = {
      {"new show, listening and previewing (SIGTERM)", SIGTERM, false, true, false,
       "pic.ungespeichert"},
      {"saved show changed (SIGINT)", SIGINT, true, true, false, "Alpen.ungespeichert"},
      {"again: the first name is taken (SIGHUP)", SIGHUP, true, true, false,
       "Alpen.ungespeichert-2"},
      {"while asking about the changes (SIGTERM)", SIGTERM, true, true, true,
       "Alpen.ungespeichert-3"},
      {"nothing unsaved (SIGTERM)", SIGTERM, true, false, false, nullptr},
  };
  rescue_answer = false;  // each case starts from the picture itself
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make_window();
    open(dir.filePath("pic.png"));
    click_picture({100, 50});
    type(w->slot_text(0), QStringLiteral("Hütte"));
    std::string saved;
    if (c.saved) {
      save_answer = dir.filePath("Alpen");
      ASSERT_TRUE(w->save_as());
      saved = pack::list_package(save_answer).text;
    }
    if (c.changed)
      click_picture({300, 60});
    if (!c.saved) {
      sound_answer = dir.filePath("tune.mid");
      button(QStringLiteral("Wählen…"))->click();
      button(QStringLiteral("▶ Anhören"))->click();
      EXPECT_FALSE(QDir(temp).isEmpty());  // the sound listened to
      preview_program = {QStringLiteral("sleep"), QStringLiteral("30")};
      w->preview();
      ASSERT_GT(preview_pid, 0);
    }
    const int asked = questions;
    if (c.asking) {
      while_asking = [&] {
        std::raise(c.sig);
        QTest::qWait(50);
      };
      change_answer = QMessageBox::Cancel;  // as a box closed without an answer
      w->close();
      while_asking = nullptr;
    } else {
      std::raise(c.sig);
      QTest::qWait(50);
    }
    EXPECT_EQ(questions, asked + (c.asking ? 1 : 0));
    EXPECT_FALSE(w->isVisible());
    if (c.kept) {
      const werkstatt::Loaded back = werkstatt::read_file(dir.filePath(QString::fromLatin1(c.kept)));
      EXPECT_EQ(back.error, QString());
      EXPECT_EQ(back.spots[0].text, QStringLiteral("Hütte"));
      EXPECT_TRUE(back.spots[1].used);
    }
    if (c.saved) {
      EXPECT_EQ(pack::list_package(dir.filePath("Alpen")).text, saved);
    }
    if (!c.saved) {
      preview_program = {QStringLiteral("/bin/true")};
      errno = 0;
      EXPECT_NE(::kill(static_cast<pid_t>(preview_pid), 0), 0);  // ended and gone
      EXPECT_EQ(errno, ESRCH);
    }
    EXPECT_TRUE(QDir(temp).isEmpty()) << QDir(temp).entryList().join(u' ').toStdString();
  }
  // Nothing but the kept files was written.
  EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.ungespeichert*")}, QDir::Files).size(), 4);
}

// Changes rescued at an end (SIGTERM) are offered when their show or
// picture is opened again: taken, they open as that show's unsaved changes,
// and once saved their file goes; declined, the file opens as it is.
TEST_F(WerkstattWindowTest, RescuedChangesAreOfferedWhenTheirShowOrPictureOpensAgain) {
  const struct Case {
    const char* what;
    bool saved_before;  // the show was saved as "Alpen" before the end
    bool take;          // the rescued changes are opened
    const char* open;   // what is opened again
    const char* title;  // the title afterwards
  } cases[] = {
      {"a new show, declined", false, false, "pic.png", "pic[*]"},
      {"a new show, taken", false, true, "pic.png", "pic[*]"},
      {"a saved show, taken", true, true, "Alpen", "Alpen[*]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const QString& f : QDir(dir.path()).entryList({QStringLiteral("*.ungespeichert*"), QStringLiteral("Alpen")}))
      QFile::remove(dir.filePath(f));
    make_window();
    open(dir.filePath("pic.png"));
    if (c.saved_before) {
      save_answer = dir.filePath("Alpen");
      ASSERT_TRUE(w->save_as());
    }
    QTest::qWait(20);  // the rescued file is the newer one
    click_picture({100, 50});
    type(w->slot_text(0), QStringLiteral("Hütte"));
    std::raise(SIGTERM);
    QTest::qWait(50);
    const QString rescued = dir.filePath(c.saved_before ? "Alpen.ungespeichert" : "pic.ungespeichert");
    ASSERT_TRUE(QFileInfo::exists(rescued));

    make_window();
    rescue_questions.clear();
    rescue_answer = c.take;
    open(dir.filePath(QString::fromLatin1(c.open)));
    ASSERT_EQ(rescue_questions.size(), 1u);
    EXPECT_TRUE(rescue_questions[0].startsWith(QStringLiteral("Von „%1“ gibt es ungespeicherte Änderungen")
                                                   .arg(QString::fromLatin1(c.open))))
        << rescue_questions[0].toStdString();
    EXPECT_TRUE(rescue_questions[0].contains(QFileInfo(rescued).fileName()));
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.title) + QStringLiteral(" – Tormelin-Werkstatt"));
    EXPECT_EQ(w->isWindowModified(), c.take);  // unsaved changes
    EXPECT_EQ(w->model().slot(0).text, c.take ? QStringLiteral("Hütte") : QString());
    if (!c.take) {
      EXPECT_TRUE(QFileInfo::exists(rescued));
      continue;
    }
    // Saved where the show belongs; the rescued file goes.
    proposals.clear();
    save_answer = dir.filePath("Neu");
    ASSERT_TRUE(w->save());
    const QString show = dir.filePath(c.saved_before ? "Alpen" : "Neu");
    EXPECT_EQ(proposals.size(), c.saved_before ? 0u : 1u);
    EXPECT_EQ(werkstatt::read_file(show).spots[0].text, QStringLiteral("Hütte"));
    EXPECT_FALSE(QFileInfo::exists(rescued));
    // Opened again: nothing to offer.
    rescue_questions.clear();
    open(dir.filePath(QString::fromLatin1(c.open)));
    EXPECT_TRUE(rescue_questions.empty());
  }
}

// A file dropped on the window opens as Ctrl+O opens it: a picture starts a
// new show, a show opens with its hotspots; anything else is refused with
// the reason and the open show stays. Several files or a remote one are
// not taken at all.
TEST_F(WerkstattWindowTest, ADroppedPictureOrShowOpensAnythingElseIsRefused) {
  open(dir.filePath("pic.png"));
  click_picture({100, 50});
  type(w->slot_text(0), QStringLiteral("Gipfel"));
  save_answer = dir.filePath("Alpen");
  ASSERT_TRUE(w->save_as());
  write(dir.filePath("notes.txt"), "hello");
  write(dir.filePath("other.bmp"), uitest::image_bytes(300, 600, "BMP"));

  const struct Case {
    const char* what;
    QList<QUrl> urls;
    bool taken;         // the drag is accepted
    bool opens;         // and what it brings opens
    const char* title;  // the title after it
  } cases[] = {
      {"a picture", {QUrl::fromLocalFile(dir.filePath("other.bmp"))}, true, true, "other"},
      {"a show", {QUrl::fromLocalFile(dir.filePath("Alpen"))}, true, true, "Alpen"},
      {"no picture", {QUrl::fromLocalFile(dir.filePath("notes.txt"))}, true, false, "Alpen"},
      {"two files",
       {QUrl::fromLocalFile(dir.filePath("pic.png")), QUrl::fromLocalFile(dir.filePath("other.bmp"))},
       false, false, "Alpen"},
      {"a remote file", {QUrl(QStringLiteral("https://example.org/pic.png"))}, false, false, "Alpen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    QMimeData data;
    data.setUrls(c.urls);
    // Over the picture, which leaves the drop to the window.
    QWidget* target = w->view()->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_EQ(enter.isAccepted(), c.taken);
    if (c.taken) {
      QSignalSpy spy(w.get(), &WerkstattWindow::loaded);
      QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &drop);
      ASSERT_TRUE(spy.wait(10000));
      EXPECT_EQ(spy.front().front().toBool(), c.opens);
    }
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8(c.title) + QStringLiteral("[*] – Tormelin-Werkstatt"));
    EXPECT_TRUE(w->model().has_picture());
    if (c.taken && !c.opens) {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_TRUE(errors[0].contains(QStringLiteral("notes.txt")) &&
                  errors[0].contains(QStringLiteral("noch eine Show")))
          << errors[0].toStdString();
    }
  }
  // The show opened by the drop came with its hotspot and its kind.
  EXPECT_EQ(w->model().slot(0).text, QStringLiteral("Gipfel"));
  EXPECT_EQ(w->model().kind(), werkstatt::Kind::Wide);
}

// The sound: what a viewer can play (MIDI, MP3) is taken and shown, other
// files are refused with the reason and the sound chosen before stays;
// "Entfernen" takes it out, undo brings it back.
TEST_F(WerkstattWindowTest, SoundChoiceTakesMidiAndMp3RefusesTheRestAndRemoves) {
  open(dir.filePath("pic.png"));
  write(dir.filePath("tune.mid"), packtest::midi_bytes());
  const std::string mp3 = packtest::mp3_bytes();
  ASSERT_FALSE(mp3.empty()) << "lame (scripts/deps) makes the MP3";
  write(dir.filePath("tone.mp3"), mp3);
  write(dir.filePath("tune.wav"), packtest::pcm_wav());
  const auto label = [this](const QString& start) {
    for (auto* l : w->findChildren<QLabel*>())
      if (l->text().startsWith(start))
        return true;
    return false;
  };
  EXPECT_TRUE(label(QStringLiteral("kein Klang")));
  EXPECT_FALSE(button(QStringLiteral("Entfernen"))->isEnabled());

  const struct Case {
    const char* file;
    const char* shown;  // the sound shown afterwards
  } cases[] = {
      {"tune.mid", "tune.mid (MIDI"},
      {"tone.mp3", "tone.mp3 (MP3"},
      {"tune.wav", "tone.mp3 (MP3"},  // refused: the MP3 stays
      {"pic.png", "tone.mp3 (MP3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    errors.clear();
    sound_answer = dir.filePath(QString::fromLatin1(c.file));
    button(QStringLiteral("Wählen…"))->click();
    EXPECT_TRUE(label(QString::fromUtf8(c.shown)));
    const bool refused = !QString::fromUtf8(c.shown).startsWith(QString::fromLatin1(c.file));
    ASSERT_EQ(errors.size(), refused ? 1u : 0u);
    if (refused) {
      EXPECT_TRUE(errors[0].contains(QString::fromLatin1(c.file)) &&
                  errors[0].contains(QStringLiteral("die Viewer spielen MIDI-Dateien")))
          << errors[0].toStdString();
      EXPECT_EQ(w->status_text(), errors[0]);
    }
  }
  EXPECT_TRUE(button(QStringLiteral("▶ Anhören"))->isEnabled());
  button(QStringLiteral("Entfernen"))->click();
  EXPECT_FALSE(w->model().sound());
  EXPECT_TRUE(label(QStringLiteral("kein Klang")));
  EXPECT_FALSE(button(QStringLiteral("▶ Anhören"))->isEnabled());
  QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_TRUE(label(QStringLiteral("tone.mp3 (MP3")));
}

// Listening keeps the sound output open only while it plays: after
// "Stopp", or the tune's own end, nothing more is written to it.
TEST_F(WerkstattWindowTest, TheSoundOutputClosesWhenListeningStops) {
  soundtest::DiskOutput::use(dir.path());
  ASSERT_GT(soundtest::write_midi(dir.filePath("tune.mid"), 400, 600), 0);
  open(dir.filePath("pic.png"));
  sound_answer = dir.filePath("tune.mid");
  button(QStringLiteral("Wählen…"))->click();
  const auto written = [] { return QFileInfo(soundtest::DiskOutput::path()).size(); };
  const auto output_runs = [&] {
    const qint64 before = written();
    QTest::qWait(300);
    return written() > before;
  };
  const auto listen_shown = [this] {
    for (auto* b : w->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("▶ Anhören"))
        return true;
    return false;
  };
  button(QStringLiteral("▶ Anhören"))->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return written() > 0; }, 5000));
  EXPECT_TRUE(output_runs());
  button(QStringLiteral("■ Stopp"))->click();
  EXPECT_FALSE(output_runs());

  // Opened again, and closed at the tune's end.
  button(QStringLiteral("▶ Anhören"))->click();
  EXPECT_TRUE(output_runs());
  EXPECT_TRUE(QTest::qWaitFor(listen_shown, 5000));
  EXPECT_FALSE(output_runs());
  qunsetenv("SDL_AUDIODRIVER");
  qunsetenv("SDL_DISKAUDIOFILE");
}

// What was opened and saved is remembered from one start to the next: the
// dialogs open in the last folder worked in, and "Zuletzt geöffnet" lists
// the last eight files, the latest first; one that has gone is taken off
// the list with a note.
TEST_F(WerkstattWindowTest, RemembersTheLastFolderAndTheLastEightFiles) {
  settings_file = dir.filePath("config/tormelin/werkstatt.conf");
  make_window();
  auto* recent = w->findChild<QMenu*>(QStringLiteral("recent"));
  ASSERT_NE(recent, nullptr);
  EXPECT_FALSE(recent->isEnabled());  // nothing yet
  const QString pictures = dir.filePath("Bilder"), shows = dir.filePath("Shows");
  ASSERT_TRUE(QDir().mkpath(pictures) && QDir().mkpath(shows));
  for (int i = 0; i < 10; ++i) {
    write(QDir(pictures).filePath(QStringLiteral("p%1.png").arg(i)), uitest::image_bytes(300, 100));
    open(QDir(pictures).filePath(QStringLiteral("p%1.png").arg(i)));
  }
  click_picture({10, 10});
  save_answer = QDir(shows).filePath("Alpen & Seen");
  ASSERT_TRUE(w->save());

  // A new start.
  change_answer = QMessageBox::Discard;
  make_window();
  recent = w->findChild<QMenu*>(QStringLiteral("recent"));
  EXPECT_TRUE(recent->isEnabled());
  QStringList listed;
  for (QAction* a : recent->actions())
    if (a->objectName().startsWith(QStringLiteral("recent")) && a->objectName() != QStringLiteral("recentClear"))
      listed << a->text();
  QStringList expected{QStringLiteral("&1 Alpen && Seen   (%1)").arg(shows)};
  for (int i = 9; i >= 3; --i)
    expected << QStringLiteral("&%1 p%2.png   (%3)").arg(10 - i + 1).arg(i).arg(pictures);
  EXPECT_EQ(listed, expected);
  w->action(QStringLiteral("open"))->trigger();
  ASSERT_FALSE(dialog_folders.empty());
  EXPECT_EQ(dialog_folders.back(), shows);

  // Chosen from the list: opened.
  QSignalSpy spy(w.get(), &WerkstattWindow::loaded);
  w->findChild<QAction*>(QStringLiteral("recent2"))->trigger();
  ASSERT_TRUE(spy.wait(10000));
  EXPECT_EQ(w->windowTitle(), QStringLiteral("p9[*] – Tormelin-Werkstatt"));
  EXPECT_EQ(w->remembered().recent().front(), QDir(pictures).filePath("p9.png"));

  // A file that has gone: a note, and off the list, also for the next start.
  ASSERT_TRUE(QFile::remove(QDir(pictures).filePath("p8.png")));
  const QString gone = QDir(pictures).filePath("p8.png");
  w->open_recent(gone);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_TRUE(notes[0].startsWith(QStringLiteral("„p8.png“ ist nicht mehr da"))) << notes[0].toStdString();
  EXPECT_FALSE(w->remembered().recent().contains(gone));
  EXPECT_EQ(w->windowTitle(), QStringLiteral("p9[*] – Tormelin-Werkstatt"));
  make_window();
  EXPECT_EQ(w->remembered().recent().size(), 7);
  EXPECT_FALSE(w->remembered().recent().contains(gone));
  EXPECT_EQ(w->remembered().folder(), pictures);
}

// What makers reach for on a marker: the arrow keys move the chosen one by
// a picture pixel (Shift: ten), one undo step per run of keys; its text
// shows when the pointer rests on it; a right click offers "Text
// bearbeiten" and "Entfernen". The undo item names what it takes back.
TEST_F(WerkstattWindowTest, ArrowKeysTooltipsAndTheMarkersMenu) {
  open(dir.filePath("pic.png"));
  EXPECT_EQ(w->action(QStringLiteral("undo"))->text(), QStringLiteral("&Rückgängig"));
  EXPECT_FALSE(w->action(QStringLiteral("undo"))->isEnabled());
  click_picture({100, 50});
  EXPECT_EQ(w->action(QStringLiteral("undo"))->text(), QStringLiteral("&Rückgängig: Hotspot 1 setzen"));
  type(w->slot_text(0), QStringLiteral("<b>Gipfel</b> & Tal"));
  const werkstatt::Slot placed = w->model().slot(0);
  tk::Label* m = w->view()->marker(0);
  // The text as the tool tip, as it stands.
  EXPECT_TRUE(m->toolTip().contains(QStringLiteral("&lt;b&gt;Gipfel&lt;/b&gt; &amp; Tal"))) << m->toolTip().toStdString();

  // A click on the marker chooses it; the keys move it.
  QTest::mouseClick(m, Qt::LeftButton, {}, QPoint(2, 2));
  const auto at = [this] { return QPointF(w->model().slot(0).x, w->model().slot(0).y); };
  for (int i = 0; i < 3; ++i)
    QTest::keyClick(w->view(), Qt::Key_Left);
  QTest::keyClick(w->view(), Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(w->view(), Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(at(), QPointF(placed.x - 3, placed.y + 20));
  EXPECT_EQ(w->action(QStringLiteral("undo"))->text(), QStringLiteral("&Rückgängig: Hotspot 1 verschieben"));
  QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);  // the run at once
  EXPECT_EQ(at(), QPointF(placed.x, placed.y));
  // Two runs, parted by a click: two steps. At the picture's edge it stays.
  QTest::keyClick(w->view(), Qt::Key_Right);
  QTest::mouseClick(m, Qt::LeftButton, {}, QPoint(2, 2));
  QTest::keyClick(w->view(), Qt::Key_Right);
  EXPECT_EQ(at(), QPointF(placed.x + 2, placed.y));
  QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(at(), QPointF(placed.x + 1, placed.y));
  for (int i = 0; i < 30; ++i)
    QTest::keyClick(w->view(), Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(at().y(), 0);

  // The right click's menu.
  const auto menu_action = [this](const char* name) {
    auto* menu = w->findChild<QMenu*>(QStringLiteral("markerMenu"));
    EXPECT_TRUE(menu && menu->isVisible());
    return menu ? menu->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
  };
  click_picture({600, 150});  // another one, chosen
  QTest::mouseClick(m, Qt::RightButton, {}, QPoint(2, 2));
  QAction* edit = menu_action("markerEditText");
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text(), QStringLiteral("Text &bearbeiten"));
  edit->trigger();
  EXPECT_TRUE(w->slot_text(0)->hasFocus());
  EXPECT_EQ(w->view()->marker(0)->frameStyle(), QFrame::Box);  // chosen
  QTest::mouseClick(m, Qt::RightButton, {}, QPoint(2, 2));
  QAction* remove = menu_action("markerRemove");
  ASSERT_NE(remove, nullptr);
  EXPECT_EQ(remove->text(), QStringLiteral("&Entfernen"));
  remove->trigger();
  EXPECT_FALSE(w->model().slot(0).used);
  EXPECT_TRUE(w->model().slot(1).used);
}

// The texts a dialog shows: its labels' and buttons' (mnemonics taken
// out), visible ones only.
QStringList shown_texts(QWidget* dialog) {
  QStringList t;
  for (auto* l : dialog->findChildren<QLabel*>())
    if (l->isVisible() && !l->text().isEmpty())
      t << l->text().remove(u'&');
  for (auto* b : dialog->findChildren<QAbstractButton*>())
    if (b->isVisible() && !b->text().isEmpty())
      t << b->text().remove(u'&');
  return t;
}

// Runs `act` on the next modal dialog that opens (while an event loop
// runs, as a dialog's own).
void on_next_dialog(std::function<void(QWidget*)> act) {
  QWidget* before = QApplication::activeModalWidget();
  auto* poll = new QTimer;
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, [poll, before, act] {
    QWidget* m = QApplication::activeModalWidget();
    if (!m || m == before)
      return;
    poll->stop();
    poll->deleteLater();
    act(m);
  });
  poll->start();
}

// Qt's own dialogs and the names of keys are German: the file dialogs,
// the question before a file is replaced, "Änderungen speichern?" and the
// menus' shortcuts.
TEST_F(WerkstattWindowTest, QtsOwnDialogsAndKeyNamesAreGerman) {
  ASSERT_TRUE(werkstatt::speak_german(*qApp)) << "the German of Qt's own texts (translations/qt_de.ts)";
  const werkstatt::WindowEnv env = werkstatt::desktop_env(*stubs);
  QStringList open_texts, save_texts, replace_texts, changes_texts;
  on_next_dialog([&](QWidget* d) {
    open_texts = shown_texts(d);
    d->close();
  });
  EXPECT_EQ(env.ask_open(true, dir.path()), QString());
  for (const char* german : {"Suchen in:", "Dateiname:", "Dateityp:", "Öffnen", "Abbrechen"})
    EXPECT_TRUE(open_texts.contains(QString::fromUtf8(german))) << german << " in " << open_texts.join(u'|').toStdString();

  // Saving onto a file that is there asks first; "Nein" goes back to the
  // dialog, which is then left.
  QString show_title;
  on_next_dialog([&](QWidget* d) {
    save_texts = shown_texts(d);
    show_title = d->windowTitle();
    on_next_dialog([&, d](QWidget* box) {
      replace_texts = shown_texts(box);
      for (auto* b : box->findChildren<QAbstractButton*>())
        if (b->text().remove(u'&') == QStringLiteral("Nein"))
          b->click();
      QTimer::singleShot(50, d, [d] { d->close(); });
    });
    QTest::keyClick(d, Qt::Key_Return);
  });
  EXPECT_EQ(env.ask_save_path(dir.filePath("pic.png"), werkstatt::Saving::Show), QString());
  EXPECT_EQ(show_title, QStringLiteral("Show speichern"));
  // The page's dialog says what it saves.
  QString page_title;
  QStringList page_filters;
  on_next_dialog([&](QWidget* d) {
    page_title = d->windowTitle();
    if (auto* f = qobject_cast<QFileDialog*>(d))
      page_filters = f->nameFilters();
    d->close();
  });
  EXPECT_EQ(env.ask_save_path(dir.filePath("pic.html"), werkstatt::Saving::Page), QString());
  EXPECT_EQ(page_title, QStringLiteral("Als Webseite speichern"));
  EXPECT_EQ(page_filters, QStringList{QStringLiteral("Webseiten (*.html)")});
  for (const char* german : {"Suchen in:", "Dateiname:", "Speichern", "Abbrechen"})
    EXPECT_TRUE(save_texts.contains(QString::fromUtf8(german))) << german << " in " << save_texts.join(u'|').toStdString();
  const QString replace = replace_texts.join(u'|');
  EXPECT_TRUE(replace.contains(QStringLiteral("existiert bereits")) && replace_texts.contains(QStringLiteral("Ja")) &&
              replace_texts.contains(QStringLiteral("Nein")))
      << replace.toStdString();

  on_next_dialog([&](QWidget* box) {
    changes_texts = shown_texts(box);
    box->close();
  });
  EXPECT_EQ(env.ask_save_changes(), int(QMessageBox::Cancel));
  // Each of its buttons has its key: Alt+V is "Verwerfen".
  on_next_dialog([&](QWidget* box) { QTest::keyClick(box, Qt::Key_V, Qt::AltModifier); });
  EXPECT_EQ(env.ask_save_changes(), int(QMessageBox::Discard));
  on_next_dialog([&](QWidget* box) { QTest::keyClick(box, Qt::Key_S, Qt::AltModifier); });
  EXPECT_EQ(env.ask_save_changes(), int(QMessageBox::Save));
  for (const char* german : {"Änderungen speichern?", "Speichern", "Verwerfen", "Abbrechen"})
    EXPECT_TRUE(changes_texts.contains(QString::fromUtf8(german))) << german << " in " << changes_texts.join(u'|').toStdString();

  // The menus name the keys as the help does.
  const struct {
    const char* action;
    const char* keys;
  } keys[] = {{"new", "Strg+N"}, {"saveAs", "Strg+Umschalt+S"}, {"remove", "Entf"}, {"quit", "Strg+Q"}};
  for (const auto& k : keys)
    EXPECT_EQ(w->action(QString::fromLatin1(k.action))->shortcut().toString(QKeySequence::NativeText),
              QString::fromUtf8(k.keys));

  // So does a hotspot text's right-click menu (its keys after a tab).
  const std::unique_ptr<QMenu> menu(w->slot_text(0)->createStandardContextMenu());
  QStringList items;
  for (const QAction* a : menu->actions())
    items << a->text().remove(u'&').section(u'\t', 0, 0);
  for (const char* german : {"Rückgängig", "Ausschneiden", "Kopieren", "Einfügen", "Löschen", "Alles auswählen"})
    EXPECT_TRUE(items.contains(QString::fromUtf8(german))) << german << " in " << items.join(u'|').toStdString();
}

// "Über Tormelin-Werkstatt" tells the version and Tormelin's licence, and
// what the portable runtime carries (its list) under which licences.
TEST_F(WerkstattWindowTest, TheAboutBoxTellsTheVersionAndTheLicences) {
  const QString runtime = dir.filePath("runtime");
  ASSERT_TRUE(QDir().mkpath(runtime + QStringLiteral("/share")));
  write(runtime + QStringLiteral("/share/licences.txt"), "Qt 6.4.2: LGPL-3 or GPL-2\n");
  const QByteArray before = qgetenv("TORMELIN_RUNTIME");
  qputenv("TORMELIN_RUNTIME", QFile::encodeName(runtime));
  QString text, details;
  on_next_dialog([&](QWidget* d) {
    if (auto* box = qobject_cast<QMessageBox*>(d)) {
      text = box->text();
      details = box->detailedText();
    }
    d->close();
  });
  w->action(QStringLiteral("about"))->trigger();
  if (before.isNull())
    qunsetenv("TORMELIN_RUNTIME");
  else
    qputenv("TORMELIN_RUNTIME", before);
  EXPECT_TRUE(text.startsWith(QStringLiteral("Tormelin-Werkstatt " TORMELIN_VERSION "\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("MIT-Lizenz")));
  EXPECT_TRUE(details.contains(QStringLiteral("MIT License")) &&
              details.contains(QStringLiteral("Permission is hereby granted")))
      << details.toStdString();
  EXPECT_TRUE(details.contains(QStringLiteral("Qt 6.4.2: LGPL-3 or GPL-2")));
}

// F1 shows the help, and it names every key with the action it really
// starts.
TEST_F(WerkstattWindowTest, F1ShowsAHelpListingTheKeys) {
  QString help;
  QTimer::singleShot(0, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      help = box->text();
      box->accept();
    }
  });
  QTest::keyClick(w.get(), Qt::Key_F1);
  ASSERT_FALSE(help.isEmpty()) << "no help box";
  const struct Case {
    const char* text;  // the help's cell that names it
    const char* action;
    QKeySequence key;
  } keys[] = {
      {"Strg+N", "new", QKeySequence(Qt::CTRL | Qt::Key_N)},
      {"Strg+O", "open", QKeySequence(Qt::CTRL | Qt::Key_O)},
      {"Strg+S", "save", QKeySequence(Qt::CTRL | Qt::Key_S)},
      {"Strg+Umschalt+S", "saveAs", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
      {"Strg+P, F5", "preview", QKeySequence(Qt::CTRL | Qt::Key_P)},
      {"Strg+P, F5", "preview", QKeySequence(Qt::Key_F5)},
      {"Strg+Z", "undo", QKeySequence(Qt::CTRL | Qt::Key_Z)},
      {"Strg+Umschalt+Z, Strg+Y", "redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
      {"Strg+Umschalt+Z, Strg+Y", "redo", QKeySequence(Qt::CTRL | Qt::Key_Y)},
      {"Entf", "remove", QKeySequence(Qt::Key_Delete)},
      {"+ / − / 0", "zoomIn", QKeySequence(Qt::Key_Plus)},
      {"+ / − / 0", "zoomOut", QKeySequence(Qt::Key_Minus)},
      {"+ / − / 0", "fit", QKeySequence(Qt::Key_0)},
      {"1", "actualSize", QKeySequence(Qt::Key_1)},
      {"F1", "help", QKeySequence(Qt::Key_F1)},
      {"Strg+Q", "quit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
  };
  for (const Case& k : keys) {
    SCOPED_TRACE(k.text);
    EXPECT_TRUE(help.contains(QStringLiteral(">%1</td>").arg(QString::fromUtf8(k.text).toHtmlEscaped())))
        << help.toStdString();
    QAction* a = w->action(QString::fromLatin1(k.action));
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->shortcuts().contains(k.key));
  }
}

// The about box names the licence; the portable program's also lists what
// its runtime carries (the runtime's share/licences.txt), the development
// program's says it runs on the system's libraries and lists nothing carried.
TEST_F(WerkstattWindowTest, AboutNamesTheLicenceAndWhatTheRuntimeCarries) {
  ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/rt/share")));
  packtest::write_file((dir.path() + QStringLiteral("/rt/share/licences.txt")).toStdString(),
                      "  qt6-base 6.4.2+dfsg-10: LGPL-3 or GPL-2\n");
  struct Seen {
    QString text, informative, detailed;
  };
  const auto about = [&] {
    Seen seen;
    QTimer::singleShot(0, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        seen = {box->text(), box->informativeText(), box->detailedText()};
        box->accept();
      }
    });
    w->action(QStringLiteral("about"))->trigger();
    return seen;
  };
  const QByteArray was = qgetenv("TORMELIN_RUNTIME");
  qunsetenv("TORMELIN_RUNTIME");
  const Seen dev = about();
  qputenv("TORMELIN_RUNTIME", QFile::encodeName(dir.path() + QStringLiteral("/rt")));
  const Seen portable = about();
  if (was.isNull())
    qunsetenv("TORMELIN_RUNTIME");
  else
    qputenv("TORMELIN_RUNTIME", was);

  EXPECT_TRUE(dev.text.contains(QStringLiteral("MIT-Lizenz"))) << dev.text.toStdString();
  EXPECT_TRUE(dev.informative.contains(QStringLiteral("Bibliotheken des Systems")));
  EXPECT_FALSE(dev.detailed.contains(QStringLiteral("Mitgebracht")));
  EXPECT_TRUE(portable.text.contains(QStringLiteral("MIT-Lizenz")));
  EXPECT_TRUE(portable.detailed.contains(QStringLiteral("qt6-base 6.4.2+dfsg-10: LGPL-3 or GPL-2")))
      << portable.detailed.toStdString();
}

}  // namespace

// A page's long work runs beside the window: the window's events go on,
// its progress shows after half a second beside "Abbrechen", and a cancel
// leaves nothing behind. A tune once made is kept while the sound is the
// same: a second save and the browser's page do not make it again. An end
// signal during the work ends it and rescues the changes as ever.
TEST_F(WerkstattWindowTest, APageIsMadeBesideTheWindowCancelledAndItsTuneKept) {
  const QString temp = dir.filePath("temp");
  ASSERT_TRUE(QDir().mkpath(temp));
  qputenv("TMPDIR", temp.toUtf8());
  ASSERT_GT(soundtest::write_midi(dir.filePath("long.mid"), 4000, 20 * 60 * 1000), 0);
  ASSERT_GT(soundtest::write_midi(dir.filePath("short.mid"), 2000, 5000), 0);
  const QStringList before = QDir(dir.path()).entryList(QDir::Files);
  open(dir.filePath("pic.png"));
  click_picture({100, 50});
  type(w->slot_text(0), QStringLiteral("Hütte"));
  sound_answer = dir.filePath("long.mid");
  button(QStringLiteral("Wählen…"))->click();
  const auto shown = [this](const QString& start) {
    for (auto* l : w->findChildren<QLabel*>())
      if (l->text().startsWith(start))
        return true;
    return false;
  };
  EXPECT_TRUE(shown(QStringLiteral("long.mid (MIDI, 20:00 min, ")));

  auto* bar = w->findChild<QProgressBar*>(QStringLiteral("workProgress"));
  auto* cancel = w->findChild<QPushButton*>(QStringLiteral("workCancel"));
  ASSERT_TRUE(bar && cancel);
  save_answer = dir.filePath("Alpen");
  bool answered = false, progress_shown = false, hidden_at_first = false;
  QTimer::singleShot(100, w.get(), [&] { hidden_at_first = w->busy() && !bar->isVisible(); });
  QTimer::singleShot(werkstatt::BackgroundWork::kShowAfterMs + 400, w.get(), [&] {
    answered = w->busy() && !w->action(QStringLiteral("savePage"))->isEnabled() &&
               w->action(QStringLiteral("help"))->isEnabled();
    progress_shown = bar->isVisible() && cancel->isVisible() && bar->maximum() == 1000;
    cancel->click();
  });
  EXPECT_FALSE(w->save_page());
  EXPECT_TRUE(hidden_at_first);
  EXPECT_TRUE(answered);
  EXPECT_TRUE(progress_shown);
  EXPECT_FALSE(w->busy() || bar->isVisible() || cancel->isVisible());
  EXPECT_TRUE(w->action(QStringLiteral("savePage"))->isEnabled());
  EXPECT_EQ(w->tunes_made(), 0);
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(w->status_text().startsWith(QStringLiteral("Abgebrochen"))) << w->status_text().toStdString();
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
  EXPECT_TRUE(QDir(temp).isEmpty());

  sound_answer = dir.filePath("short.mid");
  button(QStringLiteral("Wählen…"))->click();
  ASSERT_TRUE(w->save_page());
  EXPECT_EQ(w->tunes_made(), 1);
  EXPECT_TRUE(w->status_text().contains(QStringLiteral("Melodie: MIDI 0:05 min, als MP3 ")))
      << w->status_text().toStdString();
  ASSERT_TRUE(w->save_page());
  w->action(QStringLiteral("browserView"))->trigger();
  EXPECT_EQ(w->tunes_made(), 1);
  EXPECT_EQ(browser_page_bytes, uitest::file_bytes(dir.filePath("Alpen.html")));
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return w->status_text().startsWith(QStringLiteral("Die Webseite ist im Browser geöffnet – ")); },
      5000))
      << w->status_text().toStdString();

  // SIGTERM while the long tune is made: nothing of the page, the changes
  // rescued beside the picture.
  QFile::remove(dir.filePath("Alpen.html"));
  sound_answer = dir.filePath("long.mid");
  button(QStringLiteral("Wählen…"))->click();
  QTimer::singleShot(200, w.get(), [] { std::raise(SIGTERM); });
  EXPECT_FALSE(w->save_page());
  QTest::qWait(50);
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("Alpen.html")));
  const werkstatt::Loaded back = werkstatt::read_file(dir.filePath("pic.ungespeichert"));
  EXPECT_EQ(back.error, QString());
  EXPECT_EQ(back.spots[0].text, QStringLiteral("Hütte"));
  w.reset();
  EXPECT_TRUE(QDir(temp).isEmpty());
}

// Every failure is said in the window, in German, and none reads as done.
TEST_F(WerkstattWindowTest, FailuresAreSaidWithTheirReason) {
  open(dir.filePath("pic.png"));
  write(dir.filePath("tune.mid"), packtest::midi_bytes());
  const struct Case {
    const char* what;
    std::function<void()> run;
    const char* says;
  } cases[] = {
      {"a browser that refuses",
       [this] {
         browser_program = {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo kaputt >&2; exit 3")};
         w->browser_view();
       },
       "Der Browser konnte nicht gestartet werden: „sh“ endete mit dem Status 3 (kaputt)"},
      {"no browser at all",
       [this] {
         browser_program = {dir.filePath("kein-browser")};
         w->browser_view();
       },
       "Der Browser konnte nicht gestartet werden: „"},
      {"a preview that does not start",
       [this] {
         preview_program = {dir.filePath("keine-vorschau")};
         w->preview();
       },
       "Die Vorschau konnte nicht gestartet werden: "},
      {"no sound device for listening",
       [this] {
         sound_answer = dir.filePath("tune.mid");
         button(QStringLiteral("Wählen…"))->click();
         qputenv("SDL_AUDIODRIVER", "kein-solcher-treiber");
         button(QStringLiteral("▶ Anhören"))->click();
         qunsetenv("SDL_AUDIODRIVER");
         EXPECT_TRUE(button(QStringLiteral("▶ Anhören")));  // not "■ Stopp"
       },
       "Der Klang kann nicht abgespielt werden: es gibt kein Audiogerät"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    c.run();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.empty(); }, 5000));
    EXPECT_TRUE(errors[0].startsWith(QString::fromUtf8(c.says))) << errors[0].toStdString();
    EXPECT_EQ(w->status_text(), errors[0]);
  }
}

// The part of the picture that the screens a show is made for show at the
// start is outlined, and a hotspot outside it gets a line that says so.
TEST_F(WerkstattWindowTest, TheScreensStartViewIsOutlinedAndHotspotsOutsideItAreSaid) {
  write(dir.filePath("high.png"), uitest::image_bytes(3000, 1400));
  open(dir.filePath("high.png"));
  // The wide viewer shows the middle band: 768 - 60 - 41 and 1080 - 60 - 41 rows.
  const std::vector<werkstatt::PictureView::Outline>& lines = w->view()->outlines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].part, QRect(0, 366, 3000, 667));
  EXPECT_EQ(lines[0].name, QStringLiteral("1366 × 768"));
  EXPECT_EQ(lines[1].part, QRect(0, 210, 3000, 979));
  const struct {
    double y;
    const char* says;  // empty: no line
  } cases[] = {{700, ""}, {300, "ein Bildschirm von 1366 × 768"}, {50, "Bildschirme von 1366 × 768 und 1920 × 1080"}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].y);
    click_picture({100, cases[i].y});
    auto* line = w->findChild<QLabel*>(QStringLiteral("view%1").arg(i + 1));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->isVisible(), *cases[i].says != 0);
    EXPECT_TRUE(line->text().contains(QString::fromUtf8(cases[i].says))) << line->text().toStdString();
  }
  // A tall show shows the picture's whole height and the middle of its width.
  w->model().set_kind(werkstatt::Kind::Tall);
  EXPECT_EQ(w->view()->outlines()[0].part, QRect(842, 0, 1316, 1400));
  EXPECT_TRUE(w->findChild<QLabel*>(QStringLiteral("view1"))->isVisible());
}

// A hotspot's text box grows with its text, then scrolls; a show opened
// again shows its texts from their beginning. The window opens at about
// 80 % of a large screen and within a small one.
TEST_F(WerkstattWindowTest, TextBoxesGrowAndStartAtTheBeginningTheWindowFitsTheScreen) {
  open(dir.filePath("pic.png"));
  click_picture({100, 50});
  QPlainTextEdit* text = w->slot_text(0);
  const int small = text->height();
  w->model().set_text(0, QString::fromStdString(uitest::long_text(438)));
  QApplication::processEvents();
  EXPECT_GT(text->height(), small);
  EXPECT_EQ(text->verticalScrollBar()->maximum(), 0);  // all of it in view
  w->model().set_text(0, QString::fromStdString(uitest::long_text(3000)));
  QApplication::processEvents();
  const int most = text->height();
  EXPECT_GT(text->verticalScrollBar()->maximum(), 0);  // it scrolls
  save_answer = dir.filePath("Alpen");
  ASSERT_TRUE(w->save_as());
  open(dir.filePath("Alpen"));
  QApplication::processEvents();
  EXPECT_EQ(w->slot_text(0)->height(), most);
  EXPECT_EQ(w->slot_text(0)->verticalScrollBar()->value(), 0);
  EXPECT_EQ(w->slot_text(0)->textCursor().position(), 0);

  const struct {
    QSize available, at_most, at_least;
  } screens[] = {
      {{1920, 1040}, {1920, 1000}, {1500, 820}},
      {{1366, 740}, {1366, 700}, {1100, 600}},
      {{1024, 700}, {1024, 660}, {900, 600}},
  };
  for (const auto& s : screens) {
    const QSize size = WerkstattWindow::start_size(s.available);
    EXPECT_TRUE(size.width() <= s.at_most.width() && size.height() <= s.at_most.height() &&
                size.width() >= s.at_least.width() && size.height() >= s.at_least.height())
        << s.available.width() << ": " << size.width() << " x " << size.height();
  }
}

// A page over 20 MB is said before it is saved, with its size and why;
// declined, nothing is written.
TEST_F(WerkstattWindowTest, APageOverTwentyMegabytesIsSaidBeforeItIsSaved) {
  QImage noise(3600, 3000, QImage::Format_RGB32);
  std::uint32_t x = 12345;
  for (int y = 0; y < noise.height(); ++y) {
    auto* line = reinterpret_cast<std::uint32_t*>(noise.scanLine(y));
    for (int i = 0; i < noise.width(); ++i)
      line[i] = (x = x * 1103515245u + 12345u) >> 8 | 0xFF000000u;
  }
  ASSERT_TRUE(noise.save(dir.filePath("noise.jpg"), "JPEG", 98));
  open(dir.filePath("noise.jpg"));
  save_answer = dir.filePath("Gross");
  EXPECT_FALSE(w->save_page()) << w->status_text().toStdString();
  ASSERT_EQ(go_on_questions.size(), 1u);
  EXPECT_TRUE(go_on_questions[0].startsWith(QStringLiteral("Die Webseite wird ")) &&
              go_on_questions[0].contains(QStringLiteral(" MB groß, weil das Bild")))
      << go_on_questions[0].toStdString();
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("Gross.html")));
  EXPECT_TRUE(w->status_text().startsWith(QStringLiteral("Nicht gespeichert"))) << w->status_text().toStdString();
  go_on_answer = true;
  ASSERT_TRUE(w->save_page());
  EXPECT_GT(QFileInfo(dir.filePath("Gross.html")).size(), 20 << 20);
  EXPECT_TRUE(errors.empty());
}
