/*
 * Checks the pure layout helpers behind the two viewers against fixed tables: the zoom range a
 * size bar offers for a picture and the copy limits behind it, the pixel count, the window title,
 * vertical centring, and whether the D-Bus session bus is given up on. Each table row runs under
 * SCOPED_TRACE, so a failure names its case. The session-bus test rewrites three process
 * environment variables for each row and puts the saved values back at its end.
 */
#include "form_support.h"
#include "size_range.h"
#include "viewer_layout.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <utility>
#include <vector>


TEST(SizeRange, BothViewersEveryValueMakesACopy) {
  // The wide viewer measures along the width on a 1920 screen, the tall one
  // along the height in a display 1060 high.
  struct Case {
    const char* name;
    int w, h;
    bool tall;
    int min, max, value;
    bool shorter, scalable;
  };
  // Columns: picture width and height, whether the tall viewer measures it, the expected bar
  // minimum, maximum and start value, whether the measured side is shorter than the screen extent,
  // and whether scaling is offered at all.
  const std::vector<Case> cases = {
      // wide viewer
      {"8000x1000: 194 % would be 30.1 MP", 8000, 1000, false, 24, 193, 100, false, true},
      {"20000x1200: width caps Max, value follows", 20000, 1200, false, 10, 81, 81, false, true},
      {"16000x100: low, width caps Max", 16000, 100, false, 12, 102, 100, false, true},
      {"800x600 narrower than the screen", 800, 600, false, 240, 480, 240, true, true},
      {"16x16: first step overflows", 16, 16, false, 12000, 24000, 12000, true, true},
      {"100x2000 narrow: height caps at 819", 100, 2000, false, 819, 819, 819, true, true},
      {"16x1900 narrow: height caps at 862", 16, 1900, false, 862, 862, 862, true, true},
      {"exactly the screen width", 1920, 1080, false, 100, 200, 100, false, true},
      {"30000000 pixels", 6000, 5000, false, 32, 100, 100, false, true},
      {"30000001 pixels: own size only", 30000001, 1, false, 100, 100, 100, false, false},
      {"3000x16500: own size only", 3000, 16500, false, 100, 100, 100, false, false},
      {"60000x2000: own size only", 60000, 2000, false, 100, 100, 100, false, false},
      {"65500x1: no size has both sides", 65500, 1, false, 100, 100, 100, false, false},
      {"empty picture", 0, 0, false, 100, 100, 100, true, false},
      // tall viewer
      {"1000x8000", 1000, 8000, true, 13, 193, 100, false, true},
      {"600x20000: height caps Max, value follows", 600, 20000, true, 5, 81, 81, false, true},
      {"800x530: lower than the display", 800, 530, true, 200, 400, 200, true, true},
      {"800x5: m capped at 32000, then the width at 2047", 800, 5, true, 2047, 2047, 2047, true, true},
      {"16000x100: low, width caps at 102", 16000, 100, true, 102, 102, 102, true, true},
      {"3000x10000: exactly 30000000 pixels", 3000, 10000, true, 11, 100, 100, false, true},
      {"2000x60000: own size only", 2000, 60000, true, 100, 100, 100, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The measured side is the height for the tall viewer and the width for the wide one; the
    // screen extent passed with it is 1060 or 1920 to match.
    const float along = static_cast<float>(c.tall ? c.h : c.w);
    const form::SizeRange r = form::size_range(c.w, c.h, along, c.tall ? 1060.0f : 1920.0f);
    EXPECT_EQ(r.min, c.min);
    EXPECT_EQ(r.max, c.max);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.shorter, c.shorter);
    EXPECT_EQ(r.scalable, c.scalable);
    if (!r.scalable)
      continue;
    // Every value the bar allows asks for a copy within the limits, and the
    // next one above would not (where the range ends at the limit).
    for (int v = r.min; v <= r.max; ++v) {
      // Both sides are held in 64 bits, so the product cw * ch cannot overflow even at the largest
      // allowed sides.
      const std::int64_t cw = form::copy_side(c.w, v), ch = form::copy_side(c.h, v);
      ASSERT_TRUE(cw >= 1 && ch >= 1 && cw <= 16380 && ch <= 16380 && cw * ch <= 30000000) << v;
    }
  }
  // One step past each table's maximum is refused: 194 for 8000x1000, and 820 for 100x2000, whose
  // maximum is 819.
  EXPECT_FALSE(form::copy_allowed(8000, 1000, 194));
  EXPECT_FALSE(form::copy_allowed(100, 2000, 820));
  EXPECT_FALSE(form::copy_allowed(800, 5, 10));  // a side of 0.5 rounds to 0
}

TEST(SizeRange, ScrollPixelLimits) {
  EXPECT_EQ(form::pixel_count(6000, 5000), 30000000);
  EXPECT_EQ(form::pixel_count(30000001, 1), 30000001);  // prime: one row
  // No 32-bit overflow for a hostile header.
  EXPECT_EQ(form::pixel_count(60000, 60000), 3600000000LL);
}

TEST(ViewerLayout, TitleText) {
  EXPECT_EQ(form::title_text("Alpen", 8000, 1000),
            "Zelvorin  - Panorama: Alpen  Groesse: 8000x1000 Pixel");
  EXPECT_EQ(form::title_text("Berg und Tal", 0, 0),
            "Zelvorin  - Panorama: Berg und Tal  Groesse: 0x0 Pixel");
}

// The three arguments combine as first minus second minus third, rounded to the nearest integer
// with ties to even, then halved with C++ integer division; the four cases pin down each of these
// steps.
TEST(ViewerLayout, CentredTopRoundsThenHalvesTowardZero) {
  EXPECT_EQ(viewer::centred_top(1080, 1000, 41), 19);    // 39 / 2
  EXPECT_EQ(viewer::centred_top(1080, 1200, 41), -80);   // -161 / 2 toward zero
  EXPECT_EQ(viewer::centred_top(100, 58.5f, 41), 0);     // 0.5 rounds to even 0
  EXPECT_EQ(viewer::centred_top(100, 57.5f, 41), 1);     // 1.5 rounds to 2, halved
}

// The session bus is given up on only where nothing could reach one.
TEST(SessionBus, GivenUpOnlyWhereNoneCanBeReached) {
  // The rows control where a launcher can be found through PATH alone; with dbus-launch at this
  // fixed path the expected results could differ, so the test is skipped.
  if (::access("/usr/bin/dbus-launch", X_OK) == 0)
    GTEST_SKIP() << "dbus-launch is installed here";
  // Saved as QByteArray, so that an unset variable (null) is told apart from an empty one when
  // restoring.
  const QByteArray old_address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  const QByteArray old_runtime = qgetenv("XDG_RUNTIME_DIR");
  const QByteArray old_path = qgetenv("PATH");
  struct Case {
    const char* name;
    const char* address;  // given beforehand; nullptr: none
    bool bus_in_runtime;
    bool launcher_on_path;
    const char* expected;  // afterwards; nullptr: none
  };
  const std::vector<Case> cases = {
      {"nothing to reach a bus", nullptr, false, false, "disabled:"},
      {"an address given", "unix:path=/run/x", false, false, "unix:path=/run/x"},
      {"the user's bus", nullptr, true, false, nullptr},
      {"dbus-launch to start one", nullptr, false, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh directories for each row: one becomes XDG_RUNTIME_DIR, the other the only existing
    // directory on PATH.
    QTemporaryDir runtime, bin;
    // An empty file named "bus" in the runtime directory is what the user's-bus row relies on.
    if (c.bus_in_runtime)
      QFile(runtime.filePath(QStringLiteral("bus"))).open(QIODevice::WriteOnly);
    if (c.launcher_on_path) {
      QFile launcher(bin.filePath(QStringLiteral("dbus-launch")));
      ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
      // The file stays empty; its owner read and execute bits are what make it count as a launcher
      // on PATH.
      launcher.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    if (c.address)
      qputenv("DBUS_SESSION_BUS_ADDRESS", c.address);
    else
      qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qputenv("PATH", "/nonexistent:" + bin.path().toLocal8Bit());
    form::skip_unreachable_session_bus();
    // nullptr here means the helper left the variable unset, which the rows without an expected
    // address require.
    const char* after = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (c.expected)
      EXPECT_STREQ(after, c.expected);
    else
      EXPECT_EQ(after, nullptr);
  }
  // Restores each variable to its saved value, unsetting those that were unset before the test.
  for (const auto& [name, value] : {std::pair{"DBUS_SESSION_BUS_ADDRESS", old_address},
                                    std::pair{"XDG_RUNTIME_DIR", old_runtime},
                                    std::pair{"PATH", old_path}})
    if (value.isNull())
      qunsetenv(name);
    else
      qputenv(name, value);
}
