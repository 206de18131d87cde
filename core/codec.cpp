#include "core/codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>

namespace tamsindor::codec {

namespace {

// ---- Writing ----
//
// Qt writes every double in its shortest text that reads back to the same bits, so a stored
// instant survives any number of save and load cycles unchanged. JSON has no form for NaN or
// the infinities: a value holding one cannot be written, and the encoder says so by returning
// empty data instead of writing null in its place.

struct Writer {
  bool ok = true;

  QJsonValue number(double value) {
    if (!std::isfinite(value)) ok = false;
    return QJsonValue(value);
  }
  QJsonValue date(Date value) { return number(value.secondsSinceReference); }
  static QJsonValue integer(int64_t value) { return QJsonValue(static_cast<qint64>(value)); }
  static QJsonValue text(const QString& value) { return QJsonValue(value); }
  static QJsonValue uuid(const QUuid& value) { return QJsonValue(uuidText(value)); }
  static QJsonValue category(AppCategory value) { return QJsonValue(rawValue(value)); }

  QJsonObject record(const AppUsageRecord& r) {
    QJsonObject o;
    o.insert(QStringLiteral("id"), uuid(r.id));
    o.insert(QStringLiteral("bundleIdentifier"), text(r.bundleIdentifier));
    o.insert(QStringLiteral("appName"), text(r.appName));
    o.insert(QStringLiteral("category"), category(r.category));
    o.insert(QStringLiteral("startTime"), date(r.startTime));
    o.insert(QStringLiteral("endTime"), date(r.endTime));
    o.insert(QStringLiteral("sessionDuration"), number(r.sessionDuration));
    return o;
  }

  QJsonArray records(const std::vector<AppUsageRecord>& list) {
    QJsonArray a;
    for (const AppUsageRecord& r : list) a.append(record(r));
    return a;
  }

  QJsonObject summary(const DailySummary& s) {
    QJsonObject o;
    o.insert(QStringLiteral("id"), uuid(s.id));
    o.insert(QStringLiteral("date"), date(s.date));
    o.insert(QStringLiteral("totalScreenTime"), number(s.totalScreenTime));
    o.insert(QStringLiteral("productiveTime"), number(s.productiveTime));
    o.insert(QStringLiteral("distractingTime"), number(s.distractingTime));
    o.insert(QStringLiteral("neutralTime"), number(s.neutralTime));
    o.insert(QStringLiteral("contextSwitches"), integer(s.contextSwitches));
    o.insert(QStringLiteral("longestFocusStreak"), number(s.longestFocusStreak));
    o.insert(QStringLiteral("focusScore"), integer(s.focusScore));
    o.insert(QStringLiteral("appUsageRecords"), records(s.appUsageRecords));
    return o;
  }

  QJsonObject switchEvent(const ContextSwitchEvent& e) {
    QJsonObject o;
    o.insert(QStringLiteral("id"), uuid(e.id));
    o.insert(QStringLiteral("fromApp"), text(e.fromApp));
    o.insert(QStringLiteral("fromBundleID"), text(e.fromBundleID));
    o.insert(QStringLiteral("toApp"), text(e.toApp));
    o.insert(QStringLiteral("toBundleID"), text(e.toBundleID));
    o.insert(QStringLiteral("fromCategory"), category(e.fromCategory));
    o.insert(QStringLiteral("toCategory"), category(e.toCategory));
    o.insert(QStringLiteral("timestamp"), date(e.timestamp));
    o.insert(QStringLiteral("timeSinceLastSwitch"), number(e.timeSinceLastSwitch));
    return o;
  }

  static QJsonObject tip(const CoachingTip& t) {
    QJsonObject o;
    o.insert(QStringLiteral("id"), uuid(t.id));
    o.insert(QStringLiteral("title"), text(t.title));
    o.insert(QStringLiteral("body"), text(t.body));
    o.insert(QStringLiteral("icon"), text(t.icon));
    o.insert(QStringLiteral("priority"), integer(t.priority));
    return o;
  }
};

QByteArray finish(const Writer& writer, const QJsonDocument& document) {
  if (!writer.ok) return {};
  return document.toJson(QJsonDocument::Compact);
}

// ---- Reading ----
//
// Every known key must be there with a value of its type; anything else makes the whole value
// unreadable. Keys that are not known are passed over.

class Reader {
 public:
  explicit Reader(const QJsonObject& object) : object_(object) {}

  bool ok() const { return ok_; }

  QString text(const QString& key) {
    const QJsonValue v = object_.value(key);
    if (!v.isString()) return fail<QString>();
    return v.toString();
  }

  double number(const QString& key) {
    const QJsonValue v = object_.value(key);
    if (!v.isDouble()) return fail<double>();
    return v.toDouble();
  }

  Date date(const QString& key) { return Date(number(key)); }

  // A whole number within the 64-bit range; 3.0 reads as 3, 3.5 does not read.
  int64_t integer(const QString& key) {
    const QJsonValue v = object_.value(key);
    if (!v.isDouble()) return fail<int64_t>();
    // toInteger gives its fallback for a number that is not a representable whole number;
    // two different fallbacks tell such a number from one that equals a fallback.
    const qint64 a = v.toInteger(0);
    const qint64 b = v.toInteger(1);
    if (a != b) return fail<int64_t>();
    return a;
  }

  QUuid uuid(const QString& key) {
    const QJsonValue v = object_.value(key);
    if (!v.isString()) return fail<QUuid>();
    const std::optional<QUuid> id = parseUuid(v.toString());
    if (!id) return fail<QUuid>();
    return *id;
  }

  AppCategory category(const QString& key) {
    const QJsonValue v = object_.value(key);
    if (!v.isString()) return fail<AppCategory>();
    const std::optional<AppCategory> c = appCategoryFromRaw(v.toString());
    if (!c) return fail<AppCategory>();
    return *c;
  }

  QJsonArray array(const QString& key) {
    const QJsonValue v = object_.value(key);
    if (!v.isArray()) return fail<QJsonArray>();
    return v.toArray();
  }

  // Exactly the 36-character hyphenated form, hexadecimal digits of either case.
  static std::optional<QUuid> parseUuid(const QString& s) {
    if (s.size() != 36) return std::nullopt;
    for (qsizetype i = 0; i < s.size(); ++i) {
      const char16_t c = s.at(i).unicode();
      const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
      if (hyphenPlace) {
        if (c != u'-') return std::nullopt;
        continue;
      }
      const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
      if (!hex) return std::nullopt;
    }
    const QUuid id = QUuid::fromString(s);
    // The nil UUID is a valid text too; only a parse of anything else can end null.
    if (id.isNull() && s != QStringLiteral("00000000-0000-0000-0000-000000000000")) return std::nullopt;
    return id;
  }

 private:
  template <typename T>
  T fail() {
    ok_ = false;
    return T{};
  }

  const QJsonObject& object_;
  bool ok_ = true;
};

std::optional<AppUsageRecord> readRecord(const QJsonValue& value) {
  if (!value.isObject()) return std::nullopt;
  const QJsonObject object = value.toObject();
  Reader in(object);
  AppUsageRecord r;
  r.id = in.uuid(QStringLiteral("id"));
  r.bundleIdentifier = in.text(QStringLiteral("bundleIdentifier"));
  r.appName = in.text(QStringLiteral("appName"));
  r.category = in.category(QStringLiteral("category"));
  r.startTime = in.date(QStringLiteral("startTime"));
  r.endTime = in.date(QStringLiteral("endTime"));
  r.sessionDuration = in.number(QStringLiteral("sessionDuration"));
  if (!in.ok()) return std::nullopt;
  return r;
}

std::optional<std::vector<AppUsageRecord>> readRecords(const QJsonArray& array) {
  std::vector<AppUsageRecord> list;
  list.reserve(static_cast<size_t>(array.size()));
  for (const QJsonValue& element : array) {
    std::optional<AppUsageRecord> r = readRecord(element);
    if (!r) return std::nullopt;
    list.push_back(std::move(*r));
  }
  return list;
}

std::optional<QJsonDocument> parse(const QByteArray& json) {
  QJsonParseError error{};
  QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || document.isNull()) return std::nullopt;
  return document;
}

std::optional<QJsonObject> parseObject(const QByteArray& json) {
  const std::optional<QJsonDocument> document = parse(json);
  if (!document || !document->isObject()) return std::nullopt;
  return document->object();
}

}  // namespace

QByteArray encode(const AppUsageRecord& record) {
  Writer w;
  const QJsonDocument document(w.record(record));
  return finish(w, document);
}

QByteArray encode(const std::vector<AppUsageRecord>& records) {
  Writer w;
  const QJsonDocument document(w.records(records));
  return finish(w, document);
}

QByteArray encode(const DailySummary& summary) {
  Writer w;
  const QJsonDocument document(w.summary(summary));
  return finish(w, document);
}

QByteArray encode(const ContextSwitchEvent& event) {
  Writer w;
  const QJsonDocument document(w.switchEvent(event));
  return finish(w, document);
}

QByteArray encode(const CoachingTip& tip) {
  Writer w;
  const QJsonDocument document(Writer::tip(tip));
  return finish(w, document);
}

std::optional<AppUsageRecord> decodeRecord(const QByteArray& json) {
  const std::optional<QJsonObject> object = parseObject(json);
  if (!object) return std::nullopt;
  return readRecord(*object);
}

std::optional<std::vector<AppUsageRecord>> decodeRecords(const QByteArray& json) {
  const std::optional<QJsonDocument> document = parse(json);
  if (!document || !document->isArray()) return std::nullopt;
  return readRecords(document->array());
}

std::optional<DailySummary> decodeDailySummary(const QByteArray& json) {
  const std::optional<QJsonObject> object = parseObject(json);
  if (!object) return std::nullopt;
  Reader in(*object);
  DailySummary s;
  s.id = in.uuid(QStringLiteral("id"));
  s.date = in.date(QStringLiteral("date"));
  s.totalScreenTime = in.number(QStringLiteral("totalScreenTime"));
  s.productiveTime = in.number(QStringLiteral("productiveTime"));
  s.distractingTime = in.number(QStringLiteral("distractingTime"));
  s.neutralTime = in.number(QStringLiteral("neutralTime"));
  s.contextSwitches = in.integer(QStringLiteral("contextSwitches"));
  s.longestFocusStreak = in.number(QStringLiteral("longestFocusStreak"));
  s.focusScore = in.integer(QStringLiteral("focusScore"));
  const QJsonArray records = in.array(QStringLiteral("appUsageRecords"));
  if (!in.ok()) return std::nullopt;
  std::optional<std::vector<AppUsageRecord>> list = readRecords(records);
  if (!list) return std::nullopt;
  s.appUsageRecords = std::move(*list);
  return s;
}

std::optional<ContextSwitchEvent> decodeSwitchEvent(const QByteArray& json) {
  const std::optional<QJsonObject> object = parseObject(json);
  if (!object) return std::nullopt;
  Reader in(*object);
  ContextSwitchEvent e;
  e.id = in.uuid(QStringLiteral("id"));
  e.fromApp = in.text(QStringLiteral("fromApp"));
  e.fromBundleID = in.text(QStringLiteral("fromBundleID"));
  e.toApp = in.text(QStringLiteral("toApp"));
  e.toBundleID = in.text(QStringLiteral("toBundleID"));
  e.fromCategory = in.category(QStringLiteral("fromCategory"));
  e.toCategory = in.category(QStringLiteral("toCategory"));
  e.timestamp = in.date(QStringLiteral("timestamp"));
  e.timeSinceLastSwitch = in.number(QStringLiteral("timeSinceLastSwitch"));
  if (!in.ok()) return std::nullopt;
  return e;
}

std::optional<CoachingTip> decodeCoachingTip(const QByteArray& json) {
  const std::optional<QJsonObject> object = parseObject(json);
  if (!object) return std::nullopt;
  Reader in(*object);
  CoachingTip t;
  t.id = in.uuid(QStringLiteral("id"));
  t.title = in.text(QStringLiteral("title"));
  t.body = in.text(QStringLiteral("body"));
  t.icon = in.text(QStringLiteral("icon"));
  t.priority = in.integer(QStringLiteral("priority"));
  if (!in.ok()) return std::nullopt;
  return t;
}

}  // namespace tamsindor::codec
