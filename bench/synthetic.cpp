/*
 * Generates made-up but repeatable heavy days of application use and stores them the way the
 * tracker would. One seed drives one random engine per day: it draws bursts and focus blocks as a
 * plan, the plan is fitted into the calendar day, and only then are records with absolute times
 * made from it. Writing a day re-categorises those records with the overrides found in the store,
 * builds the summary from the result and encodes both, so overrides have to be written first. The
 * shared benchmark week does this in a temporary data folder, and expects the time zone and clock
 * to be pinned beforehand.
 */
#include "bench/synthetic.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>
#include <stdexcept>

#include "core/calendar.h"
#include "core/categorizer.h"
#include "core/clock.h"
#include "core/codec.h"
#include "core/summary_builder.h"
#include "core/tracker.h"
#include "platform/workspace.h"
#include "platform/defaults.h"

namespace tamsindor::bench {

namespace {

constexpr auto P = AppCategory::productive;
constexpr auto N = AppCategory::neutral;
constexpr auto D = AppCategory::distracting;
constexpr auto C = AppCategory::communication;
constexpr auto E = AppCategory::entertainment;
constexpr auto U = AppCategory::utilities;

}  // namespace

// The generator addresses rows by index and draws them by cumulative weight, so adding, removing
// or reordering a row, or changing a weight, changes the days that a given seed produces. The
// table is built on the first call and shared afterwards.
const std::vector<SyntheticApp>& syntheticApps() {
  // Desktop-entry ids as Linux desktops report them (reverse-DNS ids, Flatpak ids, plain
  // executable names, web-app wrappers) with the categories the built-in tables give them,
  // quirks included: "1password" holds "word" and "unknown.xterm-launcher" holds "xterm". The
  // last few dozen are made up and match no pattern.
  static const std::vector<SyntheticApp> apps = {
      {"org.gnome.Terminal", "Terminal", P, 40},
      {"code", "Visual Studio Code", P, 45},
      {"jetbrains-idea", "IntelliJ IDEA", P, 14},
      {"jetbrains-pycharm", "PyCharm", P, 12},
      {"jetbrains-goland", "GoLand", P, 6},
      {"jetbrains-clion", "CLion", P, 8},
      {"jetbrains-webstorm", "WebStorm", P, 5},
      {"jetbrains-rider", "Rider", P, 3},
      {"jetbrains-datagrip", "DataGrip", P, 4},
      {"sublime_text", "Sublime Text", P, 6},
      {"com.mitchellh.ghostty", "Ghostty", P, 10},
      {"Alacritty", "Alacritty", P, 8},
      {"kitty", "kitty", P, 8},
      {"dev.zed.Zed", "Zed", P, 6},
      {"nvim", "Neovim", P, 7},
      {"org.gnu.emacs", "Emacs", P, 5},
      {"gvim", "GVim", P, 3},
      {"io.github.shiftey.Desktop", "GitHub Desktop", P, 4},
      {"com.axosoft.GitKraken", "GitKraken", P, 3},
      {"com.getpostman.Postman", "Postman", P, 5},
      {"rest.insomnia.Insomnia", "Insomnia", P, 2},
      {"docker-desktop", "Docker Desktop", P, 4},
      {"io.github.Figma_Linux.figma_linux", "Figma", P, 5},
      {"org.inkscape.Inkscape", "Inkscape", P, 2},
      {"org.blender.Blender", "Blender", P, 2},
      {"org.audacityteam.Audacity", "Audacity", P, 1},
      {"md.obsidian.Obsidian", "Obsidian", P, 7},
      {"notion-app", "Notion", P, 6},
      {"org.libreoffice.LibreOffice.writer", "LibreOffice Writer", P, 4},
      {"org.libreoffice.LibreOffice.calc", "LibreOffice Calc", P, 4},
      {"org.libreoffice.LibreOffice.impress", "LibreOffice Impress", P, 2},
      {"com.logseq.Logseq", "Logseq", P, 3},
      {"com.todoist.Todoist", "Todoist", P, 4},
      {"io.dbeaver.DBeaverCommunity", "DBeaver", P, 3},
      {"typora", "Typora", P, 2},
      {"claude-desktop", "Claude", P, 6},
      {"cursor", "Cursor", P, 6},
      {"lm-studio", "LM Studio", P, 1},
      {"tableplus", "TablePlus", P, 2},
      {"org.kde.kdenlive", "Kdenlive", P, 1},
      {"1password", "1Password", P, 5},
      {"slack", "Slack", C, 35},
      {"us.zoom.Zoom", "Zoom", C, 6},
      {"com.discordapp.Discord", "Discord", C, 8},
      {"org.telegram.desktop", "Telegram Desktop", C, 10},
      {"org.signal.Signal", "Signal", C, 6},
      {"teams-for-linux", "Teams for Linux", C, 5},
      {"org.mozilla.Thunderbird", "Thunderbird Mail", C, 9},
      {"org.gnome.Evolution", "Evolution Mail", C, 2},
      {"com.mattermost.Desktop", "Mattermost", C, 3},
      {"mailspring", "Mailspring", C, 2},
      {"com.webex.Meetings", "Webex", C, 1},
      {"whatsapp-desktop", "WhatsApp", C, 5},
      {"org.gnome.Fractal", "Fractal", C, 1},
      {"im.riot.Riot", "Element", C, 3},
      {"com.loom.desktop", "Loom", C, 1},
      {"reddit-desktop", "Reddit", D, 6},
      {"com.zhiliaoapp.tiktok", "TikTok", D, 3},
      {"instagram-webapp", "Instagram", D, 3},
      {"linkedin-webapp", "LinkedIn", D, 3},
      {"facebook-messenger", "Messenger", D, 2},
      {"webapp-x.com", "X", D, 6},
      {"org.joinmastodon.Tokodon", "Tokodon", D, 2},
      {"pinterest-webapp", "Pinterest", D, 1},
      {"tumblr-webapp", "Tumblr", D, 1},
      {"bluesky-webapp", "Bluesky", D, 3},
      {"threads-webapp", "Threads", D, 1},
      {"hackernews-reader", "Hacker News", D, 4},
      {"com.spotify.Client", "Spotify", E, 8},
      {"com.valvesoftware.Steam", "Steam", E, 2},
      {"org.videolan.VLC", "VLC media player", E, 3},
      {"tv.plex.PlexDesktop", "Plex", E, 1},
      {"netflix-webapp", "Netflix", E, 2},
      {"youtube-webapp", "YouTube", E, 6},
      {"twitch-webapp", "Twitch", E, 2},
      {"tidal-hifi", "TIDAL", E, 2},
      {"org.gnome.Music", "Music", E, 2},
      {"org.gnome.Podcasts", "Podcasts", E, 2},
      {"org.gnome.Chess", "Chess", E, 1},
      {"io.itch.itch", "itch", E, 1},
      {"soundcloud-webapp", "SoundCloud", E, 1},
      {"org.kde.systemsettings", "System Settings", U, 2},
      {"org.gnome.Calculator", "Calculator", U, 3},
      {"org.gnome.Calendar", "Calendar", U, 5},
      {"org.gnome.Contacts", "Contacts", U, 1},
      {"org.gnome.Maps", "Maps", U, 1},
      {"org.gnome.clocks", "Clocks", U, 1},
      {"org.gnome.Weather", "Weather", U, 1},
      {"com.bitwarden.desktop", "Bitwarden", U, 3},
      {"nordvpn-gui", "NordVPN", U, 1},
      {"org.gnome.DiskUtility", "Disks", U, 1},
      {"org.gnome.Console", "Console", P, 3},
      {"org.gnome.Photos", "Photos", U, 1},
      {"org.kde.spectacle", "Spectacle", U, 2},
      {"org.mozilla.firefox", "Firefox", N, 40},
      {"google-chrome", "Google Chrome", N, 25},
      {"chromium", "Chromium", N, 6},
      {"brave-browser", "Brave Web Browser", N, 4},
      {"org.gnome.Nautilus", "Files", U, 12},
      {"org.gnome.Settings", "Settings", U, 3},
      {"org.gnome.Evince", "Document Viewer", U, 6},
      {"org.gnome.Loupe", "Image Viewer", U, 3},
      {"org.gnome.TextEditor", "Text Editor", P, 5},
      {"org.gnome.SystemMonitor", "System Monitor", U, 2},
      {"org.keepassxc.KeePassXC", "KeePassXC", U, 2},
      {"org.flameshot.Flameshot", "Flameshot", U, 2},
      {"org.gnome.baobab", "Disk Usage Analyzer", U, 1},
      {"org.gnome.FileRoller", "File Roller", U, 1},
      {"org.kde.okular", "Okular", U, 3},
      {"org.kde.dolphin", "Dolphin", U, 3},
      {"org.gimp.GIMP", "GNU Image Manipulation Program", P, 2},
      {"com.obsproject.Studio", "OBS Studio", N, 1},
      {"org.qbittorrent.qBittorrent", "qBittorrent", N, 1},
      {"org.remmina.Remmina", "Remmina", N, 2},
      {"unknown.xeyes", "xeyes", N, 1},
      {"unknown.xterm-launcher", "XTerm Launcher", P, 1},
      {"com.quillfeather.Lumen", "Lumen", N, 1},
      {"io.orbitlane.Ferry", "Ferry", N, 1},
      {"net.brightkettle.Plover", "Plover", N, 1},
      {"org.cinderpath.Quire", "Quire", N, 1},
      {"com.velvetoak.Sundial", "Sundial", N, 1},
      {"io.kelpline.Burrow", "Burrow", N, 1},
      {"org.pebbleworks.Ledgerly", "Ledgerly", N, 1},
      {"com.ambertide.Halyard", "Halyard", N, 1},
      {"net.foxglove.Tessera", "Tessera", N, 1},
      {"io.lanternfish.Driftwood", "Driftwood", N, 1},
      {"org.mossbank.Wicket", "Wicket", N, 1},
      {"com.silverbirch.Cairn", "Cairn", N, 1},
      {"io.quietbrook.Fathom", "Fathom", N, 1},
      {"org.ironwillow.Gimlet", "Gimlet", N, 1},
      {"com.bluegull.Ripple", "Ripple", N, 1},
      {"net.hollowpine.Skein", "Skein", N, 1},
      {"io.copperfern.Lodestar", "Lodestar", N, 1},
      {"org.marrowlight.Vellum", "Vellum", N, 1},
      {"com.drybrook.Kestrel", "Kestrel", N, 1},
      {"io.sunbeam.Quokka", "Quokka", N, 1},
      {"org.elmgrove.Pylon", "Pylon", N, 1},
      {"com.glimmerhill.Bramble", "Bramble", N, 1},
      {"net.tallgrass.Orrery", "Orrery", N, 1},
      {"io.frostvale.Sextant", "Sextant", N, 1},
      {"org.rookery.Thimble", "Thimble", N, 1},
      {"com.peatmoss.Gazebo", "Gazebo", N, 1},
      {"io.wrenfield.Halcyon", "Halcyon", N, 1},
      {"org.bellwether.Quillon", "Quillon", N, 1},
      {"com.saltmarsh.Obelisk", "Obelisk", N, 1},
      {"net.greyheron.Lintel", "Lintel", N, 1},
      {"io.juniperlab.Fjord", "Fjord", N, 1},
      {"org.thornbury.Puffin", "Puffin", N, 1},
      {"com.oxbow.Rivulet", "Rivulet", N, 1},
      {"net.stillwater.Beacon", "Beacon", N, 1},
  };
  return apps;
}

namespace {

// Draws from std::mt19937_64 without the standard distributions, whose results differ between
// standard libraries: the same seed gives the same day everywhere.
class Random {
 public:
  explicit Random(uint64_t seed) : engine_(seed) {}
  uint64_t bits() { return engine_(); }
  // Uniform in [0, 1).
  double unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
  double between(double low, double high) { return low + (high - low) * unit(); }
  // Uniform in [0, n) for n > 0.
  int below(int n) { return static_cast<int>(engine_() % static_cast<uint64_t>(n)); }
  // An index drawn with the given weights (all >= 0, at least one > 0).
  int weighted(const std::vector<double>& weights) {
    // Walks the weights and subtracts each one passed. With weights 2, 0, 3 and unit() at 0.5,
    // pick starts at 2.5, becomes 0.5 after the first, passes the zero weight because 0.5 < 0
    // fails, and stops at index 2.
    double total = 0.0;
    for (double w : weights) total += w;
    double pick = unit() * total;
    for (size_t i = 0; i < weights.size(); ++i) {
      if (pick < weights[i]) return static_cast<int>(i);
      pick -= weights[i];
    }
    // Reached when rounding in the subtractions leaves pick just beyond the last weight.
    return static_cast<int>(weights.size()) - 1;
  }

 private:
  // All draws of a day advance this one engine, so their number and order are part of the result:
  // one extra draw anywhere shifts everything generated after it.
  std::mt19937_64 engine_;
};

// A version-4 UUID from the generator, so that a day's ids are as reproducible as its times.
QUuid randomId(Random& random) {
  // Two separate statements fix which draw comes first; inside the constructor call below, the
  // order of evaluating the arguments would be left to the compiler.
  const uint64_t high = random.bits();
  const uint64_t low = random.bits();
  // Replaces the top four of these 16 bits with the version number 4: 0xABCD becomes 0x4BCD. The
  // 0x3F and 0x80 masks below set the two variant bits in the same manner.
  const auto w2 = static_cast<ushort>(((high & 0xFFFF) & 0x0FFF) | 0x4000);
  return QUuid(static_cast<uint>(high >> 32), static_cast<ushort>((high >> 16) & 0xFFFF), w2,
               static_cast<uchar>(((low >> 56) & 0x3F) | 0x80), static_cast<uchar>(low >> 48),
               static_cast<uchar>(low >> 40), static_cast<uchar>(low >> 32),
               static_cast<uchar>(low >> 24), static_cast<uchar>(low >> 16),
               static_cast<uchar>(low >> 8), static_cast<uchar>(low));
}

// Scrambles a 64-bit value so that neighbouring inputs give unrelated outputs. The arithmetic is
// unsigned, so overflow simply wraps.
uint64_t splitMix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// A session before it has a place in time. Durations and gaps stay adjustable until the whole day
// has been fitted; start and end times are worked out afterwards.
struct PlannedSession {
  // Index into the syntheticApps() table.
  int app = 0;
  double duration = 0.0;   // seconds
  double gapBefore = 0.0;  // seconds after the previous session of the same segment
};

// A run of sessions without a break: a burst of quick switches or one long focus block.
struct Segment {
  std::vector<PlannedSession> sessions;
  // Decides which list the session lengths join when a day is too full: blocks are shortened
  // before glances, and each kind has its own lower limit.
  bool focusBlock = false;
};

constexpr double kMinute = 60.0;
constexpr double kHour = 3600.0;
constexpr double kShortestBurstSession = 5.0;
constexpr double kLongestBurstSession = 40.0;
// Stays below kShortestBreak, so a gap inside a burst is shorter than a break between two
// segments.
constexpr double kLongestBurstGap = 29.5;  // switches inside a burst: always under 30 s
constexpr double kShortestBlock = 20 * kMinute;
constexpr double kLongestBlock = 90 * kMinute;
constexpr double kShortestBreak = 30.0;
// Time kept free before the following midnight, so that the last session ends within its own day.
constexpr double kEveningMargin = 15 * kMinute;

// Applications outside the wanted category get weight 0 instead of being left out, so that an
// index drawn from the result is still an index into the whole table.
std::vector<double> appWeights(const std::vector<SyntheticApp>& apps,
                               const std::optional<AppCategory>& only = std::nullopt) {
  std::vector<double> weights;
  weights.reserve(apps.size());
  for (const auto& app : apps) {
    weights.push_back(!only || app.category == *only ? static_cast<double>(app.weight) : 0.0);
  }
  return weights;
}

// The few applications a burst switches between: some popular ones and a couple drawn evenly
// from all, so that a day touches most of the table.
std::vector<int> workingSet(Random& random, const std::vector<SyntheticApp>& apps,
                            const std::vector<double>& popularity) {
  std::vector<int> set;
  // Drops repeats, so the set may end up smaller than the number of draws. The entries have to be
  // distinct for burst() to step from one application to a different one.
  auto add = [&set](int app) {
    if (std::find(set.begin(), set.end(), app) == set.end()) set.push_back(app);
  };
  // Three to six popular draws, then two or three even ones: nine applications at most.
  const int popular = 3 + random.below(4);
  for (int i = 0; i < popular; ++i) add(random.weighted(popularity));
  const int rare = 2 + random.below(2);
  for (int i = 0; i < rare; ++i) add(random.below(static_cast<int>(apps.size())));
  // If every draw hit the same application, its neighbour in the table joins it, wrapping from the
  // last row to the first. With a single entry burst() could not avoid repeating the application.
  if (set.size() < 2) add((set.front() + 1) % static_cast<int>(apps.size()));
  return set;
}

// Plans the given number of sessions over a small working set, with no application following
// itself. The first session carries no gap, because the break before the segment is added when the
// day is laid out.
Segment burst(Random& random, int sessions, const std::vector<SyntheticApp>& apps,
              const std::vector<double>& popularity) {
  const std::vector<int> set = workingSet(random, apps, popularity);
  std::vector<double> weights;
  // Flattens the popularity, so that rare members of the set also get their turns: table weights
  // 45 and 1 become 5.5 and 1.1, a ratio of 5 to 1 instead of 45 to 1.
  for (int app : set) weights.push_back(1.0 + apps[static_cast<size_t>(app)].weight / 10.0);
  Segment segment;
  int previous = -1;
  for (int i = 0; i < sessions; ++i) {
    int pick = random.weighted(weights);
    // Moving to the next entry is enough to avoid a repeat, since the set holds at least two
    // distinct applications.
    if (set[static_cast<size_t>(pick)] == previous) pick = (pick + 1) % static_cast<int>(set.size());
    PlannedSession session;
    session.app = set[static_cast<size_t>(pick)];
    // Mostly short glances, now and then a little longer.
    const double u = random.unit();
    // Squaring u favours short sessions: u = 0.5 gives 5 + 35 * 0.25 = 13.75 s, not the midpoint
    // of 22.5 s.
    session.duration = kShortestBurstSession + (kLongestBurstSession - kShortestBurstSession) * u * u;
    // The eighth power makes most gaps almost nothing: a draw of 0.5 gives about 0.12 s and 0.9
    // about 12.7 s.
    if (i > 0) session.gapBefore = kLongestBurstGap * std::pow(random.unit(), 8.0);
    previous = session.app;
    segment.sessions.push_back(session);
  }
  return segment;
}

// One uninterrupted session of 20 to 90 minutes, returned as a segment of its own so that the
// layout treats it like a burst.
Segment focusBlock(Random& random, const std::vector<SyntheticApp>& apps) {
  // Mostly deep work; sometimes a meeting or a film.
  const double kind = random.unit();
  // Splits the unit range into 80% productive, 12% communication and 8% entertainment.
  const AppCategory category = kind < 0.8    ? AppCategory::productive
                               : kind < 0.92 ? AppCategory::communication
                                             : AppCategory::entertainment;
  PlannedSession session;
  session.app = random.weighted(appWeights(apps, category));
  session.duration = random.between(kShortestBlock, kLongestBlock);
  Segment segment;
  segment.focusBlock = true;
  segment.sessions.push_back(session);
  return segment;
}

// Lowers every value towards `floor` in proportion to its excess over it, by up to `amount`
// seconds in total; returns what is left of `amount`.
double shrinkTowards(std::vector<double*>& values, double floor, double amount) {
  // The most that can be taken away; values already at or below the floor add nothing.
  double reducible = 0.0;
  for (double* value : values) reducible += std::max(0.0, *value - floor);
  if (reducible <= 0.0 || amount <= 0.0) return amount;
  // The share of each excess that survives. For values 10 and 40, floor 5 and amount 20, reducible
  // is 40 and keep is 0.5, which gives 7.5 and 22.5. An amount above reducible makes keep 0 and
  // puts both on the floor.
  const double keep = std::max(0.0, 1.0 - amount / reducible);
  for (double* value : values) {
    if (*value > floor) *value = floor + (*value - floor) * keep;
  }
  // With reducible at 40, an amount of 50 leaves 10 for the caller to take from the next list.
  return std::max(0.0, amount - reducible);
}

}  // namespace

// Hashing the index before mixing it in keeps nearby seeds from sharing days. With a plain seed ^
// index, seed 4 on day 1 and seed 5 on day 0 would both give 5.
uint64_t daySeed(uint64_t seed, int index) {
  return splitMix(seed ^ splitMix(static_cast<uint64_t>(index) + 1));
}

// Returns exactly kHeavyDaySessions records in time order, without overlaps. The date chooses only
// where they lie and how much room they have; the drawing depends on the seed alone.
std::vector<AppUsageRecord> heavyDay(Date day, uint64_t seed) {
  const Date dayStart = calendar::startOfDay(day);
  const std::optional<Date> next = calendar::addDays(dayStart, 1);
  if (!next) throw std::invalid_argument("heavyDay: the calendar cannot form the day after the given one");
  const Date dayEnd = calendar::startOfDay(*next);
  // Measured between two midnights instead of assumed to be 24 hours, since a clock change makes a
  // local day an hour shorter or longer.
  const double dayLength = dayEnd - dayStart;
  // Written as a negated comparison so that a length that is not a number is rejected as well.
  if (!(dayLength >= 20 * kHour)) throw std::invalid_argument("heavyDay: the given day is too short");

  const auto& apps = syntheticApps();
  const std::vector<double> popularity = appWeights(apps);
  Random random(seed);

  // The day's shape: bursts of 10-60 quick switches with three to five long blocks among them.
  const int blocks = 3 + random.below(3);
  std::vector<Segment> segments;
  // Each focus block is one session, so the bursts share what is left of the day's fixed count.
  int remaining = kHeavyDaySessions - blocks;
  while (remaining > 0) {
    int size = 10 + random.below(51);
    // Avoids a tiny last burst: with 65 left and a size of 58, only 7 would remain, so this burst
    // takes all 65. The last burst can therefore reach 69 sessions. The test also covers a size
    // larger than what is left.
    if (remaining - size < 10) size = remaining;
    segments.push_back(burst(random, size, apps, popularity));
    remaining -= size;
  }
  for (int i = 0; i < blocks; ++i) {
    // Any position counts, including before the first and after the last segment, and two blocks
    // may end up side by side.
    const auto at = random.below(static_cast<int>(segments.size()) + 1);
    segments.insert(segments.begin() + at, focusBlock(random, apps));
  }

  // Breaks between segments share much of what the day leaves over, unevenly (a lunch, a
  // coffee, ...).
  const size_t breaks = segments.size() - 1;
  // There are at least three blocks, so at least two breaks exist and the subtraction above cannot
  // wrap below zero.
  std::vector<double> breakShares(breaks);
  double shareTotal = 0.0;
  for (double& share : breakShares) {
    // An exponential draw: many small shares and a few large ones. unit() stays below 1, so the
    // logarithm is finite, and the added 0.05 keeps each share, and with them the total used as
    // divisor, above zero.
    share = -std::log(1.0 - random.unit()) + 0.05;
    shareTotal += share;
  }

  // These point into the sessions held by segments, so no segment or session may be added, removed
  // or moved from here until the shrinking is done.
  std::vector<double*> gaps, blockDurations, burstDurations;
  double busy = 0.0;
  for (auto& segment : segments) {
    for (auto& session : segment.sessions) {
      busy += session.duration + session.gapBefore;
      gaps.push_back(&session.gapBefore);
      (segment.focusBlock ? blockDurations : burstDurations).push_back(&session.duration);
    }
  }
  const double minimumBreaks = kShortestBreak * static_cast<double>(breaks);
  // The first session comes early in the morning, or earlier when the day is too full; an
  // absurd draw that still does not fit is shortened (gaps, then blocks, then glances) rather
  // than spilling into the next day.
  double lead = 5 * kHour + random.between(0.0, 45 * kMinute);
  // On a 24-hour day this is 86400 - 900 = 85500 s after midnight.
  const double latestEnd = dayLength - kEveningMargin;
  if (lead + busy + minimumBreaks > latestEnd) {
    // Starting earlier is tried first, down to one minute after midnight. If sessions and minimum
    // breaks need 80000 s, lead becomes 5500 and nothing is shortened; if they need 86000 s, lead
    // is 60 and the excess is 560 s.
    lead = std::max(kMinute, latestEnd - busy - minimumBreaks);
    double excess = lead + busy + minimumBreaks - latestEnd;
    if (excess > 0.0) {
      // Each call passes on what it could not absorb, so blocks are touched only once the gaps are
      // used up, and glances only once the blocks are at their minimum.
      excess = shrinkTowards(gaps, 0.0, excess);
      excess = shrinkTowards(blockDurations, kShortestBlock, excess);
      shrinkTowards(burstDurations, kShortestBurstSession, excess);
      // The shrinking changed the sessions through the pointers, so the earlier sum no longer
      // holds.
      busy = 0.0;
      for (const auto& segment : segments) {
        for (const auto& session : segment.sessions) busy += session.duration + session.gapBefore;
      }
    }
  }
  // Between 40% and all of the free time goes into the breaks; the rest stays as an empty evening.
  // When the day is full this comes to about zero, yet the random draw still takes place.
  const double spare = std::max(0.0, latestEnd - lead - busy - minimumBreaks) * random.between(0.4, 1.0);

  std::vector<AppUsageRecord> records;
  records.reserve(kHeavyDaySessions);
  Date t = dayStart + lead;
  for (size_t s = 0; s < segments.size(); ++s) {
    // The break is the 30 s minimum plus this break's part of spare. The parts add up to spare,
    // which keeps the last session before latestEnd. The index is s - 1 because the first segment
    // has no break before it.
    if (s > 0) t = t + (kShortestBreak + spare * breakShares[s - 1] / shareTotal);
    for (const auto& session : segments[s].sessions) {
      const SyntheticApp& app = apps[static_cast<size_t>(session.app)];
      t = t + session.gapBefore;
      AppUsageRecord record;
      record.id = randomId(random);
      record.bundleIdentifier = QString::fromUtf8(app.bundleIdentifier);
      record.appName = QString::fromUtf8(app.appName);
      record.category = app.category;
      record.startTime = t;
      record.endTime = t + session.duration;
      // Taken from the two stored times, not from the plan, so that the three fields agree even
      // after rounding.
      record.sessionDuration = record.endTime - record.startTime;
      t = record.endTime;
      records.push_back(std::move(record));
    }
  }
  return records;
}

// The seed of a day depends on its index alone, so a longer count extends the same sequence
// without changing the earlier days. A count of zero or less gives an empty list.
std::vector<AppUsageRecord> heavyDays(Date firstDay, int count, uint64_t seed) {
  std::vector<AppUsageRecord> all;
  const Date first = calendar::startOfDay(firstDay);
  for (int i = 0; i < count; ++i) {
    const std::optional<Date> day = calendar::addDays(first, i);
    if (!day) throw std::invalid_argument("heavyDays: the calendar cannot form one of the days");
    auto records = heavyDay(*day, daySeed(seed, i));
    all.insert(all.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
  }
  return all;
}

CategoryOverrides syntheticOverrides(int count) {
  const auto& apps = syntheticApps();
  // With count no larger than the table, the rows picked below are at least one apart, so no row
  // is picked twice. A count of 0 skips the loop and its division.
  if (count < 0 || static_cast<size_t>(count) > apps.size()) {
    throw std::invalid_argument("syntheticOverrides: count must be between 0 and the number of applications");
  }
  CategoryOverrides overrides;
  for (int i = 0; i < count; ++i) {
    // Spread over the whole table, so that every category loses and gains some applications.
    const SyntheticApp& app = apps[static_cast<size_t>(i) * apps.size() / static_cast<size_t>(count)];
    const auto own = static_cast<size_t>(std::find(kAllCategories.begin(), kAllCategories.end(), app.category) -
                                         kAllCategories.begin());
    // Moves 1 to 5 places on from the application's own category, wrapping round. With six
    // categories that cannot land on its own: position 4 with i = 7 gives (4 + 1 + 2) % 6 = 1.
    const AppCategory other = kAllCategories[(own + 1 + static_cast<size_t>(i % 5)) % kAllCategories.size()];
    overrides.insert(QString::fromUtf8(app.bundleIdentifier).toLower(), other);
  }
  return overrides;
}

// --- SyntheticStore ---

struct SyntheticStore::Tracking {
  // Tells the tracker that no application is in front, so the real desktop has no say in what it
  // sees.
  class NothingInFront final : public WorkspaceEvents {
   public:
    std::optional<RunningApplication> frontmostApplication() const override { return std::nullopt; }
  };
  class NoInput final : public IdleClock {
   public:
    // Zero seconds means that input has just happened, so the user does not appear idle.
    double secondsSinceLastInput() const override { return 0.0; }
  };
  explicit Tracking(PastDays& pastDays) : tracker(workspace, idle, pastDays) {}
  NothingInFront workspace;
  NoInput idle;
  ActivityTracker tracker;
};

// The tracker is made on the first request, so a store used just for its data does not create one.
// Later calls return the same tracker.
ActivityTracker& SyntheticStore::tracker() const {
  if (!tracking_) tracking_ = std::make_unique<Tracking>(*pastDays_);
  return tracking_->tracker;
}

SyntheticStore::SyntheticStore() {
  if (!dir_.isValid()) {
    throw std::runtime_error("SyntheticStore: cannot create a temporary directory: " +
                             dir_.errorString().toStdString());
  }
  // Remembered only if it was set, so that the destructor can tell an unset variable from an empty
  // one.
  if (qEnvironmentVariableIsSet("XDG_DATA_HOME")) savedDataHome_ = qgetenv("XDG_DATA_HOME");
  const QString dataHome = this->dataHome();
  if (!QDir().mkpath(dataHome)) {
    throw std::runtime_error("SyntheticStore: cannot create " + dataHome.toStdString());
  }
  // Has to happen before the two store paths below are asked for, so that they lead into the
  // temporary directory and not to the user's data. The two checks above throw before the
  // environment is touched, as a constructor that throws does not get its destructor run.
  qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
  standard_ = std::make_unique<Defaults>(Defaults::standardPath());
  suite_ = std::make_unique<Defaults>(Defaults::appGroupPath());
  stores_ = std::make_unique<Stores>(*standard_, *suite_);
  pastDays_ = std::make_unique<PastDays>(*stores_);
}

SyntheticStore::~SyntheticStore() {
  // Close the stores while their files still exist, then put the environment back.
  tracking_.reset();
  // The order is the reverse of construction: the tracker was given the past days, those were
  // given the stores, and the stores were given the two value files.
  pastDays_.reset();
  stores_.reset();
  suite_.reset();
  standard_.reset();
  if (savedDataHome_) {
    qputenv("XDG_DATA_HOME", *savedDataHome_);
  } else {
    qunsetenv("XDG_DATA_HOME");
  }
}

QString SyntheticStore::dataHome() const { return dir_.path() + QStringLiteral("/data"); }

std::vector<StoredDay> SyntheticStore::writeHeavyDays(Date firstDay, int count, uint64_t seed) {
  return writeHeavyDaysInto(*stores_, firstDay, count, seed);
}

// Works on whatever stores it is handed, temporary or real, and overwrites the keys of the days it
// forms. Overrides must already be in the standard store, because re-categorising reads them from
// there.
std::vector<StoredDay> writeHeavyDaysInto(const Stores& stores, Date firstDay, int count, uint64_t seed) {
  Defaults& standard = stores.standard();
  Defaults& suite = stores.suite();
  const auto dataHome = [&standard] { return standard.path(); };
  if (!standard.isOpen() || !suite.isOpen()) {
    throw std::runtime_error("SyntheticStore: the stored values under " + dataHome().toStdString() +
                             " cannot be opened");
  }
  std::vector<StoredDay> days;
  const Date first = calendar::startOfDay(firstDay);
  for (int i = 0; i < count; ++i) {
    const std::optional<Date> day = calendar::addDays(first, i);
    if (!day) throw std::invalid_argument("writeHeavyDays: the calendar cannot form one of the days");
    StoredDay stored;
    stored.dayStart = calendar::startOfDay(*day);
    // What the tracker keeps: the day's sessions with the current overrides applied, and the
    // summary built from them.
    stored.records = Categorizer::recategorize(heavyDay(stored.dayStart, daySeed(seed, i)), standard);
    // Built from the re-categorised records, so that the summary and the stored sessions agree on
    // categories.
    stored.summary = SummaryBuilder::buildDailySummary(stored.records, stored.dayStart, standard);
    // The sessions go to the standard store and the summary to the suite. If the first write fails
    // the second is not tried, and days written in earlier rounds stay stored.
    if (!standard.set(calendar::trackerDayKey(stored.dayStart), codec::encode(stored.records)) ||
        !suite.set(calendar::dailySummaryKey(stored.dayStart), codec::encode(stored.summary))) {
      throw std::runtime_error("SyntheticStore: a day could not be written under " + dataHome().toStdString());
    }
    days.push_back(std::move(stored));
  }
  return days;
}

CategoryOverrides SyntheticStore::writeOverrides(int count) { return writeOverridesInto(*stores_, count); }

CategoryOverrides SyntheticStore::writeOverridesInto(const Stores& stores, int count) {
  const auto dataHome = [&stores] { return stores.standard().path(); };
  CategoryOverrides overrides = syntheticOverrides(count);
  Categorizer::saveCategoryOverrides(stores.standard(), overrides);
  // The save reports nothing: read back to be sure the benchmarks run with what they claim.
  if (Categorizer::loadCategoryOverrides(stores.standard()) != overrides) {
    throw std::runtime_error("SyntheticStore: the category overrides did not reach the store under " +
                             dataHome().toStdString());
  }
  return overrides;
}

// --- The benchmark setting ---

namespace {

constexpr uint64_t kBenchSeed = 20250303;

// Reads the date and hour in the process's current time zone, so the result depends on TZ being
// set beforehand.
Date localInstant(int year, int month, int day, int hour) {
  return Date::fromQDateTime(QDateTime(QDate(year, month, day), QTime(hour, 0), Qt::LocalTime));
}

// Returns the pointer itself by reference, so that benchWeek() can fill and releaseBenchWeek() can
// empty the same one.
std::unique_ptr<BenchWeek>& sharedWeek() {
  static std::unique_ptr<BenchWeek> week;
  return week;
}

}  // namespace

// The zone is set before the instant is formed, otherwise 21:00 would be taken in the machine's
// own zone. The pinned moment is the evening of 9 March 2025, the last of the seven days that
// start on 3 March, so that day counts as today and the other six as past.
void pinBenchEnvironment() {
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  const Date now = localInstant(2025, 3, 9, 21);
  clock::setNowProviderForTesting([now] { return now; });
}

Date benchWeekStart() { return calendar::startOfDay(localInstant(2025, 3, 3, 0)); }

BenchWeek& benchWeek() {
  auto& week = sharedWeek();
  if (!week) {
    // Filled completely before it becomes the shared week: if a write throws, the pointer stays
    // empty and no half-made week is handed out.
    auto made = std::make_unique<BenchWeek>();
    // Before the days, whose stored categories depend on these overrides.
    made->overrides = made->store.writeOverrides();
    made->days = made->store.writeHeavyDays(benchWeekStart(), 7, kBenchSeed);
    week = std::move(made);
  }
  return *week;
}

// Destroys the store at a chosen moment, while the program is still running, which closes its
// files and restores XDG_DATA_HOME. A later benchWeek() would build a new week, so references to
// the old one must no longer be in use.
void releaseBenchWeek() { sharedWeek().reset(); }

}  // namespace tamsindor::bench
