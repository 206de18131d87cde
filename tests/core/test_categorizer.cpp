/*
 * Checks how a program's bundle identifier and name become a category, first from the built-in
 * tables alone and then with the user's overrides on top. The parameterized cases call
 * categorize(), which takes no store. The override tests work on a TempStore of their own and
 * write either through saveCategoryOverrides() or, for malformed or foreign content, as raw bytes
 * through storeRaw(). resolveCategory() and recategorize() then read the stored overrides and fall
 * back to the tables where none applies. The last test follows the decoded overrides kept in
 * memory and the generation number that tells when they have changed.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QString>
#include <vector>

#include "core/categorizer.h"
#include "core/model.h"
#include "platform/defaults.h"
#include "tests/support/temp_store.h"

using namespace tamsindor;

namespace {

// Has to equal the key the categorizer itself uses; otherwise the values written by storeRaw()
// would never be read and the tests that override through them would fail.
const QString kOverridesKey = QStringLiteral("tamsindor.categoryOverrides");

struct Case {
  const char* bundle;
  const char* name;
  AppCategory expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing case would be shown as raw bytes instead of its bundle and name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.bundle << " / " << c.name; }

// The category is stored as given, not computed, so a test can hand in a stale one. The start
// counts in seconds from the reference date and the session lasts 60 seconds.
AppUsageRecord record(const char* bundle, const char* name, AppCategory category, double start) {
  return AppUsageRecord{newId(),         QString::fromUtf8(bundle), QString::fromUtf8(name),
                        category,        Date(start),               Date(start + 60.0),
                        60.0};
}

// Goes round saveCategoryOverrides(), so that a test can store JSON which that function would not
// produce, such as an unknown category or a broken object.
void storeRaw(Defaults& store, const QByteArray& json) { store.set(kOverridesKey, json); }

}  // namespace

// Needs no state or store: a result here depends on the bundle and name of the case alone.
class Categorize : public ::testing::TestWithParam<Case> {};

TEST_P(Categorize, FirstMatchingTableDecides) {
  const Case& c = GetParam();
  EXPECT_EQ(Categorizer::categorize(QString::fromUtf8(c.bundle), QString::fromUtf8(c.name)),
            c.expected);
}

// The one-letter rule compares the whole name and does not trim it: "X" is distracting, while
// "Xylophone" and "x " stay neutral. An empty bundle or name is valid input, and with both empty
// the result is neutral. The bundle is matched without regard to case, as the upper-case Spotify
// identifier shows.
INSTANTIATE_TEST_SUITE_P(
    Precedence, Categorize,
    ::testing::Values(
        // Precedence between tables and the one-letter rule.
        Case{"com.apple.dt.Xcode", "Xcode", AppCategory::productive},
        Case{"org.example.tool", "X", AppCategory::distracting},
        Case{"org.example.tool", "Xylophone", AppCategory::neutral},
        Case{"org.example.tool", "x ", AppCategory::neutral},
        Case{"com.1password.1password", "1Password", AppCategory::productive},  // "word"
        Case{"com.macpaw.CleanMyMac4", "CleanMyMac", AppCategory::productive},
        Case{"org.example.tool", "Mail", AppCategory::communication},
        Case{"COM.SPOTIFY.CLIENT", "", AppCategory::entertainment},
        Case{"org.example.tool", "Tool", AppCategory::neutral},
        Case{"", "", AppCategory::neutral},
        // A category's name patterns come before the next category's bundle patterns.
        Case{"com.spotify.client", "Notion", AppCategory::productive},
        // Substrings match anywhere, with no word boundaries.
        Case{"org.example.makeover", "", AppCategory::productive},
        // One probe for each of the ten tables.
        Case{"com.jetbrains.pycharm", "", AppCategory::productive},
        Case{"org.example.tool", "Visual Studio Code", AppCategory::productive},
        Case{"com.tinyspeck.slackmacgap", "", AppCategory::communication},
        Case{"org.example.tool", "Messages", AppCategory::communication},
        Case{"com.reddit.reddit", "", AppCategory::distracting},
        Case{"org.example.tool", "Reddit", AppCategory::distracting},
        Case{"com.netflix.desktop", "", AppCategory::entertainment},
        Case{"org.example.tool", "Disney+", AppCategory::entertainment},
        Case{"com.apple.finder", "", AppCategory::utilities},
        Case{"org.example.tool", "Activity Monitor", AppCategory::utilities}));

// What the tracker reads on Linux desktops: a desktop-entry id with the entry's name, or (for a
// program without an entry) the WM_CLASS class as both.
INSTANTIATE_TEST_SUITE_P(
    LinuxDesktopIds, Categorize,
    ::testing::Values(
        // Terminals, editors and developer tools.
        Case{"org.gnome.Terminal", "Terminal", AppCategory::productive},
        Case{"XTerm", "XTerm", AppCategory::productive}, Case{"UXTerm", "UXTerm", AppCategory::productive},
        Case{"org.kde.konsole", "Konsole", AppCategory::productive},
        Case{"com.gexperts.Tilix", "Tilix", AppCategory::productive},
        Case{"terminator", "Terminator", AppCategory::productive},
        Case{"xfce4-terminal", "Xfce Terminal", AppCategory::productive},
        Case{"org.gnome.Console", "Console", AppCategory::productive},
        Case{"org.wezfurlong.wezterm", "WezTerm", AppCategory::productive},
        Case{"Alacritty", "Alacritty", AppCategory::productive},
        Case{"kitty", "kitty", AppCategory::productive},
        Case{"guake", "Guake Terminal", AppCategory::productive},
        Case{"code", "Visual Studio Code", AppCategory::productive},
        Case{"codium", "VSCodium", AppCategory::productive},
        Case{"jetbrains-idea-ce", "IntelliJ IDEA Community Edition", AppCategory::productive},
        Case{"org.gnome.TextEditor", "Text Editor", AppCategory::productive},
        Case{"org.gnome.gedit", "gedit", AppCategory::productive},
        Case{"org.kde.kate", "Kate", AppCategory::productive},
        Case{"geany", "Geany", AppCategory::productive},
        Case{"emacs", "Emacs", AppCategory::productive},
        Case{"gvim", "GVim", AppCategory::productive},
        Case{"org.gnome.gitg", "gitg", AppCategory::productive},
        Case{"org.wireshark.Wireshark", "Wireshark", AppCategory::productive},
        Case{"gimp", "GNU Image Manipulation Program", AppCategory::productive},
        Case{"org.kde.krita", "Krita", AppCategory::productive},
        Case{"org.kde.kdenlive", "Kdenlive", AppCategory::productive},
        Case{"libreoffice-writer", "LibreOffice Writer", AppCategory::productive},
        Case{"org.inkscape.Inkscape", "Inkscape", AppCategory::productive},
        Case{"net.cozic.joplin_desktop", "Joplin", AppCategory::productive},
        Case{"org.sqlitebrowser.sqlitebrowser", "DB Browser for SQLite", AppCategory::productive},
        // Mail, chat and calls.
        Case{"org.mozilla.Thunderbird", "Thunderbird", AppCategory::communication},
        Case{"thunderbird", "Thunderbird Mail", AppCategory::communication},
        Case{"org.gnome.Evolution", "Evolution", AppCategory::communication},
        Case{"org.gnome.Geary", "Geary", AppCategory::communication},
        Case{"org.kde.kmail2", "KMail", AppCategory::communication},
        Case{"im.riot.Riot", "Element", AppCategory::communication},
        Case{"org.telegram.desktop", "Telegram Desktop", AppCategory::communication},
        Case{"signal-desktop", "Signal", AppCategory::communication},
        Case{"com.slack.Slack", "Slack", AppCategory::communication},
        Case{"pidgin", "Pidgin Internet Messenger", AppCategory::communication},
        Case{"teams-for-linux", "Teams for Linux", AppCategory::communication},
        // Social, media and games.
        Case{"org.kde.tokodon", "Tokodon", AppCategory::distracting},
        Case{"org.gnome.Rhythmbox3", "Rhythmbox", AppCategory::entertainment},
        Case{"org.gnome.Totem", "Videos", AppCategory::entertainment},
        Case{"celluloid", "Celluloid", AppCategory::entertainment},
        Case{"mpv", "mpv Media Player", AppCategory::entertainment},
        Case{"vlc", "VLC media player", AppCategory::entertainment},
        Case{"com.spotify.Client", "Spotify", AppCategory::entertainment},
        Case{"steam", "Steam", AppCategory::entertainment},
        Case{"net.lutris.Lutris", "Lutris", AppCategory::entertainment},
        // File managers, settings, viewers and small tools.
        Case{"org.gnome.Nautilus", "Files", AppCategory::utilities},
        Case{"org.kde.dolphin", "Dolphin", AppCategory::utilities},
        Case{"thunar", "Thunar File Manager", AppCategory::utilities},
        Case{"pcmanfm", "File Manager PCManFM", AppCategory::utilities},
        Case{"nemo", "Files", AppCategory::utilities},
        Case{"caja", "Caja", AppCategory::utilities},
        Case{"org.gnome.Settings", "Settings", AppCategory::utilities},
        Case{"gnome-control-center", "Settings", AppCategory::utilities},
        Case{"systemsettings", "System Settings", AppCategory::utilities},
        Case{"org.gnome.SystemMonitor", "System Monitor", AppCategory::utilities},
        Case{"org.kde.plasma-systemmonitor", "System Monitor", AppCategory::utilities},
        Case{"org.gnome.DiskUtility", "Disks", AppCategory::utilities},
        Case{"org.gnome.Calculator", "Calculator", AppCategory::utilities},
        Case{"org.kde.kcalc", "KCalc", AppCategory::utilities},
        Case{"org.gnome.Calendar", "Calendar", AppCategory::utilities},
        Case{"org.gnome.Evince", "Document Viewer", AppCategory::utilities},
        Case{"org.kde.okular", "Okular", AppCategory::utilities},
        Case{"org.gnome.eog", "Image Viewer", AppCategory::utilities},
        Case{"org.gnome.Loupe", "Image Viewer", AppCategory::utilities},
        Case{"org.gnome.Screenshot", "Screenshot", AppCategory::utilities},
        Case{"org.kde.spectacle", "Spectacle", AppCategory::utilities},
        Case{"org.flameshot.Flameshot", "Flameshot", AppCategory::utilities},
        Case{"org.keepassxc.KeePassXC", "KeePassXC", AppCategory::utilities},
        Case{"org.gnome.Software", "Software", AppCategory::utilities},
        Case{"org.gnome.FileRoller", "File Roller", AppCategory::utilities},
        Case{"org.gnome.baobab", "Disk Usage Analyzer", AppCategory::utilities},
        Case{"org.gnome.Meld", "Meld", AppCategory::utilities},
        // Browsers stay neutral: what they show decides, not the program.
        Case{"firefox-esr", "Firefox ESR", AppCategory::neutral},
        Case{"chromium", "Chromium", AppCategory::neutral}));

TEST(CategorizeLowercasing, IgnoresTheUsersLocale) {
  // Turkish lowercases "I" to a dotless i; matching must not depend on the user's language.
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
  // The bundle matches no table, as the neutral "Tool" case above shows, so the result has to come
  // from the name. Its capital I's would become dotless under Turkish rules and the name would be
  // missed.
  EXPECT_EQ(Categorizer::categorize(u"ORG.EXAMPLE.TOOL", u"INTELLIJ IDEA"),
            AppCategory::productive);
  // The default locale belongs to the whole process and would otherwise stay Turkish for later
  // tests.
  QLocale::setDefault(previous);
}

TEST(CategoryOverrides, SaveAndLoadRoundTrip) {
  TempStore store;
  // A store without the key gives an empty table, not an error.
  EXPECT_TRUE(Categorizer::loadCategoryOverrides(store.standard()).isEmpty());
  const CategoryOverrides overrides{{QStringLiteral("com.spotify.client"), AppCategory::productive},
                                    {QStringLiteral("com.apple.safari"), AppCategory::distracting}};
  Categorizer::saveCategoryOverrides(store.standard(), overrides);
  EXPECT_EQ(Categorizer::loadCategoryOverrides(store.standard()), overrides);
  // The type matters on reading as well: the same JSON stored as text counts as unreadable, as a
  // later test shows.
  EXPECT_EQ(store.standard().type(kOverridesKey), Defaults::Type::Data);
}

TEST(CategoryOverrides, OverrideAppliesAtRecategorizingAndKeepsEverythingElse) {
  TempStore store;
  const std::vector<AppUsageRecord> records = {
      record("com.spotify.client", "Spotify", AppCategory::entertainment, 0),
      record("org.example.tool", "Tool", AppCategory::neutral, 100)};
  Categorizer::saveCategoryOverrides(store.standard(),
      {{QStringLiteral("com.spotify.client"), AppCategory::productive}});

  // The overrides come from the store passed in, and the input vector stays unchanged, so its
  // records can serve as the expected values below.
  const std::vector<AppUsageRecord> result = Categorizer::recategorize(records, store.standard());
  ASSERT_EQ(result.size(), 2u);
  // Starts as a full copy, so the comparison also covers the id, the times and the duration, not
  // just the category.
  AppUsageRecord expected = records[0];
  expected.category = AppCategory::productive;
  EXPECT_EQ(result[0], expected);
  // This record has no override. It is resolved again like the first one, and the tables give the
  // neutral it already had.
  EXPECT_EQ(result[1], records[1]);
}

TEST(CategoryOverrides, LookupLowercasesTheBundleAndIgnoresTheName) {
  TempStore store;
  storeRaw(store.standard(), R"({"com.spotify.client":"Utilities"})");
  EXPECT_EQ(Categorizer::resolveCategory(u"COM.Spotify.Client", u"Whatever", store.standard()),
            AppCategory::utilities);
  // An override keyed by the name does nothing.
  storeRaw(store.standard(), R"({"spotify":"Utilities"})");
  // The key equals the name and is even part of the bundle, yet it has no effect: an override has
  // to equal the whole lower-cased bundle. The tables then decide.
  EXPECT_EQ(Categorizer::resolveCategory(u"com.spotify.client", u"spotify", store.standard()),
            AppCategory::entertainment);
}

TEST(CategoryOverrides, UppercaseKeyNeverMatches) {
  TempStore store;
  storeRaw(store.standard(), R"({"COM.SPOTIFY.CLIENT":"Productive"})");
  // Loading keeps the key exactly as it is stored, so the entry is counted although no lookup can
  // reach it.
  EXPECT_EQ(Categorizer::loadCategoryOverrides(store.standard()).size(), 1);
  // The lookup searches for "com.spotify.client", which differs from the stored upper-case key, so
  // the result comes from the tables.
  EXPECT_EQ(Categorizer::resolveCategory(u"COM.SPOTIFY.CLIENT", u"Spotify", store.standard()),
            AppCategory::entertainment);
}

TEST(CategoryOverrides, UnknownCategoryIsSkippedWhileOthersApply) {
  TempStore store;
  storeRaw(store.standard(), R"({"com.spotify.client":"Gaming","com.apple.finder":"Distracting",)"
           R"("com.example.a":"productive"})");
  const CategoryOverrides loaded = Categorizer::loadCategoryOverrides(store.standard());
  // One of three entries remains. "Gaming" is no category, and "productive" is dropped too,
  // because category names are compared with their case.
  EXPECT_EQ(loaded, (CategoryOverrides{{QStringLiteral("com.apple.finder"), AppCategory::distracting}}));
  const auto result = Categorizer::recategorize(
      {record("com.spotify.client", "Spotify", AppCategory::entertainment, 0),
       record("com.apple.finder", "Finder", AppCategory::utilities, 60)}, store.standard());
  // A skipped entry acts as if it were absent: the bundle gets its category from the tables.
  EXPECT_EQ(result[0].category, AppCategory::entertainment);
  EXPECT_EQ(result[1].category, AppCategory::distracting);
}

TEST(CategoryOverrides, UnreadableStoredValueFallsBackToTheCategorizer) {
  // In order: broken JSON, an array instead of an object, an object with a value that is not text,
  // empty bytes, and valid JSON under the wrong type. A single number spoils the whole object, so
  // the valid Spotify entry beside it is lost as well, whereas an unknown category name costs just
  // its own entry.
  const std::vector<Defaults::Value> unreadable = {
      QByteArray("{not json"), QByteArray(R"(["com.spotify.client"])"),
      QByteArray(R"({"com.spotify.client":"Productive","other":1})"), QByteArray(),
      QString(R"({"com.spotify.client":"Productive"})")};  // text, not data
  for (const Defaults::Value& value : unreadable) {
    // A new store for each value, so that nothing kept from the previous one can affect the
    // result.
    TempStore store;
    store.standard().set(kOverridesKey, value);
    EXPECT_TRUE(Categorizer::loadCategoryOverrides(store.standard()).isEmpty());
    EXPECT_EQ(Categorizer::resolveCategory(u"com.spotify.client", u"Spotify", store.standard()),
              AppCategory::entertainment);
  }
}

TEST(CategoryOverrides, SavingOverAnUnreadableValueKeepsItsBytes) {
  TempStore store;
  // Cut off after the comma, so the object never closes and cannot be parsed.
  const QByteArray broken(R"({"com.spotify.client":"Productive",)");
  storeRaw(store.standard(), broken);
  Categorizer::saveCategoryOverrides(store.standard(),
      {{QStringLiteral("com.apple.finder"), AppCategory::productive}});
  // The old bytes are kept under the same key with a suffix, so a save does not destroy overrides
  // that could not be read.
  EXPECT_EQ(store.standard().dataValue(kOverridesKey + QStringLiteral(".unreadable")), broken);
  // Just the entry saved now. Nothing is recovered from the broken value, although its first pair
  // looks complete.
  EXPECT_EQ(Categorizer::loadCategoryOverrides(store.standard()).size(), 1);

  // A readable value is simply replaced; the kept copy stays as it was.
  Categorizer::saveCategoryOverrides(store.standard(), {});
  EXPECT_TRUE(Categorizer::loadCategoryOverrides(store.standard()).isEmpty());
  // Saving over a readable value must not write the copy again, or the kept bytes would be lost at
  // the next ordinary save.
  EXPECT_EQ(store.standard().dataValue(kOverridesKey + QStringLiteral(".unreadable")), broken);
}

TEST(CategoryOverrides, TwoArgumentResolveReadsTheStoreAtEveryCall) {
  TempStore store;
  EXPECT_EQ(Categorizer::resolveCategory(u"com.spotify.client", u"Spotify", store.standard()),
            AppCategory::entertainment);
  Categorizer::saveCategoryOverrides(store.standard(),
      {{QStringLiteral("com.spotify.client"), AppCategory::productive}});
  EXPECT_EQ(Categorizer::resolveCategory(u"com.spotify.client", u"Spotify", store.standard()),
            AppCategory::productive);
  // Removing the key takes the override away at the next call, without any save or reload by the
  // caller.
  store.standard().remove(kOverridesKey);
  EXPECT_EQ(Categorizer::resolveCategory(u"com.spotify.client", u"Spotify", store.standard()),
            AppCategory::entertainment);
}

TEST(Recategorize, EqualsResolvingEachRecordOnItsOwn) {
  TempStore store;
  // Mixes the situations a record can meet: an override that applies, one with an unknown
  // category, and one whose lower-case key belongs to a record with an upper-case bundle.
  storeRaw(store.standard(), R"({"com.spotify.client":"Productive","com.apple.finder":"Gaming",)"
           R"("org.example.tool":"Communication"})");
  const std::vector<AppUsageRecord> records = {
      record("com.spotify.client", "Spotify", AppCategory::entertainment, 0),
      record("com.apple.finder", "Finder", AppCategory::neutral, 60),  // stale category
      record("ORG.EXAMPLE.TOOL", "Tool", AppCategory::neutral, 120),
      record("unknown.x", "X", AppCategory::distracting, 180),
      record("com.apple.dt.Xcode", "Xcode", AppCategory::productive, 240),
      record("", "", AppCategory::utilities, 300)};

  const std::vector<AppUsageRecord> result = Categorizer::recategorize(records, store.standard());
  ASSERT_EQ(result.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    AppUsageRecord expected = records[i];
    // Resolving one record at a time gives the expected value, so the batch path cannot drift away
    // from the single one in how it lower-cases, falls back or replaces stale categories.
    expected.category =
        Categorizer::resolveCategory(records[i].bundleIdentifier, records[i].appName, store.standard());
    EXPECT_EQ(result[i], expected) << "record " << i;
  }
  // The loop would also pass if both paths were wrong in the same way, so one result is fixed by
  // hand: the override for "org.example.tool" reaches the upper-case bundle, which would be
  // neutral without it.
  EXPECT_EQ(result[2].category, AppCategory::communication);
  EXPECT_TRUE(Categorizer::recategorize({}, store.standard()).empty());
}

TEST(CategoryOverrides, DecodedOncePerChangeWhoeverWritesThem) {
  TempStore store;
  storeRaw(store.standard(), R"({"org.example.a":"Productive"})");
  // The number itself means nothing to the test; it is compared with later readings to see whether
  // the overrides changed in between.
  const uint64_t before = Categorizer::categoryOverridesGeneration(store.standard());
  // Kept alive on purpose: the next check asks whether a second load shares the data of this
  // table, which equal contents alone would not prove.
  const CategoryOverrides first = Categorizer::loadCategoryOverrides(store.standard());
  // Served from memory while nothing changed: the same decoded table, not a new one.
  EXPECT_TRUE(Categorizer::loadCategoryOverrides(store.standard()).isSharedWith(first));
  EXPECT_EQ(Categorizer::resolveCategory(u"org.example.a", u"A", store.standard()), AppCategory::productive);
  // Loading and resolving are reads and must leave the generation as it is, or code that compares
  // generations would see changes where there are none.
  EXPECT_EQ(Categorizer::categoryOverridesGeneration(store.standard()), before);

  // A write through this process, even of a value of the same length, is seen at once.
  storeRaw(store.standard(), R"({"org.example.b":"Productive"})");
  EXPECT_GT(Categorizer::categoryOverridesGeneration(store.standard()), before);
  EXPECT_EQ(Categorizer::resolveCategory(u"org.example.b", u"B", store.standard()), AppCategory::productive);
  // The new value replaces the old one as a whole, so the first bundle loses its override and no
  // table matches it.
  EXPECT_EQ(Categorizer::resolveCategory(u"org.example.a", u"A", store.standard()), AppCategory::neutral);

  // Another process's write (another connection to the file) is seen at the next call.
  const uint64_t beforeOther = Categorizer::categoryOverridesGeneration(store.standard());
  {
    // A second connection to the same path plays the other process. It does not go through
    // store.standard(), so the change has to be noticed from the file.
    Defaults other(store.standard().path());
    ASSERT_TRUE(other.set(kOverridesKey, QByteArray(R"({"org.example.c":"Distracting"})")));
  }
  EXPECT_EQ(Categorizer::resolveCategory(u"org.example.c", u"C", store.standard()), AppCategory::distracting);
  // The generation also advances for a change made elsewhere, so a caller can rely on it whoever
  // wrote the value.
  EXPECT_GT(Categorizer::categoryOverridesGeneration(store.standard()), beforeOther);

  // Another store (another data folder) has overrides of its own, beside these.
  {
    TempStore other;
    EXPECT_TRUE(Categorizer::loadCategoryOverrides(other.standard()).isEmpty());
    // Read before the write to the other store, so that the last check in this block can show that
    // the write did not advance it.
    const uint64_t generation = Categorizer::categoryOverridesGeneration(store.standard());
    storeRaw(other.standard(), R"({"org.example.c":"Productive"})");
    EXPECT_EQ(Categorizer::resolveCategory(u"org.example.c", u"C", other.standard()), AppCategory::productive);
    // The same bundle gets a different answer from each store, so decoded overrides must be kept
    // per store and not once for the whole process.
    EXPECT_EQ(Categorizer::resolveCategory(u"org.example.c", u"C", store.standard()), AppCategory::distracting);
    EXPECT_EQ(Categorizer::categoryOverridesGeneration(store.standard()), generation);
  }
  // The same file opened again starts afresh from what it holds.
  store.reopen();
  // The value written by the other connection is still found after reopening, so it came from the
  // file and not from a table in memory.
  EXPECT_EQ(Categorizer::resolveCategory(u"org.example.c", u"C", store.standard()), AppCategory::distracting);
}
