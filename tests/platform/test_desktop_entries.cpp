/*
 * Tests how desktop entry files are parsed, found and matched to windows, from raw text up to a
 * final application id and name. The parser and environment tests work on literal bytes or on
 * variables set through ScopedEnv, while the index tests scan a small tree of real files written
 * to a temporary folder. That tree is rebuilt for each index test, and its entries are picked to
 * collide by id or by window class, so the expected results depend on one another's contents.
 * Editing one fixture entry can change the outcome of several tests.
 */
#include "platform/linux/desktop_entries.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>

using namespace tamsindor;
using namespace tamsindor::desktop;

namespace {

// Creates missing parent folders first, so callers can name nested paths such as
// kde4/konsole.desktop directly, and replaces any existing content. A failed ASSERT_TRUE returns
// from this helper only and the caller runs on; when the caller is SetUp, the recorded fatal
// failure still keeps the test body from running.
void writeFile(const QString& path, QByteArrayView contents) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(contents.data(), contents.size());
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
 public:
  // A value of nullopt unsets the variable, which differs from setting it to an empty string. The
  // name pointer is kept rather than copied, so it must outlive the object; string literals do.
  ScopedEnv(const char* name, std::optional<QByteArray> value) : name_(name) {
    // old_ stays nullopt when the variable was not set, so the destructor removes it again instead
    // of leaving it behind as an empty string.
    if (qEnvironmentVariableIsSet(name)) old_ = qgetenv(name);
    set(value);
  }
  ~ScopedEnv() { set(old_); }

 private:
  void set(const std::optional<QByteArray>& v) {
    if (v) qputenv(name_, *v); else qunsetenv(name_);
  }
  const char* name_;
  std::optional<QByteArray> old_;
};

// A null argument leaves that field at its default, which is how the expected result for a window
// with no identity at all is built.
RunningApplication app(const char* bundle, const char* name) {
  RunningApplication a;
  if (bundle) a.bundleIdentifier = QString::fromUtf8(bundle);
  if (name) a.localizedName = QString::fromUtf8(name);
  return a;
}

}  // namespace

TEST(DesktopEntryParser, ReadsTheDesktopEntryGroupOnlyAndToleratesNoise) {
  const QByteArray text =
      "# a comment\r\n"
      "[Desktop Entry]\r\n"
      "Type=Application\r\n"
      "Name = Text\\sEditor\\\\x\r\n"
      "Name[de]=Texteditor\r\n"
      "this line has no equals sign\r\n"
      "=no key\r\n"
      "Name=Second Name Is Ignored\r\n"
      "StartupWMClass=gedit\r\n"
      "NoDisplay=true\r\n"
      "\r\n"
      "[Desktop Action new-window]\r\n"
      "Name=New Window\r\n"
      "StartupWMClass=other\r\n"
      "Hidden=true\r\n";
  const auto e = parseDesktopEntry(text, QStringLiteral("org.gnome.gedit"), QStringLiteral("/x"));
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->id, QStringLiteral("org.gnome.gedit"));
  EXPECT_EQ(e->name, QStringLiteral("Text Editor\\x"));
  EXPECT_EQ(e->localizedNames.value(QStringLiteral("de")), QStringLiteral("Texteditor"));
  EXPECT_EQ(e->startupWMClass, QStringLiteral("gedit"));
  EXPECT_TRUE(e->noDisplay);
  EXPECT_FALSE(e->hidden);  // the Hidden line belongs to an action group
}

TEST(DesktopEntryParser, FilesWithoutTheGroupAreNotEntries) {
  EXPECT_FALSE(parseDesktopEntry("Name=Loose\n", QStringLiteral("a")).has_value());
  // The explicit length is needed because the data starts with a zero byte; built from a plain C
  // string, the array would be empty and the garbage never tested.
  EXPECT_FALSE(parseDesktopEntry(QByteArray("\x00\xff\xfe garbage", 12), QStringLiteral("a")).has_value());
  EXPECT_FALSE(parseDesktopEntry("[Desktop Action x]\nName=Action\n", QStringLiteral("a")).has_value());
  // A group with nothing in it is an entry without a name.
  const auto empty = parseDesktopEntry("[Desktop Entry]", QStringLiteral("a"));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->name.isEmpty());
}

// The encoding part is dropped, then the most specific key wins: language, country and modifier,
// then language and country, then language and modifier, then language alone, then the plain Name.
// For sr_RS@latin there is no sr_RS key, so sr@latin gives Kalkulator before sr is considered.
TEST(DesktopEntryParser, LocalizedNameFollowsTheLocaleFallbackOrder) {
  const auto e = parseDesktopEntry(
      "[Desktop Entry]\n"
      "Name=Calculator\n"
      "Name[de]=Rechner\n"
      "Name[de_AT]=Rechner (AT)\n"
      "Name[de_AT@euro]=Rechner (AT, Euro)\n"
      "Name[sr@latin]=Kalkulator\n"
      "Name[sr]=Калкулатор\n"
      "Name[fr]=\n",
      QStringLiteral("calc"));
  ASSERT_TRUE(e.has_value());
  const struct {
    const char* locale;
    const char* expected;
  } cases[] = {
      {"de_AT.UTF-8@euro", "Rechner (AT, Euro)"},
      {"de_AT.UTF-8", "Rechner (AT)"},
      {"de_CH.UTF-8", "Rechner"},
      {"de", "Rechner"},
      {"sr_RS@latin", "Kalkulator"},
      {"sr_RS.UTF-8", "Калкулатор"},
      {"fr_FR.UTF-8", "Calculator"},  // an empty translation is no translation
      {"C.UTF-8", "Calculator"},
      {"POSIX", "Calculator"},
      {"", "Calculator"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(e->localizedName(QString::fromUtf8(c.locale)), QString::fromUtf8(c.expected)) << c.locale;
  }
}

TEST(DesktopEntryEnvironment, DirectoriesAndLocaleFollowTheVariables) {
  {
    ScopedEnv home("HOME", "/home/u");
    ScopedEnv dataHome("XDG_DATA_HOME", std::nullopt);
    ScopedEnv dataDirs("XDG_DATA_DIRS", std::nullopt);
    EXPECT_EQ(applicationDirectories(),
              (QStringList{"/home/u/.local/share/applications", "/usr/local/share/applications",
                           "/usr/share/applications"}));
  }
  {
    ScopedEnv home("HOME", "/home/u");
    ScopedEnv dataHome("XDG_DATA_HOME", "relative/path");  // invalid: the default applies
    // Four rules in one value: the trailing slash of /opt/a/ is trimmed, the relative item and the
    // empty item are dropped, and the second /opt/a is a duplicate. Two folders remain, in their
    // original order.
    ScopedEnv dataDirs("XDG_DATA_DIRS", "/opt/a/:relative::/opt/b:/opt/a");
    EXPECT_EQ(applicationDirectories(), (QStringList{"/home/u/.local/share/applications",
                                                     "/opt/a/applications", "/opt/b/applications"}));
  }
  {
    // An empty LC_ALL counts as not set, so LC_MESSAGES decides, ahead of LANG.
    ScopedEnv all("LC_ALL", "");
    ScopedEnv messages("LC_MESSAGES", "de_DE.UTF-8");
    ScopedEnv lang("LANG", "fr_FR.UTF-8");
    EXPECT_EQ(messagesLocale(), QStringLiteral("de_DE.UTF-8"));
    // A second guard on the same variable works because objects are destroyed in reverse order:
    // this one puts back the empty string, then the first restores the value from before the test.
    ScopedEnv all2("LC_ALL", "sv_SE.UTF-8");
    EXPECT_EQ(messagesLocale(), QStringLiteral("sv_SE.UTF-8"));
  }
}

// Holds a user folder and a system folder, passed to the index in that order, which is the order
// of precedence. The temporary tree is deleted with the fixture object, so files added by one test
// are not seen by another.
class DesktopEntryIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    home_ = tmp_.filePath(QStringLiteral("home/applications"));
    system_ = tmp_.filePath(QStringLiteral("system/applications"));
    writeFile(home_ + "/org.example.Editor.desktop",
              "[Desktop Entry]\nName=My Editor\nHidden=true\n");
    writeFile(system_ + "/org.example.Editor.desktop",
              "[Desktop Entry]\nName=Editor\nStartupWMClass=editor-main\n");
    writeFile(system_ + "/kde4/konsole.desktop",
              "[Desktop Entry]\nName=Konsole\nName[de]=Terminal\nStartupWMClass=Konsole\n");
    writeFile(system_ + "/Firefox.desktop", "[Desktop Entry]\nName=Firefox Web Browser\nNoDisplay=true\n");
    // This file has the right suffix but no entry group, and notes.txt has a valid group but the
    // wrong suffix; neither may appear in the index.
    writeFile(system_ + "/broken.desktop", "\x01\x02 not an entry");
    writeFile(system_ + "/notes.txt", "[Desktop Entry]\nName=Not a desktop file\n");
    // The two tool entries differ only by the case of StartupWMClass, with the capitalised one
    // first by file name, so exact and case-insensitive matching give different answers.
    writeFile(system_ + "/aaa-tool.desktop", "[Desktop Entry]\nName=Tool A\nStartupWMClass=Tool\n");
    writeFile(system_ + "/zzz-tool.desktop", "[Desktop Entry]\nName=Tool Z\nStartupWMClass=tool\n");
    writeFile(system_ + "/org.example.Flat.desktop", "[Desktop Entry]\nName=Flat App\n");
  }

  QTemporaryDir tmp_;
  QString home_;
  QString system_;
};

TEST_F(DesktopEntryIndexTest, ScansFoldersWithPrecedenceAndSubfolderIds) {
  // The third folder does not exist; the scan must skip it and still return the entries of the
  // others.
  DesktopEntryIndex index({home_, system_, tmp_.filePath(QStringLiteral("missing"))});
  QStringList ids;
  for (const auto& e : index.entries()) ids << e.id;
  // Sorting keeps the check independent of the order of entries(). The sort is case-sensitive, so
  // Firefox comes before aaa-tool.
  ids.sort();
  EXPECT_EQ(ids, (QStringList{"Firefox", "aaa-tool", "kde4-konsole", "org.example.Editor",
                              "org.example.Flat", "zzz-tool"}));

  // The user's folder hides the system entry of the same id, even when marked Hidden.
  const DesktopEntry* editor = index.findById(QStringLiteral("org.example.editor"));
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->name, QStringLiteral("My Editor"));
  EXPECT_TRUE(editor->hidden);
  EXPECT_EQ(editor->path, home_ + "/org.example.Editor.desktop");
}

// Exact StartupWMClass matches have to be sought across the whole index before case is ignored:
// for class "tool", accepting either kind in a single pass would stop at aaa-tool, whose value is
// "Tool".
TEST_F(DesktopEntryIndexTest, WindowClassMatchingPrefersStartupClassThenIds) {
  DesktopEntryIndex index({home_, system_});
  const struct {
    const char* instance;
    const char* windowClass;
    const char* expectedId;  // null: no match
  } cases[] = {
      {"konsole", "Konsole", "kde4-konsole"},   // StartupWMClass equals the class
      {"Konsole", "Other", "kde4-konsole"},     // ... or the instance
      {"x", "tool", "zzz-tool"},                // an exact StartupWMClass beats a case-insensitive one
      {"x", "TOOL", "aaa-tool"},                // case-insensitive: the first in folder order
      {"navigator", "firefox", "Firefox"},      // file name, any case; NoDisplay entries count
      {"firefox", "Navigator", "Firefox"},      // file name matching the instance
      {"editor-main", "Editor-main", nullptr},  // the hiding user entry has no StartupWMClass
      {"nothing", "Nothing", nullptr},
      {"", "", nullptr},
  };
  for (const auto& c : cases) {
    const DesktopEntry* e =
        index.findByWindowClass(QString::fromUtf8(c.instance), QString::fromUtf8(c.windowClass));
    if (c.expectedId) {
      // Must be fatal, since the next line dereferences the pointer.
      ASSERT_NE(e, nullptr) << c.instance << " " << c.windowClass;
      EXPECT_EQ(e->id, QString::fromUtf8(c.expectedId)) << c.instance << " " << c.windowClass;
    } else {
      // The streamed message is evaluated only when the check fails, and then e is not null, so
      // reading its id here is fine.
      EXPECT_EQ(e, nullptr) << c.instance << " " << c.windowClass << " -> " << e->id.toStdString();
    }
  }
}

TEST_F(DesktopEntryIndexTest, ResolvesApplicationIdentity) {
  DesktopEntryIndex index({home_, system_});
  const struct {
    // Filled by position from five strings, so reordering the members of WindowIdentity would
    // still compile but give these cases another meaning.
    WindowIdentity window;
    RunningApplication expected;
  } cases[] = {
      // The window names its application: that entry's id, with the exact case of the file.
      {{"x", "X", "org.example.flat", "", ""}, app("org.example.Flat", "Flat App")},
      {{"x", "X", "", "org.example.Flat", ""}, app("org.example.Flat", "Flat App")},
      // A named id without an entry stays; the name comes from the WM_CLASS entry, else the class.
      {{"konsole", "Konsole", "", "", "konsole-snap"}, app("konsole-snap", "Terminal")},
      {{"y", "Yapp", "", "org.example.Unknown", ""}, app("org.example.Unknown", "Yapp")},
      // The first named id that has an entry wins.
      {{"", "", "org.example.None", "org.example.Flat", ""}, app("org.example.Flat", "Flat App")},
      // WM_CLASS matches.
      {{"konsole", "Konsole", "", "", ""}, app("kde4-konsole", "Terminal")},
      {{"navigator", "firefox", "", "", ""}, app("Firefox", "Firefox Web Browser")},
      // No entry: the class for both; the instance when the class is empty.
      {{"zeta", "ZetaClass", "", "", ""}, app("ZetaClass", "ZetaClass")},
      {{"onlyinstance", "", "", "", ""}, app("onlyinstance", "onlyinstance")},
      {{"", "", "", "", ""}, app(nullptr, nullptr)},
  };
  for (const auto& c : cases) {
    // The German locale shows that names are localized on the way: Konsole has a Name[de] and
    // comes out as Terminal, while the other entries fall back to their plain Name.
    EXPECT_EQ(resolveApplication(index, c.window, QStringLiteral("de_DE.UTF-8")), c.expected)
        << c.window.wmClass.toStdString() << "/" << c.window.gtkApplicationId.toStdString();
  }

  // An entry without any Name is named after the window's class.
  writeFile(system_ + "/nameless.desktop", "[Desktop Entry]\nStartupWMClass=Nameless\n");
  // A new index is built after the file is written so that its scan includes it. The id comes from
  // the file name, in lower case, and the name from the window class, with a capital.
  DesktopEntryIndex fresh({home_, system_});
  EXPECT_EQ(resolveApplication(fresh, {"n", "Nameless", "", "", ""}, QString()),
            app("nameless", "Nameless"));
}

TEST_F(DesktopEntryIndexTest, RescansOnlyWhenAFolderChanged) {
  DesktopEntryIndex index({home_, system_});
  // Construction already counts as a scan, so with untouched folders there is nothing to refresh.
  EXPECT_FALSE(index.refreshIfChanged());
  EXPECT_EQ(index.findById(QStringLiteral("org.example.New")), nullptr);

  writeFile(home_ + "/org.example.New.desktop", "[Desktop Entry]\nName=New\n");
  // Folder times are coarse; move this one clearly forward so the change is visible.
  const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 60, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(home_).constData(), times, 0), 0);

  EXPECT_TRUE(index.refreshIfChanged());
  ASSERT_NE(index.findById(QStringLiteral("org.example.New")), nullptr);
  // The folder time still lies in the future here, so a change has to be judged against the time
  // recorded at the last scan, not against the clock.
  EXPECT_FALSE(index.refreshIfChanged());
}

TEST(DesktopEntryEnvironment, EnvironValueFindsExactNames) {
  static const char raw[] = "PATH=/bin\0FLATPAK_ID_X=wrong\0FLATPAK_ID=org.example.App\0SNAP_NAME=\0";
  // The size is given because the text holds zero bytes between its variables; subtracting 1 drops
  // just the terminator the compiler adds and keeps the one written after SNAP_NAME=.
  const QByteArray env(raw, sizeof raw - 1);
  // FLATPAK_ID_X stands earlier in the block, so a lookup that compared only the beginning of the
  // name would return "wrong".
  EXPECT_EQ(environmentValue(env, "FLATPAK_ID"), QStringLiteral("org.example.App"));
  // Qt treats a null and an empty QString as equal, so this check and the one for HOME do not tell
  // an empty variable from an absent one.
  EXPECT_EQ(environmentValue(env, "SNAP_NAME"), QString());
  EXPECT_EQ(environmentValue(env, "PATH"), QStringLiteral("/bin"));
  EXPECT_EQ(environmentValue(env, "HOME"), QString());
  // The last variable may lack its closing zero byte; its value then runs to the end of the data.
  EXPECT_EQ(environmentValue(QByteArray("FLATPAK_ID=unterminated"), "FLATPAK_ID"), QStringLiteral("unterminated"));
}
