// The report page that a Notion send creates: its properties and its blocks.
#include <cmath>

#include "core/format.h"
#include "reports/notion_service.h"

namespace tamsindor::reports {

namespace {

const QString kRichText = QStringLiteral("rich_text");

QJsonObject block(const QString& type, const QJsonObject& content) {
  return {{QStringLiteral("object"), QStringLiteral("block")}, {QStringLiteral("type"), type}, {type, content}};
}

QJsonObject emojiIcon(const QString& emoji) {
  return {{QStringLiteral("type"), QStringLiteral("emoji")}, {QStringLiteral("emoji"), emoji}};
}

// The longest text that one block's rich text always carries: every object holds at least one
// unit less than the limit when a surrogate pair would straddle its end.
constexpr qsizetype kMaxBlockText = (NotionService::kMaxRichTextLength - 1) * NotionService::kMaxRichTextElements;

// The first `length` units of `text`, without half of a surrogate pair at the end.
QString leftUnits(const QString& text, qsizetype length) {
  if (length <= 0) return {};
  if (length < text.size() && text.at(length - 1).isHighSurrogate()) --length;
  return text.left(length);
}

}  // namespace

QStringList NotionService::splitText(const QString& content, qsizetype length) {
  QStringList pieces;
  qsizetype start = 0;
  while (content.size() - start > length) {
    qsizetype end = start + length;
    // A character outside the BMP is two units: keep its halves together.
    if (content.at(end - 1).isHighSurrogate() && content.at(end).isLowSurrogate()) --end;
    pieces.append(content.mid(start, end - start));
    start = end;
  }
  pieces.append(content.mid(start));
  return pieces;
}

QJsonArray NotionService::richText(const QString& content, bool bold) {
  QJsonArray elements;
  for (const QString& piece : splitText(content, kMaxRichTextLength)) {
    QJsonObject element{{QStringLiteral("type"), QStringLiteral("text")},
                        {QStringLiteral("text"), QJsonObject{{QStringLiteral("content"), piece}}}};
    if (bold) element.insert(QStringLiteral("annotations"), QJsonObject{{QStringLiteral("bold"), true}});
    elements.append(element);
  }
  return elements;
}

QJsonObject NotionService::textBlock(const QString& content, const QString& blockType) {
  return block(blockType, {{kRichText, richText(content)}});
}

QJsonObject NotionService::calloutBlock(const QString& content, const QString& emoji) {
  return block(QStringLiteral("callout"), {{kRichText, richText(content)}, {QStringLiteral("icon"), emojiIcon(emoji)}});
}

QJsonObject NotionService::codeBlock(const QString& content) {
  return block(QStringLiteral("code"), {{kRichText, richText(content)}, {QStringLiteral("language"), QStringLiteral("plain text")}});
}

QJsonObject NotionService::bulletedItemBlock(const QString& title, const QString& body) {
  QJsonArray elements = richText(title, true);
  for (const QJsonValue& element : richText(QStringLiteral(" — ") + body)) elements.append(element);
  return block(QStringLiteral("bulleted_list_item"), {{kRichText, elements}});
}

QJsonObject NotionService::dividerBlock() { return block(QStringLiteral("divider"), QJsonObject{}); }

QString NotionService::pageTitle(const QString& kind, const QString& rangeLabel, int64_t score) {
  return kind + QStringLiteral(" report · ") + rangeLabel + QStringLiteral(" — Score ") + QString::number(score);
}

QString NotionService::pageEmoji(int64_t score) {
  if (score >= 80) return QStringLiteral("🧠");
  if (score >= 65) return QStringLiteral("✅");
  return QStringLiteral("📊");
}

QString NotionService::dailyScoresText(const std::vector<FocusScoreHistory>& scoreHistory) {
  QStringList lines;
  lines.reserve(static_cast<qsizetype>(scoreHistory.size()));
  for (const FocusScoreHistory& entry : scoreHistory) {
    lines.append(shortWeekdayFormatter().string(entry.date) + QStringLiteral("  ") + QString::number(entry.score) +
                 QStringLiteral("/100  ") + scoreLabel(entry.score));
  }
  return lines.join(QLatin1Char('\n'));
}

double NotionService::deepWorkHours(double seconds) { return std::round(seconds / 360.0) / 10.0; }

QJsonObject NotionService::makePageBody(const WeeklySummary& summary, const std::vector<FocusScoreHistory>& scoreHistory,
                                        const QString& databaseID, const QString& title) {
  QJsonObject properties{
      {QStringLiteral("Name"),
       QJsonObject{{QStringLiteral("title"),
                    [&] {
                      // The title's elements carry no "type", as Notion's own examples write them.
                      QJsonArray elements;
                      for (const QString& piece : splitText(title, kMaxRichTextLength).mid(0, kMaxRichTextElements)) {
                        elements.append(QJsonObject{{QStringLiteral("text"), QJsonObject{{QStringLiteral("content"), piece}}}});
                      }
                      return elements;
                    }()}}},
      {QStringLiteral("Focus Score"), QJsonObject{{QStringLiteral("number"), static_cast<qint64>(summary.weeklyFocusScore)}}},
      {QStringLiteral("Week Start"),
       QJsonObject{{QStringLiteral("date"),
                    QJsonObject{{QStringLiteral("start"), isoDayFormatter().string(summary.weekStartDate)}}}}},
      {QStringLiteral("Deep Work (hrs)"), QJsonObject{{QStringLiteral("number"), deepWorkHours(summary.totalProductiveTime)}}},
      {QStringLiteral("Context Switches"),
       QJsonObject{{QStringLiteral("number"), static_cast<qint64>(summary.totalContextSwitches)}}},
  };

  // A text longer than one block may carry (a long range's scores, a very long tip) goes on in
  // further blocks of the same kind, so that the page stays within the API's limits.
  QJsonArray children;
  const auto addSplit = [&children](const QString& content, const auto& makeBlock) {
    for (const QString& piece : splitText(content, kMaxBlockText)) children.append(makeBlock(piece));
  };
  children.append(textBlock(QStringLiteral("📊 Summary"), QStringLiteral("heading_2")));
  addSplit(summary.topInsight, [](const QString& piece) { return calloutBlock(piece, QStringLiteral("💡")); });
  children.append(textBlock(QStringLiteral("📅 Daily Scores"), QStringLiteral("heading_2")));
  addSplit(dailyScoresText(scoreHistory), [](const QString& piece) { return codeBlock(piece); });
  children.append(textBlock(QStringLiteral("🎯 Coaching Tips"), QStringLiteral("heading_2")));
  const size_t tipCount = std::min<size_t>(summary.coachingTips.size(), 3);
  for (size_t i = 0; i < tipCount; ++i) {
    const CoachingTip& tip = summary.coachingTips[i];
    // The title takes at most half of the item's elements; what does not fit of the body
    // follows in paragraphs under the item.
    const QString tipTitle = leftUnits(tip.title, kMaxBlockText / 2);
    const qsizetype titleElements = splitText(tipTitle, kMaxRichTextLength).size();
    const QString firstBody = leftUnits(tip.body, (kMaxRichTextElements - titleElements) * (kMaxRichTextLength - 1) - 3);
    children.append(bulletedItemBlock(tipTitle, firstBody));  // 3 above: the " — " before the body
    if (tip.body.size() > firstBody.size()) {
      addSplit(tip.body.mid(firstBody.size()),
               [](const QString& piece) { return textBlock(piece, QStringLiteral("paragraph")); });
    }
  }
  children.append(dividerBlock());
  children.append(textBlock(QStringLiteral("_Generated by Tamsindor · All data processed on-device_"),
                            QStringLiteral("paragraph")));

  return {
      {QStringLiteral("parent"), QJsonObject{{QStringLiteral("database_id"), databaseID}}},
      {QStringLiteral("icon"), emojiIcon(pageEmoji(summary.weeklyFocusScore))},
      {QStringLiteral("properties"), properties},
      {QStringLiteral("children"), children},
  };
}

}  // namespace tamsindor::reports
