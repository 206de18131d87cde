// The built-in categoriser, the user's category overrides and the re-categorising of stored
// records. Everything here is stateless apart from the stored overrides, so it may run on any
// thread.
#include <QHash>
#include <QObject>
#include <QStringView>
#include <QVarLengthArray>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/categorizer.h"
#include "core/codec_user.h"
#include "platform/defaults.h"

namespace tamsindor {

namespace {

const QString kCategoryOverridesKey = Categorizer::kOverridesKey;

// The overrides of one store as last decoded. Every session closed and every record list
// re-filed asks for them, and the stored value may be large: it is read and decoded again only
// when it changed, which a write through the store announces (valueChanged) and a write by
// another process shows in the row's stamp.
struct OverridesEntry {
  std::mutex mutex;
  bool valid = false;
  std::optional<QByteArray> stamp;
  CategoryOverrides overrides;
  std::atomic<bool> written{false};  // a write through the store since the entry was made
  std::atomic<uint64_t> generation{0};
};

// One entry per store asked about, made at its first use and dropped when the store goes, so
// that a new store at the same address starts afresh.
struct OverridesCache {
  std::mutex mutex;
  std::unordered_map<const Defaults*, std::shared_ptr<OverridesEntry>> entries;
};

OverridesCache& overridesCache() {
  static OverridesCache* const cache = new OverridesCache;  // never destroyed: used from any thread
  return *cache;
}

std::shared_ptr<OverridesEntry> overridesEntry(Defaults& store) {
  OverridesCache& cache = overridesCache();
  std::lock_guard lock(cache.mutex);
  std::shared_ptr<OverridesEntry>& entry = cache.entries[&store];
  if (entry) return entry;
  entry = std::make_shared<OverridesEntry>();
  // Direct: the entry is marked on the writing thread, before the writer goes on.
  QObject::connect(&store, &Defaults::valueChanged, [weak = std::weak_ptr<OverridesEntry>(entry)](const QString& key) {
    if (key != kCategoryOverridesKey) return;
    if (const std::shared_ptr<OverridesEntry> entry = weak.lock()) {
      entry->written.store(true);
      entry->generation.fetch_add(1);
    }
  });
  QObject::connect(&store, &QObject::destroyed, [gone = &store] {
    OverridesCache& cache = overridesCache();
    std::lock_guard lock(cache.mutex);
    cache.entries.erase(gone);
  });
  return entry;
}

// Patterns are compared against lowercased text, so they are stored lowercase. They live in
// constant arrays so that a lookup allocates nothing beyond the two lowercased inputs.
using Pattern = std::u16string_view;

// Each table, in the order its patterns are tried. The counts pin each table, so a pattern lost
// in an edit fails the build. Duplicates are harmless: the first match decides.
constexpr Pattern kProductiveBundlePatterns[] = {
    u"xcode", u"apple.dt", u"vscode", u"microsoft.vscode", u"code", u"sublimetext", u"sublimehq",
    u"jetbrains", u"intellij", u"pycharm", u"webstorm", u"goland", u"clion", u"rider", u"rubymine",
    u"datagrip", u"appcode", u"fleet", u"nova", u"panic.nova", u"bbedit", u"barebones", u"textmate",
    u"macromates", u"vim", u"neovim", u"macvim", u"emacs", u"cursor", u"anysphere", u"windsurf",
    u"codeium", u"zed", u"zed-industries", u"terminal", u"iterm", u"iterm2", u"warp", u"warpdotdev",
    u"ghostty", u"hyper", u"alacritty", u"kitty", u"ssh", u"sourcetree", u"atlassian.sourcetree",
    u"github", u"githubdesktop", u"gitkraken", u"axosoft", u"tower", u"fournova", u"fork",
    u"danstools", u"transporter", u"docker", u"docker.desktop", u"orbstack", u"proxyman",
    u"charles", u"charlesproxy", u"paw", u"luckymarmot", u"insomnia", u"postman", u"figma",
    u"sketch", u"affinity", u"adobe", u"invisionapp", u"zeplin", u"principle", u"principleformac",
    u"protopie", u"framer", u"canva", u"pixelmator", u"vectornator", u"linearity", u"inkscape",
    u"blender", u"cinema4d", u"maxon", u"davinciresolve", u"blackmagic", u"finalcutpro",
    u"apple.finalcut", u"logicpro", u"apple.logic", u"garageband", u"apple.garageband", u"audacity",
    u"screenflow", u"telestream", u"camtasia", u"notion", u"obsidian", u"bear", u"shinyfrog.bear",
    u"craft", u"craftdocs", u"ulysses", u"scrivener", u"literatureandlatte", u"iawriter", u"iawri",
    u"typora", u"markdowneditor", u"roamresearch", u"logseq", u"devonthink", u"evernote",
    u"onenote", u"microsoft.onenote", u"apple.notes", u"notplan", u"excel", u"microsoft.excel",
    u"word", u"microsoft.word", u"powerpoint", u"microsoft.powerpoint", u"outlook",
    u"microsoft.outlook", u"onenote", u"microsoftteams", u"iwork", u"keynote", u"apple.keynote",
    u"pages", u"apple.pages", u"numbers", u"apple.numbers", u"libreoffice", u"airtable", u"coda",
    u"linear", u"jira", u"atlassian.jira", u"confluence", u"atlassian.confluence", u"asana",
    u"trello", u"basecamp", u"clickup", u"monday", u"height", u"shortcut", u"notion", u"anthropic",
    u"openai", u"google.gemini", u"gemini", u"x.grok", u"xai", u"perplexity", u"copilot",
    u"github.copilot", u"tabnine", u"codeium", u"replit", u"mistral", u"cohere", u"huggingface",
    u"ollama", u"lmstudio", u"jan", u"tableplus", u"sequel", u"sequelpro", u"sequelace", u"dbeaver",
    u"postico", u"dbngin", u"querious", u"valentina", u"redisinsight", u"mongodb.compass",
    u"simulator", u"apple.iphonesimulator", u"instruments", u"sentry", u"datadog", u"grafana",
    u"raycast", u"alfred", u"retool", u"zapier", u"make", u"integromat", u"sketch.mirror",
    u"cleanmymac", u"dash", u"kapeli.dash", u"pockity", u"markdown", u"mindnode", u"omingraffle",
    u"omnigroup", u"omniplan", u"omnioutliner", u"mymind", u"superstar", u"apple.reminders",
    u"things", u"culturedcode", u"omnifocus", u"todoist", u"ticktick", u"task",
    // Linux desktop-entry ids and WM_CLASS names: terminals, editors and IDEs, version control,
    // design, audio and video, office, notes and tasks, databases and developer tools.
    u"xterm", u"konsole", u"tilix", u"terminator", u"guake", u"yakuake", u"tilda", u"sakura",
    u"urxvt", u"rxvt", u"wezterm", u"org.gnome.console", u"kgx", u"ptyxis", u"blackbox",
    u"terminology", u"cool-retro-term", u"st-256color", u"gedit", u"texteditor", u"kate", u"kwrite",
    u"geany", u"mousepad", u"pluma", u"org.x.editor", u"gnome.builder", u"kdevelop", u"qtcreator",
    u"codium", u"eclipse", u"netbeans", u"android-studio", u"rstudio", u"lapce", u"gitg", u"git-cola",
    u"qgit", u"podman", u"wireshark", u"gimp", u"krita", u"darktable", u"rawtherapee", u"kdenlive",
    u"shotcut", u"openshot", u"pitivi", u"ardour", u"lmms", u"scribus", u"onlyoffice", u"calligra",
    u"abiword", u"gnumeric", u"joplin", u"zim", u"xournal", u"marktext", u"apostrophe", u"ghostwriter",
    u"focuswriter", u"gnome.todo", u"endeavour", u"planify", u"pgadmin", u"sqlitebrowser",
    u"beekeeper",
};
static_assert(std::size(kProductiveBundlePatterns) == 278);

constexpr Pattern kProductiveNamePatterns[] = {
    u"xcode", u"vs code", u"visual studio code", u"visual studio", u"sublime text", u"sublime",
    u"intellij", u"pycharm", u"webstorm", u"goland", u"clion", u"rider", u"rubymine", u"datagrip",
    u"fleet", u"appcode", u"nova", u"bbedit", u"textmate", u"vim", u"neovim", u"macvim", u"emacs",
    u"cursor", u"windsurf", u"zed", u"terminal", u"iterm", u"iterm2", u"warp", u"ghostty", u"hyper",
    u"alacritty", u"kitty", u"sourcetree", u"github desktop", u"gitkraken", u"tower", u"fork",
    u"docker", u"orbstack", u"proxyman", u"charles", u"paw", u"insomnia", u"postman",
    u"transporter", u"figma", u"sketch", u"affinity designer", u"affinity photo",
    u"affinity publisher", u"photoshop", u"illustrator", u"indesign", u"xd", u"premiere",
    u"after effects", u"lightroom", u"acrobat", u"invision", u"zeplin", u"principle", u"protopie",
    u"framer", u"canva", u"pixelmator", u"vectornator", u"linearity", u"inkscape", u"blender",
    u"cinema 4d", u"davinci resolve", u"final cut pro", u"final cut", u"logic pro", u"garageband",
    u"audacity", u"screenflow", u"camtasia", u"notion", u"obsidian", u"bear", u"craft", u"ulysses",
    u"scrivener", u"ia writer", u"iawriter", u"typora", u"roam research", u"logseq", u"devonthink",
    u"evernote", u"onenote", u"notplan", u"notes", u"excel", u"word", u"powerpoint", u"outlook",
    u"keynote", u"pages", u"numbers", u"libreoffice", u"airtable", u"coda", u"linear", u"jira",
    u"confluence", u"asana", u"trello", u"basecamp", u"clickup", u"monday", u"height", u"shortcut",
    u"claude", u"chatgpt", u"gemini", u"grok", u"perplexity", u"copilot", u"github copilot",
    u"tabnine", u"codeium", u"mistral", u"cohere", u"ollama", u"lm studio", u"jan", u"replit",
    u"tableplus", u"sequel pro", u"sequel ace", u"dbeaver", u"postico", u"dbngin", u"querious",
    u"raycast", u"alfred", u"dash", u"mindnode", u"omnigraffle", u"omniplan", u"omnioutliner",
    u"omnifocus", u"things", u"todoist", u"ticktick", u"reminders", u"retool", u"zapier",
    u"xterm", u"konsole", u"tilix", u"terminator", u"guake", u"yakuake", u"wezterm", u"gedit",
    u"kate", u"geany", u"qt creator", u"vscodium", u"eclipse", u"gimp", u"krita", u"kdenlive",
    u"darktable", u"joplin",
};
static_assert(std::size(kProductiveNamePatterns) == 170);

constexpr Pattern kCommunicationBundlePatterns[] = {
    u"slack", u"zoom", u"us.zoom", u"teams", u"microsoft.teams", u"discord", u"telegram",
    u"telegram.desktop", u"whatsapp", u"signal", u"org.whispersystems", u"apple.mail",
    u"apple.mobilesms", u"facetime", u"loom", u"around", u"gather", u"gather.town", u"whereby",
    u"webex", u"cisco.webex", u"ringcentral", u"flock", u"twist", u"mattermost", u"ryver",
    u"chanty", u"spike", u"missive", u"superhuman", u"front", u"gmail", u"spark", u"readdle.spark",
    u"airmail", u"newton", u"mimestream", u"canarymail",
    // Linux mail, chat and call clients.
    u"thunderbird", u"betterbird", u"evolution", u"geary", u"kmail", u"claws-mail", u"mailspring",
    u"kontact", u"element-desktop", u"im.riot", u"pidgin", u"hexchat", u"konversation", u"polari",
    u"quassel", u"fractal", u"nheko", u"jitsi", u"skype", u"gajim", u"im.dino", u"ferdium",
};
static_assert(std::size(kCommunicationBundlePatterns) == 60);

constexpr Pattern kCommunicationNamePatterns[] = {
    u"slack", u"zoom", u"teams", u"microsoft teams", u"discord", u"telegram", u"whatsapp",
    u"signal", u"mail", u"messages", u"facetime", u"loom", u"around", u"gather", u"whereby",
    u"webex", u"ringcentral", u"flock", u"twist", u"mattermost", u"superhuman", u"spark",
    u"airmail", u"mimestream", u"canary mail", u"front", u"missive",
    u"thunderbird", u"evolution", u"geary", u"pidgin", u"hexchat", u"skype",
};
static_assert(std::size(kCommunicationNamePatterns) == 33);

constexpr Pattern kDistractingBundlePatterns[] = {
    u"twitter", u"twitterrific", u"x.com", u"reddit", u"instagram", u"tiktok", u"linkedin",
    u"facebook", u"messenger", u"snapchat", u"pinterest", u"tumblr", u"hackernews", u"bereal",
    u"mastodon", u"bluesky", u"threads", u"clubhouse", u"stocktwits", u"weibo",
    u"tokodon", u"geopjr.tuba", u"caprine", u"whalebird", u"giara",
};
static_assert(std::size(kDistractingBundlePatterns) == 25);

constexpr Pattern kDistractingNamePatterns[] = {
    u"twitter", u"x", u"reddit", u"instagram", u"tiktok", u"linkedin", u"facebook", u"messenger",
    u"snapchat", u"pinterest", u"tumblr", u"bereal", u"mastodon", u"bluesky", u"threads",
    u"clubhouse", u"weibo",
};
static_assert(std::size(kDistractingNamePatterns) == 17);

constexpr Pattern kEntertainmentBundlePatterns[] = {
    u"netflix", u"youtube", u"spotify", u"apple.tv", u"appletv", u"twitch", u"amazon.aiv",
    u"primevideo", u"amazon.video", u"disneyplus", u"disney", u"hulu", u"hbomax", u"max",
    u"paramountplus", u"peacocktv", u"appletv", u"apple.podcasts", u"podcasts", u"apple.music",
    u"music", u"deezer", u"tidal", u"soundcloud", u"pandora", u"plex", u"infuse",
    u"firecore.infuse", u"vlc", u"iina", u"steam", u"epicgames", u"gog.galaxy", u"itch",
    u"minecraft", u"roblox", u"origin", u"ea.origin", u"battlenet", u"blizzard", u"ubisoft",
    u"riot", u"chess", u"apple.chess",
    // Linux players and games.
    u"rhythmbox", u"totem", u"celluloid", u"mpv", u"smplayer", u"elisa", u"amarok", u"clementine",
    u"strawberry", u"audacious", u"lollypop", u"shortwave", u"kodi", u"freetube", u"lutris",
    u"heroic", u"retroarch", u"gnome-mines", u"sudoku", u"kpat",
};
static_assert(std::size(kEntertainmentBundlePatterns) == 64);

constexpr Pattern kEntertainmentNamePatterns[] = {
    u"netflix", u"youtube", u"spotify", u"apple tv", u"twitch", u"prime video", u"amazon video",
    u"disney+", u"disney plus", u"hulu", u"hbo max", u"max", u"paramount+", u"peacock", u"podcasts",
    u"music", u"deezer", u"tidal", u"soundcloud", u"pandora", u"plex", u"infuse", u"vlc", u"iina",
    u"steam", u"epic games", u"gog galaxy", u"itch.io", u"minecraft", u"roblox", u"origin",
    u"battle.net", u"blizzard", u"ubisoft connect",
    u"rhythmbox", u"celluloid", u"kodi", u"lutris", u"freetube",
};
static_assert(std::size(kEntertainmentNamePatterns) == 39);

constexpr Pattern kUtilitiesBundlePatterns[] = {
    u"finder", u"systempreferences", u"systemsettings", u"activitymonitor", u"applestore",
    u"installer", u"migration", u"keychain", u"automator", u"scripteditor", u"consoled",
    u"apple.console", u"diskutility", u"apple.calculator", u"apple.calendar", u"apple.contacts",
    u"apple.maps", u"apple.clock", u"apple.weather", u"apple.photos", u"preview", u"apple.preview",
    u"quicklookd", u"screensaver", u"apple.screencapture", u"cleanmymac", u"macpaw.cleanmymac",
    u"1password", u"agilebits", u"bitwarden", u"dashlane", u"lastpass", u"nordvpn", u"expressvpn",
    u"tunnelbear", u"bartender", u"magnet", u"bettersnaptool", u"rectangle", u"moom",
    u"amphetamine", u"caffeine", u"hand-mirror", u"pastebot", u"paste", u"clipboard", u"dropzone",
    u"hazel", u"keyboard maestro", u"keyboardmaestro", u"bettertouchtool", u"flux", u"herf.flux",
    u"istatmenus", u"apple.screencapture", u"shottr", u"cleanshot", u"sketchbook", u"filemerge",
    u"xcode.filemerge", u"transloader", u"airbuddy", u"nearlock", u"lungo",
    // Linux file managers, settings, monitors, viewers, screenshots and small tools.
    u"nautilus", u"dolphin", u"thunar", u"pcmanfm", u"nemo", u"caja", u"krusader", u"doublecmd",
    u"elementary.files", u"gnome-control-center", u"gnome.settings", u"xfce4-settings",
    u"system-monitor", u"systemmonitor", u"ksysguard", u"gnome-disks", u"gparted", u"calculator",
    u"kcalc", u"galculator", u"qalculate", u"gnome.calendar", u"korganizer", u"gnome.contacts",
    u"kaddressbook", u"evince", u"okular", u"gnome.eog", u"loupe", u"gwenview", u"ristretto",
    u"shotwell", u"gnome.photos", u"screenshot", u"spectacle", u"flameshot", u"kwalletmanager",
    u"gnome.logs", u"ksystemlog", u"gnome.weather", u"gnome.clocks", u"gnome.maps", u"keepassxc",
    u"gnome.software", u"discover", u"synaptic", u"file-roller", u"fileroller", u"org.kde.ark",
    u"baobab", u"gnome-tweaks", u"dconf-editor", u"gpaste", u"redshift", u"meld",
};
static_assert(std::size(kUtilitiesBundlePatterns) == 119);

constexpr Pattern kUtilitiesNamePatterns[] = {
    u"finder", u"system preferences", u"system settings", u"activity monitor", u"app store",
    u"keychain access", u"automator", u"script editor", u"console", u"disk utility", u"calculator",
    u"calendar", u"contacts", u"maps", u"clock", u"weather", u"photos", u"preview", u"cleanmymac",
    u"1password", u"bitwarden", u"dashlane", u"lastpass", u"nordvpn", u"expressvpn", u"tunnelbear",
    u"bartender", u"magnet", u"rectangle", u"moom", u"bettersnaptool", u"bettertouchtool",
    u"amphetamine", u"caffeine", u"paste", u"pastebot", u"clipboard manager", u"hazel",
    u"keyboard maestro", u"flux", u"istat menus", u"shottr", u"cleanshot", u"airbuddy",
    u"dolphin", u"thunar", u"nemo", u"system monitor", u"disks", u"document viewer", u"image viewer",
    u"okular", u"gwenview", u"screenshot", u"spectacle", u"flameshot", u"keepassxc", u"meld",
};
static_assert(std::size(kUtilitiesNamePatterns) == 58);

// A pattern that is empty would match every application, and one with an upper-case letter
// could never match lowercased text: either is a typing slip, caught at compile time.
constexpr bool wellFormed(std::span<const Pattern> patterns) {
  for (Pattern p : patterns) {
    if (p.empty()) return false;
    for (char16_t c : p) {
      if (c >= u'A' && c <= u'Z') return false;
      if (c > 0x7F) return false;
    }
  }
  return true;
}

// Which characters a text holds, folded onto 64 bits (code unit mod 64). A text can only
// contain a pattern when it holds every character of it, so a pattern whose mask has a bit the
// text's mask lacks is passed over without searching. Folding only ever lets more through.
constexpr uint64_t charMask(std::u16string_view text) {
  uint64_t mask = 0;
  for (char16_t c : text) mask |= uint64_t{1} << (c & 63u);
  return mask;
}

template <size_t N>
constexpr std::array<uint64_t, N> masksOf(const Pattern (&patterns)[N]) {
  std::array<uint64_t, N> masks{};
  for (size_t i = 0; i < N; ++i) masks[i] = charMask(patterns[i]);
  return masks;
}

constexpr auto kProductiveBundleMasks = masksOf(kProductiveBundlePatterns);
constexpr auto kProductiveNameMasks = masksOf(kProductiveNamePatterns);
constexpr auto kCommunicationBundleMasks = masksOf(kCommunicationBundlePatterns);
constexpr auto kCommunicationNameMasks = masksOf(kCommunicationNamePatterns);
constexpr auto kDistractingBundleMasks = masksOf(kDistractingBundlePatterns);
constexpr auto kDistractingNameMasks = masksOf(kDistractingNamePatterns);
constexpr auto kEntertainmentBundleMasks = masksOf(kEntertainmentBundlePatterns);
constexpr auto kEntertainmentNameMasks = masksOf(kEntertainmentNamePatterns);
constexpr auto kUtilitiesBundleMasks = masksOf(kUtilitiesBundlePatterns);
constexpr auto kUtilitiesNameMasks = masksOf(kUtilitiesNamePatterns);

struct CategoryPatterns {
  AppCategory category;
  std::span<const Pattern> bundlePatterns;
  std::span<const uint64_t> bundleMasks;
  std::span<const Pattern> namePatterns;
  std::span<const uint64_t> nameMasks;
};

// The order in which categories are tried: the first match decides, so a Productive pattern
// always beats a Utilities one for the same application.
constexpr CategoryPatterns kCategoryTables[] = {
    {AppCategory::productive, kProductiveBundlePatterns, kProductiveBundleMasks,
     kProductiveNamePatterns, kProductiveNameMasks},
    {AppCategory::communication, kCommunicationBundlePatterns, kCommunicationBundleMasks,
     kCommunicationNamePatterns, kCommunicationNameMasks},
    {AppCategory::distracting, kDistractingBundlePatterns, kDistractingBundleMasks,
     kDistractingNamePatterns, kDistractingNameMasks},
    {AppCategory::entertainment, kEntertainmentBundlePatterns, kEntertainmentBundleMasks,
     kEntertainmentNamePatterns, kEntertainmentNameMasks},
    {AppCategory::utilities, kUtilitiesBundlePatterns, kUtilitiesBundleMasks,
     kUtilitiesNamePatterns, kUtilitiesNameMasks},
};

constexpr bool allTablesWellFormed() {
  for (const CategoryPatterns& table : kCategoryTables) {
    if (!wellFormed(table.bundlePatterns) || !wellFormed(table.namePatterns)) return false;
    if (table.bundleMasks.size() != table.bundlePatterns.size() ||
        table.nameMasks.size() != table.namePatterns.size()) {
      return false;
    }
  }
  return true;
}
static_assert(allTablesWellFormed());

// Both texts already lowercased.
AppCategory categorizeLowered(std::u16string_view bundle, std::u16string_view name) {
  const uint64_t bundleChars = charMask(bundle);
  const uint64_t nameChars = charMask(name);
  for (const CategoryPatterns& table : kCategoryTables) {
    for (size_t i = 0; i < table.bundlePatterns.size(); ++i) {
      if ((table.bundleMasks[i] & ~bundleChars) != 0) continue;
      if (bundle.find(table.bundlePatterns[i]) != Pattern::npos) return table.category;
    }
    for (size_t i = 0; i < table.namePatterns.size(); ++i) {
      if ((table.nameMasks[i] & ~nameChars) != 0) continue;
      const Pattern p = table.namePatterns[i];
      // A one-letter name ("x") would otherwise match almost every application.
      const bool matches = p.size() == 1 ? name == p : name.find(p) != Pattern::npos;
      if (matches) return table.category;
    }
  }
  return AppCategory::neutral;
}

// The lowercased form of a text. Plain ASCII (nearly every desktop-entry id and name) is
// lowercased in place in a buffer on the stack; anything else goes through QString::toLower,
// whose full Unicode mapping (which may change the length) is what the patterns are matched
// against.
class Lowered {
 public:
  explicit Lowered(QStringView text) {
    for (const QChar c : text) {
      if (c.unicode() > 0x7F) {
        folded_ = text.toString().toLower();
        return;
      }
    }
    ascii_.resize(text.size());
    char16_t* out = ascii_.data();
    for (const QChar c : text) {
      const char16_t u = c.unicode();
      *out++ = (u >= u'A' && u <= u'Z') ? static_cast<char16_t>(u + (u'a' - u'A')) : u;
    }
  }
  std::u16string_view view() const {
    if (!folded_.isNull()) {
      return {reinterpret_cast<const char16_t*>(folded_.utf16()), static_cast<size_t>(folded_.size())};
    }
    return {ascii_.data(), static_cast<size_t>(ascii_.size())};
  }
  QString toString() const {
    if (!folded_.isNull()) return folded_;
    return QString(reinterpret_cast<const QChar*>(ascii_.data()), ascii_.size());
  }

 private:
  QVarLengthArray<char16_t, 128> ascii_;
  QString folded_;
};

}  // namespace

AppCategory Categorizer::categorize(QStringView bundleIdentifier, QStringView appName) {
  return categorizeLowered(Lowered(bundleIdentifier).view(), Lowered(appName).view());
}

CategoryOverrides Categorizer::loadCategoryOverrides(Defaults& store) {
  const std::shared_ptr<OverridesEntry> entry = overridesEntry(store);
  OverridesEntry& cache = *entry;
  std::lock_guard lock(cache.mutex);
  std::optional<QByteArray> stamp = store.rowStamp(kCategoryOverridesKey);
  if (cache.valid && !cache.written.load() && stamp == cache.stamp) return cache.overrides;

  // Cleared before the read: a write that lands during it marks the entry stale again.
  cache.written.store(false);
  const std::optional<QByteArray> data = store.dataValue(kCategoryOverridesKey);
  CategoryOverrides overrides;
  if (data) overrides = codec::decodeCategoryOverrides(*data).value_or(CategoryOverrides{});
  if (cache.valid && stamp != cache.stamp && overrides != cache.overrides) cache.generation.fetch_add(1);
  cache.overrides = std::move(overrides);
  cache.stamp = std::move(stamp);
  cache.valid = true;
  return cache.overrides;
}

uint64_t Categorizer::categoryOverridesGeneration(Defaults& store) {
  // Notices a write by another process, if any, before answering.
  static_cast<void>(loadCategoryOverrides(store));
  return overridesEntry(store)->generation.load();
}

void Categorizer::saveCategoryOverrides(Defaults& store, const CategoryOverrides& overrides) {
  // A stored value that does not decode reads as "no overrides"; saving over it would lose
  // whatever the user had, so the unreadable bytes are set aside first.
  store.setDataKeepingUnreadable(
      kCategoryOverridesKey, codec::encodeCategoryOverrides(overrides),
      [](const QByteArray& stored) { return codec::decodeCategoryOverrides(stored).has_value(); });
}

AppCategory Categorizer::resolveCategory(QStringView bundleIdentifier, QStringView appName, Defaults& store) {
  // The stored overrides as they are now, so a change made in the settings applies at once.
  return resolveCategory(bundleIdentifier, appName, loadCategoryOverrides(store));
}

AppCategory Categorizer::resolveCategory(QStringView bundleIdentifier, QStringView appName,
                                         const CategoryOverrides& overrides) {
  const Lowered bundle(bundleIdentifier);
  if (!overrides.isEmpty()) {
    const auto found = overrides.constFind(bundle.toString());
    if (found != overrides.constEnd()) return found.value();
  }
  return categorizeLowered(bundle.view(), Lowered(appName).view());
}

namespace {

// The built-in tables' category of a pair of texts, remembered across calls: the tables never
// change, and a year of days names the same few hundred applications over and over. Bounded,
// so that it never becomes a store of every name seen.
AppCategory rememberedBuiltInCategory(const QString& bundleIdentifier, const QString& appName) {
  static constexpr qsizetype kLimit = 4096;
  struct Remembered {
    std::mutex mutex;
    QHash<std::pair<QString, QString>, AppCategory> categories;
  };
  static Remembered* const remembered = new Remembered;  // never destroyed: used from any thread
  std::pair<QString, QString> key(bundleIdentifier, appName);
  {
    std::lock_guard lock(remembered->mutex);
    const auto found = remembered->categories.constFind(key);
    if (found != remembered->categories.constEnd()) return found.value();
  }
  const AppCategory category = Categorizer::categorize(bundleIdentifier, appName);
  std::lock_guard lock(remembered->mutex);
  if (remembered->categories.size() >= kLimit) remembered->categories.clear();
  remembered->categories.insert(std::move(key), category);
  return category;
}

// resolveCategory() with the built-in tables' answer remembered.
AppCategory resolveRemembering(const QString& bundleIdentifier, const QString& appName,
                               const CategoryOverrides& overrides) {
  if (!overrides.isEmpty()) {
    const auto found = overrides.constFind(Lowered(bundleIdentifier).toString());
    if (found != overrides.constEnd()) return found.value();
  }
  return rememberedBuiltInCategory(bundleIdentifier, appName);
}

}  // namespace

std::vector<AppUsageRecord> Categorizer::recategorize(const std::vector<AppUsageRecord>& records, Defaults& store) {
  return recategorize(std::vector<AppUsageRecord>(records), store);
}

std::vector<AppUsageRecord> Categorizer::recategorize(std::vector<AppUsageRecord>&& records, Defaults& store) {
  if (records.empty()) return {};
  // One look at the overrides serves the whole list: a day holds hundreds of records.
  return recategorize(std::move(records), loadCategoryOverrides(store));
}

std::vector<AppUsageRecord> Categorizer::recategorize(std::vector<AppUsageRecord>&& records,
                                                      const CategoryOverrides& overrides) {
  if (records.empty()) return {};
  // A day has a few hundred distinct applications among its thousands of records, and the
  // category depends on nothing but the two texts (and the overrides, fixed for this call):
  // each pair is resolved once. Records decoded together share their texts, so a pair is first
  // looked up by where its texts lie (the same characters, the same length: the same texts),
  // which needs no hashing of the texts themselves.
  struct Place {
    const QChar* bundle;
    qsizetype bundleSize;
    const QChar* name;
    qsizetype nameSize;
    bool operator==(const Place&) const = default;
  };
  struct PlaceHash {
    size_t operator()(const Place& p) const {
      const size_t a = std::hash<const void*>()(p.bundle);
      const size_t b = std::hash<const void*>()(p.name);
      return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2)) ^ static_cast<size_t>(p.bundleSize * 31 + p.nameSize);
    }
  };
  std::unordered_map<Place, AppCategory, PlaceHash> byPlace;
  QHash<std::pair<QString, QString>, AppCategory> resolved;
  for (AppUsageRecord& record : records) {
    const Place place{record.bundleIdentifier.constData(), record.bundleIdentifier.size(), record.appName.constData(),
                      record.appName.size()};
    if (const auto known = byPlace.find(place); known != byPlace.end()) {
      record.category = known->second;
      continue;
    }
    std::pair<QString, QString> key(record.bundleIdentifier, record.appName);
    auto found = resolved.constFind(key);
    if (found == resolved.constEnd()) {
      found = resolved.insert(std::move(key), resolveRemembering(record.bundleIdentifier, record.appName, overrides));
    }
    record.category = found.value();
    byPlace.emplace(place, found.value());
  }
  return std::move(records);
}

}  // namespace tamsindor
