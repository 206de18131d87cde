#pragma once
// How a word-wrapped label breaks its text into lines at its present width and font, and
// switching the application's font family for a test (the desktop fonts texts must fit in).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLabel>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

namespace tamsindor::textcheck {

inline QStringList wrappedLines(const QLabel& label, int width = -1) {
  const QString text = label.text();
  QTextLayout layout(text, label.font());
  QTextOption option;
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  const int lineWidth = width >= 0 ? width : label.contentsRect().width() - 2 * label.margin() - 2 * label.indent();
  QStringList lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(lineWidth);
    lines << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  return lines;
}

// Sets the application font's family for as long as it lives (the size stays), and says whether
// the family is installed.
class FontFamilyScope {
 public:
  explicit FontFamilyScope(const QString& family) : saved_(QApplication::font()) {
    available_ = QFontDatabase::families().contains(family);
    QFont font = saved_;
    font.setFamilies({family});
    QApplication::setFont(font);
  }
  ~FontFamilyScope() { QApplication::setFont(saved_); }
  bool available() const { return available_; }

 private:
  QFont saved_;
  bool available_ = false;
};

// Runs `check(family)` once in each font family that Debian desktops use, traced by its name; a
// family that is not installed fails the test.
template <typename Check>
void inEachDesktopFont(Check&& check) {
  for (const QString& family : {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans")}) {
    SCOPED_TRACE(family.toStdString());
    FontFamilyScope scope(family);
    if (!scope.available()) {
      ADD_FAILURE() << "font not installed";
      continue;
    }
    check(family);
  }
}

}  // namespace tamsindor::textcheck
