// The CSV report: a small range against its document byte for byte, the document of nothing,
// fields that would be formulas or break the layout, the file behind its byte-order mark, and
// the export's file, written in pieces, against the document byte for byte.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>

#include "core/analytics.h"
#include "core/format.h"
#include "core/calendar.h"
#include "core/local_clock.h"
#include "reports/report_range.h"
#include "reports/csv_report.h"

using namespace tamsindor;
using namespace tamsindor::reports;

namespace {

// A file that cannot be opened reads as empty, so a comparison with a document fails instead of
// crashing.
QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Pins the process to a time zone with clock changes, since the document prints local times and
// one test walks across both changes of 2025. tzset() is needed for the C library to take up the
// new TZ.
class CsvReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
  }
  // A local wall-clock time in 2025. Seconds are added afterwards as a double because QTime takes
  // whole ones: at(3, 10, 9, 21, 0.5) is 09:21:00.5.
  static Date at(int month, int dayOfMonth, int hour, int minute = 0, double second = 0) {
    return Date::fromQDateTime(QDateTime(QDate(2025, month, dayOfMonth), QTime(hour, minute), Qt::LocalTime)) + second;
  }
  static AppUsageRecord record(const QString& name, const QString& bundle, AppCategory category, Date start, Date end) {
    return {newId(), bundle, name, category, start, end, end - start};
  }
};

// Pins section order, column order, rounding and escaping in one document. Times are kept as
// fractional seconds and rounded only when printed, so the inputs lie close to the rounding edges.
TEST_F(CsvReportTest, ASmallRangeByteForByte) {
  DailySummary monday = DailySummary::empty(at(3, 10, 12));
  // Stored out of time order; the notes session starts last.
  monday.appUsageRecords = {
      record(QStringLiteral("Notes"), QStringLiteral("com.example.notes"), AppCategory::neutral, at(3, 10, 10),
             at(3, 10, 10, 0, 29)),
      record(QStringLiteral("Code, Editor"), QStringLiteral("com.example.editor"), AppCategory::productive,
             at(3, 10, 9), at(3, 10, 9, 20)),
      record(QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("com.evil.app"), AppCategory::distracting,
             at(3, 10, 9, 20, 30), at(3, 10, 9, 21, 0.5)),
  };
  // The sum of the three sessions, 1200 + 30.5 + 29. It prints as 21 minutes; the distracting 30.5
  // s print as 1 minute and 31 seconds, the neutral 29 s as 0 minutes.
  monday.totalScreenTime = 1259.5;
  monday.productiveTime = 1200;
  monday.distractingTime = 30.5;
  monday.neutralTime = 29;
  monday.contextSwitches = 2;
  monday.longestFocusStreak = 1200;
  monday.focusScore = 64;  // as stored, whatever the parts add up to
  // A day without screen time still lists its records.
  DailySummary tuesday = DailySummary::empty(at(3, 11, 12));
  // This day is left out of the days with data, the average score and the daily breakdown, yet its
  // record appears under the sessions and the application totals.
  tuesday.appUsageRecords = {record(QStringLiteral("-cmd"), QStringLiteral("com.x\ny"), AppCategory::utilities,
                                    at(3, 11, 8), at(3, 11, 8, 0, 10))};

  // The parts come from the same scoring functions, so this test fixes where they are printed, not
  // how they are scored.
  const FocusScoreBreakdown parts =
      focusScoreParts(monday.appUsageRecords, contextSwitchEvents(monday.appUsageRecords));
  const QString partsText = QStringLiteral("%1,%2,%3,%4")
                                .arg(parts.deepWorkScore)
                                .arg(parts.contextSwitchScore)
                                .arg(parts.distractionScore)
                                .arg(parts.streakScore);
  // Rows end in CRLF, while the line feed inside the quoted bundle ID stays a bare LF. A formula
  // gets its apostrophe first and is quoted afterwards, which puts the apostrophe inside the
  // quotes. Sessions are listed by start time, so Notes moves behind the two earlier ones.
  const QString expected =
      QStringLiteral("RANGE SUMMARY\r\n"
                     "Generated,2025-03-12 15:00:00\r\n"
                     "Range Start,2025-03-10\r\n"
                     "Range End,2025-03-11\r\n"
                     "Days With Data,1\r\n"
                     "Average Focus Score,64\r\n"
                     "Total Productive Time (min),20\r\n"
                     "Total Context Switches,2\r\n"
                     "Total Screen Time (min),21\r\n"
                     "Total Distracting Time (min),1\r\n"
                     "Best Focus Streak (min),20\r\n"
                     "\r\n"
                     "DAILY BREAKDOWN\r\n"
                     "Date,Focus Score,Total Screen Time (min),Productive (min),Distracting (min),Neutral (min),"
                     "Context Switches,Longest Streak (min),Deep Work Score,Context Switch Score,Distraction Score,"
                     "Streak Score\r\n"
                     "2025-03-10,64,21,20,1,0,2,20,") +
      partsText +
      QStringLiteral("\r\n"
                     "\r\n"
                     "APP SESSIONS\r\n"
                     "Date,App,Bundle ID,Category,Session Start,Session End,Duration (min),Duration (sec),Is Deep Work\r\n"
                     "2025-03-10,\"Code, Editor\",com.example.editor,Productive,2025-03-10 09:00:00,2025-03-10 09:20:00,"
                     "20,1200,Yes\r\n"
                     "2025-03-10,\"'=HYPERLINK(\"\"x\"\")\",com.evil.app,Distracting,2025-03-10 09:20:30,"
                     "2025-03-10 09:21:00,1,31,No\r\n"
                     "2025-03-10,Notes,com.example.notes,Neutral,2025-03-10 10:00:00,2025-03-10 10:00:29,0,29,No\r\n"
                     "2025-03-11,'-cmd,\"com.x\ny\",Utilities,2025-03-11 08:00:00,2025-03-11 08:00:10,0,10,No\r\n"
                     "\r\n"
                     "APP TOTALS (RANGE)\r\n"
                     "App,Bundle ID,Category,Total Time (min),Total Time (sec),Sessions,Avg Session (min),"
                     "Deep Work Sessions\r\n"
                     "\"Code, Editor\",com.example.editor,Productive,20,1200,1,20,1\r\n"
                     "\"'=HYPERLINK(\"\"x\"\")\",com.evil.app,Distracting,1,31,1,1,0\r\n"
                     "Notes,com.example.notes,Neutral,0,29,1,0,0\r\n"
                     "'-cmd,\"com.x\ny\",Utilities,0,10,1,0,0\r\n");
  const DayList days = {monday, tuesday};
  EXPECT_EQ(buildCSV(days, at(3, 12, 15)), expected);
  // The stored order of the days' records is left alone.
  EXPECT_EQ(days[0].appUsageRecords[0].appName, QStringLiteral("Notes"));

  // The export's file: the same document behind the byte-order mark, with the day's parts read
  // from the range's score history or, without one, worked out.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("export.csv"));
  const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + expected.toUtf8();
  // Both rounds must give the same bytes. The second overwrites the first one's file, and the
  // printed history size, 0 or 1, tells which round failed.
  for (const std::vector<FocusScoreHistory>& history :
       {std::vector<FocusScoreHistory>{}, std::vector<FocusScoreHistory>{{newId(), monday.date, 64, parts}}}) {
    ASSERT_FALSE(writeCSVReport(path, days, history, at(3, 12, 15)));
    EXPECT_EQ(readFile(path), bytes) << history.size();
  }
}

// Far more than one piece of the file (which is written about half a megabyte at a time), with
// names in other scripts, a character outside the basic plane, a lone surrogate, quotes and
// formulas, days out of time order and a score history that lacks a day.
TEST_F(CsvReportTest, TheExportsFileIsTheDocumentByteForByte) {
  // A lone surrogate has no UTF-8 form, so both ways of writing must substitute it alike. The
  // emoji takes two QChars, which must reach the encoder together. The last name is a null string.
  const QString names[] = {QStringLiteral("Editor"), QStringLiteral("Überblick \"Pro\""), QStringLiteral("日本語, 2"),
                           QStringLiteral("=cmd"), QStringLiteral("Emoji \U0001F600"), QString(QChar(0xD800)) + QStringLiteral("x"),
                           QStringLiteral("-5"), QString()};
  DayList days;
  std::vector<FocusScoreHistory> history;
  for (int d = 0; d < 3; ++d) {
    DailySummary day = DailySummary::empty(at(3, 10 + d, 12));
    Date start = at(3, 10 + d, 0);
    for (int i = 0; i < 4000; ++i) {
      // Names repeat every 8 records and bundle IDs every 13, so within 104 records each name has
      // met each bundle ID.
      const QString& name = names[static_cast<size_t>(i) % std::size(names)];
      const auto category = static_cast<AppCategory>(i % static_cast<int>(kAllCategories.size()));
      // Lengths run from 7.5 to 1506.5 seconds and always end in a half, which puts the
      // whole-second rounding on its edge. Starts are only 8.25 seconds apart, so sessions
      // overlap.
      day.appUsageRecords.push_back(record(name, QStringLiteral("com.example.") + QString::number(i % 13), category,
                                           start, start + 7.5 + i % 1500));
      start = start + 8.25;
    }
    // Only the middle day's records are out of time order, so sorting has to happen within a day.
    if (d == 1) std::swap(day.appUsageRecords[10], day.appUsageRecords[3000]);
    day.totalScreenTime = 4000 * 8.0;
    day.productiveTime = 1000;
    day.focusScore = 40 + d;
    // The middle day has no entry, so the writer must work out its parts itself. The entries that
    // exist hold what scorePartsOf gives, and the result can therefore equal buildCSV, which gets
    // no history. The day is read here before it is moved into the list.
    if (d != 1) history.push_back({newId(), day.date, day.focusScore, scorePartsOf(day)});
    days.push_back(std::move(day));
  }
  const Date now = at(3, 12, 18, 30, 15);
  const QByteArray document = buildCSV(days, now).toUtf8();
  // Guards the test itself: a smaller document might fit in one or two pieces and never exercise
  // the joins between them.
  ASSERT_GT(document.size(), 1024 * 1024);
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("export.csv"));
  size_t reported = 0;
  // The callback overwrites its variable, so only the last count is checked: it must be the number
  // of days, 3.
  ASSERT_FALSE(writeCSVReport(path, days, history, now, [&reported](size_t done) { reported = done; }));
  EXPECT_EQ(readFile(path), QByteArray("\xEF\xBB\xBF") + document);
  EXPECT_EQ(reported, days.size());
}

// With no days the range's start and end are blank, the average is 0 rather than a division by
// zero, and the four sections keep their headers.
TEST_F(CsvReportTest, NothingLoaded) {
  EXPECT_EQ(buildCSV({}, at(3, 12, 15, 4, 5)),
            QStringLiteral("RANGE SUMMARY\r\n"
                           "Generated,2025-03-12 15:04:05\r\n"
                           "Range Start,\r\nRange End,\r\nDays With Data,0\r\nAverage Focus Score,0\r\n"
                           "Total Productive Time (min),0\r\nTotal Context Switches,0\r\nTotal Screen Time (min),0\r\n"
                           "Total Distracting Time (min),0\r\nBest Focus Streak (min),0\r\n\r\n"
                           "DAILY BREAKDOWN\r\n"
                           "Date,Focus Score,Total Screen Time (min),Productive (min),Distracting (min),Neutral (min),"
                           "Context Switches,Longest Streak (min),Deep Work Score,Context Switch Score,"
                           "Distraction Score,Streak Score\r\n\r\n"
                           "APP SESSIONS\r\n"
                           "Date,App,Bundle ID,Category,Session Start,Session End,Duration (min),Duration (sec),"
                           "Is Deep Work\r\n\r\n"
                           "APP TOTALS (RANGE)\r\n"
                           "App,Bundle ID,Category,Total Time (min),Total Time (sec),Sessions,Avg Session (min),"
                           "Deep Work Sessions\r\n"));
}

TEST_F(CsvReportTest, AveragesAndDeepWorkAtTheirEdges) {
  // The 60 seconds of screen time make the day count towards the average.
  const auto scored = [this](int dayOfMonth, int64_t score) {
    DailySummary d = DailySummary::empty(at(3, dayOfMonth, 12));
    d.totalScreenTime = 60;
    d.focusScore = score;
    return d;
  };
  // Cuts the line out from its label up to the next CRLF, so the rest of the document does not
  // matter here.
  const auto averageLine = [](const QString& csv) {
    const qsizetype from = csv.indexOf(QStringLiteral("Average Focus Score,"));
    return csv.mid(from, csv.indexOf(QStringLiteral("\r\n"), from) - from);
  };
  // The average is rounded, not truncated: 70.5 becomes 71, while 70.33 stays 70.
  EXPECT_EQ(averageLine(buildCSV({scored(3, 70), scored(4, 71)}, Date())), QStringLiteral("Average Focus Score,71"));
  EXPECT_EQ(averageLine(buildCSV({scored(3, 70), scored(4, 70), scored(5, 71)}, Date())),
            QStringLiteral("Average Focus Score,70"));

  const Date start = at(3, 3, 9);
  // The limit for deep work is 1200 seconds inclusive and applies to the unrounded length. A
  // distracting session does not qualify even at 9000 seconds.
  AppUsageRecord exact = record(QStringLiteral("A"), QStringLiteral("a"), AppCategory::productive, start, start + 1200);
  AppUsageRecord almost = record(QStringLiteral("A"), QStringLiteral("a"), AppCategory::productive, start, start + 1199.6);
  AppUsageRecord distracting = record(QStringLiteral("B"), QStringLiteral("b"), AppCategory::distracting, start, start + 9000);
  EXPECT_TRUE(isDeepWorkSession(exact));
  EXPECT_FALSE(isDeepWorkSession(almost));
  EXPECT_FALSE(isDeepWorkSession(distracting));
  DailySummary d = scored(3, 50);
  // 1199.6 seconds print as 20 minutes and 1200 seconds, yet the last column says No, because the
  // decision is not made on the printed figures.
  d.appUsageRecords = {almost};
  EXPECT_TRUE(buildCSV({d}, Date()).contains(QStringLiteral(",20,1200,No\r\n")));

  // Three sessions add up to 1200 + 1199.6 + 1200 = 3599.6 seconds, two of them deep work. Without
  // records there is no row at all instead of one with zeros.
  const std::optional<AppTotal> total = appTotalsRow(QStringLiteral("a"), {exact, almost, exact});
  ASSERT_TRUE(total);
  EXPECT_EQ(total->sessions, 3);
  EXPECT_EQ(total->deepWorkSessions, 2);
  EXPECT_NEAR(total->totalSeconds, 3599.6, 1e-6);
  EXPECT_FALSE(appTotalsRow(QStringLiteral("a"), {}));
}

TEST_F(CsvReportTest, FieldsAreQuotedAndDisarmed) {
  // A field starting with an equals sign, an at sign, a tab or a carriage return gets an
  // apostrophe in front. A leading minus is spared when the whole field reads as a number,
  // including exponents, hexadecimal, infinity and NaN; a trailing space, a second minus or an
  // unfinished exponent ends that exemption. Commas, quotes and line breaks then cause quoting,
  // with inner quotes doubled; a tab does not. Only the first character can make a formula, so a
  // leading space leaves the field alone.
  const struct {
    const char* field;
    const char* escaped;
  } cases[] = {
      {"", ""},
      {"Plain App", "Plain App"},
      {"=1+2", "'=1+2"},
      {"+SUM(A1)", "'+SUM(A1)"},
      {"@cmd", "'@cmd"},
      {"\tcalc", "'\tcalc"},
      {"\rcalc", "\"'\rcalc\""},
      {"=a,b", "\"'=a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"a,b", "\"a,b\""},
      {"two\nlines", "\"two\nlines\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {" =not first", " =not first"},
      {"-12", "-12"},
      {"-0.5", "-0.5"},
      {"-.5", "-.5"},
      {"-5.", "-5."},
      {"-1e3", "-1e3"},
      {"-1E-3", "-1E-3"},
      {"-inf", "-inf"},
      {"-Infinity", "-Infinity"},
      {"-NaN", "-NaN"},
      {"-0x1.8p3", "-0x1.8p3"},
      {"-0XFF", "-0XFF"},
      {"-", "'-"},
      {"-12 ", "'-12 "},
      {"-1,5", "\"'-1,5\""},
      {"-1e", "'-1e"},
      {"-.", "'-."},
      {"-0x", "'-0x"},
      {"-infinit", "'-infinit"},
      {"-cmd|' /C calc'!A0", "'-cmd|' /C calc'!A0"},
      {"--1", "'--1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(csvEscape(QString::fromUtf8(c.field)), QString::fromUtf8(c.escaped)) << c.field;
  }
  // A null field leaves nothing between its commas, and csvRow adds no line ending of its own.
  EXPECT_EQ(csvRow({QStringLiteral("a"), QStringLiteral("=b"), QString(), QStringLiteral("c,d")}),
            QStringLiteral("a,'=b,,\"c,d\""));
  EXPECT_EQ(csvRow({}), QString());
}

TEST_F(CsvReportTest, TimestampsMatchTheSharedFormatterAcrossClockChanges) {
  // One reader serves all three spans, and the last lies before the other two, so whatever it may
  // keep between calls has to survive jumps forwards and backwards.
  calendar::LocalReader reader;
  // Berlin's clocks jump from 02:00 to 03:00 on this day and go back from 03:00 to 02:00 on the
  // autumn one, which makes the days 23 and 25 hours long.
  const Date springChange = Date::fromQDateTime(QDateTime(QDate(2025, 3, 30), QTime(0, 0), Qt::LocalTime));
  const Date autumnChange = Date::fromQDateTime(QDateTime(QDate(2025, 10, 26), QTime(0, 0), Qt::LocalTime));
  for (const Date base : {springChange, autumnChange, at(3, 12, 0)}) {
    // From an hour before midnight to 30 hours after it, each span crosses two midnights and,
    // where there is one, the clock change. The uneven step lands on fractions of a second as
    // well.
    for (double offset = -3600; offset < 30 * 3600; offset += 599.75) {
      const Date instant = base + offset;
      ASSERT_EQ(reader.timestampText(instant), isoTimestampFormatter().string(instant)) << offset;
      ASSERT_EQ(reader.hour(instant), calendar::hourOf(instant)) << offset;
    }
  }
  // NaN names no instant, so the test asks only that both give the same text for it.
  EXPECT_EQ(reader.timestampText(Date(std::nan(""))), isoTimestampFormatter().string(Date(std::nan(""))));
}

TEST_F(CsvReportTest, TheFileStartsWithTheByteOrderMarkAndIsReplacedWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("report.csv"));
  {
    // The block closes this file before writeCSV replaces it. Its 49 bytes outlast the 24 new
    // ones, so a file overwritten without being cut would show its old tail.
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older, longer file that must not shine through");
  }
  // The result holds an error text, so an empty optional means that the file was saved.
  EXPECT_FALSE(writeCSV(path, QStringLiteral("RANGE SUMMARY\r\nÄpp\r\n")));
  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  // A hexadecimal escape runs on over any further hex digits. These end correctly only because R
  // and p are none; a text starting with A to F would need a split literal.
  EXPECT_EQ(written.readAll(), QByteArray("\xEF\xBB\xBFRANGE SUMMARY\r\n\xC3\x84pp\r\n"));

  // The writer does not create folders: it reports the failure and leaves no file behind.
  const QString missingFolder = dir.filePath(QStringLiteral("no/such/folder/report.csv"));
  const std::optional<QString> error = writeCSV(missingFolder, QStringLiteral("x"));
  ASSERT_TRUE(error);
  EXPECT_FALSE(error->isEmpty());
  EXPECT_FALSE(QFile::exists(missingFolder));
}

}  // namespace
