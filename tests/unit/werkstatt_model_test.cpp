// The Werkstatt's document without a window: slots and undo, the checks it
// shares with the packer, writing a show and reading it back.
#include "pack_build.h"
#include "pack_fixtures.h"
#include "pack_list.h"
#include "show_model.h"
#include "remembered.h"
#include "said.h"
#include "stubs.h"
#include "tormelin_version.h"
#include "view_math.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

using werkstatt::Kind;
using werkstatt::Loaded;
using werkstatt::ShowModel;

std::string wide_stub() { return "wide viewer " + packtest::fake_stub(); }
std::string tall_stub() { return "tall viewer, a little longer " + packtest::fake_stub(); }

class WerkstattModel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    packtest::write_file(path("wide"), wide_stub());
    packtest::write_file(path("tall"), tall_stub());
  }
  std::string path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
  QString qpath(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

  // A new show on a `w` x `h` PNG.
  void open_picture(int w = 400, int h = 100) {
    packtest::write_file(path("pic.png"), packtest::picture_bytes("png", w, h));
    Loaded l = werkstatt::read_file(qpath("pic.png"));
    ASSERT_TRUE(l.error.isEmpty()) << l.error.toStdString();
    model.load(std::move(l));
  }

  QTemporaryDir dir;
  ShowModel model;
  werkstatt::FileStubs stubs{dir.filePath("wide"), dir.filePath("tall")};
};

TEST_F(WerkstattModel, PlacingMovingRemovingAndTypingUndoAndRedo) {
  open_picture();
  EXPECT_FALSE(model.modified());
  EXPECT_EQ(model.place({10.7, 20.2}), 0);
  EXPECT_EQ(model.place({30, 40}), 1);
  EXPECT_EQ(model.place({50, 60}), 2);
  EXPECT_TRUE(model.modified());
  EXPECT_EQ(model.slot(0).x, 10);  // the pixel under the point
  EXPECT_EQ(model.slot(0).y, 20);

  // Typing into one slot is one step.
  for (const char* t : {"G", "Gi", "Gipfel"})
    EXPECT_TRUE(model.set_text(1, QString::fromLatin1(t)).isEmpty());
  model.move(2, {70, 80});
  model.remove(0);
  EXPECT_EQ(model.next_free(), 0);
  EXPECT_EQ(model.place({5, 6}), 0);  // the freed slot comes first

  QUndoStack* u = model.undo_stack();
  u->undo();  // the new place
  EXPECT_FALSE(model.slot(0).used);
  u->undo();  // the removal
  EXPECT_EQ(model.slot(0).x, 10);
  u->undo();  // the move
  EXPECT_EQ(model.slot(2).x, 50);
  u->undo();  // all of the typing at once
  EXPECT_EQ(model.slot(1).text, QString());
  EXPECT_TRUE(model.slot(1).used);
  u->redo();
  EXPECT_EQ(model.slot(1).text, QStringLiteral("Gipfel"));
  while (u->canUndo())
    u->undo();
  EXPECT_FALSE(model.modified());
  EXPECT_EQ(model.next_free(), 0);
}

TEST_F(WerkstattModel, TenSlotsAtMostAndPointsStayInsideThePicture) {
  open_picture(400, 100);
  for (int i = 0; i < werkstatt::kSlots; ++i)
    EXPECT_EQ(model.place({-5.0 + i, 1e9}), i);
  EXPECT_EQ(model.place({1, 1}), -1);
  EXPECT_EQ(model.slot(0).x, 0);
  EXPECT_EQ(model.slot(0).y, 99);
  model.move(3, {400.5, std::nan("")});
  EXPECT_EQ(model.slot(3).x, 399);
  EXPECT_EQ(model.slot(3).y, 0);
}

TEST_F(WerkstattModel, TextTheViewersShowIsTakenTextThePackageCannotCarryIsRefused) {
  open_picture();
  model.place({1, 1});
  const QString good = QStringLiteral("Zugspitze 2962 m\nÄußerst schön – Grüße");
  EXPECT_TRUE(model.set_text(0, good).isEmpty());
  struct Case {
    const char* name;
    QString text;
  } cases[] = {{"record separator", QStringLiteral("a|b")},
               {"field separator", QStringLiteral("Nr. #5")},
               {"package marker", QString::fromStdString("x" + payload::marker_sound())}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(model.set_text(0, c.text).isEmpty());
    EXPECT_EQ(model.slot(0).text, good);
    // The packer refuses the same characters with its own words.
    const pack::HotspotText t = pack::hotspot_text_from_entries({"1,1," + c.text.toStdString()});
    if (c.text.contains(u'|') || c.text.contains(u'#')) {
      EXPECT_FALSE(t.error.empty());
    }
  }
}

TEST_F(WerkstattModel, AShowWrittenIsReadBackWithEverythingItHolds) {
  open_picture(120, 300);
  EXPECT_EQ(model.kind(), Kind::Tall);  // taller than wide
  model.place({10, 20});
  model.place({99, 250});
  model.set_text(0, QStringLiteral("Hütte\nauf 2000 m"));
  model.set_start_mode('A');
  packtest::write_file(path("tune.mid"), packtest::midi_bytes());
  QString error;
  model.set_sound(werkstatt::read_sound_file(qpath("tune.mid"), error));
  ASSERT_TRUE(error.isEmpty());

  const werkstatt::StubRead stub = stubs.read(model.kind());
  ASSERT_TRUE(stub.error.isEmpty());
  ASSERT_EQ(model.save(qpath("Alpen"), stub.bytes), QString());
  EXPECT_FALSE(model.modified());
  EXPECT_TRUE(std::filesystem::status(path("Alpen")).permissions() >= std::filesystem::perms::owner_exec);

  // The packer's listing sees what was placed.
  const pack::Listing listing = pack::list_package(qpath("Alpen"));
  EXPECT_EQ(listing.error, "");
  EXPECT_NE(listing.text.find("1: left 10, top 20, text \"H\xC3\xBCtte\\x0Aauf 2000 m\""), std::string::npos)
      << listing.text;
  EXPECT_NE(listing.text.find("2: left 99, top 250, text \"\""), std::string::npos);
  EXPECT_NE(listing.text.find("sound: MIDI"), std::string::npos);
  EXPECT_NE(listing.text.find("start mode: A"), std::string::npos);

  const Loaded back = werkstatt::read_file(qpath("Alpen"), [&](std::string_view s) { return stubs.kind_of(s); });
  ASSERT_EQ(back.error, QString());
  EXPECT_TRUE(back.is_show);
  EXPECT_EQ(back.kind, Kind::Tall);
  EXPECT_EQ(back.picture.info.size, QSize(120, 300));
  EXPECT_EQ(back.spots[0], model.slot(0));
  EXPECT_EQ(back.spots[1], model.slot(1));
  EXPECT_FALSE(back.spots[2].used);
  ASSERT_TRUE(back.sound);
  EXPECT_EQ(*back.sound->bytes, packtest::midi_bytes());
  EXPECT_EQ(back.start_mode, 'A');
}

// A marker placed without text keeps its place through save and open, at
// 0,0 too, where a free slot's record has the same position and text; the
// viewers count it as no hotspot.
TEST_F(WerkstattModel, AMarkerWithoutTextKeepsItsPlaceAt00Too) {
  open_picture();
  model.place({0, 0});
  model.place({5, 7});
  model.place({0, 0});
  model.set_text(2, QStringLiteral("Ecke"));
  EXPECT_EQ(model.textless(), QList<int>({0, 1}));
  const std::string text = model.hotspot_text();
  EXPECT_EQ(text.substr(0, text.find("|5#")), "1#0#0##|2#5#7##|3#0#0#Ecke|4#0#0#");
  const auto parse = payload::parse_hotspots(text);
  ASSERT_TRUE(parse);
  EXPECT_EQ(parse->hot_count, 1);

  const werkstatt::StubRead stub = stubs.read(model.kind());
  ASSERT_EQ(model.save(qpath("Leer"), stub.bytes), QString());
  const Loaded back = werkstatt::read_file(qpath("Leer"));
  ASSERT_EQ(back.error, QString());
  for (int i = 0; i < werkstatt::kSlots; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back.spots[static_cast<size_t>(i)], model.slot(i));
  }
  EXPECT_TRUE(back.spots[0].used);
  EXPECT_FALSE(back.spots[3].used);
}

TEST_F(WerkstattModel, AShowOfThePackerIsReadAndWithoutHotspotsNoneAreWritten) {
  packtest::write_file(path("pic.jpg"), packtest::picture_bytes("jpeg", 64, 32));
  pack::PackOptions o;
  o.stub = qpath("wide");
  o.picture = qpath("pic.jpg");
  o.hotspot_entries = {"10.5,3,Gipfel", "0,0,Ecke"};
  o.output = qpath("packed");
  ASSERT_EQ(pack::make_package(o).error, "");
  Loaded l = werkstatt::read_file(qpath("packed"), [&](std::string_view s) { return stubs.kind_of(s); });
  ASSERT_EQ(l.error, QString());
  EXPECT_EQ(l.kind, Kind::Wide);
  EXPECT_EQ(l.spots[0].x, 10.5f);
  EXPECT_TRUE(l.spots[1].used);  // a text at 0,0 is a hotspot
  EXPECT_FALSE(l.spots[2].used);
  model.load(std::move(l));
  EXPECT_NE(model.hotspot_text().find("1#10.5#3#Gipfel|2#0#0#Ecke|3#0#0#|"), std::string::npos);
  model.remove(0);
  model.remove(1);
  EXPECT_EQ(model.hotspot_text(), "");
}

TEST_F(WerkstattModel, RefusalsSayWhyAndWriteNothing) {
  struct Case {
    const char* name;
    std::string file;     // what is opened
    const char* message;  // part of the refusal
  } opens[] = {
      {"no picture", "just some text", "noch eine Show"},
      {"cut show", wide_stub() + "{*pano*}" + packtest::picture_bytes("png"), "beschädigt"},
      {"broken picture in a show",
       wide_stub() + "{*pano*}" + "not a picture" + "{*hotspots*}" + "K", "Bild dieser Show"},
      // Readable, but the package would end it at the marker.
      {"a picture holding a package marker", packtest::picture_bytes("png") + "{*pano_sound*}",
       "Marke des Pakets"},
  };
  for (const Case& c : opens) {
    SCOPED_TRACE(c.name);
    packtest::write_file(path("f"), c.file);
    EXPECT_TRUE(werkstatt::read_file(qpath("f")).error.contains(QString::fromUtf8(c.message)));
  }
  packtest::write_file(path("tune.wav"), std::string("RIFF\x24\0\0\0WAVEfmt ", 16));
  QString error;
  EXPECT_FALSE(werkstatt::read_sound_file(qpath("tune.wav"), error));
  EXPECT_EQ(error, QStringLiteral("Der Klang „tune.wav“ ist eine WAV-Datei: die Viewer spielen "
                                  "MIDI-Dateien (sie beginnen mit MThd) und MP3-Klänge."));

  // What the shared checks and the writing say comes in German.
  open_picture();
  const std::string used = wide_stub() + "{*pano*}" + "old package";
  EXPECT_EQ(model.save(qpath("out"), used), QStringLiteral("Der Viewer Tormelin trägt schon ein Paket"));
  EXPECT_FALSE(std::filesystem::exists(path("out")));
  EXPECT_EQ(model.save(qpath("gone/out"), wide_stub()),
            QStringLiteral("Im Ordner „%1“ kann keine Datei angelegt werden: die Datei oder der "
                           "Ordner ist nicht da")
                .arg(qpath("gone")));
}

// The list of recent files: the latest first, each once, eight at most;
// the settings file where the desktop keeps settings.
TEST(WerkstattRemembered, RecentFilesAndWhereTheyAreKept) {
  QStringList r;
  for (const char* f : {"a", "b", "a", "c", "d", "e", "f", "g", "h", "i"})
    r = werkstatt::with_recent(r, QString::fromLatin1(f));
  EXPECT_EQ(r, QStringList({"i", "h", "g", "f", "e", "d", "c", "a"}));

  QTemporaryDir dir;
  const QByteArray before = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
  EXPECT_EQ(werkstatt::settings_file(), dir.filePath("tormelin/werkstatt.conf"));
  {
    werkstatt::Remembered kept(werkstatt::settings_file());
    kept.used(dir.filePath("x/Alpen"));
  }
  EXPECT_TRUE(QFileInfo(dir.filePath("tormelin/werkstatt.conf")).isFile());
  EXPECT_EQ(werkstatt::Remembered(werkstatt::settings_file()).recent(), QStringList{dir.filePath("x/Alpen")});
  if (before.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", before);
}

// System errors in German words of our own for the common ones, the
// system's own text in brackets for the rest; the packer keeps the system's.
TEST(WerkstattSaid, SystemErrorsInGerman) {
  const struct {
    int errnum;
    const char* german;
  } cases[] = {
      {ENOENT, "die Datei oder der Ordner ist nicht da"},
      {EACCES, "dafür fehlt die Berechtigung"},
      {EPERM, "dafür fehlt die Berechtigung"},
      {EROFS, "der Datenträger ist schreibgeschützt"},
      {ENOSPC, "der Datenträger ist voll"},
      {EXDEV, "Fehler des Systems (Invalid cross-device link)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.german);
    const show::Said said = show::system_error(c.errnum);
    EXPECT_EQ(said.de, QString::fromUtf8(c.german));
    EXPECT_EQ(said.en, std::strerror(c.errnum));
  }
}

TEST(WerkstattStubs, AViewerIsTheLauncherWithItsProgramFieldSet) {
  const std::string tag = std::string("TORMELIN-") + "PROGRAM:";
  const auto field = [&](const std::string& name) {
    std::string f = tag + name;
    f.resize(64, '\0');
    return f;
  };
  const std::string head = packtest::all_byte_values(), tail = "runtime section";
  const std::string own = head + field("tormelin-werkstatt") + tail;
  const std::string wide = werkstatt::with_program(own, "tormelin-viewer");
  EXPECT_EQ(wide, head + field("tormelin-viewer") + tail);  // nothing else differs
  const std::string tall = werkstatt::with_program(own, "tormelin-viewer-vertikal");
  const werkstatt::LauncherStubs stubs(QString{});
  EXPECT_EQ(stubs.kind_of(wide), Kind::Wide);
  EXPECT_EQ(stubs.kind_of(tall), Kind::Tall);
  EXPECT_EQ(stubs.kind_of(own), std::nullopt);
  // No field, or two: nothing is made.
  EXPECT_EQ(werkstatt::with_program(head + tail, "tormelin-viewer"), "");
  EXPECT_EQ(werkstatt::with_program(own + own, "tormelin-viewer"), "");
  EXPECT_EQ(werkstatt::with_program(own, std::string(60, 'x').c_str()), "");

  // From the launcher's file: the field is set in the program's view of
  // the file only; the file stays as it is.
  QTemporaryDir dir;
  const std::string file = dir.filePath("launcher").toStdString();
  packtest::write_file(file, own);
  const werkstatt::LauncherStubs from_file(dir.filePath("launcher"));
  {
    const werkstatt::StubRead r = from_file.read(Kind::Tall);
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.bytes, tall);
  }
  EXPECT_EQ(from_file.read(Kind::Wide).bytes, wide);
  EXPECT_EQ(packtest::read_file(file), own);
  packtest::write_file(file, head + tail);
  EXPECT_FALSE(from_file.read(Kind::Wide).error.isEmpty());
}

TEST(WerkstattView, FitZoomAndPointsMapBackAndForth) {
  EXPECT_DOUBLE_EQ(werkstatt::fit_zoom({4000, 1000}, {800, 600}), 0.2);
  EXPECT_DOUBLE_EQ(werkstatt::fit_zoom({100, 400}, {800, 600}), 1.5);
  EXPECT_DOUBLE_EQ(werkstatt::min_zoom({100, 400}, {800, 600}), 1.0);
  EXPECT_DOUBLE_EQ(werkstatt::step_zoom(0.2, -3, {4000, 1000}, {800, 600}), 0.2);
  EXPECT_DOUBLE_EQ(werkstatt::step_zoom(15, 2, {4000, 1000}, {800, 600}), werkstatt::kMaxZoom);
  // The picture centred where it is smaller than the view.
  const QPointF o = werkstatt::picture_origin(werkstatt::shown_size({4000, 1000}, 0.2), {800, 600}, {});
  EXPECT_EQ(o, QPointF(0, 200));
  const QPointF pic = werkstatt::to_picture({400, 300}, o, 0.2);
  EXPECT_EQ(pic, QPointF(2000, 500));
  EXPECT_EQ(werkstatt::to_screen(pic, o, 0.2), QPointF(400, 300));
  // Zooming around a point keeps it where it was.
  const QPointF scroll = werkstatt::scroll_for_anchor(pic, {400, 300}, 1.0);
  const QPointF o2 = werkstatt::picture_origin(werkstatt::shown_size({4000, 1000}, 1.0), {800, 600}, scroll);
  EXPECT_EQ(werkstatt::to_screen(pic, o2, 1.0), QPointF(400, 300));
}

// The command line, as the program answers it: --help and --version on
// standard output without a window (no display here), mistakes with the
// usage hint and status 2.
TEST(WerkstattCommand, HelpVersionAndMistakesAreAnsweredWithoutAWindow) {
  const struct Case {
    const char* what;
    QStringList args;
    int status;
    const char* out;  // the start of standard output
    const char* err;  // part of standard error
  } cases[] = {
      {"help", {"--help"}, 0, "Aufruf: Tormelin-Werkstatt [DATEI]\n", ""},
      {"help, short", {"-h"}, 0, "Aufruf: Tormelin-Werkstatt [DATEI]\n", ""},
      {"help after a file", {"pic.png", "--help"}, 0, "Aufruf: ", ""},
      {"version", {"--version"}, 0, "Tormelin-Werkstatt " TORMELIN_VERSION "\n", ""},
      {"version with a file", {"--version", "pic.png"}, 2, "", "--version steht für sich allein"},
      {"unknown option", {"--hilfe"}, 2, "", "Tormelin-Werkstatt: unbekannte Option „--hilfe“\n"},
      {"two files", {"a.png", "b.png"}, 2, "", "nur eine Datei"},
      // A file named like an option, after "--": the window would open it,
      // and without a display the program says so.
      {"a file after --", {"--", "--help"}, 1, "", "keine Anzeige"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
      env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(TORMELIN_WERKSTATT_EXE), c.args);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), c.status);
    const std::string out = p.readAllStandardOutput().toStdString();
    const std::string err = p.readAllStandardError().toStdString();
    EXPECT_EQ(out.rfind(c.out, 0), 0u) << out;
    EXPECT_NE(err.find(c.err), std::string::npos) << err;
    if (c.status == 2) {
      EXPECT_NE(err.find("Tormelin-Werkstatt --help"), std::string::npos) << err;
    }
  }
}

}  // namespace
